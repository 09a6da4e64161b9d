// The forward pass: the output layer over the accumulators of the side to move and of the other side.
#include "eval/nnue/forward.h"

#include "eval/nnue/simd.h"

int nnue_evaluate(const nnue_network* net, const nnue_accumulator* acc, int color) {
  const int us = color == WHITE ? 0 : 1;
  // The one output bucket; buckets by material would choose it here from the position's piece count.
  constexpr int bucket = 0;
  const int32_t sum = nnue_active_kernels().output(acc->values[us], acc->values[1 - us], net->output_weights[bucket]);
  const int64_t out = sum / NNUE_QA + int64_t{net->output_bias[bucket]};  // scale QA * QB
  return static_cast<int>(out * NNUE_EVAL_SCALE / (NNUE_QA * NNUE_QB));
}
