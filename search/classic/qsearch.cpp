// Quiescence search: captures and queen promotions below the horizon, all evasions when in check, with the
// static evaluation as the stand-pat value.
#include "eval/classic/evaluate.h"
#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/classic/classic.h"
#include "search/classic/node.h"

int qsearch(search_state* s, board_data* p, int alpha, int beta, int known_check) {
  const int ply = s->search_ply;
  ply_data& here = s->plies[ply];

  // 1. Count the node; the line from here starts empty.
  --s->checknodes_qs;
  ++s->qnodes;
  here.pv_length = ply;

  // 2. Mate-distance bound: nothing found here can beat a mate alpha already holds.
  if (MATE_VALUE - 1 - ply < alpha) return alpha;

  // 3. Fifty-move rule and repetitions.
  if (check_draw(p, ply)) return 0;

  // 4. Poll the clock and the input every POLL_INTERVAL quiescence nodes.
  if (s->checknodes_qs < 0) {
    if (poll_stops(s, poll_margin_qs(s))) return alpha;
    s->checknodes_qs = POLL_INTERVAL;
  }

  // 5. Selective depth: the deepest ply the iteration has reached.
  s->sel_depth = std::max(s->sel_depth, ply);

  // 6. Static value.
  const int e = evaluate_classic(p, node_material(s));

  // 7. Futility: far below alpha, even in check.
  if (alpha > e + FUTILITY_MARGIN) return e;
  const bool checked = (known_check >= 0 ? known_check : in_check(p)) != 0;
  verify_check_note(s, p, checked ? 1 : 0, "qsearch");

  // 8. Stand pat (not in check).
  if (!checked && e >= beta) return e;

  // 9. The static value is a lower bound, also in check.
  if (e > alpha) alpha = e;

  // 10. Deepest ply: no move list beyond it.
  if (ply > LAST_SEARCH_PLY) return e;

  // 11. Evasions in check, else pseudo-legal captures and queen promotions.
  move_entry* list = here.moves;
  const int n = checked ? makemovelist(p, list) : makepseudocaptures(p, list);

  // 12. No move: mated in check, else the stand-pat bound.
  if (n == 0) return checked ? ply - MATE_VALUE : alpha;

  // 13. Short lists are searched as generated. A longer list is rated; a move rated above all others is
  // searched before the list is sorted, which is needed only when the node goes on to a second move.
  uint16_t* order = s->classic.plies[ply].order;
  int top = -1;
  if (n > 3) {
    top = rate_moves_qs_top(p, list, n);
    if (top < 0) shellsort_order(list, n, order);
  } else {
    for (int i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i);
  }

  // 14. Highest rating first.
  for (int i = n - 1; i >= 0; --i) {
    const move_entry m = move_in_order(list, order, n, i, top);
    classic_domove(s, m, p);
    if (!checked && exposes_own_king(p, m)) {
      undomove(p);
      continue;
    }
    ++s->nodes;
    // The king of the side now to move did not stand in check before this move (it was the side that had just
    // moved), so only the moved piece or a line opened through its origin can attack it now.
    const int check = gives_check(p, m.from, m.to, m.kind);
    ++s->search_ply;
    const int v = -qsearch(s, p, -beta, -alpha, check);
    --s->search_ply;
    undomove(p);

    // 15. Cut-off, once the search has made more moves than this list holds.
    if (v >= beta && static_cast<uint64_t>(n) < s->nodes) {
      killer_table& k = s->classic.killers;
      if (m.captured == 0) {
        k.second[ply] = k.first[ply];
        k.first[ply] = m;
      }
      if (v > MATE_BOUND) k.mate_first[ply] = m;
      return beta + 1;
    }
    if (v > alpha) {
      alpha = v;
      update_pv(s, ply, m);
    }
  }

  // 16. The best score found, at least the static value.
  return alpha;
}
