// Iterative deepening over both searches: mates against known solutions, mated and stalemated roots, legal answers
// when stopped, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eval/classic/evaluate.h"
#include "eval/classic/material.h"
#include "search/classic/classic.h"
#include "test_search_util.h"

using mivo_fixture::text_of;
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

// ---- Mates and terminal roots ----

struct mate_case {
  const char* fen;
  int depth;
  int score;
  int from, to;
  int line_length;  // the main line ends in mate after this many moves
};

// The classic search looks at every move to the full depth, so it proves each mate at the depth of its length
// (tests/test_selective.cpp has the selective search's mates).
TEST(Search, FindsMatesWithExactScores) {
  const mate_case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 9999998, A1, A8, 1},  // back rank
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 4, 9999996, B5, B6, 3},      // Kb6 Kb8 Rh8#, the only mate in 2
      {"4k3/R7/4K3/8/8/8/8/8 w - - 99 80", 3, 9999998, A7, A8, 1},   // the mate that completes fifty moves wins
      // Black mates in 3: ...Bc5+ Kxc5 Qb6+ Kd5 Qd6#, the only mate in 3.
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 5, 9999994, F8, C5, 5},
  };
  for (const auto& c : cases) {
    board_data b = setup(c.fen);
    const auto r = search_to_depth(&b, c.depth, true);
    EXPECT_EQ(r.depth, c.depth) << c.fen;
    EXPECT_EQ(r.score, c.score) << c.fen;
    EXPECT_EQ(r.best.from, c.from) << c.fen;
    EXPECT_EQ(r.best.to, c.to) << c.fen;
    // Playing the main line mates.
    const ply_data& root = r.state->plies[0];
    ASSERT_EQ(root.pv_length, c.line_length) << c.fen;
    for (int i = 0; i < root.pv_length; ++i) {
      ASSERT_TRUE(is_legal(&b, root.pv[i])) << c.fen << " move " << i;
      domove(root.pv[i], &b);
    }
    EXPECT_EQ(count_legal_moves(&b), 0) << c.fen;
    EXPECT_EQ(in_check(&b), 1) << c.fen;
    for (int i = 0; i < c.line_length; ++i) undomove(&b);
  }
}

TEST(Search, MatedAndStalematedRoots) {
  // Checkmated: root returns -9999999 and leaves the pv alone.
  board_data mated = setup("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  const auto s = classic_at(&mated);
  s->plies[0].pv[0].from = 42;
  s->plies[0].pv[0].to = 43;
  s->search_depth = 1;
  EXPECT_EQ(root(s.get(), &mated, -INF_SCORE, INF_SCORE, 1), -9999999);
  EXPECT_EQ(s->plies[0].pv[0].from, 42);
  EXPECT_EQ(s->nodes, 0u);
  // Stalemated: 0, and the driver answers a move with from == 0.
  board_data stalemate = setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  const auto t = classic_at(&stalemate);
  t->search_depth = 1;
  EXPECT_EQ(root(t.get(), &stalemate, -INF_SCORE, INF_SCORE, 1), 0);
  const auto r = search_to_depth(&stalemate, 3);
  EXPECT_EQ(r.best.from, 0);
  EXPECT_EQ(r.depth, 0);
  EXPECT_EQ(r.nodes, 0u);
  const auto m = search_to_depth(&mated, 3);
  EXPECT_EQ(m.best.from, 0);
}

TEST(Search, SingleLegalMoveIsSearchedAtEveryDepth) {
  board_data b = setup("k7/8/1K6/8/8/8/8/7R b - - 0 1");
  ASSERT_EQ(count_legal_moves(&b), 1);
  std::vector<int> depths;
  static std::vector<int>* seen = nullptr;
  seen = &depths;
  const auto s = prepare_search(&b, true);  // the full-width search sees the mate at depth 2 already
  s.request->last_depth = 4;
  const move_entry best =
      mivo_test::deepen(s, &b, [](void*, search_state*, const board_data*, int depth, int) { seen->push_back(depth); });
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(best.from, A8);
  EXPECT_EQ(best.to, B8);
  EXPECT_EQ(s->score, 2 - 9999999);  // Kb8 is forced and Rh8 mates: black is mated at ply 2
}

// The root's score, which the console's status line shows, is the root's own. Every completed iteration leaves
// its score there, however the nodes below the root scored: with the full window (classic) and with a window of
// one centipawn that makes the selective search fail high and low and search again. A state that searched before
// (as the console's does) starts the next search with neither a score nor a best move of the root, until its
// root has its own.
TEST(Search, RootScoreIsTheRootsOwn) {
  struct root_case {
    const char* fen;
    bool classic;
    int depth;
  };
  // Kiwipete, and Black a queen up with the knight's check to come: the replies below the root score near -4.
  const char* const ahead = "r1b1k2r/ppp2ppp/2n5/3q4/3P2n1/2N2N2/PP4PP/R1BQ3K b kq - 0 1";
  const root_case cases[] = {{KIWIPETE, true, 4}, {KIWIPETE, false, 8}, {ahead, true, 5}, {ahead, false, 9}};
  static std::vector<std::pair<int, int>>* seen = nullptr;  // (root score, iteration score) per iteration
  static int first_poll_score = 0;
  static move_entry first_poll_move{};
  static int polls = 0;
  for (const root_case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + (c.classic ? " classic" : " selective"));
    board_data b = setup(c.fen);
    const auto s = prepare_search(&b, c.classic);
    s.request->aspiration_delta = 1;
    s.request->last_depth = c.depth;
    std::vector<std::pair<int, int>> scores;
    seen = &scores;
    mivo_test::deepen(s, &b, [](void*, search_state* t, const board_data*, int, int score) {
      seen->push_back({t->root_score, score});
    });
    ASSERT_EQ(scores.size(), static_cast<std::size_t>(c.depth));
    for (std::size_t i = 0; i < scores.size(); ++i) EXPECT_EQ(scores[i].first, scores[i].second) << "depth " << i + 1;
    if (!c.classic) {
      EXPECT_GT(s->aspiration_fail_lows + s->aspiration_fail_highs, 0u);
    }

    // The same state searches again and polls at its first root, before any move is searched.
    ASSERT_NE(s->root_score, NO_ROOT_SCORE);
    ASSERT_NE(s->plies[0].pv[0].from, 0);
    polls = 0;
    s->checknodes = -1;
    s->hooks.poll_input = [](void*, search_state* t) {
      if (polls++ == 0) {
        first_poll_score = t->root_score;
        first_poll_move = t->plies[0].pv[0];
      }
      return 0;
    };
    s.request->last_depth = 1;
    mivo_test::deepen(s, &b);
    ASSERT_GE(polls, 1);
    EXPECT_EQ(first_poll_score, NO_ROOT_SCORE);
    EXPECT_EQ(first_poll_move.from, 0);
    EXPECT_EQ(s->root_score, s->score);
  }
}

// A mate search ("go mate N") ends after the first iteration that proves a mate in N moves or fewer; a longer
// mate does not end it. The iterations listed are the classic search's, which proves a mate at the depth of its
// length.
TEST(Search, MateSearchEndsOnceItsMateIsProven) {
  struct mate_limit_case {
    const char* fen;
    int mate_moves;
    std::vector<int> depths;  // the iterations completed, from 2N - 1 on, with 8 as the last depth
  };
  const std::vector<mate_limit_case> cases = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, {1}},
      {"r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", 2, {3}},
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 2, {3, 4}},  // Kb6 Kb8 Rh8# shows only at depth 4: the search ends there
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 3, {5}},     // the mate in 2 is within 3 moves
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, {7}},
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 1, {1, 2, 3, 4, 5, 6, 7, 8}},  // a mate in 2 is no mate in 1
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, {5}},
      // Black is mated in 1 whatever it plays: a mate against the side to move never ends the search.
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 1, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  static std::vector<int>* seen = nullptr;
  for (const auto& c : cases) {
    board_data b = setup(c.fen);
    const auto s = prepare_search(&b, true);
    s.request->mate_moves = c.mate_moves;
    s.request->first_depth = 2 * c.mate_moves - 1;
    s.request->last_depth = 8;
    std::vector<int> depths;
    seen = &depths;
    mivo_test::deepen(s, &b, [](void*, search_state*, const board_data*, int depth, int) { seen->push_back(depth); });
    EXPECT_EQ(depths, c.depths) << c.fen << " mate " << c.mate_moves;
    EXPECT_EQ(s->exit_search, 0) << c.fen;
  }
}

// The selective depth of an iteration is the deepest ply it reached, quiescence included, not the ply of the
// node it happened to visit last, and it starts afresh with every iteration.
TEST(Search, SelectiveDepthIsTheDeepestPlyOfTheIteration) {
  // The quiescence search's best line is Nxd5 exd5 Qxa7 (three plies); the other capture, Qxa7 at once, ends
  // at ply 1.
  board_data b = setup("7k/p7/4p3/3q4/Q7/2N5/8/1K6 w - - 0 1");
  const auto s = classic_at(&b);
  qsearch(s.get(), &b, -INF_SCORE, INF_SCORE, -1);
  ASSERT_EQ(s->plies[0].pv_length, 3);
  EXPECT_EQ(s->sel_depth, 3);

  // The same state, as a front end keeps it, searching bare kings: no capture, no check, so every iteration
  // reaches exactly its depth.
  static std::vector<int>* seen = nullptr;
  std::vector<int> sel_depths;
  seen = &sel_depths;
  board_data kings = setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  s.request->classic = 0;
  s.request->first_depth = 1;
  s.request->last_depth = 3;
  mivo_test::deepen(s, &kings,
                    [](void*, search_state* t, const board_data*, int, int) { seen->push_back(t->sel_depth); });
  EXPECT_EQ(sel_depths, (std::vector<int>{1, 2, 3}));
}

// ---- Stopping ----

// The depths and main lines the search reported, in order.
std::vector<int> reported_depths;
std::vector<move_entry> reported_first_moves;
void remember_reported(void*, search_state* s, const board_data*, int depth, int) {
  reported_depths.push_back(depth);
  reported_first_moves.push_back(s->plies[0].pv[0]);
}

// A stop taken before the search starts still lets the first iteration, at depth 1, complete: the answer is a
// searched one, the best move of the last iteration completed (the search ends at its first poll after depth 1).
TEST(Search, StoppedAtOnceAnswersFromACompletedFirstIteration) {
  for (const char* fen : {START, KIWIPETE, "k7/8/1K6/8/8/8/8/7R b - - 0 1",
                          "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1"}) {
    for (int classic : {0, 1}) {
      for (int countdown : {0, -1}) {  // the first alpha-beta node polls, or already the root
        SCOPED_TRACE(std::string(fen) + (classic ? " classic" : "") + " countdown " + std::to_string(countdown));
        board_data b = setup(fen);
        const auto s = prepare_search(&b);
        s.request->classic = classic;
        s->plies[0].pv[0].from = 21;  // stale answer of an earlier search
        s->plies[0].pv[0].to = 98;
        s.clock->deadline = 0;  // a stop was taken
        s->checknodes = countdown;
        s.request->last_depth = 8;
        reported_depths.clear();
        reported_first_moves.clear();
        const move_entry best = mivo_test::deepen(s, &b, remember_reported);
        ASSERT_FALSE(reported_depths.empty());
        EXPECT_EQ(reported_depths.front(), 1);
        EXPECT_EQ(s->iterations_completed, static_cast<int>(reported_depths.size()));
        // Stopped at a poll after depth 1, or (a tree too small to reach a poll) through to the last depth.
        EXPECT_TRUE(s->exit_search == 1 || reported_depths.back() == 8);
        EXPECT_TRUE(is_legal(&b, best));
        EXPECT_EQ(best.from, reported_first_moves.back().from);
        EXPECT_EQ(best.to, reported_first_moves.back().to);
      }
    }
  }
}

// Stopped before its root lists a move (a search whose first iteration is deeper than 1, which a stop may cut
// short), each search answers the first move of its own root order. The classic
// search rates by piece-square gain and its capture table and ignores the table's move here; the selective search
// puts the table's move first, then captures by most valuable victim, least valuable attacker, then quiet moves
// by their history (all 0 in a fresh state: the generator's first quiet move, a2-a3, leads).
TEST(Search, StoppedBeforeTheRootAnswersTheSearchsOwnFirstMove) {
  struct fallback_case {
    const char* fen;
    const char* table_move;  // stored for the root position, or nullptr
    const char* classic;     // the classic search's answer
    const char* selective;   // the selective search's answer
  };
  const fallback_case cases[] = {
      {START, nullptr, "e2e4", "a2a3"},
      {START, "g1f3", "e2e4", "g1f3"},
      // Pawn takes knight (classic capture table 490) against queen takes rook (430; by MVV-LVA the rook first).
      {"3r3k/8/8/8/8/2n5/1P6/3QK3 w - - 0 1", nullptr, "b2c3", "d1d8"},
  };
  for (const fallback_case& c : cases) {
    for (const bool classic : {true, false}) {
      SCOPED_TRACE(std::string(c.fen) + (classic ? " classic" : " selective"));
      board_data b = setup(c.fen);
      const auto table = mivo_test::make_table(1);
      if (c.table_move != nullptr) {
        move_list list;
        const int n = makemovelist(&b, list);
        const auto m = std::find_if(list, list + n, [&](const move_entry& e) { return text_of(e) == c.table_move; });
        ASSERT_NE(m, list + n);
        tt_store(table.get(), b.hash_key, 0, 1, BOUND_EXACT, 0, *m);
      }
      const auto s = prepare_search(&b, classic);
      s.request->table = table.get();
      // A first iteration at depth 1 always completes; one that starts deeper can be stopped before its root.
      s.request->first_depth = 2;
      s.request->last_depth = 8;
      s.clock->deadline = 0;  // a stop was taken
      s->checknodes = -1;     // the root polls first
      const move_entry best = mivo_test::deepen(s, &b);
      EXPECT_EQ(s->exit_search, 1);
      EXPECT_EQ(s->nodes, 0u);
      EXPECT_TRUE(is_legal(&b, best));
      EXPECT_EQ(text_of(best), classic ? c.classic : c.selective);
    }
  }
}

// A stop raised right after iteration `stop_after` completes cuts the next iteration at its first node.
int stop_after = 0;
std::vector<move_entry> completed_line;
void stop_after_iteration(void*, search_state* s, const board_data*, int depth, int) {
  completed_line.assign(s->plies[0].pv, s->plies[0].pv + s->plies[0].pv_length);
  if (depth == stop_after) {
    stop_clock(s->clock);
    s->checknodes = 0;
  }
}

TEST(Search, StopInALaterIterationAnswersTheLastCompletedOne) {
  // Here the best move of depth 3 is not the move that depth 4 searches first.
  board_data b = setup("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
  const auto s = prepare_search(&b);
  s.request->last_depth = 10;
  stop_after = 3;
  const move_entry best = mivo_test::deepen(s, &b, stop_after_iteration);
  ASSERT_EQ(s->exit_search, 1);
  ASSERT_EQ(s->search_depth, 4);
  ASSERT_FALSE(completed_line.empty());
  // The cut iteration took its first, unfinished move as best; that result is discarded.
  const move_entry first = s->root_first_move;
  EXPECT_FALSE(first.from == completed_line[0].from && first.to == completed_line[0].to);
  EXPECT_EQ(best.from, completed_line[0].from);
  EXPECT_EQ(best.to, completed_line[0].to);
  const ply_data& root = s->plies[0];
  ASSERT_EQ(root.pv_length, static_cast<int>(completed_line.size()));
  for (int i = 0; i < root.pv_length; ++i) {
    EXPECT_EQ(root.pv[i].from, completed_line[i].from);
    EXPECT_EQ(root.pv[i].to, completed_line[i].to);
  }
}

// ---- Determinism ----

TEST(Search, SameSearchSameNodesAndMoves) {
  // The classic search to depth 4, the selective one (far fewer nodes per depth) to depth 8.
  for (const bool classic : {true, false}) {
    const int depth = classic ? 4 : 8;
    for (const char* fen : {KIWIPETE, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
      board_data b = setup(fen);
      const auto first = search_to_depth(&b, depth, classic);
      const ply_data& line = first.state->plies[0];
      board_data again = setup(fen);
      const auto second = search_to_depth(&again, depth, classic);
      EXPECT_GT(first.nodes, 1000u);
      EXPECT_EQ(first.nodes, second.nodes) << fen;
      EXPECT_EQ(first.score, second.score) << fen;
      const ply_data& root = second.state->plies[0];
      ASSERT_EQ(root.pv_length, line.pv_length) << fen;
      for (int i = 0; i < root.pv_length; ++i) {
        EXPECT_EQ(root.pv[i].from, line.pv[i].from);
        EXPECT_EQ(root.pv[i].to, line.pv[i].to);
      }
    }
  }
}

}  // namespace
