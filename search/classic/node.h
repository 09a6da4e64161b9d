// Steps shared by the classic search's root, alpha-beta and quiescence nodes: making a move with the running
// material, the sorted move order and the killers' bookkeeping of a cut-off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/checked_build.h"
#include "eval/classic/material.h"
#include "movegen/makemove.h"
#include "movegen/move.h"
#include "search/classic/ordering.h"
#include "search/classic/tunables.h"
#include "search/node.h"
#include "search/search.h"

// The running material of the node at the search's current ply.
inline int node_material(const search_state* s) { return s->classic.material[s->search_ply]; }

// Makes the move `m` of the node at the current ply (which stays the search's ply: the caller counts the child's
// ply) and writes the material of the position it reaches into the next ply. Checked builds compare it with the
// sum from scratch while only quiet moves were made since the search's start.
inline void classic_domove(search_state* s, const move_entry& m, board_data* p) {
  classic_tables& c = s->classic;
  const int ply = s->search_ply;
  c.material[ply + 1] = c.material[ply] + material_change(p, m, c.scoring);
  domove(m, p);
  if constexpr (checked_build) {
    c.material_exact[ply + 1] = c.material_exact[ply] != 0 && m.kind == KIND_NORMAL && m.captured == 0 ? 1 : 0;
    if (c.material_exact[ply + 1] != 0 && c.material[ply + 1] != material_from_scratch(p, c.scoring)) {
      std::fprintf(stderr, "classic search: running material is wrong at ply %d\n", s->search_ply + 1);
      std::abort();
    }
  }
}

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
