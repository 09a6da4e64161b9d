// What the classic search keeps in a thread's search state besides the shared per-ply records: its killer tables
// and its own per-ply record. The selective search reads none of it.
#pragma once

#include <cstdint>

#include "core/board.h"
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
  // Plies 0..64, as search_state::plies.
  classic_ply plies[MAX_PLY + 1];
};

void clear_killers(killer_table* k);
// Lowers every ply's null-move flag.
inline void clear_null_cuts(classic_tables* c) {
  for (classic_ply& row : c->plies) row.null_cut = 0;
}
