// Both perft suites to the full depths they give (several billion nodes; run with `ctest -L long`).
#include <gtest/gtest.h>

#include "console/perft.h"
#include "movegen/movegen.h"
#include "test_perft_suite.h"

namespace {

// N(d) through the console's own counting: bench(d - 1) leaves N(d) as upper - lower.
uint64_t leaves(board_data* p, int d) {
  if (d == 1) return static_cast<uint64_t>(count_legal_moves(p));
  perft_counters c;
  bench(p, d - 1, &c);
  return c.upper - c.lower;
}

void run_suite(const char* name, bool chess960) {
  const auto suite = mivo_perft::read_suite(mivo_perft::suite_path(name));
  ASSERT_GT(suite.size(), 0u);
  for (const auto& pos : suite) {
    board_data b = mivo_perft::setup(pos.fen, chess960);
    for (int d = 1; d <= pos.deepest; ++d) {
      if (pos.counts[d] == 0) continue;
      EXPECT_EQ(leaves(&b, d), pos.counts[d]) << pos.fen << " depth " << d;
    }
  }
}

TEST(LongPerft, Standard) { run_suite("standard.epd", false); }
TEST(LongPerft, Chess960) { run_suite("chess960.epd", true); }

}  // namespace
