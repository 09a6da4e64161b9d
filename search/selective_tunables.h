// Named constants of the selective search (search/pvs.cpp, search/history.cpp): aspiration windows, move-ordering
// bands, history, pruning margins and the late-move reduction table. Scores are centipawns, depths plies.
#pragma once

#include <array>
#include <cstdint>

// ---- Aspiration windows ----
// From this depth on an iteration starts with a window around the previous iteration's score.
constexpr int ASPIRATION_MIN_DEPTH = 5;
// Half-width of the first window; after every fail it grows by half of itself.
constexpr int ASPIRATION_DELTA = 25;
// After this many fails on one side the window opens fully on that side.
constexpr int ASPIRATION_MAX_FAILS = 4;

// ---- Move ordering ----
// Bands of the ordering score, from the first move searched to the last: the table's move, captures that do not
// lose material (by MVV-LVA), queen promotions, the two killers, the counter move, the other quiet moves by their
// history plus their two continuation values (within +-3 HISTORY_MAX), captures that lose material.
constexpr int ORDER_TABLE_MOVE = 1 << 30;
constexpr int ORDER_GOOD_CAPTURE = 1 << 28;
constexpr int ORDER_PROMOTION = (1 << 28) - 1000;
constexpr int ORDER_KILLER_1 = (1 << 27) + 2;
constexpr int ORDER_KILLER_2 = (1 << 27) + 1;
constexpr int ORDER_COUNTER_MOVE = 1 << 27;
constexpr int ORDER_BAD_CAPTURE = -(1 << 28);
// MVV-LVA within a capture band: the victim's rank times this, minus the attacker's rank.
constexpr int MVV_WEIGHT = 8;

// ---- History ----
// Quiet-move history values stay within +-HISTORY_MAX: every update adds bonus - h * |bonus| / HISTORY_MAX.
constexpr int HISTORY_MAX = 16384;
// The bonus for a quiet cut-off move at remaining depth d (the malus of the quiet moves tried before it is its
// negation): min(HISTORY_BONUS_SCALE * d * d, HISTORY_BONUS_MAX).
constexpr int HISTORY_BONUS_SCALE = 16;
constexpr int HISTORY_BONUS_MAX = 1200;

// ---- Static-evaluation correction ----
// Entries per side of the correction table, indexed by CORRECTION_SLOT_BITS bits of a hash of the pawn structure.
constexpr int CORRECTION_SLOT_BITS = 14;
constexpr int CORRECTION_SIZE = 1 << CORRECTION_SLOT_BITS;
// Entries hold centipawns times CORRECTION_GRAIN, within +-CORRECTION_LIMIT centipawns.
constexpr int CORRECTION_GRAIN = 256;
constexpr int CORRECTION_LIMIT = 128;
// A search result moves its entry towards the error it shows by a weight of min(depth + 1, CORRECTION_MAX_WEIGHT)
// in CORRECTION_WEIGHT_SCALE.
constexpr int CORRECTION_MAX_WEIGHT = 16;
constexpr int CORRECTION_WEIGHT_SCALE = 256;

// ---- Exchange estimate (see_ge) values: pawn, knight, bishop, rook, queen, king. ----
inline constexpr std::array<int, 7> SEE_VALUE = {0, 100, 320, 330, 500, 950, 20000};

// ---- Whole-node pruning ----
// Reverse futility pruning: at remaining depth up to RFP_MAX_DEPTH, a static evaluation this far above beta
// per ply of depth (one ply less when the position is improving) returns it.
constexpr int RFP_MAX_DEPTH = 8;
constexpr int RFP_MARGIN = 80;
// Null move: from this remaining depth, when the static evaluation is at least beta. The reduction is
// NULL_MOVE_BASE_REDUCTION + depth / NULL_MOVE_DEPTH_DIVISOR + min((eval - beta) / NULL_MOVE_EVAL_DIVISOR,
// NULL_MOVE_EVAL_MAX_REDUCTION).
constexpr int NULL_MOVE_MIN_DEPTH = 2;
constexpr int NULL_MOVE_BASE_REDUCTION = 3;
constexpr int NULL_MOVE_DEPTH_DIVISOR = 4;
constexpr int NULL_MOVE_EVAL_DIVISOR = 200;
constexpr int NULL_MOVE_EVAL_MAX_REDUCTION = 3;
// Internal iterative reduction: a node of at least this depth without a table move is searched one ply less.
constexpr int IIR_MIN_DEPTH = 4;

// ---- Per-move pruning ----
// Late-move pruning: at remaining depth up to LMP_MAX_DEPTH, quiet moves after the first
// (LMP_BASE + depth * depth) / (2 - improving) are not searched.
constexpr int LMP_MAX_DEPTH = 8;
constexpr int LMP_BASE = 3;
// Futility pruning of quiet moves: at remaining depth up to QUIET_FUTILITY_MAX_DEPTH, when the static evaluation plus
// QUIET_FUTILITY_BASE + QUIET_FUTILITY_MARGIN * depth does not reach alpha.
constexpr int QUIET_FUTILITY_MAX_DEPTH = 8;
constexpr int QUIET_FUTILITY_BASE = 100;
constexpr int QUIET_FUTILITY_MARGIN = 90;
// Exchange-estimate pruning at remaining depth up to SEE_PRUNE_MAX_DEPTH: a quiet move that loses more than
// SEE_QUIET_MARGIN * depth, a capture that loses more than SEE_NOISY_MARGIN * depth * depth.
constexpr int SEE_PRUNE_MAX_DEPTH = 8;
constexpr int SEE_QUIET_MARGIN = 60;
constexpr int SEE_NOISY_MARGIN = 20;

// ---- Late-move reductions ----
// Moves after the first LMR_MIN_MOVES (one more at PV nodes) at remaining depth LMR_MIN_DEPTH or more are
// searched reduced by LMR_BASE + ln(depth) * ln(moves) / LMR_DIVISOR plies, adjusted by the node and the move.
constexpr int LMR_MIN_DEPTH = 3;
constexpr int LMR_MIN_MOVES = 2;
constexpr double LMR_BASE = 0.75;
constexpr double LMR_DIVISOR = 2.25;
// A quiet move's history plus its two continuation values shift its reduction by one ply per this much.
constexpr int LMR_HISTORY_DIVISOR = 12288;

// ---- Singular extensions ----
// From this remaining depth, a table move whose entry is a lower bound (or exact) searched at most
// SINGULAR_TABLE_DEPTH_MARGIN plies shallower is tested: the node without it, at depth (depth - 1) / 2, against
// the table's score less SINGULAR_MARGIN per ply of depth. When everything else stays below, the move is singular
// and searched one ply deeper, two plies when they stay SINGULAR_DOUBLE_MARGIN further below (off the main line,
// at most SINGULAR_DOUBLE_LIMIT times on one line). When the test itself reaches beta, several moves do and the
// node is cut (multi-cut); when the table's score alone reaches beta, the move is searched one ply shallower.
constexpr int SINGULAR_MIN_DEPTH = 8;
constexpr int SINGULAR_TABLE_DEPTH_MARGIN = 3;
constexpr int SINGULAR_MARGIN = 2;
constexpr int SINGULAR_DOUBLE_MARGIN = 20;
constexpr int SINGULAR_DOUBLE_LIMIT = 6;

// ---- Check extension ----
// A move that gives check is searched one ply deeper while the node is at most this many times the iteration's
// depth from the root, so that checking lines cannot grow without end.
constexpr int CHECK_EXTENSION_PLY_FACTOR = 2;

// ---- Quiescence search ----
// A capture whose exchange estimate loses material is not searched in the quiescence search (out of check); nor
// is one whose victim plus this margin cannot lift the static evaluation to alpha.
constexpr int QS_DELTA_MARGIN = 200;

// ---- The late-move reduction table ----
// Natural logarithm for compile-time tables: x = m * 2^k with m in [1, 2), ln x = k ln 2 + 2 atanh((m-1)/(m+1)).
constexpr double constexpr_ln(double x) {
  constexpr double LN2 = 0.69314718055994530942;
  int k = 0;
  while (x >= 2.0) {
    x /= 2.0;
    ++k;
  }
  while (x < 1.0) {
    x *= 2.0;
    --k;
  }
  const double y = (x - 1.0) / (x + 1.0);
  double term = y, sum = 0.0;
  for (int n = 1; n < 60; n += 2) {
    sum += term / n;
    term *= y * y;
  }
  return k * LN2 + 2.0 * sum;
}
static_assert(constexpr_ln(1.0) == 0.0);
static_assert(constexpr_ln(2.718281828459045) > 0.999999 && constexpr_ln(2.718281828459045) < 1.000001);

constexpr int LMR_TABLE_SIZE = 64;
// lmr_table[depth][moves]: the base reduction of the moves-th move (counted from 1) at remaining depth `depth`.
inline constexpr std::array<std::array<int8_t, LMR_TABLE_SIZE>, LMR_TABLE_SIZE> lmr_table = [] {
  std::array<std::array<int8_t, LMR_TABLE_SIZE>, LMR_TABLE_SIZE> t{};
  for (int d = 1; d < LMR_TABLE_SIZE; ++d)
    for (int m = 1; m < LMR_TABLE_SIZE; ++m)
      t[d][m] = static_cast<int8_t>(LMR_BASE + constexpr_ln(d) * constexpr_ln(m) / LMR_DIVISOR);
  return t;
}();
static_assert(lmr_table[1][1] == 0 && lmr_table[3][3] == 1 && lmr_table[10][20] == 3);

// The base reduction of the moves-th move at remaining depth `depth`.
constexpr int lmr_reduction(int depth, int moves) {
  return lmr_table[depth < LMR_TABLE_SIZE ? depth : LMR_TABLE_SIZE - 1]
                  [moves < LMR_TABLE_SIZE ? moves : LMR_TABLE_SIZE - 1];
}
