// The classic search's root: every legal move searched with the full window, the best line left in pv row 0.
#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/classic/classic.h"
#include "search/classic/node.h"

int root(search_state* s, board_data* p, int alpha, int beta, int depth) {
  const int ply = s->search_ply;
  if (open_root(s, ply)) return alpha;

  move_entry list[MAX_MOVES];
  const int legal = makemovelist(p, list);
  if (legal == 0) return in_check(p) ? ply - MATE_VALUE : 0;
  const int n = restrict_root_moves(s, list, legal);

  // The ratings fix the order, except that the table's move for this position (the previous iteration's best)
  // goes first.
  if (n > 1) {
    rate_moves(&s->classic.killers, p, list, n, depth);
    const tt_hit hit = tt_probe(s->table, p->hash_key, ply);
    if (hit.found) {
      ++s->hash_hit;
      const int t = hit.move.from != 0 ? index_of_move(list, n, hit.move) : -1;
      if (t >= 0) list[t].rating = TABLE_MOVE_RATING;
    }
    shellsort(list, n);
  }
  if (s->root_excluded_count == 0) s->root_first_move = list[n - 1];

  for (int i = n - 1; i >= 0; --i) {
    const move_entry m = list[i];
    s->currmove_number = n - i;
    s->legal_moves = n;
    s->current_move = m;

    classic_domove(s, m, p);
    const int child_null_ok = in_check(p) ? 0 : 1;
    ++s->nodes;
    ++s->search_ply;
    const int v = -alphabeta(s, p, -beta, -alpha, depth - 1, child_null_ok, 1 - child_null_ok);
    --s->search_ply;
    undomove(p);
    // A move whose search a stop cut short returns a meaningless score.
    const bool complete = s->exit_search == 0;

    // With the full window this happens only while a stop unwinds the tree; the loop goes on.
    if (v >= beta) record_cutoff(s, m, v, depth, i == n - 1);
    // The full window holds every score: a move searched to the end that raises alpha has its exact score.
    if (v > alpha) {
      update_pv(s, 0, m);
      alpha = v;
      if (complete && s->root_excluded_count == 0) {
        s->root_best_complete = m;
        s->root_score = v;
      }
    }
  }
  // A search restricted to some root moves is no result of the position: it is not stored.
  if (s->exit_search == 0 && s->plies[0].pv_length > 0 && s->request->root_move_filter_count == 0 &&
      s->root_excluded_count == 0 && fifty_rule_out_of_reach(p, depth))
    tt_store(s->table, p->hash_key, ply, depth, BOUND_EXACT, alpha, s->plies[0].pv[0]);
  return alpha;
}

int classic_iteration(search_state* s, board_data* p, int depth, int) {
  return root(s, p, -INF_SCORE, INF_SCORE, depth);
}

move_entry classic_first_move(const search_state* s, board_data* p, int depth) {
  move_entry list[MAX_MOVES];
  const int n = restrict_root_moves(s, list, makemovelist(p, list));
  if (n == 0) return move_entry{};
  if (n > 1) {
    rate_moves(&s->classic.killers, p, list, n, depth);
    shellsort(list, n);
  }
  return list[n - 1];
}
