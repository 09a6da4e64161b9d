// The inner loops of the neural evaluation, as a portable path and an AVX2 path that compute the same numbers bit
// for bit (16-bit accumulator lanes and a 32-bit output sum, both wrapping). Which path runs is chosen once, at
// start-up (nnue_select_simd), never per call.
#pragma once

#include <cstdint>

enum class nnue_simd { PORTABLE, AVX2 };

struct nnue_kernels {
  // out = base + the rows of `added` - the rows of `removed`, NNUE_HIDDEN lanes each. `out` may be `base`.
  void (*add_sub)(int16_t* out, const int16_t* base, const int16_t* const* added, int added_count,
                  const int16_t* const* removed, int removed_count);
  // The output layer's sum over both halves: sum_j (a_j * w_j) * a_j with a = clamp(x, 0, NNUE_QA), the product
  // a_j * w_j kept in 16 bits, the whole sum modulo 2^32; `weights` holds the side to move's half first.
  int32_t (*output)(const int16_t* us, const int16_t* them, const int16_t* weights);
};

// True when this processor and build can run the path (PORTABLE always).
bool nnue_simd_supported(nnue_simd path);
// The fastest path this processor runs.
nnue_simd nnue_best_simd();
// Chooses the path every later refresh, update and evaluation takes (the portable one until called). A path
// the processor cannot run is refused: false, and the choice stays as it was.
bool nnue_select_simd(nnue_simd path);
nnue_simd nnue_selected_simd();
// The kernels of the chosen path.
const nnue_kernels& nnue_active_kernels();
