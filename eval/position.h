// A fresh position record, and the material / endgame bookkeeping before a
// search.
#pragma once

#include "core/board.h"
#include "movegen/makemove.h"

// Resets the record to an empty board with white to move, standard castling start squares and both sides on the
// middle-game piece-square rows, and points it at `history`: MAX_HISTORY records (new_history()) owned by the
// caller for as long as the record and its copies make moves; null for a record that makes none.
void init(board_data* p, history_entry* history);
// Sets each side's piece-square rows (p->endgame_rows) from the position, the endgame rows for a side with less
// than 1500 of material besides the king or without a queen, the middle-game rows otherwise, then computes
// p->material from scratch with them. Called before every search and evaluation of a position that was set up,
// so the rows always follow the position in hand, whatever positions were searched before.
void state(board_data* p);
