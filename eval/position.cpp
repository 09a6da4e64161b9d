// Start-up defaults of a position record and the material / endgame bookkeeping before a search.
#include "eval/position.h"

#include "core/piece_square.h"
#include "movegen/board_ok.h"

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
  p->null_floor = 0;
  p->color = WHITE;
  p->chess960 = 0;
}

void state(board_data* p) {
  // Each side's piece-square rows follow the position: the endgame rows for a side with less than
  // ENDGAME_MATERIAL besides its king or without a queen, else the middle-game rows.
  int white_material = 0, black_material = 0;  // kings left out; black's sum is negative
  bool white_queen_on = false, black_queen_on = false;
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s];
    if (v == EMPTY || v == BORDER || v == KING || v == -KING) continue;
    if (v > 0) {
      white_material += value_piece[v + 7];
      if (v == QUEEN) white_queen_on = true;
    } else {
      black_material += value_piece[v + 7];
      if (v == -QUEEN) black_queen_on = true;
    }
  }
  p->endgame_rows[0] = white_material < ENDGAME_MATERIAL || !white_queen_on ? ENDGAME : MIDDLE_GAME;
  p->endgame_rows[1] = -black_material < ENDGAME_MATERIAL || !black_queen_on ? ENDGAME : MIDDLE_GAME;
  p->material = material_from_scratch(p);
}
