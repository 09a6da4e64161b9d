// Square, promotion, board and move-list writers.
#include "movegen/notation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/move.h"
#include "movegen/movegen.h"

namespace {

// Piece letters by code for 0..6 and by 13 + code for -6..-1.
constexpr const char* piece_letters[13] = {" . ", "P", "N", "B", "R", "Q", "K", "k", "q", "r", "b", "n", "p"};
// The log's three-character cells, same layout: white pieces in brackets, black pieces in braces.
constexpr const char* log_piece_cells[13] = {" . ", "[P]", "[N]", "[B]", "[R]", "[Q]", "[K]",
                                             "{k}", "{q}", "{r}", "{b}", "{n}", "{p}"};

// The table starts with the empty square and the white pieces, so black codes wrap to its end: -6
// gives 7, the black king, and -1 gives 12, the black pawn. Nothing is checked here; a code
// outside -6..6 can index past the 13 entries, which is why figure_text tests the range first.
constexpr int figure_index(int code) { return code >= 0 ? code : 13 + code; }

// Only the codes of pieces and the empty square have a letter; anything else shows as an empty square.
const char* figure_text(const char* const (&table)[13], int code) {
  return code >= -KING && code <= KING ? table[figure_index(code)] : table[0];
}

// File letter and rank digit of a square, 0 for a part that is out of range.
char file_char(int sq) {
  const int f = sq % 10;
  return sq >= 0 && f >= 1 && f <= 8 ? static_cast<char>('a' + f - 1) : '\0';
}
// Rows of the ten-wide board run downwards, so row 2 is rank 8 and row 9 is rank 1. Square 85 has
// row 8 and gives '2', and file_char gives 'e' for its column 5.
char rank_char(int sq) {
  const int row = sq / 10;
  return sq >= 0 && row >= 2 && row <= 9 ? static_cast<char>('0' + 10 - row) : '\0';
}

}  // namespace

// The case of the letter carries the colour, upper for white and lower for black. A kind that is
// no promotion gives '\0', which callers use as a false condition to write nothing.
char promotion_letter(int kind) {
  switch (kind) {
    case KIND_WHITE_PROMOTE_QUEEN:
      return 'Q';
    case KIND_WHITE_PROMOTE_ROOK:
      return 'R';
    case KIND_WHITE_PROMOTE_BISHOP:
      return 'B';
    case KIND_WHITE_PROMOTE_KNIGHT:
      return 'N';
    case KIND_BLACK_PROMOTE_QUEEN:
      return 'q';
    case KIND_BLACK_PROMOTE_ROOK:
      return 'r';
    case KIND_BLACK_PROMOTE_BISHOP:
      return 'b';
    case KIND_BLACK_PROMOTE_KNIGHT:
      return 'n';
    default:
      return '\0';
  }
}

namespace {

// The '\0' of a move without promotion lies outside A..Z and passes through unchanged.
char lower_promotion_letter(int kind) {
  const char c = promotion_letter(kind);
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

const char* piece_letter(int code) { return figure_text(piece_letters, code); }

// Two characters are printed for any number: a column off the board becomes 'a' and a row off the
// board becomes '8'. The rank test can start at 31 because squares 21 to 28 are on rank 8 and get
// their '8' from the fallback.
void print_square(int square) {
  const int f = square % 10;
  const char file = (f >= 1 && f <= 8) ? static_cast<char>('a' + f - 1) : 'a';
  const char rank = (square >= 31 && square <= 98) ? static_cast<char>('0' + 10 - square / 10) : '8';
  std::printf("%c%c", file, rank);
}

// File and rank are decided separately, so a number that is valid in one part prints that part
// alone, and 0 prints nothing.
void print_square_name(int square) {
  if (const char f = file_char(square)) std::printf("%c", f);
  if (const char r = rank_char(square)) std::printf("%c", r);
}

void write_square_name(int square, FILE* out) {
  if (const char f = file_char(square)) std::fprintf(out, "%c", f);
  if (const char r = rank_char(square)) std::fprintf(out, "%c", r);
}

// The buffer needs room for three characters. It is terminated in either case, and returning it
// lets a call stand directly as a printf argument.
const char* square_name(int square, char* out) {
  if (!on_board(square)) {
    out[0] = '\0';
    return out;
  }
  out[0] = file_coord[file_of(square) - 1];
  out[1] = static_cast<char>('0' + rank_of(square));
  out[2] = '\0';
  return out;
}

void print_promotion(int kind) {
  if (const char c = promotion_letter(kind)) std::printf("=%c", c);
  std::fflush(stdout);
}

void write_promotion_letter(int kind, FILE* out) {
  if (const char c = lower_promotion_letter(kind)) std::fprintf(out, "%c", c);
  std::fflush(out);
}

void output_board(const board_data* p) {
  for (int rank = 8; rank >= 1; --rank) {
    std::printf("\n %d  ", rank);
    for (int file = 1; file <= 8; ++file) {
      const int v = p->board[square_index(file, rank)];
      // Adding 6 moves the codes -6..6 to the indices 0..12.
      std::printf(" %c ", v >= -KING && v <= KING ? pieces[v + 6] : '?');
    }
  }
  std::printf("\n\n     A  B  C  D  E  F  G  H");
  // The ply counts from 0, so plies 0 and 1 are both move 1, and plies 2 and 3 are move 2.
  if (p->color == WHITE) {
    std::printf("\nmove: %d, turn: white\n", (p->game_ply + 2) / 2);
  } else {
    std::printf("\nmove: %d, turn: black\n", (p->game_ply + 1) / 2);
  }
  std::printf("castling: ");
  // A right is shown only while the flags of both the king and that rook are still zero.
  if (!p->moved[MOVED_WHITE_KING] && !p->moved[MOVED_WHITE_SHORT_ROOK]) std::printf("%c", 'K');
  if (!p->moved[MOVED_WHITE_KING] && !p->moved[MOVED_WHITE_LONG_ROOK]) std::printf("%c", 'Q');
  if (!p->moved[MOVED_BLACK_KING] && !p->moved[MOVED_BLACK_SHORT_ROOK]) std::printf("%c", 'k');
  if (!p->moved[MOVED_BLACK_KING] && !p->moved[MOVED_BLACK_LONG_ROOK]) std::printf("%c", 'q');
  if (p->ep_field != 0) {
    std::printf(", ep-file: ");
    // Square 45 gives (5 + 7) % 8 = 4, the file e, and 9 - 35 / 10 = 6, so only the numbers of e6
    // are needed, not a lookup by square.
    std::printf("%c%d\n", file_coord[(p->ep_field % 10 + 7) % 8], 9 - (p->ep_field - 10) / 10);
  } else {
    std::printf(", ep-file: - \n");
  }
}

void write_board(FILE* out, board_data p) {
  for (int rank = 8; rank >= 1; --rank) {
    std::fprintf(out, "\n\n%d   ", rank);
    for (int file = 1; file <= 8; ++file)
      std::fprintf(out, "%s", figure_text(log_piece_cells, p.board[square_index(file, rank)]));
  }
  std::fprintf(out, "\n\n    ");
  // Each letter takes three characters, the width of a board cell, after four spaces that match
  // the rank label.
  for (int file = 0; file < 8; ++file) std::fprintf(out, "%2c ", file_coord[file]);
  std::fprintf(out, "\n\n");
}

void write_move_stack(FILE* out, const board_data* p) {
  // The history records beyond the array (a FEN may carry any move number) are not there to be shown.
  const int last = std::min(p->halfmove_nr, MAX_HISTORY - 1);
  for (int i = 0; i <= last; ++i) {
    const history_entry& h = p->history[i];
    char from[3], to[3];
    std::fprintf(out, "\nvon: %d nach: %d", h.from, h.to);
    std::fprintf(out, " [%d", i + 1);
    std::fprintf(out, " %s-", square_name(h.from, from));
    std::fprintf(out, "%s]", square_name(h.to, to));
    std::fprintf(out, "\nzug_nr: %d", p->halfmove_nr);
  }
}

// The position is a copy, so playing the moves below leaves the caller's board alone.
void print_moves(const move_entry* list, int n, board_data p) {
  std::printf("\n");
  for (int i = 0; i < n; ++i) {
    const move_entry m = list[i];
    // The moving piece and the state of the destination must be read before domove changes the
    // board.
    const int piece = p.board[m.from];
    const bool occupied = p.board[m.to] != EMPTY;
    if (piece != PAWN && piece != -PAWN) std::printf("%s", piece_letter(piece));
    if ((piece == PAWN || piece == -PAWN) && occupied) print_square_name(m.from);
    if (occupied) std::printf("x");
    if (const char c = promotion_letter(m.kind)) std::printf("%c", c);
    if (m.kind == 0 || m.kind == 1 || m.captured != 0) print_square_name(m.to);

    domove(m, &p);
    move_entry replies[MAX_MOVES];
    // After domove the other side is to move, so this counts its replies. No reply means mate (#)
    // when in check and stalemate (S) otherwise. The replies go to their own array because list is
    // still being read.
    const int legal = makemovelist(&p, replies);
    const bool check = in_check(&p) != 0;
    if (check && legal > 0) std::printf("+");
    if (check && legal == 0) std::printf("#");
    if (!check && legal == 0) std::printf("S");
    // The next move in the list belongs to the same starting position, so the move has to be taken
    // back before the loop goes on.
    undomove(&p);
    std::printf(" ");
  }
  std::printf("\n");
}

// Returns the index of the matching move in list, or -1. The list is filled as a side effect, so
// it needs room for MAX_MOVES records and the index is valid only for this position.
int scan_input(std::string_view text, board_data position, move_entry* list) {
  const int n = makemovelist(&position, list);
  if (n <= 0) return -1;
  if (text.size() < 4) return -1;
  const auto file_ok = [](char c) { return c >= 'a' && c <= 'h'; };
  const auto rank_ok = [](char c) { return c >= '1' && c <= '8'; };
  if (!file_ok(text[0]) || !rank_ok(text[1]) || !file_ok(text[2]) || !rank_ok(text[3])) return -1;
  // Square 21 is a8, and each rank further down adds 10: e2 gives 21 + 4 + 60 = 85.
  const int from = 21 + (text[0] - 'a') + 10 * ('8' - text[1]);
  const int to = 21 + (text[2] - 'a') + 10 * ('8' - text[3]);
  // The fifth character chooses the promotion piece: 0 queen (also for no letter), 1 rook, 2 bishop, 3 knight.
  int piece = 0;
  // Tells a written queen letter from no letter, since both leave piece at 0. It lets "e7e8" mean
  // a queen while "e2e4q" is refused.
  bool letter = false;
  if (text.size() >= 5) {
    switch (text[4]) {
      case 'Q':
      case 'q':
        letter = true;
        break;
      case 'R':
      case 'r':
        piece = 1;
        letter = true;
        break;
      case 'B':
      case 'b':
        piece = 2;
        letter = true;
        break;
      case 'N':
      case 'n':
        piece = 3;
        letter = true;
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < n; ++i) {
    const move_entry& m = list[i];
    if (m.from != from || m.to != to) continue;
    if (!is_promotion(m.kind)) return letter ? -1 : i;
    // The four promotion kinds of a colour follow each other as queen, rook, bishop, knight, the
    // order in which the generator adds them, so the offset picks the piece.
    const int wanted =
        (m.kind >= KIND_BLACK_PROMOTE_QUEEN ? KIND_BLACK_PROMOTE_QUEEN : KIND_WHITE_PROMOTE_QUEEN) + piece;
    if (m.kind == wanted) return i;
  }
  return -1;
}

// Strips the text piece by piece until only the destination and an optional origin hint remain,
// then looks for the single legal move that fits. Returns its index in list, or -1.
int scan_san(std::string_view text, board_data position, move_entry* list) {
  const int n = makemovelist(&position, list);
  if (n <= 0) return -1;
  std::string t;
  for (const char c : text)
    if (c != 'x' && c != ':') t += c;
  while (!t.empty() && (t.back() == '+' || t.back() == '#' || t.back() == '!' || t.back() == '?')) t.pop_back();
  // Castling, with letters O or digits 0.
  const bool white = position.color == WHITE;
  int castle = 0;
  // Castling has to be recognised before the hyphens are removed further down.
  if (t == "O-O" || t == "0-0") castle = white ? KIND_WHITE_SHORT_CASTLE : KIND_BLACK_SHORT_CASTLE;
  if (t == "O-O-O" || t == "0-0-0") castle = white ? KIND_WHITE_LONG_CASTLE : KIND_BLACK_LONG_CASTLE;
  if (castle != 0) {
    for (int i = 0; i < n; ++i)
      if (list[i].kind == castle) return i;
    return -1;
  }
  t.erase(std::remove(t.begin(), t.end(), '-'), t.end());
  // The piece letter (none for a pawn), the promotion piece, the destination and what tells the origin apart.
  static constexpr std::string_view piece_letters = "PNBRQK";  // codes 1..6
  int piece = PAWN;
  // Only capitals name a piece, so "Bc3" is a bishop move while "bc3", left from "bxc3", is a pawn
  // move from the b-file.
  if (!t.empty() && piece_letters.find(t.front()) != std::string_view::npos && t.front() != 'P') {
    piece = static_cast<int>(piece_letters.find(t.front())) + 1;
    t.erase(0, 1);
  }
  char promotion = '\0';
  if (const std::size_t eq = t.find('='); eq != std::string::npos) {
    // Exactly one character may follow the equals sign.
    if (eq + 2 != t.size()) return -1;
    promotion = t[eq + 1];
    t.erase(eq);
  } else if (piece == PAWN && t.size() >= 3 && std::string_view("QRBNqrbn").find(t.back()) != std::string_view::npos) {
    // Without its promotion letter a pawn move ends in a rank digit, so a trailing letter cannot
    // be part of the destination.
    promotion = t.back();
    t.pop_back();
  }
  if (promotion >= 'a') promotion = static_cast<char>(promotion - 'a' + 'A');
  if (t.size() < 2 || t.size() > 4) return -1;
  const char to_file = t[t.size() - 2], to_rank = t[t.size() - 1];
  if (to_file < 'a' || to_file > 'h' || to_rank < '1' || to_rank > '8') return -1;
  const int to = square_index(to_file - 'a' + 1, to_rank - '0');
  int from_file = 0, from_rank = 0;
  // What stands before the destination is the origin hint: "Nbd2" is now "bd2" and sets from_file
  // to 2. Zero means not given.
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i] >= 'a' && t[i] <= 'h')
      from_file = t[i] - 'a' + 1;
    else if (t[i] >= '1' && t[i] <= '8')
      from_rank = t[i] - '0';
    else
      return -1;
  }
  int found = -1;
  for (int i = 0; i < n; ++i) {
    const move_entry& m = list[i];
    const bool castling = m.kind >= KIND_WHITE_SHORT_CASTLE && m.kind <= KIND_BLACK_LONG_CASTLE;
    // Castling is skipped so that a plain king move cannot match it. Black codes are negative,
    // hence the absolute value.
    if (castling || m.to != to || std::abs(position.board[m.from]) != piece) continue;
    if ((from_file != 0 && file_of(m.from) != from_file) || (from_rank != 0 && rank_of(m.from) != from_rank)) continue;
    // The letters must agree exactly, so a promotion written without its piece finds nothing,
    // unlike in scan_input.
    const char letter = promotion_letter(m.kind);
    if ((letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter) != promotion) continue;
    // The list holds legal moves only, so a pinned knight that could otherwise reach the square
    // does not make the text ambiguous.
    if (found >= 0) return -1;  // more than one move fits
    found = i;
  }
  return found;
}
