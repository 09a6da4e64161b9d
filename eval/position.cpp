// Start-up defaults of a position record.
#include "eval/position.h"

// Fills the caller's record in place, clearing mailbox and piece sets together so they agree, and
// stores the history pointer without touching its entries.
void init(board_data* p, history_entry* history) {
  p->history = history;
  for (int s = 0; s < BOARD_SIZE; ++s) p->board[s] = board[s];
  for (auto& side : p->pieces)
    for (uint64_t& set : side) set = 0;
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
  // Evaluation multiplies white's score by this, so it acts as a sign, not a 0/1 side index.
  p->color = WHITE;
  p->chess960 = 0;
}
