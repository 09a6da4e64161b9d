// A fresh position record, and the material / endgame bookkeeping before a
// search.
#pragma once

#include "core/board.h"
#include "movegen/makemove.h"

// Resets the record to an empty board with white to move, standard castling start squares and both sides on the
// middle-game piece-square rows, and points it at `history`: MAX_HISTORY records (new_history()) owned by the
// caller for as long as the record and its copies make moves; null for a record that makes none.
void init(board_data* p, history_entry* history);
// Computes p->material from scratch with the record's piece-square rows, then switches a side to the endgame
// rows (p->endgame_rows) when it has less than 1500 of material besides the king or no queen. A switch stays
// until init().
void state(board_data* p);
