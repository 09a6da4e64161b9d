// The iterative-deepening protocol shared by the UCI driver, the console and `mivo bench`.
#pragma once

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

// Caps laid on every search that runs through iterative_deepening, whatever its front end asked for: the last
// iteration is at most max_depth deep (a later first depth is lowered to it), and s->node_limit is set to
// max_nodes, or kept when the search's own limit is smaller; the front ends' thread pool is never resized beyond
// max_threads threads. 0 means no cap, the default: the program and `mivo bench` never set them. Test harnesses
// that must bound each search of an arbitrary session (the fuzz targets) set them at start-up.
struct search_caps {
  int max_depth = 0;
  uint64_t max_nodes = 0;
  int max_threads = 0;
};
inline search_caps harness_search_caps;

// Runs one iteration (root() for the classic search, selective_iteration() otherwise, as s->classic says) for
// depth = s->first_depth .. s->last_depth while exit_search is clear (the caller has prepared
// the search: state(), reset_search() or its own resets, deadline). With clear_null_cut the null-move flags
// are cleared before every iteration. After every completed iteration `completed` (when not null) is called;
// with s->mate_moves set, an iteration that proves a mate in at most that many moves is the last.
// When an iteration is cut short its results are discarded and the best move of the last completed iteration
// is restored into pv row 0; when the first iteration is cut short, the best fully searched root move, else the
// first move of the search order, is put there instead. Returns the answer move, which is always a legal move
// of `p`, or a move with from == 0 when `p` has no legal move.
move_entry iterative_deepening(search_state* s, board_data* p, bool clear_null_cut, iteration_callback completed);
