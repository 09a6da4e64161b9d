// What the classic search keeps in a thread's search state besides the shared per-ply records: its killer tables,
// the material scoring of the running search and its own per-ply record with the running material. The
// selective search reads none of it.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "eval/classic/material.h"
#include "eval/classic/piece_values.h"
#include "movegen/move.h"

// Killer tables, indexed by remaining depth (0..65 after the mate-threat extension) or, in the quiescence
// search, by ply (0..64).
constexpr int KILLER_SLOTS = MAX_PLY + 2;
struct killer_table {
  move_entry first[KILLER_SLOTS];
  move_entry second[KILLER_SLOTS];
  move_entry mate_first[KILLER_SLOTS];
  move_entry mate_second[KILLER_SLOTS];
};

// The classic search's own part of one search ply.
struct classic_ply {
  uint16_t order[MAX_MOVES];  // search order of the ply's move list, as indices into it
  int null_cut;               // 1 after a null-move cut-off at this ply: two plies below, no null move is tried
};

struct classic_tables {
  killer_table killers;
  // The material scoring of the running search, chosen at its root.
  classic_scoring scoring;
  // The running material of the position at each ply 0..64 (white's view): a move made at ply p (p <= 63)
  // writes that of ply p + 1. Checked builds: material_exact[p] is 1 while only quiet moves lead from the ply
  // prepare_classic started at to ply p, so that the running material must equal the sum from scratch.
  int material[MAX_PLY + 1];
  int material_exact[MAX_PLY + 1];
  // Plies 0..64, as search_state::plies.
  classic_ply plies[MAX_PLY + 1];
};

// Prepares the tables for a search from `p` whose first node is at ply `ply` (0 for a search from the root):
// chooses the scoring with the piece values `values` and computes the material of `p` at that ply.
void prepare_classic(classic_tables* c, const board_data* p, const piece_values& values, int ply);
void clear_killers(killer_table* k);
// Lowers every ply's null-move flag.
inline void clear_null_cuts(classic_tables* c) {
  for (classic_ply& row : c->plies) row.null_cut = 0;
}
