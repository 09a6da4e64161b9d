// The evaluation as a linear function of its weights, for tuning.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"
#include "eval/weights.h"

// How a position's evaluation depends on the weights. The evaluation is linear in the weights:
//   mg = fixed_mg + sum_i coeff[i] * w[i].mg,  eg = fixed_eg + sum_i coeff[i] * w[i].eg   (white's view)
//   white_view = (mg * phase + eg * (PHASE_MAX - phase) * scale / SCALE_NORMAL) / PHASE_MAX
// (the engine's own rounding may differ by at most a centipawn or two).
struct eval_trace {
  std::array<int16_t, WEIGHT_COUNT> coeff{};  // white's count minus black's count of each weight's feature
  int fixed_mg = 0, fixed_eg = 0;             // any part not expressed by weights (0 if everything is)
  int phase = 0;                              // 0..PHASE_MAX
  int scale = SCALE_NORMAL;                   // endgame scale factor
};

// The evaluation of `p` in white's view with TUNED_WEIGHTS, filling `t`. Equals the engine's tapered evaluation
// from white's view (the engine returns it from the side to move's view; tempo is a weight whose coefficient is
// +1 with white to move and -1 with black to move). A position the evaluation settles without the weights (a
// draw by insufficient material) leaves every coefficient 0 and sets scale 0.
int evaluate_traced(const board_data* p, eval_trace* t);
