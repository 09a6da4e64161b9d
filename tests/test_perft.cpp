// Perft against the published suites (limited depths), the counting functions of the perft commands, and the
// exact console texts of perft, perft2, divide, divide2 and testmovegen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/perft.h"
#include "movegen/movegen.h"
#include "pipe_session.h"
#include "test_perft_suite.h"

namespace {

using mivo_perft::leaves;
using mivo_perft::read_suite;
using mivo_perft::setup;
using mivo_perft::suite_path;

// Deepest test depth per line: the last depth whose count stays within this many leaves (sanitizer builds run
// these tests too).
constexpr uint64_t LEAF_BUDGET = 200000;

void run_suite(const char* name, bool chess960) {
  const auto suite = read_suite(suite_path(name));
  ASSERT_GT(suite.size(), 0u) << "no positions read from " << suite_path(name);
  int tested = 0;
  for (const auto& pos : suite) {
    int depth = 1;
    while (depth < pos.deepest && pos.counts[depth + 1] != 0 && pos.counts[depth + 1] <= LEAF_BUDGET) ++depth;
    board_data b = setup(pos.fen, chess960);
    EXPECT_EQ(leaves(&b, depth), pos.counts[depth]) << pos.fen << " depth " << depth;
    ++tested;
  }
  EXPECT_EQ(tested, static_cast<int>(suite.size()));
}

TEST(PerftSuite, Standard) { run_suite("standard.epd", false); }
TEST(PerftSuite, Chess960) { run_suite("chess960.epd", true); }

// bench(d): upper = N(1) + ... + N(d + 1), lower = N(1) + ... + N(d); perft returns N(1).
TEST(PerftCounters, BenchTotals) {
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  perft_counters c;
  EXPECT_EQ(bench(&b, 3, &c), 20u);
  EXPECT_EQ(c.upper, 20u + 400u + 8902u + 197281u);
  EXPECT_EQ(c.lower, 20u + 400u + 8902u);
  EXPECT_EQ(perft_total(&b, 1), 20u);
  c.nodes = 0;
  EXPECT_EQ(perft(&b, 0, &c), 20u);
  EXPECT_EQ(c.nodes, 0u);
}

// ---- Console texts ----

using mivo_test::run_script;
using mivo_test::scratch_dir;

const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(PerftConsole, PerftAndPerft2Texts) {
  scratch_dir dir;
  const std::string out = run_script(dir.path(), "perft 1\nperft 3\nperft2 3\nperft2 1\nquit\n");
  EXPECT_NE(out.find("\nPerft (1): 20 nodes, Time: "), std::string::npos) << out;
  EXPECT_NE(out.find("\nPerft (3): 8902, Time: "), std::string::npos) << out;
  EXPECT_NE(out.find("\nPerft (2): 3 total nodes: 9322, Time: "), std::string::npos) << out;
  EXPECT_EQ(mivo_test::count_of(out, "\nPerft (1): 20 nodes, Time: "), 2) << out;
}

TEST(PerftConsole, WrongInputs) {
  scratch_dir dir;
  const std::string out =
      run_script(dir.path(), "perft 0\nperft\nperft 99999999999\nperft2 -1\ndivide 0\ndivide x\ndivide2 0\nquit\n");
  EXPECT_EQ(mivo_test::count_of(out, "\nwrong input for perft\n"), 2) << out;
  EXPECT_EQ(mivo_test::count_of(out, "\nperft depth 2147483647 refused: the deepest count is 64\n"), 1) << out;
  EXPECT_EQ(mivo_test::count_of(out, "\nwrong input for perft2\n"), 1) << out;
  EXPECT_EQ(mivo_test::count_of(out, "\nwrong input for divide\n"), 2) << out;
  // divide2 with 0 prints one line feed only, right before the next prompt.
  EXPECT_NE(out.find("divide\n\nmivo: \n\nmivo: "), std::string::npos) << out;
}

// Depths beyond the deepest count are refused with a message (deeper recursion would overflow the stack); the
// deepest one is counted (here on a stalemate, where it ends at once).
TEST(PerftConsole, DepthsBeyondTheRecursionAreRefused) {
  struct depth_case {
    const char* command;
    const char* answer;
  } cases[] = {
      {"perft 3000", "\nperft depth 3000 refused: the deepest count is 64\n"},
      {"perft2 3000", "\nperft2 depth 3000 refused: the deepest count is 64\n"},
      {"divide 3000", "\ndivide depth 3000 refused: the deepest count is 64\n"},
      {"divide2 3000", "\ndivide2 depth 3000 refused: the deepest count is 64\n"},
      {"perft 65", "\nperft depth 65 refused: the deepest count is 64\n"},
      {"perft 64", "\nPerft (64): 0, Time: "},
      {"divide2 64", "\nNodes: 0\n"},
  };
  for (const depth_case& c : cases) {
    scratch_dir dir;
    const std::string out =
        run_script(dir.path(), std::string("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\n") + c.command + "\nquit\n");
    EXPECT_NE(out.find(c.answer), std::string::npos) << c.command << "\n" << out;
  }
}

TEST(PerftConsole, DivideTwoListsEveryMoveWithItsReplies) {
  scratch_dir dir;
  const std::string out = run_script(dir.path(), "divide 2\nquit\n");
  std::string expected = "mivo: ";  // no line feed of its own: the first move follows the prompt
  for (const char* m : {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                        "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"})
    expected += std::string(m) + " 20\n";
  expected += "Moves: 20\nNodes: 400\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
}

TEST(PerftConsole, DivideThreeSplitsTheDepthThreeCount) {
  scratch_dir dir;
  const std::string out = run_script(dir.path(), "divide 3\nquit\n");
  EXPECT_NE(out.find("\nMoves: 20\nNodes: 8902"), std::string::npos) << out;
  EXPECT_NE(out.find("\na2a3 380\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ne2e4 600\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ng1f3 440\n"), std::string::npos) << out;
}

TEST(PerftConsole, DivideOfKiwipete) {
  scratch_dir dir;
  const std::string out = run_script(dir.path(), "setboard " + kiwipete + "\ndivide 1\ndivide2 2\nquit\n");
  // Depth 1: every legal move once, castling included, then the move count.
  EXPECT_NE(out.find("\ne1g1 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ne1c1 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Moves: 48\n"), std::string::npos) << out;
  // divide2 2: each root move with its reply count, then 48 + 2039.
  EXPECT_NE(out.find("\ne1g1 43\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Nodes: 2087\n"), std::string::npos) << out;
}

// The "<move> <count>" lines of a console answer.
std::vector<std::pair<std::string, uint64_t>> move_counts(const std::string& out) {
  std::vector<std::pair<std::string, uint64_t>> rows;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    if (line.rfind("mivo: ", 0) == 0) line.erase(0, 6);  // the first row follows the prompt
    const std::size_t blank = line.find(' ');
    if (blank != 4 && blank != 5) continue;
    const std::string count = line.substr(blank + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) continue;
    rows.emplace_back(line.substr(0, blank), std::stoull(count));
  }
  return rows;
}

// Promotions are written as the UCI driver writes them, with the piece letter, so that the four promotions of one
// pawn move are four rows; the rows are the position's 24 moves and add up to its published counts.
TEST(PerftConsole, DivideWritesPromotionLetters) {
  const std::string promotions = "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1";
  struct divide_case {
    const char* command;
    uint64_t rows_sum;  // the rows' counts added up: N(1), N(2) or N(3)
  };
  const divide_case cases[] = {{"divide 1", 24}, {"divide 2", 496}, {"divide 3", 9483}, {"divide2 2", 496}};
  for (const divide_case& c : cases) {
    SCOPED_TRACE(c.command);
    scratch_dir dir;
    const std::string out = run_script(dir.path(), "setboard " + promotions + "\n" + c.command + "\nquit\n");
    const auto rows = move_counts(out);
    std::set<std::string> moves;
    uint64_t sum = 0;
    for (const auto& [move, count] : rows) {
      moves.insert(move);
      sum += count;
    }
    EXPECT_EQ(rows.size(), 24u) << out;
    EXPECT_EQ(moves.size(), 24u) << out;
    EXPECT_EQ(sum, c.rows_sum) << out;
    for (const char* to : {"g1", "f1", "h1"})
      for (const char piece : {'q', 'r', 'b', 'n'}) {
        const std::string move = std::string("g2") + to + piece;
        EXPECT_EQ(moves.count(move), 1u) << move << "\n" << out;
      }
  }
}

TEST(PerftConsole, TestmovegenSuite) {
  scratch_dir dir;
  dir.write("mini.epd",
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 400 ;D3 8902\n"
            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 ;D1 14 ;D2 190\n"
            "8/8/8/8/8/8/8/8 w - - 0 1 ;D1 1 ;D2 2\n"
            "4k3/8/8/8/8/8/8/4K3 w - - 0 1 ;D3 1 ;D1 5\n");
  const std::string out = run_script(dir.path(), "testmovegen mini.epd\nquit\n");
  EXPECT_NE(out.find("\n\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0"
                     "\nPerft (1): 20 nodes, Time: "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(", [20], OK\nPerft (2): 400 nodes, Time "), std::string::npos) << out;
  EXPECT_NE(out.find(", [8902], OK"), std::string::npos) << out;
  EXPECT_NE(out.find(", [190], FALSE"), std::string::npos) << out;      // the true count is 191
  EXPECT_EQ(out.find("Perft (1): 5 nodes"), std::string::npos) << out;  // last entry depth 1: not tested
  EXPECT_NE(out.find("\nlog written to log_epd.txt\n\nsummary:\n"
                     "tested 4 different position(s) and made 4 perft call(s)\n1 position(s) failed\n"),
            std::string::npos)
      << out;
  const std::string log = dir.read("log_epd.txt");
  EXPECT_NE(log.find("\n\nfen: 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 ;D1 14 ;D2 190\n"), std::string::npos) << log;
  EXPECT_NE(log.find(", [8902], OK"), std::string::npos) << log;
  EXPECT_NE(log.find("\n\ntested 4 different position(s) and made 4 perft call(s)\n1 position(s) failed"),
            std::string::npos)
      << log;
}

// A suite that cannot be read (missing, or a directory) is refused, and the result file of the last run stays.
TEST(PerftConsole, TestmovegenWithoutSuiteFile) {
  for (const char* command : {"testmovegen", "testmovegen /nonexistent", "testmovegen suites", "testmovegen ."}) {
    SCOPED_TRACE(command);
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("suites"));
    dir.write("log_epd.txt", "last run\n");
    const std::string out = run_script(dir.path(), std::string(command) + "\nquit\n");
    EXPECT_NE(out.find("\nerror opening file\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("summary"), std::string::npos) << out;
    EXPECT_EQ(dir.read("log_epd.txt"), "last run\n");
  }
}

}  // namespace
