// The alpha-beta search below the root: negamax over the legal moves with a mate-distance bound, draw
// detection, a verified null move with lock-out, check and mate-threat extensions, killers and a triangular
// principal variation.
#include "eval/evaluate.h"
#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "uci/output.h"

int alphabeta2(board_data* p, int alpha, int beta, int depth, int null_ok) {
  // What the caller knows of the check, handed on to the quiescence search at the horizon.
  const int known_check = check_note;
  check_note = -1;
  if (known_check >= 0) verify_check_note(p, known_check, "alphabeta2");

  // 1. Count the node; the line from here starts empty.
  --update_output;
  inc_qnodes = 0;
  --checknodes;
  pv_length[ply] = ply;

  // 2. Mate-distance bound: not even a mate at the next ply could raise alpha.
  if (MATE_VALUE - 1 - ply < alpha) return alpha;

  // 3. Poll the clock and the input. After a stop the countdown stays negative, so every later node returns
  // here at once and the tree unwinds.
  if (checknodes < 0) {
    if (poll_stops(POLL_MARGIN)) return alpha;
    checknodes = POLL_INTERVAL;
  }

  // 4. Fifty-move rule and repetitions (the root is searched whatever its history).
  if (ply != 0 && check_draw(p)) return 0;

  // 5. A depth out of range counts as the horizon, and so does the deepest ply that still owns its per-ply
  // tables: checking lines keep the depth from falling, so the ply alone must bound them.
  if (depth < 0 || depth > MAX_PLY || ply >= LAST_SEARCH_PLY) depth = 0;
  sel_depth = search_depth;

  // 6. Horizon.
  if (depth == 0) {
    if (QS_SEARCH != 1) return evalnega(p);
    check_note = known_check;
    return qsearch(p, alpha, beta);
  }

  // 7. Periodic progress line.
  if (update_output < 0 && exit_search == 0) {
    progress_output();
    update_output = PROGRESS_INTERVAL;
  }

  // 8. Null-move lock-out: two plies below a null-move cut-off no null move is tried.
  if (ply > 1 && p->null_cut[ply - 2] != 0) {
    p->null_cut[ply - 2] = 0;
    null_ok = 0;
  }

  // 9. Null move when material alone is above beta, verified by a shallower normal search.
  if (null_ok == 1 && depth > 1 && beta < p->color * p->material) {
    ++null_move_calls;
    p->color = -p->color;
    const int v = -alphabeta2(p, -beta, 1 - beta, depth - Null_move - 1, 1);
    p->color = -p->color;
    if (v >= beta) {
      const int w = alphabeta2(p, alpha, beta, depth - NULL_VERIFY_REDUCTION, 0);
      if (w >= beta) {
        ++null_move_cutoffs;
        p->null_cut[ply] = 1;
        return beta;
      }
    } else if (v < -MATE_BOUND) {
      // Passing loses to a mate: there is a threat, look one ply deeper.
      ++depth;
    }
  }

  // 10. Legal moves; none is mate or stalemate.
  move_entry* list = list_test[ply];
  const int n = makemovelist(p, list);
  if (n == 0) return imschach(p) ? ply - MATE_VALUE : 0;

  // 11. Order. A move rated above all others is the first of the sorted list whatever the sort does with the
  // rest, so it is searched at once and the list is sorted only when the node goes on to a second move.
  uint16_t* order = order_test[ply];
  int top = -1;
  if (n > 1) {
    top = rate_moves_top(p, list, n, depth);
    if (top < 0) shellsort_order(list, n, order);
  } else {
    order[0] = 0;
  }

  // 12. Highest rating first. The opponent's king never stands attacked here (the opponent has just made a
  // legal move, or passed without being in check), so a move gives check only by the moved piece or by a line
  // opened through its origin.
  for (int i = n - 1; i >= 0; --i) {
    const move_entry m = move_in_order(list, order, n, i, top);
    int child_null_ok = (m.kind == KIND_NORMAL && m.captured == 0) ? 1 : 0;
    domove(m, p);
    int extension = 0;
    const int check = gives_check(p, m.from, m.to, m.kind);
    if (check) {
      extension = 1;
      child_null_ok = 0;
    }
    ++inc_totalmoves;
    check_note = check != 0 ? 1 : 0;
    const int s = -alphabeta2(p, -beta, -alpha, depth + extension - 1, child_null_ok);
    undomove(p);

    // 14. Cut-off.
    if (s >= beta) {
      record_cutoff(m, s, depth, i == n - 1);
      return beta;
    }
    if (s > alpha) {
      ALPHA_VAL = s;
      update_pv(ply, m);
      alpha = s;
    }
  }

  // 13. The best score found, or the alpha the node received.
  return alpha;
}
