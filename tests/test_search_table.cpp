// The search with its transposition table: warm tables, key collisions, mate distances, draws and size 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/fen.h"
#include "search/transposition.h"
#include "tests/test_search_util.h"

namespace {

using namespace mivo_test;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class SearchTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine_startup(); }
};

// Iterative deepening to `depth` on a fresh state that searches with `table` (nullptr: none); the classic search
// when `classic`.
search_result search_with(board_data* b, int depth, transposition_table* table, bool classic = false) {
  auto s = prepare_search(b, classic);
  s->table = table;
  s.request->first_depth = 1;
  s.request->last_depth = depth;
  last_score = 0;
  last_depth = 0;
  const move_entry best = mivo_test::deepen(s, b, remember_iteration);
  return {best, last_score, last_depth, s->nodes, std::move(s)};
}

// Every move of the main line is legal where it is played.
void expect_legal_line(board_data* b, const search_state* s) {
  play_main_line(b, s, [](board_data*) {});
}

// The classic search is full-width: a table result from an earlier search of the same depth gives the same score.
// (A selective search prunes by bounds, so a deeper result met earlier may change what it finds.)
TEST_F(SearchTable, WarmTableGivesTheSameAnswerWithFewerNodes) {
  for (const char* fen : {START, KIWIPETE, MIDDLEGAME}) {
    SCOPED_TRACE(fen);
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 16), "");
    board_data b = setup(fen);
    const search_result cold = search_with(&b, 6, &table, true);
    const search_result warm = search_with(&b, 6, &table, true);
    EXPECT_EQ(warm.best.from, cold.best.from);
    EXPECT_EQ(warm.best.to, cold.best.to);
    EXPECT_EQ(warm.score, cold.score);
    EXPECT_LT(warm.nodes, cold.nodes / 2);
    expect_legal_line(&b, warm.state.get());
    EXPECT_GT(warm.state->hash_hit, 0u);
  }
}

// A table of size 0 searches exactly as a search without one; a real table changes the tree (so the comparison
// is not empty).
TEST_F(SearchTable, SizeZeroSearchesAsWithoutATable) {
  for (const char* fen : {START, KIWIPETE, MIDDLEGAME}) {
    SCOPED_TRACE(fen);
    transposition_table none;
    ASSERT_EQ(tt_resize(&none, 0), "");
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 1), "");
    board_data b = setup(fen);
    const search_result without = search_with(&b, 5, nullptr);
    const search_result zero = search_with(&b, 5, &none);
    const search_result with = search_with(&b, 5, &table);
    EXPECT_EQ(zero.nodes, without.nodes);
    EXPECT_EQ(zero.score, without.score);
    EXPECT_EQ(zero.best.from, without.best.from);
    EXPECT_EQ(zero.best.to, without.best.to);
    EXPECT_EQ(zero.state->hash_hit, 0u);
    EXPECT_NE(with.nodes, without.nodes);
  }
}

// Every key the search meets near the root maps to an entry with a move that is not legal there, some of them
// exact results deep enough to end the node: the search must skip the moves and still answer a legal line.
TEST_F(SearchTable, CollidingEntriesNeverYieldAnIllegalMove) {
  const move_entry wrong[] = {
      {A1, H8, 0, 0, KIND_NORMAL},              // no piece moves so
      {E1, G1, 0, 0, KIND_WHITE_SHORT_CASTLE},  // castling where it is not possible
      {B7, B8, 0, 0, KIND_WHITE_PROMOTE_QUEEN},
      {D5, C6, 0, 0, KIND_EN_PASSANT},
  };
  for (const char* fen : {START, KIWIPETE, MIDDLEGAME}) {
    for (const move_entry& bad : wrong) {
      SCOPED_TRACE(std::string(fen) + " / " + std::to_string(bad.from) + "-" + std::to_string(bad.to));
      transposition_table table;
      ASSERT_EQ(tt_resize(&table, 1), "");
      board_data b = setup(fen);
      if (is_legal(&b, bad)) continue;
      // The root, and every position one and two moves from it: shallow bounds at the root and its children
      // (they only order), exact results inside any window two moves down (they end those nodes).
      tt_store(&table, b.hash_key, 0, 0, BOUND_UPPER, -INF_SCORE, bad);
      move_entry first[MAX_MOVES];
      const int n = makemovelist(&b, first);
      for (int i = 0; i < n; ++i) {
        domove(first[i], &b);
        tt_store(&table, b.hash_key, 1, 0, BOUND_LOWER, -INF_SCORE, bad);
        move_entry second[MAX_MOVES];
        const int m = makemovelist(&b, second);
        for (int j = 0; j < m; ++j) {
          domove(second[j], &b);
          tt_store(&table, b.hash_key, 2, 60, BOUND_EXACT, 0, bad);
          undomove(&b);
        }
        undomove(&b);
      }
      const search_result r = search_with(&b, 4, &table);
      EXPECT_TRUE(is_legal(&b, r.best));
      expect_legal_line(&b, r.state.get());
    }
  }
}

// Mates found again through a warm table keep their distance from the root.
TEST_F(SearchTable, MateDistancesSurviveTheTable) {
  struct mate_case {
    const char* fen;
    int moves;
    int from, to;
  };
  const std::vector<mate_case> cases = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, A1, A8},
      {"r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", 2, B2, B8},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, F6, A6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 1), "");
    board_data b = setup(c.fen);
    const int mate = MATE_VALUE - (2 * c.moves - 1);
    for (const int depth : {2 * c.moves - 1, 2 * c.moves + 3, 2 * c.moves + 3}) {
      const search_result r = search_with(&b, depth, &table);
      EXPECT_EQ(r.score, mate) << "depth " << depth;
      EXPECT_EQ(r.best.from, c.from);
      EXPECT_EQ(r.best.to, c.to);
    }
  }
}

// The draw tests come before the table: a repetition of the game and the fifty-move rule are found even when
// the table holds a decisive result for the same position reached without that history.
TEST_F(SearchTable, DrawsAreFoundWithAWarmTable) {
  // Rook against king: a won position, searched without history fills the table.
  {
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 1), "");
    board_data fresh = setup("8/8/8/4k3/8/8/8/R3K3 w - - 0 80");
    const search_result won = search_with(&fresh, 6, &table);
    EXPECT_GT(won.score, 300);
    // The same position a move before the fifty-move rule: every line is drawn two plies down.
    board_data late = setup("8/8/8/4k3/8/8/8/R3K3 w - - 99 80");
    const search_result drawn = search_with(&late, 6, &table);
    EXPECT_EQ(drawn.score, 0);
  }
  // The knights' shuffle: after Nf3 Nf6 Ng1 Ng8 Nf3 Nf6, Ng1 repeats the position after the third move. Searched
  // alone (through the move filter), it is a draw, although the table knows that position from a search
  // without the history.
  {
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 1), "");
    board_data after_ng1 = setup("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 2");
    const search_result plain = search_with(&after_ng1, 5, &table);
    EXPECT_NE(plain.score, 0);

    board_data b = setup(START);
    const int route[6][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}, {G1, F3}, {G8, F6}};
    for (const auto& mv : route) ASSERT_TRUE(play(&b, mv[0], mv[1]));
    auto s = prepare_search(&b);
    s->table = &table;
    s.request->first_depth = 1;
    s.request->last_depth = 5;
    s.request->root_move_filter[0] = move_entry{F3, G1, 0, 0, KIND_NORMAL};
    s.request->root_move_filter_count = 1;
    last_score = -1;
    const move_entry best = mivo_test::deepen(s, &b, remember_iteration);
    EXPECT_EQ(best.from, F3);
    EXPECT_EQ(best.to, G1);
    EXPECT_EQ(last_score, 0);
    for (int i = 0; i < 6; ++i) undomove(&b);
  }
}

// One search of a sequence: a position, game moves played from it (coordinate text), a depth and an optional
// root-move filter.
struct search_step {
  const char* fen;
  std::vector<std::string> moves;
  int depth;
  const char* only = nullptr;  // "go searchmoves" with this one move
};

search_result run_step(const search_step& step, transposition_table* table) {
  board_data b = setup(step.fen);
  for (const std::string& m : step.moves) EXPECT_TRUE(mivo_fixture::play(&b, m)) << m;
  auto s = prepare_search(&b, true);
  s->table = table;
  s.request->first_depth = 1;
  s.request->last_depth = step.depth;
  if (step.only != nullptr) {
    move_entry list[MAX_MOVES];
    const int n = makemovelist(&b, list);
    for (int i = 0; i < n; ++i)
      if (mivo_fixture::text_of(list[i]) == step.only)
        s.request->root_move_filter[s.request->root_move_filter_count++] = list[i];
    EXPECT_EQ(s.request->root_move_filter_count, 1) << step.only;
  }
  last_score = 0;
  last_depth = 0;
  const move_entry best = mivo_test::deepen(s, &b, remember_iteration);
  for (std::size_t i = 0; i < step.moves.size(); ++i) undomove(&b);
  return {best, last_score, last_depth, s->nodes, std::move(s)};
}

// A table kept from one search to the next must not change what the next search finds: positions that differ in
// castling rights, a root searched with a move filter, and results stored far from the fifty-move rule and used
// close to it (or the other way round) each gave the second search a score a fresh table does not give. The
// classic search is full-width, so a kept table that holds only results valid here leaves its scores unchanged.
TEST_F(SearchTable, KeptTableAgreesWithAFreshOne) {
  constexpr const char* QUEEN_UP = "rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3";
  struct reuse_case {
    const char* what;
    search_step first, second;
    bool same_score = false;  // the second search must find the first one's score too
  } cases[] = {
      {"kings out and back lose the castling rights: no repetition",
       {QUEEN_UP, {}, 1, "e1e2"},
       {QUEEN_UP, {"e1e2", "e8e7", "e2e1", "e7e8"}, 1, "e1e2"},
       true},
      {"a root searched with one move is no result of the position",
       {START, {"e2e4", "d7d5"}, 6, "d1g4"},
       {START, {"e2e4"}, 6}},
      {"results from far from the fifty-move rule, used near it",
       {"8/8/8/4k3/8/8/8/R3K3 w - - 0 80", {}, 9},
       {"8/8/8/4k3/8/8/8/R3K3 w - - 88 80", {}, 9}},
      {"results from near the fifty-move rule, used far from it",
       {"8/8/8/4k3/8/8/8/R3K3 w - - 88 80", {}, 9},
       {"8/8/8/4k3/8/8/8/R3K3 w - - 0 80", {}, 9}},
  };
  for (const reuse_case& c : cases) {
    SCOPED_TRACE(c.what);
    transposition_table kept, fresh;
    ASSERT_EQ(tt_resize(&kept, 16), "");
    ASSERT_EQ(tt_resize(&fresh, 16), "");
    const search_result first = run_step(c.first, &kept);
    const search_result with_kept = run_step(c.second, &kept);
    const search_result with_fresh = run_step(c.second, &fresh);
    EXPECT_EQ(with_kept.score, with_fresh.score);
    if (c.same_score) {
      EXPECT_EQ(with_kept.score, first.score);
    }
    EXPECT_EQ(with_kept.depth, c.second.depth);
  }
}

// The piece-square rows follow the position: a record that searched an endgame searches the start position next
// exactly as a fresh record does.
TEST_F(SearchTable, AnEndgameSearchLeavesNothingBehind) {
  board_data b = setup("8/8/8/4k3/8/8/8/R3K3 w - - 0 80");
  search_with(&b, 5, nullptr);
  fenread(&b, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const search_result after_endgame = search_with(&b, 5, nullptr);
  board_data fresh = setup(START);
  const search_result fresh_start = search_with(&fresh, 5, nullptr);
  EXPECT_EQ(after_endgame.nodes, fresh_start.nodes);
  EXPECT_EQ(after_endgame.score, fresh_start.score);
}

}  // namespace
