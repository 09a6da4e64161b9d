// A from-scratch consistency check of a position record, for tests and checked builds.
#pragma once

#include "core/board.h"

// Recomputes the board border, piece list (slot/field), piece counts, king squares and key and compares them with
// the record. `material` is compared only when `check_material` is set, since it is valid only after state() and
// make/unmake move only the mover's square value (see board_ok.cpp). The key is compared unless `check_key` is
// cleared (for a record whose key is set later, as the FEN reader does). Returns true when all agree.
bool board_ok(const board_data* p, bool check_material = false, bool check_key = true);

// The material balance state() would compute for the record, without switching the record's piece-square rows.
int material_from_scratch(const board_data* p);
