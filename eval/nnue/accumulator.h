// The accumulators: the feature layer's sums of a position, one per perspective, computed from scratch (refresh)
// or from the parent position's accumulators and the pieces a move takes off and puts on (update). The search
// keeps one per ply: a refresh at the root, an update into the child's entry for every move made, and nothing on
// unmake (the parent's entry is still there).
#pragma once

#include <cstdint>

#include "core/board.h"
#include "eval/nnue/network.h"
#include "movegen/move.h"

struct nnue_accumulator {
  alignas(64) int16_t values[2][NNUE_HIDDEN];  // [0] White's perspective, [1] Black's
};

// A piece as the update takes it: its code as board_data::board holds it (sign = colour) and its mailbox square.
struct nnue_piece {
  int code = EMPTY;
  int square = 0;
};

// What a move changes in the features: the pieces it takes off and those it puts on. A normal move removes the
// mover from its origin and adds it on its destination, and removes a captured piece; a promotion adds the new
// piece instead of the pawn; en passant removes the pawn beside the destination; castling (standard or Chess960)
// moves king and rook. So at most two of each.
struct nnue_delta {
  int removed_count = 0;
  int added_count = 0;
  nnue_piece removed[2];
  nnue_piece added[2];
};

// The delta of a move from a generator's list for this position, taken before the move is made.
nnue_delta nnue_delta_of_move(const board_data* p, move_entry m);

// The accumulators of a position from scratch (from board_data::pieces).
void nnue_refresh(const nnue_network* net, const board_data* p, nnue_accumulator* out);
// The child's accumulators: the parent's with the delta's features removed and added. `child` may be `parent`.
void nnue_update(const nnue_network* net, const nnue_accumulator* parent, const nnue_delta& delta,
                 nnue_accumulator* child);
// True when the accumulators equal a refresh of the position: the from-scratch check a checked build makes after
// every update.
bool nnue_accumulator_ok(const nnue_network* net, const board_data* p, const nnue_accumulator* acc);
