// The win/draw/loss model of the info lines.
//
// With s the score from the side to move's view and t = clamp(material, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX) / 78:
//   win  = sigmoid((s - a(t)) / b(t)),  loss = sigmoid((-s - a(t)) / b(t)),  draw = 1 - win - loss,
// a and b cubic in t. a is the score at which a win is as likely as not, b how fast the chances change with the
// score; both depend on the phase (a pawn up means more in an endgame).
//
// The constants were fitted by scripts/fit_wdl.py (maximum likelihood of the three results) to 2.7 million
// positions of 29,506 self-play games of Mivo with its default net (`mivo datagen ... nodes 5000 eval net`, seeds
// 201 and 202), every fifth game held out: held-out log-loss 0.691 against 1.063 for constant result frequencies.
// The model is well calibrated between -300 and +300 cp; beyond, it overrates the draw between 300 and 600 cp and
// underrates it above 600 cp (a quarter of those games were still drawn).
#include "uci/wdl.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "search/score.h"

namespace {

constexpr int WDL_START_MATERIAL = 78;
constexpr int WDL_MATERIAL_MIN = 17, WDL_MATERIAL_MAX = 78;
// a(t) and b(t): coefficients of 1, t, t^2, t^3.
constexpr std::array<double, 4> WDL_A = {1798.617, -7549.718, 11164.180, -5313.725};
constexpr std::array<double, 4> WDL_B = {664.120, -2881.055, 4669.158, -2323.274};
constexpr int PER_MILLE = 1000;

double cubic(const std::array<double, 4>& c, double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

int wdl_material(const board_data* p) {
  const int* count = p->piece_count;
  const auto both = [count](int kind) { return count[kind + 5] + count[-kind + 5]; };
  return both(PAWN) + 3 * (both(KNIGHT) + both(BISHOP)) + 5 * both(ROOK) + 9 * both(QUEEN);
}

wdl_estimate wdl_of_score(int score, int material) {
  if (score > MATE_BOUND) return {PER_MILLE, 0, 0};
  if (score < -MATE_BOUND) return {0, 0, PER_MILLE};
  const double t = std::clamp(material, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX) / static_cast<double>(WDL_START_MATERIAL);
  // a >= 0 keeps win + loss <= 1; b >= 1 keeps the curve a curve.
  const double a = std::max(cubic(WDL_A, t), 0.0);
  const double b = std::max(cubic(WDL_B, t), 1.0);
  const double s = score;
  wdl_estimate e;
  e.win = static_cast<int>(std::lround(PER_MILLE * sigmoid((s - a) / b)));
  e.loss = static_cast<int>(std::lround(PER_MILLE * sigmoid((-s - a) / b)));
  // Rounding may take the two past 1000 by one when the draw is near 0.
  if (e.win + e.loss > PER_MILLE) (e.win > e.loss ? e.win : e.loss) = PER_MILLE - std::min(e.win, e.loss);
  e.draw = PER_MILLE - e.win - e.loss;
  return e;
}
