// The classic search: its piece values, alpha-beta details and the quiescence search's rules and ply bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/classic/evaluate.h"
#include "eval/classic/material.h"
#include "search/classic/classic.h"
#include "test_search_util.h"

using mivo_test::is_legal;
using mivo_test::KIWIPETE;
using mivo_test::play;
using mivo_test::prepare_search;
using mivo_test::search_to_depth;
using mivo_test::classic_at;
using mivo_test::setup;
using mivo_test::static_value;

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";


// ---- Piece values ----

// The request's piece values reach the classic search and nothing else. White's knight is out of reach of the
// black king for the whole search, so with a knight worth 500 instead of 300 every leaf of the classic search,
// and its score, is 200 higher; the selective search, which scores with its own evaluation, searches the same
// tree either way.
TEST(Search, RequestPieceValuesReachOnlyTheClassicSearch) {
  struct run {
    int score;
    uint64_t nodes;
  };
  const auto search = [](bool classic, int knight) {
    board_data b = setup("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1");
    auto s = prepare_search(&b, classic);
    s.request->classic_values[KNIGHT + 7] = knight;
    s.request->last_depth = classic ? 3 : 7;
    start_search(s.get(), &b, *s.request, s.clock.get());
    mivo_test::deepen(s, &b);
    return run{s->score, s->nodes};
  };
  const run standard = search(true, 300), heavy_knight = search(true, 500);
  EXPECT_GT(standard.score, 300);
  EXPECT_EQ(heavy_knight.score, standard.score + 200);
  const run selective = search(false, 300), selective_heavy = search(false, 500);
  EXPECT_EQ(selective.nodes, selective_heavy.nodes);
  EXPECT_EQ(selective.score, selective_heavy.score);
}

// ---- Alpha-beta details ----

TEST(AlphaBeta, MateDistanceBoundReturnsBeforeAnything) {
  board_data b = setup(START);
  const auto s = classic_at(&b, 1);
  EXPECT_EQ(alphabeta(s.get(), &b, 9999998, 9999999, 4, 1, -1), 9999998);  // 9999998 - 1 < alpha
  EXPECT_EQ(s->nodes, 0u);
}

TEST(AlphaBeta, RepetitionBelowTheRootScoresZeroEvenWithAMateOnTheBoard) {
  board_data b = setup("6kn/5ppp/8/8/8/8/8/R5KN w - - 0 1");
  const int route[4][2] = {{H1, G3}, {H8, G6}, {G3, H1}, {G6, H8}};
  for (const auto& mv : route) ASSERT_TRUE(play(&b, mv[0], mv[1]));
  // The same position, reached at ply 4 of a search: a draw, although Ra8 mates.
  const auto s = classic_at(&b, 4);
  EXPECT_EQ(alphabeta(s.get(), &b, -INF_SCORE, INF_SCORE, 2, 1, -1), 0);
  // At the root the repetition is not tested.
  s->search_ply = 0;
  prepare_classic(&s->classic, &b, default_piece_values, 0);
  EXPECT_EQ(alphabeta(s.get(), &b, -INF_SCORE, INF_SCORE, 2, 1, -1), 9999998);
}

TEST(AlphaBeta, NoNullMoveAtDepthOne) {
  board_data b = setup(KIWIPETE);
  const auto shallow = search_to_depth(&b, 2);  // the root's children have depth 1
  EXPECT_EQ(shallow.state->null_move_calls, 0);
  const auto deep = search_to_depth(&b, 4);
  EXPECT_GT(deep.state->null_move_calls, 0);
  EXPECT_LE(deep.state->null_move_cutoffs, deep.state->null_move_calls);
}

TEST(AlphaBeta, PlyBoundUnderLongCheckingSequences) {
  // Queens and rooks that can check for ever: check extensions keep the depth from falling, so only the ply
  // bound stops the line before the per-ply tables end.
  for (const char* fen : {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", "r3k3/1q6/8/8/8/8/6Q1/4K2R w - - 0 1"}) {
    for (int start_ply : {57, 61, 62, 63}) {
      board_data b = setup(fen);
      const auto s = classic_at(&b, start_ply);
      const int v = alphabeta(s.get(), &b, -INF_SCORE, INF_SCORE, 4, 1, -1);
      EXPECT_EQ(s->search_ply, start_ply);
      EXPECT_EQ(b.game_ply, 0);
      EXPECT_GE(v, -INF_SCORE);
      EXPECT_LE(s->plies[start_ply].pv_length, MAX_PLY);
    }
  }
  // At ply 63 a node is a horizon node: the same as the quiescence search, node for node.
  board_data b = setup("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1");
  const auto s = classic_at(&b, 63);
  const int deep = alphabeta(s.get(), &b, -500, 500, 9, 1, -1);
  const auto t = classic_at(&b, 63);
  const int quiet = qsearch(t.get(), &b, -500, 500, -1);
  EXPECT_EQ(deep, quiet);
  EXPECT_EQ(s->nodes, t->nodes);
}

TEST(AlphaBeta, DepthOutsideTheRangeIsTheHorizon) {
  // Remaining depths below 0 or above 64 count as 0: the node is the quiescence search, node for node.
  for (int depth : {65, 80, -1, -4}) {
    board_data b = setup(KIWIPETE);
    const auto s = classic_at(&b, 1);
    const int v = alphabeta(s.get(), &b, -300, 300, depth, 1, -1);
    const auto t = classic_at(&b, 1);
    EXPECT_EQ(v, qsearch(t.get(), &b, -300, 300, -1)) << depth;
    EXPECT_EQ(s->nodes, t->nodes) << depth;
  }
}

// ---- Quiescence search ----

TEST(Quiescence, FutilityAndStandPat) {
  board_data b = setup(KIWIPETE);
  const auto s = classic_at(&b);
  const int e = static_value(b);
  EXPECT_EQ(qsearch(s.get(), &b, e + 701, e + 900, -1), e);  // alpha more than 700 above the static value
  EXPECT_EQ(qsearch(s.get(), &b, e - 100, e - 50, -1), e);   // stand pat returns the value itself, not beta
  EXPECT_EQ(s->nodes, 0u);
  EXPECT_EQ(qsearch(s.get(), &b, e + 700, e + 900, -1), e + 700);  // not futile: no capture reaches alpha
}

TEST(Quiescence, MatedInCheckDespiteStandPat) {
  board_data b = setup("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  const auto s = classic_at(&b, 5);
  const int e = static_value(b);
  EXPECT_EQ(qsearch(s.get(), &b, e - 300, e - 200, -1), 5 - 9999999);  // e >= beta, yet in check without evasion
}

TEST(Quiescence, IllegalCapturesAreSkippedUncounted) {
  struct skip_case {
    const char* fen;
    uint64_t moves;  // moves made by the quiescence search
  };
  const skip_case cases[] = {
      {"4k3/8/8/8/1b6/5p2/3N4/4K3 w - - 0 1", 0},  // the pinned knight may not take on f3
      {"4k3/8/1b6/8/8/5p2/3N4/4K3 w - - 0 1", 1},  // unpinned, it may
      {"6b1/8/8/3pP3/8/8/K7/4k3 w - d6 0 1", 0},   // en passant opens the diagonal g8-a2
      {"8/8/8/3pP3/8/8/K7/4k3 w - d6 0 1", 1},     // without the bishop it is legal
  };
  for (const auto& c : cases) {
    board_data b = setup(c.fen);
    const auto s = classic_at(&b);
    const int e = static_value(b);
    const int v = qsearch(s.get(), &b, -INF_SCORE, INF_SCORE, -1);
    EXPECT_EQ(s->nodes, c.moves) << c.fen;
    if (c.moves == 0) {
      EXPECT_EQ(v, e) << c.fen;
    }
  }
}

TEST(Quiescence, CutOffReturnsBetaPlusOneOnceTheSearchHasMadeMoreMovesThanTheList) {
  // Pawn takes queen is the only capture; the window is just above the static value.
  board_data b = setup("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  const auto s = classic_at(&b);
  const int e = static_value(b);
  s->nodes = 1000;
  EXPECT_EQ(qsearch(s.get(), &b, e, e + 10, -1), e + 11);
  // Early in a search (n >= moves made) the fail-high is taken like any other score.
  s->nodes = 0;
  const int v = qsearch(s.get(), &b, e, e + 10, -1);
  EXPECT_GT(v, e + 800);
}

}  // namespace
