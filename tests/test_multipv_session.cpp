// The MultiPV option in scripted UCI sessions over pipes: one info line per root line after every iteration, in
// order and best first, with distinct legal moves; no more lines than moves; a mate first with its distance;
// searchmoves, Chess960 and several threads; and with MultiPV 1 the output of before.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/uci_engine.h"

namespace {

using namespace uci_test;

const std::string KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const std::string MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// A MultiPV iteration line: "info depth D seldepth S multipv I score (cp|mate) V nodes N nps R [hashfull H] time T
// pv" and its moves, each followed by a blank. `depth` is -1 for any other line.
struct pv_line {
  int depth = -1;
  int index = 0;
  long long order = 0;  // the score as a number that sorts as the scores do (mates beyond every centipawn score)
  std::vector<std::string> moves;
};
pv_line parse_pv_line(const std::string& line) {
  pv_line r;
  std::vector<std::string> w = words(line);
  // The table's fill, when there is a table, stands between the speed and the time.
  if (w.size() > 16 && w[14] == "hashfull" && is_number(w[15])) w.erase(w.begin() + 14, w.begin() + 16);
  const std::vector<std::string> keys = {"info", "depth", "", "seldepth", "", "multipv", "", "score"};
  if (w.size() < 19 || line.back() != ' ') return r;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].empty() ? !is_number(w[i]) : w[i] != keys[i]) return r;
  if ((w[8] != "cp" && w[8] != "mate") || !is_number(w[9], true) || w[10] != "nodes" || !is_number(w[11]) ||
      w[12] != "nps" || !is_number(w[13]) || w[14] != "time" || !is_number(w[15]) || w[16] != "pv")
    return r;
  for (std::size_t i = 17; i + 1 < w.size(); ++i) {
    if (!is_move(w[i])) return r;
    r.moves.push_back(w[i]);
  }
  if (r.moves.empty() || !w.back().empty()) return r;
  const long long v = std::stoll(w[9]);
  // A mate in fewer moves is better; being mated in more moves is better.
  r.order = w[8] == "cp" ? v : v > 0 ? LLONG_MAX / 2 - v : LLONG_MIN / 2 - v;
  r.depth = std::stoi(w[2]);
  r.index = std::stoi(w[6]);
  return r;
}

// The lines of every depth of one search, and its answer. False when another kind of iteration line came.
struct multipv_result {
  std::vector<std::vector<pv_line>> depths;  // [depth - 1][line - 1]
  std::string best;
};
bool read_multipv(engine& e, multipv_result* out) {
  const search_result r = read_search(e);
  out->best = r.best;
  if (!r.iterations.empty()) return false;  // an ordinary iteration line: no MultiPV
  for (const std::string& line : r.other) {
    const pv_line l = parse_pv_line(line);
    if (l.depth < 0) continue;
    if (l.depth > static_cast<int>(out->depths.size())) out->depths.resize(static_cast<std::size_t>(l.depth));
    out->depths[static_cast<std::size_t>(l.depth) - 1].push_back(l);
  }
  return !out->depths.empty();
}

// Every depth up to `depth` shows lines 1..count in order, best first, with distinct first moves among `legal`;
// the answer is the deepest first line's move. With `every_depth` false (helper threads, which may let the main
// thread pass over depths) only the depths reported are checked, the last one included.
void expect_lines(const multipv_result& r, int depth, std::size_t count, const std::vector<std::string>& legal,
                  bool every_depth = true) {
  ASSERT_EQ(static_cast<int>(r.depths.size()), depth);
  ASSERT_FALSE(r.depths.back().empty());
  for (const std::vector<pv_line>& lines : r.depths) {
    if (!every_depth && lines.empty()) continue;
    ASSERT_EQ(lines.size(), count);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].index, static_cast<int>(i) + 1);
      EXPECT_TRUE(contains(legal, lines[i].moves[0].substr(0, 4))) << lines[i].moves[0];
      if (i > 0) {
        EXPECT_LE(lines[i].order, lines[i - 1].order);
      }
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(lines[i].moves[0], lines[j].moves[0]);
    }
  }
  EXPECT_EQ(r.best, r.depths.back()[0].moves[0]);
}

bool set_option(engine& e, const std::string& name, const std::string& value) {
  e.send("setoption name " + name + " value " + value + "\nisready\n");
  return e.expect_line("readyok");
}

TEST(MultiPvSession, LinesInOrderBestFirstWithDistinctMoves) {
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_option(e, "MultiPV", "3"));
  ASSERT_TRUE(set_option(e, "UCI_AnalyseMode", "true"));
  for (const std::string& fen : {KIWIPETE, MIDDLEGAME}) {
    SCOPED_TRACE(fen);
    const std::vector<std::string> legal = legal_moves(e, "position fen " + fen);
    e.send("go depth 7\n");
    multipv_result r;
    ASSERT_TRUE(read_multipv(e, &r));
    expect_lines(r, 7, 3, legal);
  }
}

// Fewer root moves than lines: as many lines as moves, also with searchmoves; a mate in two comes first, as
// "mate 2", before two other moves.
TEST(MultiPvSession, LineCountMatesAndSearchmoves) {
  struct count_case {
    std::string position, go;
    int depth;
    std::size_t lines;
    std::vector<std::string> allowed;  // the moves the lines may start with (empty: every legal move)
    bool mate_in_two;                  // the deepest first line is b2b8 and mate in two
  };
  const std::vector<count_case> cases = {
      {"position fen k7/8/8/8/8/8/P7/K7 w - - 0 1", "go depth 4", 4, 4, {}, false},
      {"position fen k7/8/8/8/8/8/1q6/K7 w - - 0 1", "go depth 3", 3, 1, {}, false},
      {"position fen " + MIDDLEGAME, "go depth 5 searchmoves f3h4 a3a4 g5f6", 5, 3, {"f3h4", "a3a4", "g5f6"}, false},
      {"position startpos", "go searchmoves e2e4 d2d4 g1f3 c2c4 b1c3 depth 4", 4, 5,
       {"e2e4", "d2d4", "g1f3", "c2c4", "b1c3"}, false},
      {"position fen r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", "go depth 5", 5, 5, {}, true},
  };
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_option(e, "MultiPV", "5"));
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.position + " / " + c.go);
    const std::vector<std::string> legal = legal_moves(e, c.position);
    e.send(c.go + "\n");
    multipv_result r;
    ASSERT_TRUE(read_multipv(e, &r));
    expect_lines(r, c.depth, c.lines, c.allowed.empty() ? legal : c.allowed);
    if (c.mate_in_two) {
      const std::vector<pv_line>& deepest = r.depths.back();
      EXPECT_EQ(deepest[0].order, LLONG_MAX / 2 - 2);
      EXPECT_EQ(deepest[0].moves.size(), 3u);
      EXPECT_EQ(r.best, "b2b8");
    }
  }
}

TEST(MultiPvSession, Chess960AndThreads) {
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(set_option(e, "MultiPV", "3"));
  ASSERT_TRUE(set_option(e, "UCI_Chess960", "true"));
  // A Chess960 array that can still castle on both sides, after a few moves.
  const std::vector<std::string> legal =
      legal_moves(e, "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
  e.send("go depth 6\n");
  multipv_result r;
  ASSERT_TRUE(read_multipv(e, &r));
  expect_lines(r, 6, 3, legal);

  ASSERT_TRUE(set_option(e, "UCI_Chess960", "false"));
  ASSERT_TRUE(set_option(e, "Threads", "4"));
  const std::vector<std::string> kiwipete = legal_moves(e, "position fen " + KIWIPETE);
  e.send("go depth 8\n");
  multipv_result threaded;
  ASSERT_TRUE(read_multipv(e, &threaded));
  expect_lines(threaded, 8, 3, kiwipete, false);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// MultiPV 1 prints the ordinary iteration lines, node for node the same before and after a search with more
// lines (each search in a new game, so that the table starts empty).
TEST(MultiPvSession, OneLineIsTheOrdinaryOutput) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const auto searched = [&e] {
    legal_moves(e, "ucinewgame\nposition fen " + KIWIPETE);
    e.send("go depth 7\n");
    const search_result r = read_search(e);
    std::vector<std::string> fields;
    for (const std::string& line : r.iterations) {
      const std::vector<std::string> w = words(line);
      fields.push_back(w[2] + " " + w[6] + " " + line.substr(line.find(" score "), line.find(" time ") - line.find(" score ")) +
                       line.substr(line.find(" pv ")));
    }
    EXPECT_TRUE(r.other.empty());
    return fields;
  };
  const std::vector<std::string> before = searched();
  ASSERT_EQ(before.size(), 7u);
  ASSERT_TRUE(set_option(e, "MultiPV", "4"));
  legal_moves(e, "ucinewgame\nposition fen " + KIWIPETE);
  e.send("go depth 7\n");
  multipv_result r;
  ASSERT_TRUE(read_multipv(e, &r));
  ASSERT_TRUE(set_option(e, "MultiPV", "1"));
  EXPECT_EQ(searched(), before);
}

}  // namespace
