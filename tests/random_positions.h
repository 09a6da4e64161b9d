// Positions from random games for the tests that compare two ways of computing the same thing: every position of
// the perft suites and the positions reached from each by a fixed pseudo-random sequence of legal moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movegen/fen.h"
#include "test_perft_suite.h"

namespace mivo_random {

// Plays up to `plies` legal moves on *b, each picked by the xorshift generator in *seed, and calls visit(*b) after
// every one; stops early at a mate or stalemate.
template <typename Visit>
void random_walk(board_data* b, int plies, uint64_t* seed, Visit visit) {
  for (int ply = 0; ply < plies; ++ply) {
    move_entry list[MAX_MOVES];
    const int n = makemovelist(b, list);
    if (n == 0) return;
    *seed ^= *seed << 13;
    *seed ^= *seed >> 7;
    *seed ^= *seed << 17;
    domove(list[*seed % static_cast<uint64_t>(n)], b);
    visit(*b);
  }
}

struct sampled_position {
  std::string fen;
  bool chess960;
};

// The suite's positions (standard.epd, then chess960.epd) and every position of a random game of up to `plies`
// moves from each, the same on every run.
inline std::vector<sampled_position> random_game_positions(int plies) {
  std::vector<sampled_position> out;
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  for (const bool chess960 : {false, true}) {
    for (const auto& entry :
         mivo_perft::read_suite(mivo_perft::suite_path(chess960 ? "chess960.epd" : "standard.epd"))) {
      board_data b = mivo_perft::setup(entry.fen, chess960);
      out.push_back({entry.fen, chess960});
      random_walk(&b, plies, &seed, [&](const board_data& at) { out.push_back({fenwrite(&at), chess960}); });
    }
  }
  return out;
}

}  // namespace mivo_random
