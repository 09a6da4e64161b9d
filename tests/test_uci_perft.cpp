// "go perft N" and "d" under UCI: the per-move counts against published perft counts and against the counts one
// ply further down, the refusals, and the board display under its short name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/uci_engine.h"

namespace {

using namespace uci_test;

const std::string KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// Promotions and under-promotions on both sides, with captures.
const std::string PROMOTIONS = "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1";

struct perft_answer {
  std::map<std::string, long long> counts;  // per root move
  int moves = -1;                           // the "Moves:" line
  long long nodes = -1;                     // the "Nodes:" line
  std::vector<std::string> other;           // any other line before "readyok"
};

// Sends `position` and "go perft `depth`", then "isready", and reads what came before "readyok".
perft_answer go_perft(engine& e, const std::string& position, const std::string& depth) {
  e.send(position + "\ngo perft " + depth + "\nisready\n");
  std::vector<std::string> lines;
  perft_answer a;
  if (!e.expect_line("readyok", &lines)) return a;
  for (const std::string& l : lines) {
    const std::vector<std::string> w = words(l);
    if (w.size() == 2 && is_move(w[0]) && is_number(w[1]) && a.counts.count(w[0]) == 0)
      a.counts[w[0]] = std::stoll(w[1]);
    else if (w.size() == 2 && w[0] == "Moves:" && is_number(w[1]))
      a.moves = std::stoi(w[1]);
    else if (w.size() == 2 && w[0] == "Nodes:" && is_number(w[1]))
      a.nodes = std::stoll(w[1]);
    else
      a.other.push_back(l);
  }
  return a;
}

// The totals are the published perft counts; every root move is listed once, promotions with their letter; the
// per-move counts add up to the total.
TEST(UciPerft, TotalsArePerftCounts) {
  struct total_case {
    std::string position, depth;
    int moves;
    long long nodes;
  };
  const std::vector<total_case> cases = {
      {"position startpos", "1", 20, 20},          {"position startpos", "3", 20, 8902},
      {"position startpos", "4", 20, 197281},      {"position fen " + KIWIPETE, "1", 48, 48},
      {"position fen " + KIWIPETE, "2", 48, 2039}, {"position fen " + KIWIPETE, "3", 48, 97862},
      {"position fen " + PROMOTIONS, "1", 24, 24}, {"position fen " + PROMOTIONS, "3", 24, 9483},
  };
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const total_case& c : cases) {
    SCOPED_TRACE(c.position + " / " + c.depth);
    const perft_answer a = go_perft(e, c.position, c.depth);
    EXPECT_TRUE(a.other.empty()) << a.other.front();  // no "bestmove", no info line
    EXPECT_EQ(a.moves, c.moves);
    EXPECT_EQ(a.nodes, c.nodes);
    EXPECT_EQ(static_cast<int>(a.counts.size()), c.moves);
    long long sum = 0;
    for (const auto& [move, count] : a.counts) sum += count;
    EXPECT_EQ(sum, c.nodes);
  }
  const perft_answer start = go_perft(e, "position startpos", "3");
  EXPECT_EQ(start.counts.at("a2a3"), 380);
  EXPECT_EQ(start.counts.at("g1f3"), 440);
  const perft_answer promotions = go_perft(e, "position fen " + PROMOTIONS, "1");
  for (const char* m : {"g2g1q", "g2g1r", "g2g1b", "g2g1n", "g2f1q", "g2h1n"})
    EXPECT_EQ(promotions.counts.count(m), 1u) << m;
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Each root move's count at depth N is the total at depth N - 1 after that move.
TEST(UciPerft, EachMoveCountIsThePerftBelowIt) {
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const std::string& fen : {KIWIPETE, PROMOTIONS}) {
    const perft_answer a = go_perft(e, "position fen " + fen, "3");
    ASSERT_FALSE(a.counts.empty());
    for (const auto& [move, count] : a.counts) {
      SCOPED_TRACE(fen + " moves " + move);
      EXPECT_EQ(go_perft(e, "position fen " + fen + " moves " + move, "2").nodes, count);
    }
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A depth that is not a whole number from 1 to 64 is refused with one info line, and no count or answer comes;
// so is a count of a position the driver refused. The driver stays usable.
TEST(UciPerft, RefusedDepths) {
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const std::string depth : {"0", "-2", "65", "99999999999999", "x", "3x", ""}) {
    SCOPED_TRACE("go perft " + depth);
    const perft_answer a = go_perft(e, "position startpos", depth);
    ASSERT_EQ(a.other.size(), 1u);
    EXPECT_EQ(a.other[0], "info string go perft " + depth + " refused: a depth from 1 to 64 is needed");
    EXPECT_TRUE(a.counts.empty());
    EXPECT_EQ(a.nodes, -1);
  }
  const perft_answer refused = go_perft(e, "position fen 8/8/8/8 w - - 0 1", "2");
  ASSERT_EQ(refused.other.size(), 2u);
  EXPECT_TRUE(starts_with(refused.other[0], "info string position refused"));
  EXPECT_TRUE(starts_with(refused.other[1], "info string no perft: the last position was refused"));
  EXPECT_EQ(go_perft(e, "position startpos", "2").nodes, 400);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// "d" shows the same board as "disp".
TEST(UciPerft, DShowsTheBoardLikeDisp) {
  engine e;
  ASSERT_TRUE(e.handshake());
  e.send("position fen " + KIWIPETE + " moves e1g1\n");
  std::vector<std::string> disp, d;
  e.send("disp\nisready\n");
  ASSERT_TRUE(e.expect_line("readyok", &disp));
  e.send("d\nisready\n");
  ASSERT_TRUE(e.expect_line("readyok", &d));
  EXPECT_EQ(d, disp);
  ASSERT_GT(disp.size(), 10u);
  EXPECT_EQ(disp[2], " 8   r  .  .  .  k  .  .  r ");
  EXPECT_EQ(disp[9], " 1   R  .  .  .  .  R  K  . ");
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
