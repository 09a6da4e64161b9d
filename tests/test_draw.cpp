// Draw detection inside the search: the fifty-move rule, repetitions of the game and of the search line, and the
// limits of the history it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_search_util.h"

using mivo_test::is_legal;
using mivo_test::KIWIPETE;
using mivo_test::play;
using mivo_test::prepare_search;
using mivo_test::search_to_depth;
using mivo_test::setup;

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";


// ---- Draw detection ----

// A counter of 100 half-moves draws, unless the move that completed them mated: a checkmated side to move has
// lost. A check that still leaves a move is drawn all the same.
TEST(Draw, FiftyMoveRuleDrawsAtHundredUnlessMated) {
  struct fifty_case {
    const char* fen;
    int draw;
  };
  const fifty_case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", 0},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", 1},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 101 80", 1},
      {"R3k3/8/4K3/8/8/8/8/8 b - - 100 80", 0},  // mated by the hundredth half-move
      {"R3k3/8/8/8/8/8/8/4K3 b - - 100 80", 1},  // in check, but Ke7 and others remain
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 100 80", 1},  // stalemated: a draw either way
  };
  for (const fifty_case& c : cases) {
    board_data b = setup(c.fen);
    const board_data before = b;
    EXPECT_EQ(check_draw(&b, 0), c.draw) << c.fen;
    EXPECT_EQ(b.hash_key, before.hash_key) << c.fen;
    EXPECT_EQ(std::memcmp(b.board, before.board, sizeof b.board), 0) << c.fen;
  }
}

TEST(Draw, KnightShuffleInsideTheSearch) {
  board_data b = setup(START);
  const int route[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(check_draw(&b, i), 0) << "after " << i << " moves";
    ASSERT_TRUE(play(&b, route[i][0], route[i][1]));
  }
  EXPECT_EQ(b.game_ply, 4);
  EXPECT_EQ(check_draw(&b, 4), 1);  // ply 4 finds the start position in record 0
  ASSERT_TRUE(play(&b, G1, F3));
  EXPECT_EQ(check_draw(&b, 5), 1);  // and four plies back from here the position after Ng1-f3
  for (int i = 0; i < 5; ++i) undomove(&b);
  EXPECT_EQ(b.game_ply, 0);
}

TEST(Draw, RepetitionOfTheGameHistory) {
  // The same shuffle played as game moves before the search: the counter (1 + 4) carries the bound.
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1 1");
  const int route[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
  for (const auto& mv : route) ASSERT_TRUE(play(&b, mv[0], mv[1]));
  EXPECT_EQ(check_draw(&b, 0), 1);
}

TEST(Draw, LargeClockWithoutHistoryReadsNoEarlierRecord) {
  board_data b = setup("4k3/8/8/8/8/8/8/R3K3 w - - 60 40");
  for (int i = 0; i < 8; ++i) b.history[i].hash_key = b.hash_key;  // a trap for reads of stale records
  EXPECT_EQ(check_draw(&b, 0), 0);
  ASSERT_TRUE(play(&b, A1, A2));
  ASSERT_TRUE(play(&b, E8, D8));
  // Two moves made: records 0..2 exist; distance 4 would lie before record 0.
  EXPECT_EQ(check_draw(&b, 2), 0);
  undomove(&b);
  undomove(&b);
}

TEST(Draw, NoRecordFromBeforeTheLastPawnMoveIsRead) {
  board_data b = setup(START);
  const int route[4][2] = {{E2, E4}, {E7, E5}, {G1, F3}, {G8, F6}};
  for (const auto& mv : route) ASSERT_TRUE(play(&b, mv[0], mv[1]));
  EXPECT_EQ(b.fifty, 2);
  // Four plies back lies the position before 1...e5: it cannot recur. Planting the present key there shows
  // whether the scan reaches it.
  const uint64_t saved = b.history[b.game_ply - 4].hash_key;
  b.history[b.game_ply - 4].hash_key = b.hash_key;
  EXPECT_EQ(check_draw(&b, 4), 0);
  b.history[b.game_ply - 4].hash_key = saved;
  for (int i = 0; i < 4; ++i) undomove(&b);
}

// A pass is no move of the game: a position after the search's null move is never taken for a repetition of
// one before it. Here the kings walk back to where they stood before the pass (white's in two steps, black's
// round a triangle), so the placement and the side to move repeat across it.
TEST(Draw, NoRepetitionAcrossANullMove) {
  board_data b = setup("4k3/8/8/8/8/8/8/4K3 w - - 10 40");
  make_null_move(&b);
  const int route[5][2] = {{E8, D8}, {E1, D1}, {D8, D7}, {D1, E1}, {D7, E8}};
  for (const auto& mv : route) ASSERT_TRUE(play(&b, mv[0], mv[1]));
  EXPECT_EQ(b.hash_key, b.history[b.game_ply - 6].hash_key);  // the placement before the pass, white to move
  EXPECT_EQ(check_draw(&b, 6), 0);
  // The same walk without the pass (black moves first) is a repetition of the set-up position's successor.
  for (int i = 0; i < 5; ++i) undomove(&b);
  unmake_null_move(&b);
  EXPECT_EQ(b.null_floor, 0);
  const int walk[4][2] = {{E1, D1}, {E8, D8}, {D1, E1}, {D8, E8}};
  for (const auto& mv : walk) ASSERT_TRUE(play(&b, mv[0], mv[1]));
  EXPECT_EQ(check_draw(&b, 4), 1);
  for (int i = 0; i < 4; ++i) undomove(&b);
}


}  // namespace
