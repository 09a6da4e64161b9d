// Steps shared by the classic search's root, alpha-beta and quiescence nodes: the sorted move order and the
// killers' bookkeeping of a cut-off.
#pragma once

#include <cstdint>

#include "movegen/move.h"
#include "search/classic/ordering.h"
#include "search/classic/tunables.h"
#include "search/node.h"
#include "search/search.h"

// The move a node searches i-th (i from n - 1 down) from a rated list, in the order shellsort gives it. `top` is
// the entry rated above all others (-1: none, and `order` holds the order already): it comes first, and the
// order is worked out only when a second move is asked for, since the sort leaves that entry last.
inline move_entry move_in_order(const move_entry* list, uint16_t* order, int n, int i, int top) {
  if (top >= 0) {
    if (i == n - 1) return list[top];
    if (i == n - 2) shellsort_order(list, n, order);
  }
  return list[order[i]];
}

// Bookkeeping of a beta cut-off by `m` with score `v` at killer index `depth` (root and alpha-beta search).
inline void record_cutoff(search_state* s, const move_entry& m, int v, int depth, bool first_move) {
  killer_table& k = s->classic.killers;
  if (m.captured == 0) {
    k.second[depth] = k.first[depth];
    k.first[depth] = m;
  }
  if (v > MATE_BOUND) {
    k.mate_second[depth] = k.mate_first[depth];
    k.mate_first[depth] = m;
  }
  if (first_move)
    ++s->beta_one;
  else
    ++s->beta_not_one;
}
