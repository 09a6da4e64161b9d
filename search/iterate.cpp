// The iterative-deepening loop run by every front end: one full-window root() call per depth until the last
// depth, the deadline or a stop; a stopped iteration is discarded.
#include "search/iterate.h"

#include <algorithm>

#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The first move root() would search at `depth`: the highest rated legal move.
move_entry first_in_search_order(board_data* p, int depth) {
  move_entry list[MAX_MOVES];
  const int n = restrict_root_moves(list, makemovelist(p, list));
  if (n == 0) return move_entry{};
  if (n > 1) {
    rate_moves(p, list, n, depth);
    shellsort(list, n);
  }
  return list[n - 1];
}

}  // namespace

move_entry iterative_deepening(board_data* p, int first_depth, int last_depth, bool clear_null_cut,
                               iteration_callback completed) {
  if (count_legal_moves(p) == 0) {
    pv[0][0] = move_entry{};
    pv_length[0] = 0;
    return move_entry{};
  }
  // root() takes depths 1..64: the killer tables and the depth handling end there. At least one iteration
  // runs, so that there always is an answer.
  last_depth = std::clamp(last_depth, 1, MAX_PLY);
  first_depth = std::clamp(first_depth, 1, last_depth);

  root_first_move = move_entry{};
  root_best_complete = move_entry{};
  // The line of the last completed iteration, restored whole when a later one is cut short.
  move_entry line[MAX_PLY];
  int line_length = 0;
  bool any_completed = false;
  iterations_completed = 0;

  for (int d = first_depth; d <= last_depth && exit_search == 0; ++d) {
    ply = 0;
    if (clear_null_cut) std::fill(std::begin(p->null_cut), std::end(p->null_cut), 0);
    bkup = pv[0][0];
    search_depth = d;
    const int v = root(p, -INF_SCORE, INF_SCORE, d);
    alpha_value = v;
    value = v;
    if (exit_search == 0) {
      any_completed = true;
      ++iterations_completed;
      line_length = pv_length[0];
      std::copy(pv[0], pv[0] + line_length, line);
      if (completed != nullptr) completed(p, d, v);
    }
  }

  if (!any_completed) {
    // Not even the first iteration finished: the best root move searched to the end, else the first move
    // the root would have searched.
    move_entry answer = root_best_complete;
    if (answer.from == 0) answer = root_first_move;
    if (answer.from == 0) answer = first_in_search_order(p, first_depth);
    pv[0][0] = answer;
    pv_length[0] = 1;
  } else if (exit_search != 0) {
    // The stopped iteration's partial line is discarded for the last completed one.
    std::copy(line, line + line_length, pv[0]);
    pv_length[0] = line_length;
  }
  return pv[0][0];
}
