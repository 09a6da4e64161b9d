// A from-scratch consistency check of a position record, for tests and checked builds.
#pragma once

#include "core/board.h"

// Recomputes the board border, piece list (slot/field), piece counts, king squares, square sets and key and
// compares them with the record. The key is compared unless `check_key` is cleared (for a record whose key is set
// later, as the FEN reader does). Returns true when all agree. (The classic search's material is not part of the
// record: the classic search checks its own, see search/classic/node.h.)
bool board_ok(const board_data* p, bool check_key = true);
