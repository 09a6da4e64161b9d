// Refreshing and updating the accumulators.
#include "eval/nnue/accumulator.h"

#include <array>
#include <bit>
#include <cstring>

#include "eval/nnue/simd.h"

namespace {

// Bit index (a1 = 0) of a mailbox square; 0 off the board (never asked for).
constexpr std::array<int8_t, BOARD_SIZE> square64 = [] {
  std::array<int8_t, BOARD_SIZE> t{};
  // The mailbox numbering differs from the bitboards', so the table is built from rank and file:
  // E4 has rank 4 and file 5, giving (4 - 1) * 8 + 5 - 1 = 28.
  for (int sq = 0; sq < BOARD_SIZE; ++sq)
    t[sq] = static_cast<int8_t>(on_board(sq) ? (rank_of(sq) - 1) * 8 + file_of(sq) - 1 : 0);
  return t;
}();
static_assert(square64[A1] == 0 && square64[H8] == 63 && square64[E4] == 28);

// The feature-weight row of a piece in one perspective.
const int16_t* row_of(const nnue_network* net, int perspective, nnue_piece piece) {
  const int kind = piece.code < 0 ? -piece.code : piece.code;
  // The sign of the code gives the colour and its magnitude the kind. A white pawn on E4 is
  // feature 28 for White; for Black it is (6 + 1 - 1) * 64 + (28 ^ 56) = 420.
  const int feature = nnue_feature(perspective, piece.code < 0, kind, square64[piece.square]);
  return net->feature_weights + feature * NNUE_HIDDEN;
}

void take_off(nnue_delta* d, int code, int square) { d->removed[d->removed_count++] = {code, square}; }
void put_on(nnue_delta* d, int code, int square) { d->added[d->added_count++] = {code, square}; }

}  // namespace

nnue_delta nnue_delta_of_move(const board_data* p, move_entry m) {
  nnue_delta d;
  const int us = p->color;
  if (is_castling(m.kind)) {
    // Castling returns early because m.to is never looked up on the board here: in Chess960 the
    // king or rook may land on a square the other one is leaving, which must not count as a
    // capture.
    const int i = m.kind - KIND_WHITE_SHORT_CASTLE;
    take_off(&d, us * KING, m.from);
    take_off(&d, us * ROOK, p->castle_rooks[CASTLING_ROOK_SLOT[i]]);
    put_on(&d, us * KING, CASTLING_KING_TO[i]);
    put_on(&d, us * ROOK, CASTLING_ROOK_TO[i]);
    return d;
  }
  const int mover = p->board[m.from];
  take_off(&d, mover, m.from);
  // Tested before the ordinary capture because the destination is empty: the captured pawn stands
  // one rank behind it, ten mailbox squares back towards the mover's side.
  if (m.kind == KIND_EN_PASSANT)
    take_off(&d, -us * PAWN, m.to + 10 * us);
  else if (p->board[m.to] != EMPTY)
    take_off(&d, p->board[m.to], m.to);
  // The promotion table's entry is used without the factor us, so it has to carry the colour's
  // sign already.
  put_on(&d, is_promotion(m.kind) ? PROMOTION_PIECE[m.kind] : mover, m.to);
  return d;
}

void nnue_refresh(const nnue_network* net, const board_data* p, nnue_accumulator* out) {
  for (int perspective = 0; perspective < 2; ++perspective) {
    // Only row pointers are gathered here; one kernel call then adds them all to the bias. The
    // bound on n keeps a board with too many pieces from overrunning the array.
    const int16_t* rows[NNUE_MAX_ACTIVE];
    int n = 0;
    for (int side = 0; side < 2; ++side)
      for (int kind = PAWN; kind <= KING; ++kind)
        for (uint64_t set = p->pieces[side][kind]; set != 0 && n < NNUE_MAX_ACTIVE; set &= set - 1) {
          const int feature = nnue_feature(perspective, side == 1, kind, std::countr_zero(set));
          rows[n++] = net->feature_weights + feature * NNUE_HIDDEN;
        }
    nnue_active_kernels().add_sub(out->values[perspective], net->feature_bias, rows, n, nullptr, 0);
  }
}

void nnue_update(const nnue_network* net, const nnue_accumulator* parent, const nnue_delta& delta,
                 nnue_accumulator* child) {
  for (int perspective = 0; perspective < 2; ++perspective) {
    const int16_t* added[2];
    const int16_t* removed[2];
    for (int i = 0; i < delta.added_count; ++i) added[i] = row_of(net, perspective, delta.added[i]);
    for (int i = 0; i < delta.removed_count; ++i) removed[i] = row_of(net, perspective, delta.removed[i]);
    nnue_active_kernels().add_sub(child->values[perspective], parent->values[perspective], added, delta.added_count,
                                  removed, delta.removed_count);
  }
}

bool nnue_accumulator_ok(const nnue_network* net, const board_data* p, const nnue_accumulator* acc) {
  nnue_accumulator fresh;
  nnue_refresh(net, p, &fresh);
  // Exact comparison works because the sums are integers modulo 2^16: the order in which rows were
  // added and removed leaves no rounding difference.
  return std::memcmp(fresh.values, acc->values, sizeof fresh.values) == 0;
}
