// The evaluation as a linear function of its weights, for tuning, and split into its terms, for display.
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

// The evaluation's terms: groups of weights (and the mop-up bonus, the trace's fixed part) shown together.
enum eval_term : int {
  TERM_MATERIAL,
  TERM_PIECE_SQUARES,
  TERM_MOBILITY,
  TERM_PAWN_STRUCTURE,
  TERM_PASSED_PAWNS,
  TERM_PIECES,
  TERM_KING_SAFETY,
  TERM_THREATS,
  TERM_TEMPO,
  TERM_MOP_UP,
  EVAL_TERM_COUNT
};
extern const std::array<const char*, EVAL_TERM_COUNT> eval_term_names;

// The term a weight belongs to.
constexpr eval_term term_of(int id) {
  if (id == PASSED_UNSTOPPABLE) return TERM_PASSED_PAWNS;
  if (id == TEMPO) return TERM_TEMPO;
  if (id >= THREAT_PAWN_ON_PIECE) return TERM_THREATS;
  if (id >= KING_ZONE_ATTACK_KNIGHT) return TERM_KING_SAFETY;
  if (id >= BISHOP_PAIR) return TERM_PIECES;
  if (id >= PAWN_ISOLATED) return TERM_PAWN_STRUCTURE;
  if (id >= PASSED_PAWN) return TERM_PASSED_PAWNS;
  if (id >= MOBILITY_KNIGHT) return TERM_MOBILITY;
  if (id >= PSQT_PAWN) return TERM_PIECE_SQUARES;
  return TERM_MATERIAL;
}
static_assert(term_of(QUEEN_VALUE) == TERM_MATERIAL && term_of(PSQT_KING + 31) == TERM_PIECE_SQUARES &&
              term_of(PASSED_PAWN) == TERM_PASSED_PAWNS && term_of(KING_HALF_OPEN_FILE) == TERM_KING_SAFETY &&
              term_of(HANGING_PIECE) == TERM_THREATS);

// The evaluation of a position by terms, white's view: each term's middle-game and endgame sums (white's
// features minus black's, times the weights), their totals, the phase and endgame scale that blend them, and the
// evaluation (blend_phases of the totals, within the evaluation's limits: the engine's own value).
struct eval_breakdown {
  int mg[EVAL_TERM_COUNT] = {}, eg[EVAL_TERM_COUNT] = {};
  int total_mg = 0, total_eg = 0;
  int phase = 0, scale = SCALE_NORMAL;
  int white_view = 0;
};
eval_breakdown explain_evaluation(const board_data* p);

// The blend of a middle-game and an endgame score by the phase (0..PHASE_MAX) and the endgame scale, rounded as
// the evaluation rounds it.
int blend_phases(int mg, int eg, int phase, int scale);
