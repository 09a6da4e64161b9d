// MultiPV: each iteration reports the root's best moves, each with its own line, best first; as many lines as the
// root has moves at the most (with searchmoves, as many as it lists); a mate heads the lines with its distance;
// the later lines leave the table's root entry alone; a stop keeps the last completed iteration; and the
// classic search, Chess960 and helper threads give lines of the same kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_search_util.h"

using mivo_test::KIWIPETE;
using mivo_test::make_pool;
using mivo_test::make_table;
using mivo_test::MIDDLEGAME;
using mivo_test::prepare_search;
using mivo_test::setup;

namespace {

constexpr const char* CHESS960 = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";

// The lines of every completed iteration, as the iteration callback saw them.
std::vector<std::vector<root_line>> reported;
void remember_lines(void*, search_state* s, const board_data*, int, int) {
  reported.emplace_back(s->lines, s->lines + s->pv_lines);
}

// A search of `b` to `depth` reporting `lines` lines, with a table of its own and the threads of `pool` (alone
// when null).
struct multipv_search {
  mivo_test::test_search state;
  std::unique_ptr<transposition_table> table = make_table();
  move_entry best{};
};
multipv_search search_lines(board_data* b, int depth, int lines, bool classic = false, search_pool* pool = nullptr) {
  multipv_search r;
  r.state = prepare_search(b, classic);
  const mivo_test::test_search& s = r.state;
  s->table = r.table.get();
  s.request->pool = pool;
  s.request->multipv = lines;
  s.request->first_depth = 1;
  s.request->last_depth = depth;
  reported.clear();
  r.best = mivo_test::deepen(s, b, remember_lines);
  return r;
}

// Every completed iteration reported `count` lines: distinct first moves, scores best first, every line legal
// move by move; the best line is the answer, pv row 0 and the iteration's score.
void expect_sorted_distinct_legal_lines(board_data* b, const multipv_search& r, int count) {
  const search_state& s = *r.state;
  ASSERT_FALSE(reported.empty());
  for (const std::vector<root_line>& lines : reported) {
    ASSERT_EQ(static_cast<int>(lines.size()), count);
    mivo_test::expect_distinct_sorted_legal_lines(b, lines.data(), count);
  }
  ASSERT_EQ(s.pv_lines, count);
  EXPECT_TRUE(same_move(r.best, s.lines[0].pv[0]));
  EXPECT_TRUE(same_move(s.plies[0].pv[0], s.lines[0].pv[0]));
  EXPECT_EQ(s.plies[0].pv_length, s.lines[0].length);
  EXPECT_EQ(s.score, s.lines[0].score);
}

TEST(MultiPv, LinesAreDistinctLegalAndBestFirst) {
  for (const char* fen : {KIWIPETE, MIDDLEGAME}) {
    for (const bool classic : {false, true}) {
      SCOPED_TRACE(std::string(fen) + (classic ? " classic" : " selective"));
      board_data b = setup(fen);
      const auto r = search_lines(&b, classic ? 4 : 8, 4, classic);
      expect_sorted_distinct_legal_lines(&b, r, 4);
    }
  }
}

TEST(MultiPv, Chess960LinesAreDistinctLegalAndBestFirst) {
  board_data b = mivo_fixture::setup(CHESS960, true);
  const auto r = search_lines(&b, 7, 3);
  expect_sorted_distinct_legal_lines(&b, r, 3);
}

TEST(MultiPv, HelperThreadsLeaveTheLinesToTheMainThread) {
  const auto pool = make_pool(4);
  board_data b = setup(KIWIPETE);
  const auto r = search_lines(&b, 8, 3, false, pool.get());
  expect_sorted_distinct_legal_lines(&b, r, 3);
}

// A root with fewer moves than lines asked for reports one line per move; "searchmoves" counts its moves only.
TEST(MultiPv, NoMoreLinesThanTheRootHasMoves) {
  struct few_case {
    const char* fen;
    std::vector<std::string> filter;  // searchmoves (empty: none)
    int lines_asked, lines;
  };
  const few_case cases[] = {
      {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", {}, 3, 1},  // only Kxb2
      {"k7/8/8/8/8/8/P7/K7 w - - 0 1", {}, 6, 4},   // a3, a4, Kb1, Kb2
      {MIDDLEGAME, {"f3h4", "a3a4", "g5f6"}, 5, 3},
      {MIDDLEGAME, {"f3h4", "a3a4", "g5f6"}, 2, 2},
  };
  for (const few_case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " asked " + std::to_string(c.lines_asked));
    board_data b = setup(c.fen);
    auto s = prepare_search(&b);
    const auto table = make_table();
    s->table = table.get();
    s.request->multipv = c.lines_asked;
    s.request->first_depth = 1;
    s.request->last_depth = 6;
    move_list list;
    const int n = makemovelist(&b, list);
    for (const std::string& text : c.filter)
      for (int i = 0; i < n; ++i)
        if (mivo_fixture::text_of(list[i]) == text)
          s.request->root_move_filter[s.request->root_move_filter_count++] = list[i];
    ASSERT_EQ(s.request->root_move_filter_count, static_cast<int>(c.filter.size()));
    reported.clear();
    mivo_test::deepen(s, &b, remember_lines);
    ASSERT_EQ(reported.size(), 6u);
    ASSERT_EQ(s->pv_lines, c.lines);
    for (int i = 0; i < s->pv_lines; ++i) {
      const std::string first = mivo_fixture::text_of(s->lines[i].pv[0]);
      if (!c.filter.empty()) {
        EXPECT_NE(std::find(c.filter.begin(), c.filter.end(), first), c.filter.end()) << first;
      }
      for (int j = 0; j < i; ++j) EXPECT_FALSE(same_move(s->lines[i].pv[0], s->lines[j].pv[0]));
    }
  }
}

// A mate in two heads the lines with its exact distance.
TEST(MultiPv, MateInTwoComesFirstWithItsDistance) {
  for (const char* fen : {"k7/8/8/1K6/8/8/8/7R w - - 0 1", "r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1"}) {
    SCOPED_TRACE(fen);
    board_data b = setup(fen);
    const auto r = search_lines(&b, 6, 3);
    expect_sorted_distinct_legal_lines(&b, r, 3);
    const search_state& s = *r.state;
    EXPECT_EQ(s.lines[0].score, MATE_VALUE - 3);
    EXPECT_EQ(s.lines[0].length, 3);
  }
}

// The later lines search a root with moves left out, which is no result of the position: the table's root entry
// keeps the first line's move, the best.
TEST(MultiPv, LaterLinesLeaveTheTableRootEntryAlone) {
  board_data b = setup(MIDDLEGAME);
  const auto r = search_lines(&b, 7, 4);
  const tt_hit hit = tt_probe(r.table.get(), b.hash_key, 0);
  ASSERT_TRUE(hit.found);
  EXPECT_TRUE(same_move(hit.move, r.state->lines[0].pv[0]));
  EXPECT_EQ(hit.depth, 7);
}

// A node limit stops the search inside a later line: the answer is the best line of the last completed iteration.
TEST(MultiPv, StopInsideAnIterationKeepsTheLastCompletedOne) {
  for (const uint64_t limit : {5000u, 20000u, 60000u}) {
    SCOPED_TRACE(limit);
    board_data b = setup(KIWIPETE);
    auto s = prepare_search(&b);
    const auto table = make_table();
    s->table = table.get();
    s.request->multipv = 3;
    s.clock->node_limit = limit;
    s.request->first_depth = 1;
    s.request->last_depth = MAX_PLY;
    reported.clear();
    const move_entry best = mivo_test::deepen(s, &b, remember_lines);
    ASSERT_EQ(s->exit_search, 1);
    ASSERT_FALSE(reported.empty());
    const root_line& last = reported.back()[0];
    EXPECT_TRUE(same_move(best, last.pv[0]));
    ASSERT_EQ(s->plies[0].pv_length, last.length);
    for (int i = 0; i < last.length; ++i) EXPECT_TRUE(same_move(s->plies[0].pv[i], last.pv[i])) << i;
  }
}

}  // namespace
