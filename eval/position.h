// A fresh position record.
#pragma once

#include "core/board.h"
#include "movegen/makemove.h"

// Resets the record to an empty board with white to move and standard castling start squares, and points it at
// `history`: MAX_HISTORY records (new_history()) owned by the caller for as long as the record and its copies make
// moves; null for a record that makes none.
void init(board_data* p, history_entry* history);
