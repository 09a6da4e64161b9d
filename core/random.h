// splitmix64: a small, fast generator of 64-bit numbers whose stream depends only on its state, which the caller
// keeps and seeds. Written here rather than taken from the C library, so that every build on every platform draws
// the same numbers from the same seed.
#pragma once

#include <cstdint>

// Advances `state` and returns the next number of its stream.
constexpr uint64_t splitmix64(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The generator's published stream from the seed 0 starts 0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4.
static_assert([] {
  uint64_t state = 0;
  return splitmix64(&state) == 0xE220A8397B1DCDAFULL && splitmix64(&state) == 0x6E789E6AA1B965F4ULL;
}());
