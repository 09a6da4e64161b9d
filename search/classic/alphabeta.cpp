// The alpha-beta search below the root: negamax over the legal moves with a mate-distance bound, draw
// detection, a verified null move with lock-out, check and mate-threat extensions, killers and a triangular
// principal variation.
#include <algorithm>

#include "eval/classic/evaluate.h"
#include "movegen/attack.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/classic/classic.h"
#include "search/classic/node.h"

namespace {

// The main line below an exact table result, read from the table: its move, then the move stored for each
// position the line reaches, while each is legal there, the line stays within the depth the result was searched
// to and the game goes on: the line ends at a position that repeats one of the line or of the game, or that the
// fifty-move rule draws, as the search's own main line does. Leaves it in row `ply`; the position is restored.
void line_from_table(search_state* s, board_data* p, int ply, const move_entry& first, int depth) {
  ply_data& here = s->plies[ply];
  const int limit = std::min(MAX_PLY - ply, std::max(depth, 1));
  move_entry next = first;
  int made = 0;
  while (made < limit && next.from != 0 && history_has_room(p)) {
    move_entry legal;
    if (!find_move(p, next, &legal)) break;
    here.pv[ply + made] = legal;
    domove(legal, p);
    ++made;
    if (check_draw(p, ply + made)) break;
    next = tt_probe(s->table, p->hash_key, ply + made).move;
  }
  here.pv_length = ply + made;
  for (int i = 0; i < made; ++i) undomove(p);
}

}  // namespace

int alphabeta(search_state* s, board_data* p, int alpha, int beta, int depth, int null_ok, int known_check) {
  if (known_check >= 0) verify_check_note(s, p, known_check, "alphabeta");
  const int ply = s->search_ply;
  ply_data& here = s->plies[ply];

  // 1. Count the node; the line from here starts empty.
  --s->update_output;
  s->qnodes = 0;
  --s->checknodes;
  here.pv_length = ply;

  // 2. Mate-distance bound: not even a mate at the next ply could raise alpha.
  if (MATE_VALUE - 1 - ply < alpha) return alpha;

  // 3. Poll the clock and the input. After a stop the countdown stays negative, so every later node returns
  // here at once and the tree unwinds.
  if (s->checknodes < 0) {
    if (poll_stops(s, poll_margin(s))) return alpha;
    s->checknodes = POLL_INTERVAL;
  }

  // 4. Fifty-move rule and repetitions (the root is searched whatever its history).
  if (ply != 0 && check_draw(p, ply)) return 0;

  // 5. A depth out of range counts as the horizon, and so does the deepest ply that still owns its per-ply
  // tables: checking lines keep the depth from falling, so the ply alone must bound them.
  if (depth < 0 || depth > MAX_PLY || ply >= LAST_SEARCH_PLY) depth = 0;
  s->sel_depth = std::max(s->sel_depth, ply);

  // 6. Horizon: the quiescence search, told what is known of the check.
  if (depth == 0) {
    if (s->request->quiescence != 1) return evaluate_classic(p, node_material(s));
    return qsearch(s, p, alpha, beta, known_check);
  }

  // 7. Transposition table: a result of this position searched at least as deep ends the node when its bound
  // allows and the fifty-move rule cannot have bitten within its depth; otherwise its move is searched first
  // (once it is found among the legal moves).
  const int node_depth = depth;
  const int original_alpha = alpha;
  move_entry table_move{};
  if (s->table != nullptr) {
    const tt_hit hit = tt_probe(s->table, p->hash_key, ply);
    if (hit.found) {
      ++s->hash_hit;
      table_move = hit.move;
      if (hit.depth >= depth && fifty_rule_out_of_reach(p, hit.depth)) {
        if (hit.bound == BOUND_LOWER && hit.score >= beta) return beta;
        if (hit.bound == BOUND_UPPER && hit.score <= alpha) return alpha;
        if (hit.bound == BOUND_EXACT) {
          if (hit.score >= beta) return beta;
          if (hit.score <= alpha) return alpha;
          // Inside the window: the score is this node's, and the table holds its line.
          line_from_table(s, p, ply, table_move, hit.depth);
          return hit.score;
        }
      }
    }
  }

  // 8. Periodic progress line.
  if (s->update_output < 0 && s->exit_search == 0) {
    if (s->hooks.progress != nullptr) s->hooks.progress(s->hooks.context, s);
    s->update_output = PROGRESS_INTERVAL;
  }

  // 9. Null-move lock-out: two plies below a null-move cut-off no null move is tried.
  if (ply > 1 && s->classic.plies[ply - 2].null_cut != 0) {
    s->classic.plies[ply - 2].null_cut = 0;
    null_ok = 0;
  }

  // 10. Null move when material alone is above beta, verified by a shallower normal search.
  if (null_ok == 1 && depth > 1 && beta < p->color * node_material(s)) {
    ++s->null_move_calls;
    // The position after passing (the other side to move, no en-passant capture) has a history record and a key
    // of its own, so that neither the table nor the repetition test mistakes it for the position before.
    make_null_move(p);
    const int v = -alphabeta(s, p, -beta, 1 - beta, depth - s->request->null_move_reduction - 1, 1, -1);
    unmake_null_move(p);
    if (v >= beta) {
      const int w = alphabeta(s, p, alpha, beta, depth - NULL_VERIFY_REDUCTION, 0, -1);
      if (w >= beta) {
        ++s->null_move_cutoffs;
        s->classic.plies[ply].null_cut = 1;
        if (s->exit_search == 0 && fifty_rule_out_of_reach(p, node_depth))
          tt_store(s->table, p->hash_key, ply, node_depth, BOUND_LOWER, beta, move_entry{});
        return beta;
      }
    } else if (v < -MATE_BOUND) {
      // Passing loses to a mate: there is a threat, look one ply deeper.
      ++depth;
    }
  }

  // 11. Legal moves; none is mate or stalemate.
  move_entry* list = here.moves;
  const int n = makemovelist(p, list);
  if (n == 0) return in_check(p) ? ply - MATE_VALUE : 0;

  // 12. Order. A move rated above all others is the first of the sorted list whatever the sort does with the
  // rest, so it is searched at once and the list is sorted only when the node goes on to a second move.
  uint16_t* order = s->classic.plies[ply].order;
  int top = -1;
  if (n > 1) {
    top = rate_moves_top(&s->classic.killers, p, list, n, depth);
    const int t = table_move.from != 0 ? index_of_move(list, n, table_move) : -1;
    if (t >= 0) {
      list[t].rating = TABLE_MOVE_RATING;
      top = t;
    }
    if (top < 0) shellsort_order(list, n, order);
  } else {
    order[0] = 0;
  }

  // 13. Highest rating first. The opponent's king never stands attacked here (the opponent has just made a
  // legal move, or passed without being in check), so a move gives check only by the moved piece or by a line
  // opened through its origin.
  for (int i = n - 1; i >= 0; --i) {
    const move_entry m = move_in_order(list, order, n, i, top);
    int child_null_ok = (m.kind == KIND_NORMAL && m.captured == 0) ? 1 : 0;
    classic_domove(s, m, p);
    int extension = 0;
    const int check = gives_check(p, m.from, m.to, m.kind);
    if (check) {
      extension = 1;
      child_null_ok = 0;
    }
    ++s->nodes;
    ++s->search_ply;
    const int v = -alphabeta(s, p, -beta, -alpha, depth + extension - 1, child_null_ok, check != 0 ? 1 : 0);
    --s->search_ply;
    undomove(p);

    // 14. Cut-off.
    if (v >= beta) {
      record_cutoff(s, m, v, depth, i == n - 1);
      if (s->exit_search == 0 && fifty_rule_out_of_reach(p, node_depth))
        tt_store(s->table, p->hash_key, ply, node_depth, BOUND_LOWER, beta, m);
      return beta;
    }
    if (v > alpha) {
      update_pv(s, ply, m);
      alpha = v;
    }
  }

  // 15. The best score found, or the alpha the node received; the table keeps which it was.
  if (s->exit_search == 0 && fifty_rule_out_of_reach(p, node_depth)) {
    if (alpha > original_alpha)
      tt_store(s->table, p->hash_key, ply, node_depth, BOUND_EXACT, alpha, here.pv[ply]);
    else
      tt_store(s->table, p->hash_key, ply, node_depth, BOUND_UPPER, alpha, move_entry{});
  }
  return alpha;
}
