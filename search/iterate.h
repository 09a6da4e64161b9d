// The iterative-deepening protocol shared by the UCI driver, the console and `mivo bench`.
#pragma once

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

// Runs root() for depth = s->first_depth .. s->last_depth while exit_search is clear (the caller has prepared
// the search: state(), reset_search() or its own resets, deadline). With clear_null_cut the null-move flags
// are cleared before every iteration. After every completed iteration `completed` (when not null) is called.
// When an iteration is cut short its results are discarded and the best move of the last completed iteration
// is restored into pv row 0; when the first iteration is cut short, the best fully searched root move, else the
// first move of the search order, is put there instead. Returns the answer move, which is always a legal move
// of `p`, or a move with from == 0 when `p` has no legal move.
move_entry iterative_deepening(search_state* s, board_data* p, bool clear_null_cut, iteration_callback completed);
