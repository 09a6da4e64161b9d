// The Threads option in scripted UCI sessions over pipes: searches with several threads answer legally, "stop" and
// "quit" end every thread promptly, Threads and the table change freely between searches, and more threads than
// the machine has cores still answer within a move time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/uci_engine.h"

namespace {

using namespace uci_test;

const std::string MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// Generous bounds for a prompt reply on a loaded machine and in the sanitizer builds; not a measurement.
constexpr double PROMPT_SECONDS = 2.0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets the option and waits for the engine to be ready again.
bool set_threads(engine& e, int threads) {
  e.send("setoption name Threads value " + std::to_string(threads) + "\nisready\n");
  return e.expect_line("readyok");
}

TEST(ThreadsSession, StopDuringAnInfiniteSearchAnswersPromptly) {
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_threads(e, 8));
  for (const std::string& position : {std::string("position startpos"), "position fen " + MIDDLEGAME}) {
    SCOPED_TRACE(position);
    const std::vector<std::string> legal = legal_moves(e, position);
    ASSERT_TRUE(search_under_way(e, "go infinite\n", 6));
    const auto start = std::chrono::steady_clock::now();
    e.send("stop\n");
    const search_result r = read_search(e);
    EXPECT_LT(seconds_since(start), PROMPT_SECONDS);
    EXPECT_TRUE(contains(legal, r.best)) << r.best;
    EXPECT_TRUE(r.other.empty());
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

TEST(ThreadsSession, QuitDuringASearchWithEightThreadsEndsTheProgram) {
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_threads(e, 8));
  const std::vector<std::string> legal = legal_moves(e, "position startpos");
  ASSERT_TRUE(search_under_way(e, "go infinite\n", 6));
  const auto start = std::chrono::steady_clock::now();
  e.send("quit\n");
  const search_result r = read_search(e);
  EXPECT_TRUE(contains(legal, r.best)) << r.best;
  EXPECT_EQ(e.wait_exit(PROMPT_SECONDS), 0);
  EXPECT_LT(seconds_since(start), PROMPT_SECONDS);
  EXPECT_EQ(e.pending(), "");
}

// Threads up and down and the table cleared between searches: every search reports its last depth (one thread:
// every depth) and answers a legal move.
TEST(ThreadsSession, ThreadsAndTheTableChangeBetweenSearches) {
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const int threads : {8, 1, 4, 2, 8, 3, 1}) {
    SCOPED_TRACE(threads);
    ASSERT_TRUE(set_threads(e, threads));
    e.send("setoption name Clear Hash\n");
    const std::vector<std::string> legal = legal_moves(e, "position fen " + MIDDLEGAME);
    e.send("go depth 8\n");
    const search_result r = read_search(e);
    ASSERT_FALSE(r.iterations.empty());
    EXPECT_EQ(depth_of(r.iterations.back()), 8);
    if (threads == 1) {
      EXPECT_EQ(r.iterations.size(), 8u);
    }
    EXPECT_TRUE(contains(legal, r.best)) << r.best;
    EXPECT_TRUE(contains(legal, first_pv_move(r.iterations.back())));
    e.send("ucinewgame\n");
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Eight threads on a machine with fewer cores: the main thread keeps the clock, and the answer comes within the
// move time plus a generous allowance; so does an answer on a short clock.
TEST(ThreadsSession, MoreThreadsThanCoresStillAnswerOnTime) {
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_threads(e, 8));
  for (const std::string& go : {std::string("go movetime 300"), std::string("go wtime 1000 btime 1000")}) {
    SCOPED_TRACE(go);
    const std::vector<std::string> legal = legal_moves(e, "position fen " + MIDDLEGAME);
    const auto start = std::chrono::steady_clock::now();
    e.send(go + "\n");
    const search_result r = read_search(e);
    EXPECT_LT(seconds_since(start), 0.3 + PROMPT_SECONDS);
    EXPECT_FALSE(r.iterations.empty());
    EXPECT_TRUE(contains(legal, r.best)) << r.best;
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// "go nodes" with four threads: the iteration lines count every thread's nodes, so the search stops near the limit
// and not near four times it.
TEST(ThreadsSession, NodeLimitCountsEveryThread) {
  constexpr long long LIMIT = 300000;
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_threads(e, 4));
  legal_moves(e, "position fen " + MIDDLEGAME);
  e.send("go nodes " + std::to_string(LIMIT) + "\n");
  const search_result r = read_search(e);
  ASSERT_FALSE(r.iterations.empty());
  EXPECT_LE(info_field(r.iterations.back(), "nodes"), LIMIT + LIMIT / 2);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
