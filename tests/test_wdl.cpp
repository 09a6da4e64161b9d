// The win/draw/loss estimate of the info lines: the material that sets its phase, its form over scores and
// phases, and mate scores (the lines that carry it: test_output.cpp and the UCI sessions).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/score.h"
#include "tests/position_fixture.h"
#include "uci/wdl.h"

namespace {

TEST(Wdl, MaterialCountsBothSidesWithoutKings) {
  struct material_case {
    std::string fen;
    int material;
  };
  const std::vector<material_case> cases = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 9},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
      {"r3k3/1p6/8/8/8/8/8/2B1K1N1 b - - 0 1", 5 + 1 + 3 + 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 78},
  };
  for (const material_case& c : cases) {
    const board_data p = mivo_fixture::setup(c.fen);
    EXPECT_EQ(wdl_material(&p), c.material) << c.fen;
  }
}

// Per mille summing to 1000; the side to move's chances rise with its score and mirror those of the other side;
// an even score is as likely won as lost; a score far ahead is all but won; a mate is certain.
TEST(Wdl, EstimateOverScoresAndPhases) {
  for (const int material : {0, 10, 17, 30, 45, 60, 78, 90}) {
    wdl_estimate last{};
    for (int score = -3000; score <= 3000; score += 25) {
      SCOPED_TRACE("score " + std::to_string(score) + ", material " + std::to_string(material));
      const wdl_estimate e = wdl_of_score(score, material);
      EXPECT_EQ(e.win + e.draw + e.loss, 1000);
      EXPECT_GE(e.win, 0);
      EXPECT_GE(e.draw, 0);
      EXPECT_GE(e.loss, 0);
      const wdl_estimate mirrored = wdl_of_score(-score, material);
      EXPECT_EQ(mirrored.win, e.loss);
      EXPECT_EQ(mirrored.loss, e.win);
      if (score > -3000) {
        EXPECT_GE(e.win, last.win);
        EXPECT_LE(e.loss, last.loss);
      }
      last = e;
    }
    const wdl_estimate even = wdl_of_score(0, material);
    EXPECT_EQ(even.win, even.loss);
    EXPECT_GT(even.draw, even.win);
    EXPECT_GE(wdl_of_score(3000, material).win, 990);
    EXPECT_GT(wdl_of_score(150, material).win, wdl_of_score(150, material).loss);
  }
  // The phase counts: the same edge is read differently with a full board and with a bare endgame, and material
  // beyond the fitted range is read as its ends.
  EXPECT_NE(wdl_of_score(150, 78).win, wdl_of_score(150, 20).win);
  EXPECT_EQ(wdl_of_score(150, 5).win, wdl_of_score(150, 17).win);
  EXPECT_EQ(wdl_of_score(150, 90).win, wdl_of_score(150, 78).win);
  for (const int material : {0, 40, 78}) {
    for (const int plies : {1, 2, 9, 63}) {
      const wdl_estimate mating = wdl_of_score(MATE_VALUE - plies, material);
      const wdl_estimate mated = wdl_of_score(plies - MATE_VALUE, material);
      EXPECT_EQ(mating.win, 1000);
      EXPECT_EQ(mating.draw + mating.loss, 0);
      EXPECT_EQ(mated.loss, 1000);
      EXPECT_EQ(mated.win + mated.draw, 0);
    }
  }
}

}  // namespace
