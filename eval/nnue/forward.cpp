// The forward pass: the output layer over the accumulators of the side to move and of the other side.
#include "eval/nnue/forward.h"

#include <bit>

#include "eval/nnue/simd.h"

int nnue_evaluate(const nnue_network* net, const nnue_accumulator* acc, const board_data* b) {
  const int us = b->color == WHITE ? 0 : 1;
  const int bucket = nnue_output_bucket(std::popcount(b->pieces[0][0] | b->pieces[1][0]));
  const int32_t sum = nnue_active_kernels().output(acc->values[us], acc->values[1 - us], net->output_weights[bucket]);
  const int64_t out = sum / NNUE_QA + int64_t{net->output_bias[bucket]};  // scale QA * QB
  return static_cast<int>(out * NNUE_EVAL_SCALE / (NNUE_QA * NNUE_QB));
}
