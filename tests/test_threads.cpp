// Lazy SMP: searches with helper threads give legal answers and lines and exact mates, whether the answer comes
// from the main thread or from the deepest thread, stop with the main thread, count every thread's nodes against
// a node limit, survive pool resizes and table clears between searches, leave one thread and the classic search
// node for node as they were; a helper line answers only when it is the deepest and only with one line; and the
// shared table stays consistent under concurrent stores and probes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "test_search_util.h"

using mivo_test::expect_distinct_sorted_legal_lines;
using mivo_test::is_legal;
using mivo_test::KIWIPETE;
using mivo_test::make_pool;
using mivo_test::make_table;
using mivo_test::MIDDLEGAME;
using mivo_test::play_main_line;
using mivo_test::prepare_search;
using mivo_test::search_to_depth;
using mivo_test::setup;

namespace {

constexpr const char* ROOK_ENDGAME = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";

// Where the answer of a threaded search comes from: the main thread's own last completed iteration, or the
// deepest iteration any thread completed.
void answer_from_main(mivo_test::test_search& s) { s.request->answer_from_deepest_thread = false; }
void answer_from_deepest(mivo_test::test_search& s) { s.request->answer_from_deepest_thread = true; }

// Threads of a search and where its answer comes from.
struct thread_setup {
  int threads;
  void (*answer_from)(mivo_test::test_search& s);
};
constexpr thread_setup THREAD_SETUPS[] = {
    {2, answer_from_main},    {4, answer_from_main},    {8, answer_from_main},
    {2, answer_from_deepest}, {4, answer_from_deepest},
};

std::string describe(const thread_setup& t) {
  return std::to_string(t.threads) + " threads, answer from the " +
         (t.answer_from == answer_from_deepest ? "deepest thread" : "main thread");
}

// The answer is a legal move heading the main line in pv row 0, every move of which is legal where it stands;
// that line and its score are the ones of the last iteration reported (line 0 and the reported score).
void expect_answer_is_the_reported_line(board_data* b, const mivo_test::search_result& r) {
  const search_state& s = *r.state;
  const ply_data& root = s.plies[0];
  EXPECT_TRUE(is_legal(b, r.best));
  ASSERT_GE(root.pv_length, 1);
  EXPECT_TRUE(same_move(root.pv[0], r.best));
  play_main_line(b, &s, [](board_data*) {});
  EXPECT_EQ(r.score, s.score);
  ASSERT_EQ(s.lines[0].length, root.pv_length);
  for (int i = 0; i < root.pv_length; ++i) EXPECT_TRUE(same_move(s.lines[0].pv[i], root.pv[i])) << "move " << i;
}

// ---- Answers and lines ----

// With 2, 4 and 8 threads answering from the main thread, and 2 and 4 answering from the deepest thread, the answer
// is a legal move heading the main line of the last depth, every move of that line legal where it stands; and the
// helpers did search (not necessarily in every short search: a helper that the system starts late may find the
// search over).
TEST(Threads, AnswerAndMainLineAreLegal) {
  for (const thread_setup& setup_case : THREAD_SETUPS) {
    const auto pool = make_pool(setup_case.threads);
    uint64_t helper_nodes = 0;
    for (const char* fen : {KIWIPETE, MIDDLEGAME, ROOK_ENDGAME}) {
      SCOPED_TRACE(describe(setup_case) + ": " + fen);
      const auto table = make_table();
      board_data b = setup(fen);
      const auto r = search_to_depth(&b, 9, false, pool.get(), table.get(), setup_case.answer_from);
      EXPECT_EQ(r.depth, 9);
      expect_answer_is_the_reported_line(&b, r);
      EXPECT_EQ(r.state->shared, nullptr);
      helper_nodes += r.state->helper_nodes;
    }
    EXPECT_GT(helper_nodes, 0u) << describe(setup_case);
  }
}

// Mates found with their exact distance, the line being the mate itself, while the helpers store their own
// results of the same tree in the shared table (and, answering from the deepest thread, publish their lines).
TEST(Threads, FindsMatesWithTheirExactDistance) {
  struct mate_case {
    const char* fen;
    int moves;
  };
  const mate_case cases[] = {
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 2},
      {"r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", 2},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3},
  };
  for (const thread_setup& setup_case : THREAD_SETUPS) {
    const auto pool = make_pool(setup_case.threads);
    for (const mate_case& c : cases) {
      SCOPED_TRACE(describe(setup_case) + ": " + c.fen);
      const auto table = make_table();
      board_data b = setup(c.fen);
      const auto r = search_to_depth(&b, 2 * c.moves - 1 + 3, false, pool.get(), table.get(), setup_case.answer_from);
      EXPECT_EQ(r.score, MATE_VALUE - (2 * c.moves - 1));
      EXPECT_EQ(r.state->plies[0].pv_length, 2 * c.moves - 1);
      play_main_line(&b, r.state.get(), [](board_data* end) {
        EXPECT_EQ(count_legal_moves(end), 0);
        EXPECT_EQ(in_check(end), 1);
      });
    }
  }
}

// ---- The answer from the deepest thread ----

// Holds the main thread at its polls until a helper has published a line of the search's last depth, so that a
// helper completes it first. Bounded, so that a helper that never publishes fails the test instead of hanging it.
int hold_main_thread_until_a_helper_completes(void*, search_state* s) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (s->shared->line_depth.load() < s->shared->last_depth && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

// A helper that completes the last depth of a fixed-depth search before the main thread ends the search at the
// main thread's next poll, and its line is the answer: reported at the last depth, with its score, legal move by
// move. The main thread polls at its first node and is held there, so it completes no iteration of its own.
TEST(Threads, HelperCompletingTheLastDepthEndsTheSearchAndAnswers) {
  constexpr int DEPTH = 7;
  for (const int threads : {2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto pool = make_pool(threads);
    const auto table = make_table();
    board_data b = setup(MIDDLEGAME);
    const auto r = search_to_depth(&b, DEPTH, false, pool.get(), table.get(), [](mivo_test::test_search& s) {
      s.request->answer_from_deepest_thread = true;
      s->hooks.poll_input = hold_main_thread_until_a_helper_completes;
      s->checknodes = -1;
    });
    EXPECT_EQ(r.state->exit_search, 1);
    EXPECT_EQ(r.state->iterations_completed, 0);
    EXPECT_EQ(r.depth, DEPTH);
    expect_answer_is_the_reported_line(&b, r);
  }
}

// Answering from the deepest thread, MultiPV lines stay the main thread's: every line of the last depth, distinct
// first moves, legal move by move, best first, the best one the answer and the reported line.
TEST(Threads, MultiPvLinesStayTheMainThreads) {
  constexpr int LINES = 3;
  for (const int threads : {2, 4}) {
    const auto pool = make_pool(threads);
    for (const char* fen : {KIWIPETE, MIDDLEGAME}) {
      SCOPED_TRACE(std::to_string(threads) + " threads: " + fen);
      const auto table = make_table();
      board_data b = setup(fen);
      const auto r = search_to_depth(&b, 8, false, pool.get(), table.get(), [](mivo_test::test_search& s) {
        s.request->answer_from_deepest_thread = true;
        s.request->multipv = LINES;
      });
      EXPECT_EQ(r.depth, 8);
      const search_state& s = *r.state;
      ASSERT_EQ(s.pv_lines, LINES);
      expect_distinct_sorted_legal_lines(&b, s.lines, LINES);
      expect_answer_is_the_reported_line(&b, r);
    }
  }
}

// The published helper line is the deepest one: a shallower or equally deep line, or one without a move, never
// replaces it; a deeper one always does.
TEST(Threads, PublishedHelperLineIsTheDeepest) {
  struct publish_case {
    int depth;
    int length;
    bool taken;
  };
  const publish_case cases[] = {
      {5, 4, true}, {3, 6, false}, {5, 2, false}, {7, 5, true}, {9, 0, false}, {6, 3, false}, {8, 1, true},
  };
  // Each case's line: its moves, score and selective depth derived from its index, so that every line differs.
  const auto line_of = [](int index, int length) {
    root_line l;
    l.score = 100 * index - 250;
    l.sel_depth = 10 + index;
    l.length = length;
    for (int i = 0; i < length; ++i)
      l.pv[i] = move_entry{static_cast<int16_t>(A1 + index), static_cast<int16_t>(A8 + i), 0, 0, KIND_NORMAL};
    return l;
  };
  const auto team = std::make_unique<shared_search>();
  root_line out;
  EXPECT_EQ(published_helper_line(team.get(), &out), 0);
  int deepest = -1;  // the case whose line stands
  for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
    const publish_case& c = cases[index];
    SCOPED_TRACE(index);
    const root_line line = line_of(index, c.length);
    EXPECT_EQ(publish_helper_line(team.get(), c.depth, line.score, line.sel_depth, line.pv, line.length), c.taken);
    if (c.taken) deepest = index;
    ASSERT_GE(deepest, 0);
    const root_line expected = line_of(deepest, cases[deepest].length);
    EXPECT_EQ(published_helper_line(team.get(), &out), cases[deepest].depth);
    EXPECT_EQ(team->line_depth.load(), cases[deepest].depth);
    EXPECT_EQ(out.score, expected.score);
    EXPECT_EQ(out.sel_depth, expected.sel_depth);
    ASSERT_EQ(out.length, expected.length);
    for (int i = 0; i < out.length; ++i) EXPECT_TRUE(same_move(out.pv[i], expected.pv[i])) << "move " << i;
  }
}

// ---- What stays as it was ----

// A pool of one thread is no pool: the search is node for node the one without it. The classic search runs alone
// whatever the pool: node for node the same, and no helper counted.
TEST(Threads, OneThreadAndTheClassicSearchAreUnchanged) {
  const auto one = make_pool(1);
  const auto four = make_pool(4);
  struct unchanged_case {
    bool classic;
    search_pool* pool;
    int depth;
  };
  for (const unchanged_case& c :
       {unchanged_case{false, one.get(), 9}, unchanged_case{true, four.get(), 5}, unchanged_case{true, one.get(), 5}}) {
    SCOPED_TRACE(std::string(c.classic ? "classic, " : "selective, ") + std::to_string(c.pool->threads()) + " threads");
    board_data b = setup(MIDDLEGAME);
    const auto alone_table = make_table();
    const auto alone = search_to_depth(&b, c.depth, c.classic, nullptr, alone_table.get());
    const auto pooled_table = make_table();
    const auto pooled = search_to_depth(&b, c.depth, c.classic, c.pool, pooled_table.get());
    EXPECT_EQ(pooled.nodes, alone.nodes);
    EXPECT_EQ(pooled.state->helper_nodes, 0u);
    EXPECT_TRUE(same_move(pooled.best, alone.best));
    EXPECT_EQ(pooled.score, alone.score);
  }
}

// ---- Limits and stops ----

// "go nodes": the limit counts the helpers' nodes too, so the whole search stops near it (not near the number of
// threads times it), and every helper stops with the main thread.
TEST(Threads, NodeLimitCountsEveryThread) {
  constexpr uint64_t LIMIT = 200000;
  for (const int threads : {2, 4, 8}) {
    SCOPED_TRACE(threads);
    const auto pool = make_pool(threads);
    const auto table = make_table();
    board_data b = setup(KIWIPETE);
    const auto s = prepare_search(&b);
    s.request->pool = pool.get();
    s->table = table.get();
    s.clock->node_limit = LIMIT;
    s.request->first_depth = 1;
    s.request->last_depth = MAX_PLY;
    const move_entry best = mivo_test::deepen(s, &b);
    EXPECT_EQ(s->exit_search, 1);
    EXPECT_TRUE(is_legal(&b, best));
    EXPECT_GE(total_nodes(s.get()), LIMIT);
    // Each thread may run on for a few polls (the helpers' counts reach the main thread at their polls).
    EXPECT_LE(total_nodes(s.get()), LIMIT + LIMIT / 2 + static_cast<uint64_t>(threads) * 8 * POLL_INTERVAL);
    EXPECT_GT(s->helper_nodes, 0u);
  }
}

// A stop taken by the main thread (its input poll says so) ends every helper too: the search returns with a legal
// move from a long search in well under the time it would take, and the pool starts the next search at once.
TEST(Threads, StopOfTheMainThreadEndsEveryHelper) {
  const auto pool = make_pool(8);
  const auto table = make_table();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    board_data b = setup(MIDDLEGAME);
    const auto s = prepare_search(&b);
    s.request->pool = pool.get();
    s->table = table.get();
    s.request->first_depth = 1;
    s.request->last_depth = MAX_PLY;
    // The input poll asks to stop once the search has completed some iterations.
    s->hooks.poll_input = [](void*, search_state* st) { return st->iterations_completed >= 6 ? 1 : 0; };
    const move_entry best = mivo_test::deepen(s, &b);
    EXPECT_EQ(s->exit_search, 1);
    EXPECT_GE(s->iterations_completed, 6);
    EXPECT_LT(s->iterations_completed, MAX_PLY);
    EXPECT_TRUE(is_legal(&b, best));
    EXPECT_EQ(s->shared, nullptr);
  }
}

// ---- Between searches ----

// The pool grows and shrinks between searches, the table is cleared between them, and every search still answers
// legally with the threads the pool has (one thread: no helper counted).
TEST(Threads, ResizesAndClearsBetweenSearches) {
  search_pool pool;
  const auto table = make_table();
  board_data b = setup(KIWIPETE);
  for (const int threads : {8, 2, 1, 4, 8, 3}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(pool.resize(threads), "");
    EXPECT_EQ(pool.threads(), threads);
    tt_clear(table.get());
    const auto r = search_to_depth(&b, 7, false, &pool, table.get());
    EXPECT_EQ(r.depth, 7);
    EXPECT_TRUE(is_legal(&b, r.best));
    if (threads == 1) {
      EXPECT_EQ(r.state->helper_nodes, 0u);
    }
  }
  // Out of range: clamped to 1 .. MAX_SEARCH_THREADS.
  EXPECT_EQ(pool.resize(0), "");
  EXPECT_EQ(pool.threads(), 1);
}

// ---- The shared table ----

// Four threads store and probe the same few keys of a small table at once. Every entry written ties its fields
// to one number (the key's index and a counter in the score, depth, move and static evaluation all derived from
// them), so an entry pieced together from two writes shows as a mismatch; no probe may see one.
TEST(SharedTable, ConcurrentStoresAndProbesSeeWholeEntries) {
  constexpr int THREADS = 4;
  constexpr int KEYS = 48;  // about three buckets' worth of keys in each of a few buckets: constant replacement
  constexpr int ROUNDS = 40000;
  constexpr int KEY_SCALE = 100000;  // score = key index * KEY_SCALE + counter, far below the mate scores
  transposition_table table;
  ASSERT_EQ(tt_resize(&table, 1), "");
  const auto key_of = [](int k) {
    // Keys of four buckets at the most (the bucket comes from the high bits).
    return (static_cast<uint64_t>(k % 4) << 60) | (0x5151ULL * static_cast<uint64_t>(k + 1));
  };
  std::atomic<int> mismatches{0}, found{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < ROUNDS; ++i) {
        const int k = (i * 7 + t * 13) % KEYS;
        const int n = (i * THREADS + t) % KEY_SCALE;
        const move_entry m{static_cast<int16_t>(A1 + n % 8), static_cast<int16_t>(A8 + (n / 8) % 8), 0, 0, KIND_NORMAL};
        tt_store(&table, key_of(k), 0, n % 50, n % 2 ? BOUND_LOWER : BOUND_UPPER, k * KEY_SCALE + n, m, n % 5000);
        const int probed = (k + 5) % KEYS;
        const tt_hit hit = tt_probe(&table, key_of(probed), 0);
        if (!hit.found) continue;
        found.fetch_add(1, std::memory_order_relaxed);
        const int v = hit.score - probed * KEY_SCALE;
        const bool whole = v >= 0 && v < KEY_SCALE && hit.depth == v % 50 &&
                           hit.bound == (v % 2 ? BOUND_LOWER : BOUND_UPPER) && hit.move.from == A1 + v % 8 &&
                           hit.move.to == A8 + (v / 8) % 8 && hit.static_eval == v % 5000;
        if (!whole) mismatches.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_GT(found.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
