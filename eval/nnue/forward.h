// The forward pass: the evaluation of a position from its accumulators, in integers (the arithmetic is in
// network.h).
#pragma once

#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"

// The position's evaluation in centipawns from the view of `color` (WHITE or BLACK), the side to move.
int nnue_evaluate(const nnue_network* net, const nnue_accumulator* acc, int color);
