// One iteration at the root: every legal move searched with the full window, the best line left in pv row 0.
#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "uci/output.h"

int restrict_root_moves(move_entry* list, int n) {
  if (root_move_filter_count <= 0) return n;
  const auto listed = [](const move_entry& m) {
    for (int j = 0; j < root_move_filter_count; ++j) {
      const move_entry& f = root_move_filter[j];
      if (f.from == m.from && f.to == m.to && f.kind == m.kind) return true;
    }
    return false;
  };
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (listed(list[i])) list[kept++] = list[i];
  return kept > 0 ? kept : n;
}

int root(board_data* p, int alpha, int beta, int depth) {
  pv_length[ply] = ply;
  root_first_move = move_entry{};
  root_best_complete = move_entry{};

  // Poll without counting the root as a node.
  if (checknodes < 0) {
    if (poll_stops(POLL_MARGIN)) return alpha;
    checknodes = POLL_INTERVAL;
  }

  sel_depth = search_depth;
  if (update_output < 0 && exit_search == 0) {
    progress_output();
    update_output = PROGRESS_INTERVAL;
  }

  move_entry list[MAX_MOVES];
  const int legal = makemovelist(p, list);
  if (legal == 0) return imschach(p) ? ply - MATE_VALUE : 0;
  const int n = restrict_root_moves(list, legal);

  // The previous iteration's best move gets no bonus of its own: the ratings alone fix the order.
  if (n > 1) {
    rate_moves(p, list, n, depth);
    shellsort(list, n);
  }
  root_first_move = list[n - 1];

  for (int i = n - 1; i >= 0; --i) {
    const move_entry m = list[i];
    currmove_number = n - i;
    legal_moves = n;
    current_move_show = m;

    domove(m, p);
    const int child_null_ok = imschach(p) ? 0 : 1;
    ++inc_totalmoves;
    check_note = 1 - child_null_ok;
    const int s = -alphabeta2(p, -beta, -alpha, depth - 1, child_null_ok);
    undomove(p);
    // A move whose search a stop cut short returns a meaningless score.
    const bool complete = exit_search == 0;

    // With the full window this happens only while a stop unwinds the tree; the loop goes on.
    if (s >= beta) record_cutoff(m, s, depth, i == n - 1);
    if (s > alpha) {
      ALPHA_VAL = s;
      update_pv(0, m);
      alpha = s;
      if (complete) root_best_complete = m;
    }
  }
  return alpha;
}
