// The classic evaluation.
#pragma once

#include "core/board.h"

// (T + material) * color: the running material and piece-square balance `material` (white's view,
// eval/classic/material.h) plus king shelter and the pawn race in pure pawn endings, from the view of the side to
// move.
int evaluate_classic(const board_data* p, int material);
