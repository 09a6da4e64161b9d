// The forward pass: the evaluation of a position from its accumulators, in integers (the arithmetic is in
// network.h).
#pragma once

#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"

// The evaluation in centipawns of the position `b` whose accumulators are `acc`, from the view of the side to move
// (its colour and piece count choose the halves' order and the output bucket).
int nnue_evaluate(const nnue_network* net, const nnue_accumulator* acc, const board_data* b);
