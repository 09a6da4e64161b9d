// The tapered evaluation. One body of code, eval_white<Trace>, serves both the engine (Trace = false: the pawn
// table, no bookkeeping) and the tuner's trace (Trace = true: every term also counts its weight's coefficient),
// so that the two cannot drift apart.
#include "eval/tapered.h"

#include <algorithm>

#include "eval/trace.h"
#include "eval/tuned_weights.h"
#include "movegen/bitboard.h"

namespace {

constexpr int WHITE_SIDE = 0, BLACK_SIDE = 1;

// Counting the bits of a set without the processor's instruction (the baseline target has none).
int count(square_set x) { return popcount64<false>(x); }

// The square seen from a side: unchanged for white, mirrored top to bottom for black.
constexpr int relative_square(int side, int s) { return side == WHITE_SIDE ? s : s ^ 56; }
// The half-board index of a piece-square table (files e..h read the mirror files d..a).
constexpr int half_board(int s) {
  const int f = s & 7;
  return (s >> 3) * 4 + (f < 4 ? f : 7 - f);
}
static_assert(half_board(0) == 0 && half_board(7) == 0 && half_board(63) == 28 && half_board(27) == 15);

constexpr int PHASE_OF_MINOR = 1, PHASE_OF_ROOK = 2, PHASE_OF_QUEEN = 4;

// The running sums of one evaluation, white's view. add() scores a feature n times for one side; with Trace it
// also counts the weight's coefficient.
template <bool Trace>
struct score_sum {
  int mg = 0, eg = 0;
  eval_trace* trace = nullptr;

  void add(int id, int side, int n) {
    const int signed_n = side == WHITE_SIDE ? n : -n;
    mg += signed_n * TUNED_WEIGHTS[id].mg;
    eg += signed_n * TUNED_WEIGHTS[id].eg;
    if constexpr (Trace) trace->coeff[id] = static_cast<int16_t>(trace->coeff[id] + signed_n);
  }
};

// Material and piece-square rows of one side.
template <bool Trace>
void material_and_squares(const board_data* p, int side, score_sum<Trace>* sum) {
  for (int kind = PAWN; kind <= QUEEN; ++kind) {
    const int value = PAWN_VALUE + kind - PAWN;
    const int row = PSQT_PAWN + (kind - PAWN) * PSQT_SQUARES;
    for (square_set x = p->pieces[side][kind]; x;) {
      const int s = pop_lowest(&x);
      sum->add(value, side, 1);
      sum->add(row + half_board(relative_square(side, s)), side, 1);
    }
  }
  sum->add(PSQT_KING + half_board(relative_square(side, std::countr_zero(p->pieces[side][KING]))), side, 1);
}

int game_phase(const board_data* p) {
  const int minors = count(p->pieces[0][KNIGHT] | p->pieces[0][BISHOP] | p->pieces[1][KNIGHT] | p->pieces[1][BISHOP]);
  const int rooks = count(p->pieces[0][ROOK] | p->pieces[1][ROOK]);
  const int queens = count(p->pieces[0][QUEEN] | p->pieces[1][QUEEN]);
  return std::min(PHASE_MAX, PHASE_OF_MINOR * minors + PHASE_OF_ROOK * rooks + PHASE_OF_QUEEN * queens);
}

// The blend of contract form: (mg * phase + eg * (PHASE_MAX - phase) * scale / SCALE_NORMAL) / PHASE_MAX.
int blend(int mg, int eg, int phase, int scale) {
  return (mg * phase * SCALE_NORMAL + eg * (PHASE_MAX - phase) * scale) / (PHASE_MAX * SCALE_NORMAL);
}

template <bool Trace>
int eval_white(const board_data* p, eval_trace* trace) {
  score_sum<Trace> sum;
  sum.trace = trace;
  const int phase = game_phase(p);
  const int scale = SCALE_NORMAL;
  material_and_squares(p, WHITE_SIDE, &sum);
  material_and_squares(p, BLACK_SIDE, &sum);
  sum.add(TEMPO, p->color == WHITE ? WHITE_SIDE : BLACK_SIDE, 1);
  if constexpr (Trace) {
    trace->phase = phase;
    trace->scale = scale;
  }
  return std::clamp(blend(sum.mg, sum.eg, phase, scale), -TAPERED_EVAL_LIMIT, TAPERED_EVAL_LIMIT);
}

}  // namespace

int pawn_slot(uint64_t white_pawns, uint64_t black_pawns) {
  uint64_t h = white_pawns * 0x9E3779B97F4A7C15ULL ^ black_pawns * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 29;
  return static_cast<int>(h >> (64 - PAWN_TABLE_BITS));
}

pawn_entry compute_pawn_entry(const board_data* p) {
  pawn_entry e;
  e.pawns[0] = p->pieces[0][PAWN];
  e.pawns[1] = p->pieces[1][PAWN];
  e.used = true;
  return e;
}

int evaluate_tapered(const board_data* p, pawn_table* pawns) {
  (void)pawns;
  return eval_white<false>(p, nullptr) * p->color;
}

int evaluate_traced(const board_data* p, eval_trace* t) {
  *t = eval_trace{};
  return eval_white<true>(p, t);
}
