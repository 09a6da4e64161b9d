// Start-up defaults of a position record and the material / endgame bookkeeping before a search.
#include "eval/position.h"

#include "core/piece_square.h"

namespace {

// A side with less than this much material besides its king plays with the endgame king and pawn tables.
constexpr int ENDGAME_MATERIAL = 1500;

}  // namespace

void init(board_data* p, history_entry* history) {
  p->history = history;
  for (int s = 0; s < BOARD_SIZE; ++s) p->board[s] = board[s];
  for (auto& side : p->pieces)
    for (uint64_t& set : side) set = 0;
  p->endgame_rows[0] = p->endgame_rows[1] = MIDDLE_GAME;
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
  const piece_square_rows& white_rows = piece_square[p->endgame_rows[0]];
  const piece_square_rows& black_rows = piece_square[p->endgame_rows[1]];
  int material = 0, white_psq = 0, black_psq = 0;
  int white_material = 0, black_material = 0;  // kings included; black's sum is negative
  bool white_queen_on = false, black_queen_on = false;
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s];
    if (v == EMPTY || v == BORDER) continue;
    material += value_piece[v + 7];
    if (v > 0) {
      white_psq += white_rows[v + 7][s];
      white_material += value_piece[v + 7];
      if (v == QUEEN) white_queen_on = true;
    } else {
      black_psq += black_rows[v + 7][s];
      black_material += value_piece[v + 7];
      if (v == -QUEEN) black_queen_on = true;
    }
  }
  p->material = material + white_psq - black_psq;

  // The switch comes after the sums: `material` still scores with the rows read so far, and a switched side
  // scores its moves with the endgame rows from now on.
  if (white_material - KING_VALUE < ENDGAME_MATERIAL || !white_queen_on) p->endgame_rows[0] = ENDGAME;
  if (black_material + KING_VALUE > -ENDGAME_MATERIAL || !black_queen_on) p->endgame_rows[1] = ENDGAME;
}
