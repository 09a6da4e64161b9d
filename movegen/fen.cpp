// FEN reader and writer.
//
// The reader is lenient: it takes what it recognises and leaves defaults for the rest, never reporting an error.
// Two things it does refuse to keep, because the move generator would act on them: castling rights whose king or
// rook is not on its start square, and an en-passant square that no enemy pawn can just have skipped.
// fen_setup() adds the checks that make a position safe to number, generate and search.
#include "movegen/fen.h"

#include <string>
#include <string_view>

#include "core/text.h"
#include "movegen/attack.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"

namespace {

// Limits on what the reader uses: the text after the "setboard" prefix is read up to 142 characters, the
// placement up to 100 of them.
constexpr std::size_t FEN_TEXT_LIMIT = 142;
constexpr int PLACEMENT_LIMIT = 100;
// The half-move clock and the move number are clamped here, so that 2n and the counters raised by a game's
// moves stay far inside an int.
constexpr int FEN_NUMBER_LIMIT = 1000000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_file_letter(char c) { return c >= 'a' && c <= 'h'; }

// The text proper, read through a cursor; everything past its end reads as NUL.
struct fen_cursor {
  std::string_view text;
  std::size_t pos = 0;
  char at(std::size_t i) const { return i < text.size() ? text[i] : '\0'; }
  char peek(std::size_t ahead = 0) const { return at(pos + ahead); }
  void skip_blanks() {
    while (peek() == ' ') ++pos;
  }
  void skip_dashes() {
    while (peek() == '-' || peek() == ' ') ++pos;
  }
  // Consumes the decimal digits at the cursor; their value, clamped.
  int read_number() {
    long long n = 0;
    while (is_digit(peek())) {
      n = n * 10 + (peek() - '0');
      if (n > FEN_NUMBER_LIMIT) n = FEN_NUMBER_LIMIT;
      ++pos;
    }
    return static_cast<int>(n);
  }
};

// The code of a piece letter (the letters of `pieces`), EMPTY for any other character.
int piece_code(char c) {
  const std::size_t at = std::string_view(pieces).find(c);
  return at == std::string_view::npos || c == '.' ? EMPTY : static_cast<int>(at) - 6;
}

// Chess960 castling letters: the rook's file names the right, and the side of the right follows from where the
// king stands (a rook left of the king is the queen-side rook), for the outer files too.
void read_chess960_castling(board_data* p, fen_cursor& c) {
  static constexpr char white_letters[] = "HGFEDCBA";
  static constexpr char black_letters[] = "hgfedcba";
  for (int colour = 0; colour < 2; ++colour) {
    const char* letters = colour == 0 ? white_letters : black_letters;
    const int back_rank = colour == 0 ? A1 - 1 : A8 - 1;  // square of file 0 on the side's back rank
    for (int i = 0; i < 8; ++i) {
      if (c.peek() != letters[i]) continue;
      ++c.pos;
      const int file = 8 - i;
      const int rook_sq = back_rank + file;
      p->moved[colour == 0 ? MOVED_WHITE_KING : MOVED_BLACK_KING] = 0;
      // The side follows from where the king stands: a rook left of the king is the queen-side rook.
      const bool queen_side = p->king_square[colour] > rook_sq;
      if (colour == 0) {
        if (queen_side) {
          p->moved[MOVED_WHITE_LONG_ROOK] = 0;
          p->castle_rooks[ROOK_WHITE_LONG] = rook_sq;
        } else {
          p->moved[MOVED_WHITE_SHORT_ROOK] = 0;
          p->castle_rooks[ROOK_WHITE_SHORT] = rook_sq;
        }
      } else {
        if (queen_side) {
          p->moved[MOVED_BLACK_LONG_ROOK] = 0;
          p->castle_rooks[ROOK_BLACK_LONG] = rook_sq;
        } else {
          p->moved[MOVED_BLACK_SHORT_ROOK] = 0;
          p->castle_rooks[ROOK_BLACK_SHORT] = rook_sq;
        }
      }
    }
  }
}

// Drops every castling right that the board cannot back: the side's king must stand on e1/e8 (Chess960: on
// its back rank, on the castling side of the named rook) and the side's rook on the right's start square.
// A side left without a right loses its king flag too.
void drop_unbacked_castling(board_data* p) {
  struct right {
    int colour, rook_flag, rook_index;
    bool queen_side;
  };
  static constexpr right all_rights[4] = {{0, MOVED_WHITE_SHORT_ROOK, ROOK_WHITE_SHORT, false},
                                          {0, MOVED_WHITE_LONG_ROOK, ROOK_WHITE_LONG, true},
                                          {1, MOVED_BLACK_SHORT_ROOK, ROOK_BLACK_SHORT, false},
                                          {1, MOVED_BLACK_LONG_ROOK, ROOK_BLACK_LONG, true}};
  for (const right& r : all_rights) {
    if (p->moved[r.rook_flag] != 0) continue;
    const int sign = r.colour == 0 ? 1 : -1;
    const int king_sq = p->king_square[r.colour];
    const int rook_sq = p->castle_rooks[r.rook_index];
    const int back_rank_a = r.colour == 0 ? A1 : A8;
    const bool king_ok = on_board(king_sq) && p->board[king_sq] == sign * KING;
    const bool rook_ok = on_board(rook_sq) && p->board[rook_sq] == sign * ROOK;
    bool placed;
    if (p->chess960) {
      placed = king_ok && rook_ok && king_sq >= back_rank_a && king_sq <= back_rank_a + 7 && rook_sq >= back_rank_a &&
               rook_sq <= back_rank_a + 7 && (r.queen_side ? king_sq > rook_sq : king_sq < rook_sq);
    } else {
      const int start_rook = r.queen_side ? back_rank_a : back_rank_a + 7;
      placed = king_ok && rook_ok && king_sq == back_rank_a + 4 && rook_sq == start_rook;
    }
    if (!placed) p->moved[r.rook_flag] = 1;
  }
  if (p->moved[MOVED_WHITE_SHORT_ROOK] && p->moved[MOVED_WHITE_LONG_ROOK]) p->moved[MOVED_WHITE_KING] = 1;
  if (p->moved[MOVED_BLACK_SHORT_ROOK] && p->moved[MOVED_BLACK_LONG_ROOK]) p->moved[MOVED_BLACK_KING] = 1;
}

// Keeps the en-passant square only when an enemy pawn can just have skipped it with a double step: the square
// lies on the capturing side's sixth rank, it and the pawn's start square are empty, the pawn stands in front.
void drop_impossible_ep(board_data* p) {
  const int ep = p->ep_field;
  if (ep == 0) return;
  bool possible;
  if (p->color == WHITE) {
    possible =
        ep >= A6 && ep <= H6 && p->board[ep] == EMPTY && p->board[ep - 10] == EMPTY && p->board[ep + 10] == -PAWN;
  } else {
    possible = ep >= A3 && ep <= H3 && p->board[ep] == EMPTY && p->board[ep + 10] == EMPTY && p->board[ep - 10] == PAWN;
  }
  if (!possible) p->ep_field = 0;
}

bool is_officer(int code) { return code >= KNIGHT && code <= QUEEN; }

// Hands out piece numbers: pawns from `first`, officers from `first` + 8, each group in ascending square order;
// pieces beyond 8 pawns or 7 officers take the side's lowest free numbers. Pieces beyond the side's 15 numbers
// stay unnumbered (fen_setup refuses such positions).
void number_pieces(board_data* p, int sign, int first) {
  const int last = first + 14;
  int pending[64];
  int n_pending = 0;
  int next_pawn = first, next_officer = first + 8;
  for (int s = A8; s <= H1; ++s) {
    if (p->board[s] != sign * PAWN) continue;
    if (next_pawn < first + 8) {
      p->slot[s] = next_pawn;
      p->field[next_pawn++] = s;
    } else {
      pending[n_pending++] = s;
    }
  }
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s] * sign;
    if (!is_officer(v)) continue;
    if (next_officer <= last) {
      p->slot[s] = next_officer;
      p->field[next_officer++] = s;
    } else {
      pending[n_pending++] = s;
    }
  }
  int free_number = first;
  for (int i = 0; i < n_pending; ++i) {
    while (free_number <= last && p->field[free_number] != 0) ++free_number;
    if (free_number > last) break;
    p->slot[pending[i]] = free_number;
    p->field[free_number] = pending[i];
  }
}

// ---- The checked reader's field checks ----

// The squares of a placement field that passed its check: codes by file 0..7 and rank 0..7 (rank 0 is rank 1).
struct placement_grid {
  int code[8][8] = {};
};

std::string fen_refusal(const char* field, const std::string& what) {
  return std::string("Illegal FEN: ") + field + ": " + what;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 20;  // a hostile field is shown only in part
  std::string out = "'";
  out.append(text.substr(0, shown));
  out.append(text.size() > shown ? "...'" : "'");
  return out;
}

// Eight ranks of eight squares, separated by slashes: piece letters and the digits 1..8.
std::string check_placement(std::string_view field, placement_grid* grid) {
  int rank = 7, file = 0;
  for (const char ch : field) {
    if (ch == '/') {
      if (file != 8) break;
      if (--rank < 0) return fen_refusal("piece placement", "more than 8 ranks");
      file = 0;
    } else if (ch >= '1' && ch <= '8') {
      file += ch - '0';
      if (file > 8) break;
    } else if (const int code = piece_code(ch); code != EMPTY) {
      if (file >= 8) {
        file = 9;
        break;
      }
      grid->code[file++][rank] = code;
    } else {
      return fen_refusal("piece placement", quoted(std::string_view(&ch, 1)) + " is neither a piece nor 1..8");
    }
  }
  if (file != 8) return fen_refusal("piece placement", "rank " + std::to_string(rank + 1) + " does not hold 8 squares");
  if (rank != 0) return fen_refusal("piece placement", std::to_string(8 - rank) + " ranks instead of 8");
  return {};
}

// The file (0..7) of the colour's king on its back rank, or -1.
int back_rank_king(const placement_grid& grid, int colour) {
  const int rank = colour == 0 ? 0 : 7, king = colour == 0 ? KING : -KING;
  for (int f = 0; f < 8; ++f)
    if (grid.code[f][rank] == king) return f;
  return -1;
}

// The castling field: "-" or letters, each right named once and backed by the board. Standard chess takes
// K, Q, k, q (king on e1 / e8, rook in the corner). Chess960 takes those (X-FEN: the outermost rook on that side of
// the king) and file letters (Shredder-FEN: the rook on that file). On success `rights` holds the rooks' files by
// colour and side (king side first), -1 for no right.
std::string check_castling(std::string_view field, const placement_grid& grid, bool chess960, int rights[2][2]) {
  for (int c = 0; c < 2; ++c) rights[c][0] = rights[c][1] = -1;
  if (field == "-") return {};
  static constexpr const char* colour_name[2] = {"white", "black"};
  for (const char ch : field) {
    const bool white = (ch >= 'A' && ch <= 'Z');
    const int colour = white ? 0 : 1;
    const char lower = white ? static_cast<char>(ch - 'A' + 'a') : ch;
    const bool x_fen = lower == 'k' || lower == 'q';
    const bool file_letter = chess960 && lower >= 'a' && lower <= 'h';
    if (!x_fen && !file_letter)
      return fen_refusal("castling",
                         quoted(std::string_view(&ch, 1)) + (chess960 ? " is not one of K, Q, k, q, a file letter or -"
                                                                      : " is not one of K, Q, k, q or -"));
    const int rank = white ? 0 : 7, rook = white ? ROOK : -ROOK;
    const int king_file = back_rank_king(grid, colour);
    const std::string letter = quoted(std::string_view(&ch, 1));
    if (king_file < 0 || (!chess960 && king_file != 4))
      return fen_refusal("castling", letter + " needs the " + colour_name[colour] + " king on " +
                                         (chess960 ? "its back rank" : (white ? "e1" : "e8")));
    int rook_file = -1;
    if (x_fen) {
      // The outermost rook on that side of the king; in standard chess only the corner counts.
      const bool short_side = lower == 'k';
      const int step = short_side ? -1 : 1;
      for (int f = short_side ? 7 : 0; f != king_file && rook_file < 0; f += step) {
        if (grid.code[f][rank] == rook) rook_file = f;
        if (!chess960) break;
      }
    } else {
      rook_file = lower - 'a';
      if (grid.code[rook_file][rank] != rook || rook_file == king_file) rook_file = -1;
    }
    if (rook_file < 0)
      return fen_refusal("castling", letter + " names no " + colour_name[colour] + " rook beside its king");
    const int side = rook_file > king_file ? 0 : 1;
    if (rights[colour][side] >= 0)
      return fen_refusal("castling", std::string("two ") + (side == 0 ? "king-side" : "queen-side") + " rights for " +
                                         colour_name[colour]);
    rights[colour][side] = rook_file;
  }
  return {};
}

// A count field: decimal digits only, at most FEN_NUMBER_LIMIT.
std::string check_count(const char* field, std::string_view text) {
  if (!read_count(text, 0, FEN_NUMBER_LIMIT))
    return fen_refusal(field, quoted(text) + " is not a number from 0 to " + std::to_string(FEN_NUMBER_LIMIT));
  return {};
}

// Splits `text` at runs of blanks into the FEN fields (after an optional leading word "setboard"; a NUL ends the
// text), checks each, and writes the fields as fenread reads them exactly (castling letters as fenread takes them
// in the mode, missing counters as 0 1) into *normal. Returns the refusal, or "" when every field is sound.
std::string check_fields(std::string_view text, bool chess960, std::string* normal) {
  text = text.substr(0, text.find('\0'));
  std::string_view rest = text, peek = text;
  if (next_word(peek) == "setboard") rest = peek;
  std::string_view field[6];
  int n = 0;
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    if (n == 6) return fen_refusal("move number", "followed by " + quoted(word));
    field[n++] = word;
  }
  if (n == 0) return fen_refusal("piece placement", "missing");
  placement_grid grid;
  if (std::string refused = check_placement(field[0], &grid); !refused.empty()) return refused;
  if (n < 2) return fen_refusal("side to move", "missing");
  if (field[1] != "w" && field[1] != "b") return fen_refusal("side to move", quoted(field[1]) + " is neither w nor b");
  int rights[2][2];
  if (n > 2)
    if (std::string refused = check_castling(field[2], grid, chess960, rights); !refused.empty()) return refused;
  if (n <= 2) rights[0][0] = rights[0][1] = rights[1][0] = rights[1][1] = -1;
  const std::string_view ep = n > 3 ? field[3] : "-";
  if (ep != "-") {
    const char rank = field[1] == "w" ? '6' : '3';
    if (ep.size() != 2 || !is_file_letter(ep[0]) || ep[1] != rank)
      return fen_refusal("en passant", quoted(ep) + " is neither - nor a square on rank " + rank);
  }
  if (n > 4)
    if (std::string refused = check_count("half-move clock", field[4]); !refused.empty()) return refused;
  if (n > 5)
    if (std::string refused = check_count("move number", field[5]); !refused.empty()) return refused;

  std::string castling;
  if (chess960) {
    // fenread takes Chess960 rights as rook files, H..A then h..a.
    for (int colour = 0; colour < 2; ++colour)
      for (int f = 7; f >= 0; --f)
        if (rights[colour][0] == f || rights[colour][1] == f)
          castling += static_cast<char>((colour == 0 ? 'A' : 'a') + f);
  } else {
    if (rights[0][0] >= 0) castling += 'K';
    if (rights[0][1] >= 0) castling += 'Q';
    if (rights[1][0] >= 0) castling += 'k';
    if (rights[1][1] >= 0) castling += 'q';
  }
  // The counters are written as plain numbers: the lenient reader takes 142 characters, and leading zeros could
  // push the move number beyond them.
  const auto count = [&](int i, const char* absent) {
    return n > i ? std::to_string(*read_count(field[i], 0, FEN_NUMBER_LIMIT)) : std::string(absent);
  };
  *normal = std::string(field[0]) + ' ' + std::string(field[1]) + ' ' + (castling.empty() ? "-" : castling) + ' ' +
            std::string(ep) + ' ' + count(4, "0") + ' ' + count(5, "1");
  return {};
}

}  // namespace

int fenread(board_data* p, const char* text) {
  // 1. Prefix: a text starting with 's' begins with the word "setboard", which is passed over.
  std::string_view all = text != nullptr ? std::string_view(text) : std::string_view();
  if (!all.empty() && all[0] == 's') all.remove_prefix(all.size() < 8 ? all.size() : 8);
  fen_cursor c{all.substr(0, FEN_TEXT_LIMIT)};

  // 2. Defaults.
  for (int& n : p->piece_count) n = 0;
  for (int& n : p->slot) n = 0;
  for (int& n : p->field) n = 0;
  p->castle_rooks[ROOK_WHITE_LONG] = A1;
  p->castle_rooks[ROOK_WHITE_SHORT] = H1;
  p->castle_rooks[ROOK_BLACK_LONG] = A8;
  p->castle_rooks[ROOK_BLACK_SHORT] = H8;
  for (int& m : p->moved) m = 1;
  p->ep_field = 0;
  p->halfmove_nr = 1;
  p->fifty = 0;
  p->game_ply = 0;
  p->null_floor = 0;
  p->color = WHITE;

  // 3. Placement on a scratch board. A full rank carries on to the next one by itself; a slash moves to the
  // a-file of the next rank, which only matters where a rank is short.
  int scratch[BOARD_SIZE];
  for (int s = 0; s < BOARD_SIZE; ++s) scratch[s] = board[s];
  int sq = A8, slashes = 0, read = 0;
  while (sq <= H1 && read < PLACEMENT_LIMIT && c.pos < c.text.size()) {
    const char ch = c.peek();
    ++c.pos;
    ++read;
    if (is_digit(ch)) {
      sq += ch - '0';
    } else if (ch == '/') {
      ++slashes;
      sq = A8 + 10 * slashes;
    } else if (const int code = piece_code(ch); code != EMPTY) {
      scratch[sq] = code;
      ++sq;
    }
    while (sq <= H1 && board[sq] == BORDER) ++sq;
  }
  // The kings' squares are taken from the finished placement, not while reading it: a square can be read twice
  // (a full rank runs on into the next one, and a slash then sends the reader back to that rank's a-file), so a
  // king written first may be overwritten by another piece.
  for (int s = A8; s <= H1; ++s) {
    if (scratch[s] == KING) p->king_square[0] = s;
    if (scratch[s] == -KING) p->king_square[1] = s;
  }

  // 4. Side to move.
  c.skip_blanks();
  if (c.peek() == 'w') {
    ++c.pos;
  } else if (c.peek() == 'b') {
    p->color = BLACK;
    ++c.pos;
  }

  // 5. Standard castling letters, each tested once, in this order only.
  c.skip_blanks();
  if (c.peek() == 'K') {
    ++c.pos;
    p->moved[MOVED_WHITE_KING] = p->moved[MOVED_WHITE_SHORT_ROOK] = 0;
    p->castle_rooks[ROOK_WHITE_SHORT] = H1;
  }
  if (c.peek() == 'Q') {
    ++c.pos;
    p->moved[MOVED_WHITE_KING] = p->moved[MOVED_WHITE_LONG_ROOK] = 0;
    p->castle_rooks[ROOK_WHITE_LONG] = A1;
  }
  if (c.peek() == 'k') {
    ++c.pos;
    p->moved[MOVED_BLACK_KING] = p->moved[MOVED_BLACK_SHORT_ROOK] = 0;
    p->castle_rooks[ROOK_BLACK_SHORT] = H8;
  }
  if (c.peek() == 'q') {
    ++c.pos;
    p->moved[MOVED_BLACK_KING] = p->moved[MOVED_BLACK_LONG_ROOK] = 0;
    p->castle_rooks[ROOK_BLACK_LONG] = A8;
  }

  // 6. Chess960 castling letters (rook files); K, Q, k, q leave no rook square in this mode.
  if (p->chess960) {
    for (int& r : p->castle_rooks) r = 0;
    read_chess960_castling(p, c);
  }

  // 7. Past a "-" castling field and the blanks around it.
  c.skip_dashes();

  // 8. En-passant square: a square on rank 3 or 6, or a lone file letter (rank 6 with white to move, rank 3
  // with black to move).
  auto file_only = [&] {
    const int file = c.peek() - 'a' + 1;
    p->ep_field = (p->color == WHITE ? A6 - 1 : A3 - 1) + file;
    c.pos += 2;
  };
  if (is_file_letter(c.peek())) {
    const char rank = c.peek(1);
    if (rank == '3' || rank == '6') {
      p->ep_field = square_index(c.peek() - 'a' + 1, rank - '0');
      c.pos += 2;
      if (is_file_letter(c.peek()) && c.peek(1) == ' ') file_only();
    } else if (rank == ' ') {
      file_only();
    }
  }

  // 9.-10. Half-move clock: the number up to the next blank, consumed with that blank.
  if (c.peek() == '-' || c.peek() == ' ') c.skip_dashes();
  int clock = 0;
  if (is_digit(c.peek())) {
    clock = c.read_number();
    while (c.pos < c.text.size() && c.peek() != ' ') ++c.pos;
    if (c.peek() == ' ') ++c.pos;
  }

  // 11.-12. Move number.
  if (c.peek() == '-' || c.peek() == ' ') c.skip_dashes();
  const int move_number = c.read_number();
  if (move_number > 0) {
    p->halfmove_nr = p->color == WHITE ? 2 * move_number - 1 : 2 * move_number;
  } else {
    p->halfmove_nr = p->color == WHITE ? 1 : 2;
  }

  // 13.-14. Clock and board.
  p->fifty = clock;
  // The whole board, border included, so that a record that never went through init() gets its border too.
  for (int s = 0; s < BOARD_SIZE; ++s) p->board[s] = scratch[s];

  drop_unbacked_castling(p);
  drop_impossible_ep(p);
  set_piece_sets(p);

  // 16. The kings' castling start squares, for the sides that keep a right.
  for (int colour = 0; colour < 2; ++colour) {
    if (p->moved[colour == 0 ? MOVED_WHITE_KING : MOVED_BLACK_KING] != 0) continue;
    const int king = colour == 0 ? KING : -KING;
    for (int s = A8; s <= H1; ++s)
      if (p->board[s] == king) p->castle_kings[colour] = s;
  }

  // 17. Piece counts (kings are not counted).
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s];
    if (v != EMPTY && v != BORDER && v != KING && v != -KING) ++p->piece_count[v + 5];
  }

  // 18. Piece numbers.
  number_pieces(p, 1, FIRST_WHITE_NUMBER);
  number_pieces(p, -1, FIRST_BLACK_NUMBER);

  // 19. Key.
  sethash(p);
  return 0;
}

std::string fen_setup(board_data* p, std::string_view text) {
  std::string normal;
  if (std::string refused = check_fields(text, p->chess960 != 0, &normal); !refused.empty()) return refused;
  board_data scratch = *p;
  fenread(&scratch, normal.c_str());

  int kings_on_board[2] = {0, 0}, others[2] = {0, 0};
  bool pawn_on_edge = false;
  for (int s = A8; s <= H1; ++s) {
    const int v = scratch.board[s];
    if (v == EMPTY || v == BORDER) continue;
    const int side = v > 0 ? 0 : 1;
    if (v == KING || v == -KING) {
      ++kings_on_board[side];
    } else {
      ++others[side];
    }
    if ((v == PAWN || v == -PAWN) && (rank_of(s) == 1 || rank_of(s) == 8)) pawn_on_edge = true;
  }

  std::string refusal;
  static constexpr const char* side_name[2] = {"white", "black"};
  for (int side = 0; side < 2 && refusal.empty(); ++side) {
    if (kings_on_board[side] != 1) {
      refusal = std::string("Illegal position: ") + side_name[side] + " must have exactly one king";
    } else if (others[side] > 15) {
      refusal = std::string("Illegal position: ") + side_name[side] + " has more than 15 pieces besides its king";
    }
  }
  if (refusal.empty() && pawn_on_edge) refusal = "Illegal position: a pawn stands on rank 1 or 8";
  if (refusal.empty()) {
    const bool other_side_in_check = scratch.color == WHITE ? attack_b(&scratch, scratch.king_square[1]) != 0
                                                            : attack_w(&scratch, scratch.king_square[0]) != 0;
    if (other_side_in_check) refusal = "Illegal position: the side not to move is in check";
  }

  if (!refusal.empty()) return refusal;
  *p = scratch;
  return {};
}

std::string fenwrite(const board_data* p) {
  std::string out;
  out.reserve(96);
  for (int s = A8; s <= H1;) {
    const int v = p->board[s];
    if (v == BORDER) {
      out += '/';
      s += 2;
    } else if (v == EMPTY) {
      int run = 0;
      while (p->board[s] == EMPTY) {
        ++run;
        ++s;
      }
      out += static_cast<char>('0' + run);
    } else {
      out += (v >= -KING && v <= KING) ? pieces[v + 6] : '?';
      ++s;
    }
  }
  out += p->color == WHITE ? " w " : " b ";

  // X-FEN: K, Q, k, q for a right whose rook is the outermost one on its side of the king (always so in standard
  // chess), the rook's file letter otherwise.
  std::string castling;
  for (int colour = 0; colour < 2; ++colour) {
    if (p->moved[colour == 0 ? MOVED_WHITE_KING : MOVED_BLACK_KING] != 0) continue;
    const int sign = colour == 0 ? 1 : -1;
    const int king_sq = p->king_square[colour];
    const int back_rank_a = colour == 0 ? A1 : A8;
    if (!on_board(king_sq) || p->board[king_sq] != sign * KING || king_sq < back_rank_a || king_sq > back_rank_a + 7)
      continue;
    for (const bool short_side : {true, false}) {
      const int flag = colour == 0 ? (short_side ? MOVED_WHITE_SHORT_ROOK : MOVED_WHITE_LONG_ROOK)
                                   : (short_side ? MOVED_BLACK_SHORT_ROOK : MOVED_BLACK_LONG_ROOK);
      const int rook_sq = p->castle_rooks[colour == 0 ? (short_side ? ROOK_WHITE_SHORT : ROOK_WHITE_LONG)
                                                      : (short_side ? ROOK_BLACK_SHORT : ROOK_BLACK_LONG)];
      if (p->moved[flag] != 0 || !on_board(rook_sq) || p->board[rook_sq] != sign * ROOK) continue;
      if (rook_sq < back_rank_a || rook_sq > back_rank_a + 7 || (short_side ? rook_sq < king_sq : rook_sq > king_sq))
        continue;
      bool outermost = true;
      const int corner = short_side ? back_rank_a + 7 : back_rank_a;
      for (int s = rook_sq; s != corner && outermost;) {
        s += short_side ? 1 : -1;
        outermost = p->board[s] != sign * ROOK;
      }
      const char letter = outermost ? (short_side ? 'K' : 'Q') : static_cast<char>('A' + file_of(rook_sq) - 1);
      castling += colour == 0 ? letter : static_cast<char>(letter - 'A' + 'a');
    }
  }
  out += castling.empty() ? "-" : castling;
  out += ' ';

  if (p->ep_field == 0) {
    out += '-';
  } else {
    out += static_cast<char>('a' + file_of(p->ep_field) - 1);
    out += static_cast<char>('0' + rank_of(p->ep_field));
  }
  out += ' ';
  return out;
}
