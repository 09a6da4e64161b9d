// The iterative-deepening protocol shared by the UCI driver, the console and `mivo bench`.
#pragma once

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

// Caps laid on every search that runs through iterative_deepening, whatever its front end asked for: the last
// iteration is at most max_depth deep (a later first depth is lowered to it), and the clock's node limit is set to
// max_nodes, or kept when the search's own limit is smaller; the front ends' thread pool is never resized beyond
// max_threads threads. 0 means no cap, the default: the program and `mivo bench` never set them. Test harnesses
// that must bound each search of an arbitrary session (the fuzz targets) set them at start-up.
struct search_caps {
  int max_depth = 0;
  uint64_t max_nodes = 0;
  int max_threads = 0;
};
inline search_caps harness_search_caps;

// The one way to run a search, for every front end: prepares `s` for `request` (the state cleared or kept as
// request.carry says, the request, clock, table and callbacks put in, the poll and progress countdowns set, and
// for the classic search its material scoring chosen from the position) and runs iterative_deepening. The clock must
// have been started (allot_time, start_clock); it and the request must outlive the search. Returns the answer, as
// iterative_deepening does.
move_entry run_search(search_state* s, board_data* p, const search_request& request, time_manager* clock);
// run_search's preparation alone, for callers that search one node (root, alpha-beta, quiescence) themselves.
void start_search(search_state* s, const board_data* p, const search_request& request, time_manager* clock);

// Runs one iteration (root() for the classic search, selective_iteration() otherwise, as the request's classic
// says) for depth = first_depth .. last_depth while exit_search is clear (run_search has prepared the search).
// With the request's clear_null_cut the null-move flags are cleared before every iteration. After every completed
// iteration the hooks' iteration_done (when not null) is called; with mate_moves set, an iteration that proves a
// mate in at most that many moves is the last.
// When an iteration is cut short its results are discarded and the best move of the last completed iteration
// is restored into pv row 0; when the first iteration is cut short, the best fully searched root move, else the
// first move of the running search's own root order (classic_first_move or pvs_root_first_move), is put there
// instead. Below full strength (the request's strength_elo) the level's depth and node limits also hold, each
// iteration searches at least the level's lines, and the answer is drawn among the last completed iteration's
// lines (draw_strength_line) and put into pv row 0; a drawn line other than the best also leads `lines`, and
// iteration_done is called once more for it, so that a front end's last line shows the move played. Returns the answer move, which is always a legal move
// of `p`, or a move with from == 0 when `p` has no legal move.
move_entry iterative_deepening(search_state* s, board_data* p);
