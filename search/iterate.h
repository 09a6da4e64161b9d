// The iterative-deepening protocol shared by the UCI driver, the console and `mivo bench`.
#pragma once

#include "core/board.h"
#include "movegen/move.h"

// Called after every completed iteration with its depth and score (pv row 0 holds its line).
using iteration_callback = void (*)(const board_data* p, int depth, int score);

// Runs root() for depth = first_depth .. last_depth while exit_search is clear (the caller has prepared the search:
// state(), counters, deadline, countdowns, killers). With clear_null_cut the null_cut flags are cleared before
// every iteration. When an iteration is cut short its results are discarded and the best move of the last
// completed iteration is restored into pv[0][0]; when the first iteration is cut short, the best fully searched
// root move, else the first move of the search order, is put there instead. Returns the answer move, which is
// always a legal move of `p`, or a move with from == 0 when `p` has no legal move.
move_entry iterative_deepening(board_data* p, int first_depth, int last_depth, bool clear_null_cut,
                               iteration_callback completed);
