// Start-up defaults of a position record and the material / endgame bookkeeping before a search.
#include "eval/position.h"

#include <array>

#include "eval/tables.h"

namespace {

// The square a black piece on `sq` mirrors to in a white table (same file, rank 9 - rank).
constexpr int mirror(int sq) { return 10 * (11 - sq / 10) + sq % 10; }
static_assert(mirror(A7) == A2 && mirror(E8) == E1 && mirror(D5) == D4);

// Row of square_value / square_movesort for a piece code.
constexpr int row(int code) { return code + 7; }

void copy_row(int (&dst)[BOARD_SIZE], const std::array<int, BOARD_SIZE>& src) {
  for (int s = 0; s < BOARD_SIZE; ++s) dst[s] = src[s];
}

// Black rows hold the white values of the mirror square, sign unchanged. mirror() maps the 12 rows onto
// themselves (row r to row 11 - r), so border indices stay border indices, whose table entries are 0.
void copy_row_mirrored(int (&dst)[BOARD_SIZE], const std::array<int, BOARD_SIZE>& src) {
  for (int s = 0; s < BOARD_SIZE; ++s) dst[s] = src[mirror(s)];
}

void build_piece_square(int (&t)[15][BOARD_SIZE]) {
  for (int s = 0; s < BOARD_SIZE; ++s) t[row(-BORDER)][s] = t[row(EMPTY)][s] = t[row(BORDER)][s] = 0;
  copy_row(t[row(PAWN)], white_pawn);
  copy_row(t[row(KNIGHT)], white_knight);
  copy_row(t[row(BISHOP)], white_bishop);
  copy_row(t[row(ROOK)], white_rook);
  copy_row(t[row(QUEEN)], white_queen);
  copy_row(t[row(KING)], white_king_middlegame);
  copy_row_mirrored(t[row(-PAWN)], white_pawn);
  copy_row_mirrored(t[row(-KNIGHT)], white_knight);
  copy_row_mirrored(t[row(-BISHOP)], white_bishop);
  copy_row_mirrored(t[row(-ROOK)], white_rook);
  copy_row_mirrored(t[row(-QUEEN)], white_queen);
  copy_row_mirrored(t[row(-KING)], white_king_middlegame);
}

// A side with less than this much material besides its king plays with the endgame king and pawn tables.
constexpr int ENDGAME_MATERIAL = 1500;

}  // namespace

void init(board_data* p) {
  for (int s = 0; s < BOARD_SIZE; ++s) p->board[s] = board[s];
  for (auto& side : p->pieces)
    for (uint64_t& set : side) set = 0;
  build_piece_square(square_value);
  build_piece_square(square_movesort);
  for (int& m : p->moved) m = 0;
  p->castle_rooks[ROOK_WHITE_LONG] = A1;
  p->castle_rooks[ROOK_WHITE_SHORT] = H1;
  p->castle_rooks[ROOK_BLACK_LONG] = A8;
  p->castle_rooks[ROOK_BLACK_SHORT] = H8;
  p->castle_kings[0] = E1;
  p->castle_kings[1] = E8;
  p->ep_field = 0;
  p->halfmove_nr = 0;
  p->fifty = 0;
  p->color = WHITE;
}

void state(board_data* p) {
  int material = 0, white_psq = 0, black_psq = 0;
  int white_material = 0, black_material = 0;  // kings included; black's sum is negative
  bool white_queen_on = false, black_queen_on = false;
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s];
    if (v == EMPTY || v == BORDER) continue;
    material += value_piece[v + 7];
    if (v > 0) {
      white_psq += square_value[row(v)][s];
      white_material += value_piece[v + 7];
      if (v == QUEEN) white_queen_on = true;
    } else {
      black_psq += square_value[row(v)][s];
      black_material += value_piece[v + 7];
      if (v == -QUEEN) black_queen_on = true;
    }
  }
  p->material = material + white_psq - black_psq;

  if (white_material - KING_VALUE < ENDGAME_MATERIAL || !white_queen_on) {
    copy_row(square_value[row(KING)], white_king_endgame);
    copy_row(square_value[row(PAWN)], white_pawn_endgame);
  }
  if (black_material + KING_VALUE > -ENDGAME_MATERIAL || !black_queen_on) {
    copy_row_mirrored(square_value[row(-KING)], white_king_endgame);
    copy_row_mirrored(square_value[row(-PAWN)], white_pawn_endgame);
  }
}
