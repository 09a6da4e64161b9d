// Fuzz target: the checked position set-up, fen_setup(), on arbitrary text, in standard chess and in Chess960.
//
// A refused text must leave the record (its castling squares included) exactly as it was and give a
// one-line reason. An accepted one must give a consistent record (board_ok) that obeys the set-up's rules (one king a
// side, at most 15 other men, no pawn on rank 1 or 8, the side not to move not in check, every kept castling right
// backed by its king and rook), whose FEN written back gives the text's own fields (normalised) and sets up the same
// position with the same rights again, and on which every legal move can be made and taken back cleanly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "movegen/attack.h"
#include "movegen/board_ok.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"

namespace {

board_data start_position;

// Marks put into the record's castling squares before every set-up, so that a refusal which resets them shows.
constexpr int MARKED_ROOKS[4] = {B1, G1, B8, G8};
constexpr int MARKED_KINGS[2] = {D1, D8};

// The position proper: what two set-ups of the same position must agree on. The castling flags are compared
// separately, the counters (half-move number, fifty-move clock) are not written by fenwrite.
// The key with its castling part taken out: the castling rights are compared on their own (check_round_trip).
uint64_t key_without_castling(const board_data& p) { return p.hash_key ^ castle_hash[castling_rights(&p)]; }

bool same_position(const board_data& a, const board_data& b) {
  return std::memcmp(a.board, b.board, sizeof a.board) == 0 && std::memcmp(a.slot, b.slot, sizeof a.slot) == 0 &&
         std::memcmp(a.field, b.field, sizeof a.field) == 0 &&
         std::memcmp(a.piece_count, b.piece_count, sizeof a.piece_count) == 0 &&
         std::memcmp(a.king_square, b.king_square, sizeof a.king_square) == 0 &&
         std::memcmp(a.pieces, b.pieces, sizeof a.pieces) == 0 && a.ep_field == b.ep_field && a.color == b.color &&
         key_without_castling(a) == key_without_castling(b);
}

// The set-up's own rules on an accepted position.
void check_set_up_rules(const board_data& p) {
  int others[2] = {0, 0};
  for (int s = A8; s <= H1; ++s) {
    const int v = p.board[s];
    if (v == EMPTY || v == BORDER) continue;
    if (v != KING && v != -KING) ++others[v > 0 ? 0 : 1];
    if (v == PAWN || v == -PAWN) require(rank_of(s) != 1 && rank_of(s) != 8, "accepted a pawn on rank 1 or 8");
  }
  require(others[0] <= 15 && others[1] <= 15, "accepted more than 15 men besides a king");
  const bool other_side_in_check =
      p.color == WHITE ? attack_b(&p, p.king_square[1]) != 0 : attack_w(&p, p.king_square[0]) != 0;
  require(!other_side_in_check, "accepted a position whose side not to move is in check");
  require(p.halfmove_nr >= 1 && p.fifty >= 0 && p.game_ply == 0, "accepted counters out of range");
}

// Every kept castling right: the side's king stands on its back rank at castle_kings[], its rook on the right's start
// square on the king's correct side (standard chess: e-file king, corner rook). A kept king flag needs a right.
void check_castling(const board_data& p, bool chess960) {
  struct right {
    int colour, flag, rook_index;
    bool queen_side;
  };
  static constexpr right all_rights[4] = {{0, MOVED_WHITE_SHORT_ROOK, ROOK_WHITE_SHORT, false},
                                          {0, MOVED_WHITE_LONG_ROOK, ROOK_WHITE_LONG, true},
                                          {1, MOVED_BLACK_SHORT_ROOK, ROOK_BLACK_SHORT, false},
                                          {1, MOVED_BLACK_LONG_ROOK, ROOK_BLACK_LONG, true}};
  for (const right& r : all_rights) {
    if (p.moved[r.flag] != 0) continue;
    const int sign = r.colour == 0 ? 1 : -1;
    const int back_rank_a = r.colour == 0 ? A1 : A8;
    const int king_sq = p.king_square[r.colour];
    const int rook_sq = p.castle_rooks[r.rook_index];
    require(p.moved[r.colour == 0 ? MOVED_WHITE_KING : MOVED_BLACK_KING] == 0, "a rook right without the king's");
    require(p.castle_kings[r.colour] == king_sq, "castle_kings[] is not the square of a king that may castle");
    require(rook_sq >= back_rank_a && rook_sq <= back_rank_a + 7 && p.board[rook_sq] == sign * ROOK,
            "a castling right without its rook on the back rank");
    require(king_sq >= back_rank_a && king_sq <= back_rank_a + 7, "a castling right with the king off its back rank");
    require(r.queen_side ? king_sq > rook_sq : king_sq < rook_sq, "a castling rook on the wrong side of its king");
    if (!chess960) {
      require(king_sq == back_rank_a + 4 && rook_sq == (r.queen_side ? back_rank_a : back_rank_a + 7),
              "a standard castling right off e1/e8 and the corner");
    }
  }
  for (int colour = 0; colour < 2; ++colour) {
    const int base = colour == 0 ? MOVED_WHITE_SHORT_ROOK : MOVED_BLACK_SHORT_ROOK;
    if (p.moved[colour == 0 ? MOVED_WHITE_KING : MOVED_BLACK_KING] == 0)
      require(p.moved[base] == 0 || p.moved[base + 1] == 0, "a king flag kept without any rook right");
  }
}

// FEN written back and set up again: the same position with the same castling rights (X-FEN carries every
// Chess960 right), and the same text once more.
void check_round_trip(const board_data& p) {
  const std::string fen = fenwrite(&p);
  board_data again = start_position;
  again.chess960 = p.chess960;
  const std::string refusal = fen_setup(&again, fen);
  require(refusal.empty(), "the FEN written back is refused");
  require(same_position(p, again), "the FEN written back sets up another position");
  require(std::memcmp(again.moved, p.moved, sizeof p.moved) == 0, "the FEN written back changes the castling rights");
  for (int i = 0; i < 4; ++i) {
    static constexpr int flag[4] = {MOVED_WHITE_LONG_ROOK, MOVED_WHITE_SHORT_ROOK, MOVED_BLACK_LONG_ROOK,
                                    MOVED_BLACK_SHORT_ROOK};
    if (p.moved[flag[i]] == 0) require(again.castle_rooks[i] == p.castle_rooks[i], "the FEN written back moves a rook");
  }
  require(fenwrite(&again) == fen, "the FEN written back reads back to another text");
}

// The fields of a FEN as the checked reader splits them: at runs of blanks, after an optional word "setboard", up
// to a NUL byte.
std::vector<std::string> fields_of(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::string_view rest = text, peek = text;
  if (next_word(peek) == "setboard") rest = peek;
  std::vector<std::string> out;
  for (std::string_view w = next_word(rest); !w.empty(); w = next_word(rest)) out.emplace_back(w);
  return out;
}

// A placement field with its digits written out as that many dots.
std::string expanded(const std::string& placement) {
  std::string out;
  for (const char c : placement)
    out.append(c >= '1' && c <= '8' ? std::string(static_cast<std::size_t>(c - '0'), '.') : std::string(1, c));
  return out;
}

// An accepted text writes back to its own fields: the same squares and side, the same castling letters (standard
// chess, in K Q k q order), its en-passant square (or none, where no pawn can have made it) and its counters.
void check_fields_written_back(std::string_view text, const board_data& p) {
  const std::vector<std::string> in = fields_of(text);
  const std::vector<std::string> out = fields_of(fenwrite(&p));
  require(in.size() >= 2 && in.size() <= 6 && out.size() == 4, "an accepted FEN with too few or too many fields");
  require(expanded(in[0]) == expanded(out[0]), "the placement written back differs");
  require(in[1] == out[1], "the side to move written back differs");
  if (p.chess960 == 0) {
    std::string letters;
    for (const char c : std::string("KQkq"))
      if (in.size() > 2 && in[2].find(c) != std::string::npos) letters += c;
    require(out[2] == (letters.empty() ? "-" : letters), "the castling field written back differs");
  }
  const std::string ep = in.size() > 3 ? in[3] : "-";
  require(out[3] == ep || out[3] == "-", "the en-passant square written back differs");
  if (in.size() > 4) require(p.fifty == std::stoll(in[4]), "the clock read differs");
  if (in.size() > 5) {
    const long long n = std::stoll(in[5]);
    require((p.halfmove_nr + 1) / 2 == (n == 0 ? 1 : n), "the move number read differs");
  }
}

// Every legal move made and taken back: a consistent record after each, the mover's king never left in check,
// and the position back as it was. The legal move counter agrees with the generator.
void check_moves(board_data* p) {
  static move_list list;
  const board_data before = *p;
  const int n = makemovelist(p, list);
  require(n >= 0 && n <= MAX_MOVES, "move count out of range");
  require(count_legal_moves(p) == n, "count_legal_moves disagrees with makemovelist");
  for (int i = 0; i < n; ++i) {
    const move_entry m = list[i];
    require(on_board(m.from) && on_board(m.to), "a move off the board");
    domove(m, p);
    require(board_ok(p), "inconsistent record after a move");
    const bool mover_in_check =
        p->color == BLACK ? attack_w(p, p->king_square[0]) != 0 : attack_b(p, p->king_square[1]) != 0;
    require(!mover_in_check, "a generated move leaves the mover's king in check");
    undomove(p);
    require(same_position(before, *p) && std::memcmp(before.moved, p->moved, sizeof p->moved) == 0 &&
                p->fifty == before.fifty && p->game_ply == before.game_ply && p->halfmove_nr == before.halfmove_nr,
            "a move taken back does not restore the position");
  }
}

void check_one(std::string_view text, bool chess960) {
  board_data p = start_position;
  p.chess960 = chess960 ? 1 : 0;
  std::memcpy(p.castle_rooks, MARKED_ROOKS, sizeof MARKED_ROOKS);
  std::memcpy(p.castle_kings, MARKED_KINGS, sizeof MARKED_KINGS);
  const board_data before = p;

  const std::string refusal = fen_setup(&p, text);
  if (!refusal.empty()) {
    // The castling squares are part of the record: the byte comparison covers them.
    require(std::memcmp(&p, &before, sizeof p) == 0, "a refused set-up changed the record");
    require(refusal.find('\n') == std::string::npos, "the reason for a refusal is not one line");
    return;
  }
  require(board_ok(&p), "an accepted position fails board_ok");
  check_set_up_rules(p);
  check_castling(p, chess960);
  check_round_trip(p);
  check_fields_written_back(text, p);
  check_moves(&p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_engine(&start_position);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_one(text, false);
  check_one(text, true);
  return 0;
}
