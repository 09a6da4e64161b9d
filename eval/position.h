// A fresh position record with fresh piece-square tables, and the material / endgame bookkeeping before a
// search.
#pragma once

#include "core/board.h"

// Resets the record to an empty board with white to move and rebuilds square_value and square_movesort
// from the middle-game tables.
void init(board_data* p);
// Computes p->material from scratch and switches a side's king and pawn rows of square_value to the endgame
// tables when that side has less than 1500 of material besides the king or no queen.
void state(board_data* p);
