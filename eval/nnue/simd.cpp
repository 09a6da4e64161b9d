// The portable and AVX2 kernels. The AVX2 functions are compiled for that instruction set alone (a function
// attribute, not a build flag), so one program runs everywhere and takes them only where the processor has them.
#include "eval/nnue/simd.h"

#include <algorithm>

#include "eval/nnue/network.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MIVO_NNUE_X86 1
#else
// Without x86 the AVX2 functions and their table are left out, and the portable kernels are the
// only choice.
#define MIVO_NNUE_X86 0
#endif

namespace {

// One row at a time over a local copy, so that the compiler vectorises each pass with whatever the build targets.
void add_sub_portable(int16_t* out, const int16_t* base, const int16_t* const* added, int added_count,
                      const int16_t* const* removed, int removed_count) {
  // Writing to the output only after the last row also lets it be the same array as the base,
  // which nnue_update promises its callers.
  int16_t v[NNUE_HIDDEN];
  for (int j = 0; j < NNUE_HIDDEN; ++j) v[j] = base[j];
  // Sums modulo 2^16, as the vector lanes wrap.
  for (int a = 0; a < added_count; ++a)
    for (int j = 0; j < NNUE_HIDDEN; ++j) v[j] = static_cast<int16_t>(v[j] + added[a][j]);
  for (int r = 0; r < removed_count; ++r)
    for (int j = 0; j < NNUE_HIDDEN; ++j) v[j] = static_cast<int16_t>(v[j] - removed[r][j]);
  for (int j = 0; j < NNUE_HIDDEN; ++j) out[j] = v[j];
}

int32_t output_portable(const int16_t* us, const int16_t* them, const int16_t* weights) {
  uint32_t sum = 0;  // unsigned: adds modulo 2^32 like the vector lanes
  for (int half = 0; half < 2; ++half) {
    const int16_t* acc = half == 0 ? us : them;
    // The first half of the weights belongs to the side to move, so swapping the two accumulators
    // changes the result.
    const int16_t* w = weights + half * NNUE_HIDDEN;
    for (int j = 0; j < NNUE_HIDDEN; ++j) {
      const int a = std::clamp<int>(acc[j], 0, NNUE_QA);
      // The weight limit keeps this product within 255 * 127 = 32385, so the narrowing loses
      // nothing. The second multiplication by a, which completes the square, is done in int and
      // reaches at most 8258175.
      const auto aw = static_cast<int16_t>(a * w[j]);
      sum += static_cast<uint32_t>(aw * a);
    }
  }
  return static_cast<int32_t>(sum);
}

constexpr nnue_kernels PORTABLE_KERNELS = {add_sub_portable, output_portable};

#if MIVO_NNUE_X86
constexpr int LANES16 = 16;  // int16 lanes of a 256-bit register
// The AVX2 loops step by whole registers and have no tail loop, so a hidden size that is no
// multiple of 16 would make them run past the arrays.
static_assert(NNUE_HIDDEN % LANES16 == 0);

__attribute__((target("avx2"))) void add_sub_avx2(int16_t* out, const int16_t* base, const int16_t* const* added,
                                                  int added_count, const int16_t* const* removed,
                                                  int removed_count) {
  // Each block of 16 neurons goes through all the rows in a register before it is stored. Base
  // block j is loaded before output block j is written, so updating in place works here too.
  for (int j = 0; j < NNUE_HIDDEN; j += LANES16) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + j));
    for (int a = 0; a < added_count; ++a)
      v = _mm256_add_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(added[a] + j)));
    for (int r = 0; r < removed_count; ++r)
      v = _mm256_sub_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(removed[r] + j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
  }
}

__attribute__((target("avx2"))) int32_t output_avx2(const int16_t* us, const int16_t* them, const int16_t* weights) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top = _mm256_set1_epi16(NNUE_QA);
  __m256i sum = _mm256_setzero_si256();
  for (int half = 0; half < 2; ++half) {
    const int16_t* acc = half == 0 ? us : them;
    const int16_t* w = weights + half * NNUE_HIDDEN;
    for (int j = 0; j < NNUE_HIDDEN; j += LANES16) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + j));
      const __m256i a = _mm256_min_epi16(_mm256_max_epi16(x, zero), top);
      // Keeps the low 16 bits of each product, which is the whole product under the output weight
      // limit.
      const __m256i aw = _mm256_mullo_epi16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j)));
      // madd multiplies the 16-bit lanes and adds neighbouring pairs into eight 32-bit lanes, a
      // pair reaching at most 2 * 8258175 = 16516350. Addition modulo 2^32 does not depend on
      // order, so the total equals the portable one.
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(aw, a));
    }
  }
  // Folds the eight partial sums into four, then two, then one, by adding the upper half to the
  // lower each time.
  const __m128i four = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  const __m128i two = _mm_add_epi32(four, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128i one = _mm_add_epi32(two, _mm_shuffle_epi32(two, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(one);
}

constexpr nnue_kernels AVX2_KERNELS = {add_sub_avx2, output_avx2};
#endif

// Starting on the portable table makes the kernels usable before any selection. These are plain
// variables without synchronisation, so a selection must not overlap with threads that are
// evaluating.
const nnue_kernels* active_kernels = &PORTABLE_KERNELS;
nnue_simd active_path = nnue_simd::PORTABLE;

}  // namespace

bool nnue_simd_supported(nnue_simd path) {
  if (path == nnue_simd::PORTABLE) return true;
#if MIVO_NNUE_X86
  // Asks the processor at run time, since the build may target machines without AVX2. Any path
  // other than PORTABLE gets this answer.
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

nnue_simd nnue_best_simd() { return nnue_simd_supported(nnue_simd::AVX2) ? nnue_simd::AVX2 : nnue_simd::PORTABLE; }

bool nnue_select_simd(nnue_simd path) {
  // A refused path changes nothing: the earlier kernels stay active and the caller sees false.
  if (!nnue_simd_supported(path)) return false;
#if MIVO_NNUE_X86
  active_kernels = path == nnue_simd::AVX2 ? &AVX2_KERNELS : &PORTABLE_KERNELS;
#else
  active_kernels = &PORTABLE_KERNELS;
#endif
  // Set together with the table, so that nnue_selected_simd names the kernels actually in use.
  active_path = path;
  return true;
}

nnue_simd nnue_selected_simd() { return active_path; }

const nnue_kernels& nnue_active_kernels() { return *active_kernels; }
