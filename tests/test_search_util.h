// Position set-up and fixed-depth searches for the evaluation, ordering and search tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "eval/position.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "position_fixture.h"
#include "eval/classic/evaluate.h"
#include "eval/classic/material.h"
#include "search/classic/classic.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tunables.h"

namespace mivo_test {

// Test positions shared by the search tests: a crowded middle game rich in tactics, and a quieter one.
// The entries of a table of numbers (an array of any rank, such as a history or a correction table) that are not 0.
template <typename Table>
int nonzero_entries(const Table& table) {
  if constexpr (std::is_array_v<Table>) {
    int n = 0;
    for (const auto& part : table) n += nonzero_entries(part);
    return n;
  } else {
    return table != 0 ? 1 : 0;
  }
}

inline constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
inline constexpr const char* MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

inline void engine_startup() { mivo_fixture::startup(); }

// A position ready to search (standard castling letters).
inline board_data setup(const std::string& fen) { return mivo_fixture::setup(fen); }

// Plays the legal move `from`-`to` (the first one listed for a promotion); fails the test when there is none.
inline bool play(board_data* b, int from, int to) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(b, list);
  for (int i = 0; i < n; ++i)
    if (list[i].from == from && list[i].to == to) {
      domove(list[i], b);
      return true;
    }
  ADD_FAILURE() << "no legal move " << from << "-" << to;
  return false;
}

inline bool is_legal(board_data* b, const move_entry& m) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(b, list);
  return std::any_of(list, list + n,
                     [&](const move_entry& e) { return e.from == m.from && e.to == m.to && e.kind == m.kind; });
}

// Plays the main line of pv row 0 (each move legal where it stands), calls `at_end` on the position it reaches,
// and takes it back.
template <typename AtEnd>
void play_main_line(board_data* b, const search_state* s, AtEnd at_end) {
  const ply_data& root = s->plies[0];
  int made = 0;
  for (int i = 0; i < root.pv_length; ++i) {
    ASSERT_TRUE(is_legal(b, root.pv[i])) << "move " << i << " of the main line";
    domove(root.pv[i], b);
    ++made;
  }
  at_end(b);
  for (; made > 0; --made) undomove(b);
}

// A test's search: a search state with its request and its clock, kept together so that the state's pointers to
// them stay valid. `->` and get() reach the state.
struct test_search {
  std::unique_ptr<search_state> state = std::make_unique<search_state>();
  std::unique_ptr<search_request> request = std::make_unique<search_request>();
  std::unique_ptr<time_manager> clock = std::make_unique<time_manager>();
  search_state* operator->() const { return state.get(); }
  search_state* get() const { return state.get(); }
  search_state& operator*() const { return *state; }
};

// A fresh search for `b` (the state prepared by start_search), silent and deaf to standard
// input (it has no callbacks), with no deadline; the selective search, or the classic one when `classic`. The test
// may change the request and the clock before it runs the search; callbacks go into the state's hooks.
inline test_search prepare_search(board_data* b, bool classic = false) {
  test_search t;
  t.request->classic = classic ? 1 : 0;
  start_clock(t.clock.get(), UINT64_MAX);
  start_search(t.get(), b, *t.request, t.clock.get());
  return t;
}

// Iterative deepening of a prepared search, calling `completed` after every completed iteration.
inline move_entry deepen(const test_search& t, board_data* b,
                         void (*completed)(void*, search_state*, const board_data*, int, int) = nullptr) {
  t->hooks.iteration_done = completed;
  t->table = t.request->table != nullptr ? t.request->table : t->table;
  return iterative_deepening(t.get(), b);
}

// MultiPV lines of one iteration, `count` of them: each has a move, the first moves are distinct, the scores best
// first, and every line is legal move by move from `b` (played on it and taken back).
inline void expect_distinct_sorted_legal_lines(board_data* b, const root_line* lines, int count) {
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const root_line& l = lines[i];
    ASSERT_GE(l.length, 1);
    if (i > 0) {
      EXPECT_LE(l.score, lines[i - 1].score);
    }
    for (int j = 0; j < i; ++j) EXPECT_FALSE(same_move(l.pv[0], lines[j].pv[0]));
    int made = 0;
    for (; made < l.length && is_legal(b, l.pv[made]); ++made) domove(l.pv[made], b);
    EXPECT_EQ(made, l.length) << "the line's move " << made << " is not legal";
    for (; made > 0; --made) undomove(b);
  }
}

struct search_result {
  move_entry best;
  int score;  // score of the last completed iteration
  int depth;  // last completed depth (0: none)
  uint64_t nodes;
  test_search state;  // the state after the search: its pv, statistics and killers
};

inline int last_score = 0, last_depth = 0;
inline void remember_iteration(void*, search_state*, const board_data*, int depth, int score) {
  last_depth = depth;
  last_score = score;
}

// Iterative deepening from depth 1 to `depth` on a fresh state (the classic search when `classic`), with the
// table `table` (none when null) and the helper threads of `pool` (the search runs alone when null); `configure`,
// when given, sets what else the test wants of the state before the search starts.
inline search_result search_to_depth(board_data* b, int depth, bool classic = false, search_pool* pool = nullptr,
                                     transposition_table* table = nullptr,
                                     void (*configure)(test_search& s) = nullptr) {
  auto s = prepare_search(b, classic);
  s.request->first_depth = 1;
  s.request->last_depth = depth;
  s.request->pool = pool;
  s.request->table = table;
  if (configure != nullptr) configure(s);
  last_score = 0;
  last_depth = 0;
  const move_entry best = deepen(s, b, remember_iteration);
  const uint64_t nodes = total_nodes(s.get());
  return {best, last_score, last_depth, nodes, std::move(s)};
}

// A classic search prepared for `b` whose nodes start at search ply `ply`, with the position's material there.
inline test_search classic_at(board_data* b, int ply = 0) {
  auto s = prepare_search(b, true);
  s->search_ply = ply;
  prepare_classic(&s->classic, b, default_piece_values, ply);
  return s;
}

// The classic static value of `b` (side to move's view), as a classic search from it evaluates it.
inline int static_value(const board_data& b) {
  return evaluate_classic(&b, classic_material(&b, default_piece_values));
}

// A table of `megabytes`, empty.
inline std::unique_ptr<transposition_table> make_table(int megabytes = DEFAULT_HASH_MB) {
  auto t = std::make_unique<transposition_table>();
  EXPECT_EQ(tt_resize(t.get(), megabytes), "");
  return t;
}

// A pool of `threads` search threads (the test's thread counted).
inline std::unique_ptr<search_pool> make_pool(int threads) {
  auto pool = std::make_unique<search_pool>();
  EXPECT_EQ(pool->resize(threads), "");
  EXPECT_EQ(pool->threads(), threads);
  return pool;
}

}  // namespace mivo_test
