// Scripted UCI sessions over pipes against the built program: every reply is read and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/uci_engine.h"

namespace {

using namespace uci_test;

const std::string KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const std::string MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";    // black is checkmated
const std::string STALEMATED = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";  // black is stalemated

// The legal moves after 1. e4 e5 (outside count: 29).
const std::set<std::string> AFTER_E4_E5 = {"a2a3", "b2b3", "c2c3", "d2d3", "f2f3", "g2g3", "h2h3", "a2a4",
                                           "b2b4", "c2c4", "d2d4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3",
                                           "g1e2", "g1f3", "g1h3", "f1e2", "f1d3", "f1c4", "f1b5", "f1a6",
                                           "d1e2", "d1f3", "d1g4", "d1h5", "e1e2"};

// The side to move of the driver's position, from the "disp" picture.
std::string side_to_move(engine& e) {
  e.send("disp\nisready\n");
  std::vector<std::string> lines;
  if (!e.expect_line("readyok", &lines)) return "";
  for (const auto& l : lines)
    if (starts_with(l, "move: ") && l.find("turn: ") != std::string::npos) return l.substr(l.find("turn: ") + 6);
  return "";
}

TEST(UciSession, HandshakeLinesAndReadiness) {
  engine e;
  ASSERT_TRUE(e.started());
  std::vector<std::string> lines;
  ASSERT_TRUE(e.handshake(&lines));
  const std::vector<std::string> expected = {
      "MIVO-Zentrik",
      "Mivo chess engine by Tobrin Velsker",
      "have fun",
      "id name Mivo 0.0380",
      "id author Tobrin Velsker",
      "option name OwnBook type check default false",
      "option name Book File type string default /usr/share/games/gnuchess/book.bin",
      "option name Book Depth type spin default 0 min 0 max 999",
      "option name Book Random type check default true",
      "option name Ponder type check default true",
      "option name Quiescent Search type check default true",
      "option name Logging type check default true",
      "option name NullMove Reduction type spin default 1 min 0 max 9",
      "option name Research Value type spin default 50 min 0 max 150",
      "option name UCI_Chess960 type check default false",
      "option name Hash type spin default 16 min 0 max 65536",
      "option name Clear Hash type button",
      "option name Threads type spin default 1 min 1 max 1024",
      "option name MultiPV type spin default 1 min 1 max 256",
      "option name Move Overhead type spin default 10 min 0 max 5000",
      "option name UCI_ShowWDL type check default false",
      "option name UCI_LimitStrength type check default false",
      "option name UCI_Elo type spin default 2850 min 1350 max 2850",
      "option name Skill Level type spin default 20 min 0 max 20",
      "option name UCI_AnalyseMode type check default false",
      "option name Classic Mode type check default false",
      "option name Use NNUE type check default true",
      "option name EvalFile type string default <empty>",
      "uciok"};
  EXPECT_EQ(lines, expected);
  e.send("isready\n");
  std::string line;
  ASSERT_TRUE(e.next_line(&line));
  EXPECT_EQ(line, "readyok");
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// "position" in its forms; the resulting position is checked by its number of legal moves (outside counts),
// and every message the command prints is checked as a whole line.
TEST(UciSession, PositionForms) {
  struct position_case {
    std::string commands;
    std::vector<std::string> messages;  // non-empty lines printed before the move list
    int legal;
  };
  const auto illegal = [](const std::string& move) {
    return "info string Illegal move: " + move + ": the rest of the move list is ignored";
  };
  const std::vector<position_case> cases = {
      {"position startpos\n", {}, 20},
      {"position startpos moves e2e4 e7e5\n", {}, 29},
      // The list ends at its first move that is not legal, keeping the position before it: played on, the moves
      // after it would fall to the wrong side (outside Chess960, e1h1 is no castling move).
      {"position startpos moves e2e4 e2e5 e7e5\n", {illegal("e2e5")}, 20},
      {"position startpos moves e2e4 zz9 e7e5\n", {illegal("zz9")}, 20},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1 f8c5\n", {illegal("e1h1")}, 33},
      {"position fen " + KIWIPETE + " moves e1g1 h1h1 e8c8\n", {illegal("h1h1")}, 43},
      {"position\tstartpos   moves \t e2e4\t\te7e5  \n", {}, 29},
      {"position startpos moves e2e4q\n", {illegal("e2e4q")}, 20},
      {"position fen " + KIWIPETE + " moves e1g1\n", {}, 43},
      {"position  fen\t" + KIWIPETE + "\n", {}, 48},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8n\n", {}, 5},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8\n", {}, 3},
      {"position fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8Q\n", {}, 3},
      // A refused FEN keeps the position before it (here the start position after 1. e4).
      {"position startpos moves e2e4\nposition fen 8/8/8/8 w - - 0 1 moves e7e5\n",
       {"info string position refused: Illegal FEN: piece placement: 4 ranks instead of 8"},
       20},
      {"position startpos moves e2e4 e7e5\nposition fen\n", {"info string position refused"}, 29},
  };
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    e.send(c.commands);
    e.send("moves\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(
        e.read_until([](const std::string& l) { return l.find(" legal moves:") != std::string::npos; }, &lines));
    EXPECT_EQ(lines.back(), std::to_string(c.legal) + " legal moves:");
    lines.pop_back();
    std::vector<std::string> messages;
    for (const auto& l : lines)
      if (!l.empty()) messages.push_back(l);
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
      EXPECT_TRUE(starts_with(messages[i], c.messages[i])) << messages[i];
    std::string move;
    for (int i = 0; i < c.legal; ++i) ASSERT_TRUE(e.next_line(&move));
  }
}

TEST(UciSession, MoveListAndBoard) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> moves = legal_moves(e, "position startpos moves e2e4 e7e5");
  EXPECT_EQ(moves.size(), AFTER_E4_E5.size());
  EXPECT_EQ(std::set<std::string>(moves.begin(), moves.end()), AFTER_E4_E5);

  e.send("disp\nisready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  const std::vector<std::string> board = {"",
                                          "",
                                          " 8   r  n  b  q  k  b  n  r ",
                                          " 7   p  p  p  p  .  p  p  p ",
                                          " 6   .  .  .  .  .  .  .  . ",
                                          " 5   .  .  .  .  p  .  .  . ",
                                          " 4   .  .  .  .  P  .  .  . ",
                                          " 3   .  .  .  .  .  .  .  . ",
                                          " 2   P  P  P  P  .  P  P  P ",
                                          " 1   R  N  B  Q  K  B  N  R ",
                                          "",
                                          "     A  B  C  D  E  F  G  H",
                                          "move: 2, turn: white",
                                          "castling: KQkq, ep-file: e6",
                                          ""};
  EXPECT_EQ(lines, board);
}

TEST(UciSession, GoDepthReportsEveryDepthAndLeavesThePosition) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> legal = legal_moves(e, "position startpos");
  e.send("go depth 3\n");
  const search_result r = read_search(e);
  ASSERT_EQ(r.iterations.size(), 3u);
  for (int d = 1; d <= 3; ++d) EXPECT_EQ(depth_of(r.iterations[d - 1]), d);
  EXPECT_TRUE(r.other.empty());
  EXPECT_TRUE(contains(legal, r.best)) << r.best;
  EXPECT_EQ(first_pv_move(r.iterations.back()), r.best);
  // The engine's answer never changes the driver's position: a second "go" searches the same position again.
  EXPECT_EQ(side_to_move(e), "white");
  e.send("go depth 3\n");
  const search_result again = read_search(e);
  EXPECT_TRUE(contains(legal, again.best)) << again.best;
  for (const std::string& line : again.iterations) EXPECT_TRUE(contains(legal, first_pv_move(line))) << line;
}

// Every answer comes after at least one iteration line with a score, however short the clock: the first
// iteration completes before the clock may end the search. The busy middlegame is the position where a 3 ms
// budget used to stop the search before depth 1 finished.
TEST(UciSession, EveryAnswerFollowsAnIterationLine) {
  const std::string busy = "3r2k1/p5n1/1pq1p2p/2p3p1/2P1P1n1/1P1P2pP/PN1Q2K1/5R2 w - - 0 27";
  const std::vector<std::string> gos = {"go wtime 5 btime 5",       "go wtime 100",  "go wtime 100 btime 100 winc 0",
                                        "go wtime 1000 btime 1000", "go movetime 1", "go wtime 1 btime 1 winc 1"};
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const std::string& fen : {busy, KIWIPETE}) {
    for (const auto& go : gos) {
      SCOPED_TRACE(fen + " / " + go);
      const std::vector<std::string> legal = legal_moves(e, "position fen " + fen);
      e.send(go + "\n");
      const search_result r = read_search(e);
      ASSERT_FALSE(r.iterations.empty());
      EXPECT_TRUE(contains(legal, r.best)) << r.best;
      EXPECT_EQ(first_pv_move(r.iterations.back()), r.best);
    }
  }
}

// The answer carries the main line's reply as the ponder move; it is a legal move after the answer.
TEST(UciSession, AnswerCarriesTheExpectedReply) {
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const std::string& position : {std::string("position startpos"), "position fen " + KIWIPETE}) {
    SCOPED_TRACE(position);
    legal_moves(e, position);
    e.send("go depth 4\n");
    const search_result r = read_search(e);
    ASSERT_FALSE(r.iterations.empty());
    ASSERT_FALSE(r.ponder.empty());
    // The iteration line's main line starts with the answer and its reply.
    const std::string& last = r.iterations.back();
    EXPECT_NE(last.find(" pv " + r.best + " " + r.ponder + " "), std::string::npos) << last;
    const std::vector<std::string> after =
        legal_moves(e, position + (position == "position startpos" ? " moves " : " moves ") + r.best);
    EXPECT_TRUE(contains(after, r.ponder.substr(0, 4))) << r.ponder;
  }
  // A mate in one leaves no reply: the plain form.
  legal_moves(e, "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  e.send("go depth 3\n");
  const search_result mate = read_search(e);
  EXPECT_EQ(mate.best, "a1a8");
  EXPECT_EQ(mate.ponder, "");
}

// "go nodes N" stops after about N nodes; the limit words count wherever they stand on the line; "searchmoves"
// restricts the root to its moves.
TEST(UciSession, NodesDepthAndSearchmovesLimits) {
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const bool classic : {true, false}) {
    e.send(std::string("setoption name Classic Mode value ") + (classic ? "true" : "false") + "\nisready\n");
    ASSERT_TRUE(e.expect_line("readyok"));
    for (const long long limit : {20000LL, 200000LL}) {
      SCOPED_TRACE(std::to_string(limit) + (classic ? " classic" : " selective"));
      legal_moves(e, "position fen " + KIWIPETE);
      e.send("go nodes " + std::to_string(limit) + "\n");
      const search_result r = read_search(e);
      ASSERT_FALSE(r.iterations.empty());
      // The last completed iteration stayed below the limit plus a poll interval, and the search did stop: the
      // classic search needs far more nodes for depth 12, the selective one for the last depth, 64.
      EXPECT_LE(info_field(r.iterations.back(), "nodes"), limit + 4096) << r.iterations.back();
      EXPECT_LT(depth_of(r.iterations.back()), classic ? 12 : 64);
    }
  }
  // The same node limit gives the same search twice in a new game (which empties the transposition table).
  legal_moves(e, "ucinewgame\nposition startpos");
  e.send("go nodes 50000\n");
  const search_result once = read_search(e);
  legal_moves(e, "ucinewgame\nposition startpos");
  e.send("go nodes 50000\n");
  const search_result twice = read_search(e);
  // Compared without the clock fields (time, nps).
  const auto searched = [](const search_result& r) {
    std::vector<std::string> fields;
    for (const auto& line : r.iterations) {
      const std::vector<std::string> w = words(line);
      fields.push_back(w[2] + " " + w[6] + " " + line.substr(line.find(" score ")));
      fields.back().erase(fields.back().find(" time "), fields.back().find(" pv ") - fields.back().find(" time "));
    }
    return fields;
  };
  ASSERT_FALSE(once.iterations.empty());
  EXPECT_EQ(searched(once), searched(twice));

  // Limits after the clock words.
  for (const std::string& go : {std::string("go wtime 100000 btime 100000 depth 3"),
                                std::string("go winc 0 binc 0 wtime 100000 btime 100000 movestogo 30 depth 2"),
                                std::string("go btime 5000 wtime 5000 searchmoves h2h3 depth 2")}) {
    SCOPED_TRACE(go);
    legal_moves(e, "position startpos");
    e.send(go + "\n");
    const search_result r = read_search(e);
    ASSERT_FALSE(r.iterations.empty());
    EXPECT_EQ(depth_of(r.iterations.back()), go.back() - '0');
  }

  struct searchmoves_case {
    std::string go;
    std::vector<std::string> allowed;
  };
  const std::vector<searchmoves_case> cases = {
      {"go depth 3 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}},
      {"go searchmoves g1h3 depth 3", {"g1h3"}},
      // A word that is no legal move ends the list; the rest of the line still counts.
      {"go searchmoves b1a3 e2e5 depth 2", {"b1a3"}},
      // No legal move listed: every move is searched.
      {"go searchmoves e2e5 depth 2", {}},
  };
  const std::vector<std::string> legal = legal_moves(e, "position startpos");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.go);
    legal_moves(e, "position startpos");
    e.send(c.go + "\n");
    const search_result r = read_search(e);
    ASSERT_FALSE(r.iterations.empty());
    EXPECT_EQ(depth_of(r.iterations.back()), c.go.back() - '0');
    EXPECT_TRUE(contains(c.allowed.empty() ? legal : c.allowed, r.best)) << r.best;
    for (const auto& line : r.iterations)
      EXPECT_TRUE(contains(c.allowed.empty() ? legal : c.allowed, first_pv_move(line)));
  }
  // A mate the filter leaves out is not found: only the listed move is answered.
  legal_moves(e, "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  e.send("go depth 3 searchmoves a1b1\n");
  EXPECT_EQ(read_search(e).best, "a1b1");
}

// The Hash option sizes the table; "Clear Hash" and "ucinewgame" empty it, so that the same search costs what it
// cost the first time; a size the machine cannot hold is refused with a message and the engine plays on.
TEST(UciSession, HashOptionClearingAndRefusal) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const auto last_nodes = [&e](const std::string& setup) {
    e.send(setup + "position fen " + KIWIPETE + "\ngo depth 5\n");
    const search_result r = read_search(e);
    return r.iterations.empty() ? -1LL : info_field(r.iterations.back(), "nodes");
  };
  const long long cold = last_nodes("");
  ASSERT_GT(cold, 0);
  const long long warm = last_nodes("");
  EXPECT_LT(warm, cold);  // warm: cheaper
  // "Clear Hash" empties the table alone (the histories stay): dearer than a warm table again.
  const long long cleared = last_nodes("setoption name Clear Hash\n");
  EXPECT_GT(cleared, warm);
  EXPECT_LT(last_nodes(""), cleared);
  // "ucinewgame" clears the histories too: the cold search node for node.
  EXPECT_EQ(last_nodes("ucinewgame\n"), cold);

  // Sizes 0, 1, 1024 and back: size 0 searches without a table (the same cost twice from a new game, no hashfull
  // field).
  for (const int mb : {0, 1, 1024, 16}) {
    SCOPED_TRACE(mb);
    e.send("setoption name Hash value " + std::to_string(mb) + "\nisready\n");
    ASSERT_TRUE(e.expect_line("readyok"));
    const long long first = last_nodes("ucinewgame\n");
    ASSERT_GT(first, 0);
    if (mb == 0) {
      EXPECT_EQ(last_nodes("ucinewgame\n"), first);
      e.send("go depth 2\n");
      const search_result r = read_search(e);
      ASSERT_FALSE(r.iterations.empty());
      EXPECT_EQ(r.iterations.back().find("hashfull"), std::string::npos);
    } else {
      EXPECT_LT(last_nodes(""), first);
    }
  }

  // More than any machine here holds: refused, the 16 MB table stays and keeps its entries.
  e.send("setoption name Hash value 65536\nisready\n");
  std::vector<std::string> before;
  ASSERT_TRUE(e.expect_line("readyok", &before));
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& l) {
    return l.rfind("info string hash table of 65536 MB refused", 0) == 0 &&
           l.find("keeping 16 MB") != std::string::npos;
  }));
  const long long fresh = last_nodes("ucinewgame\n");
  EXPECT_LT(last_nodes(""), fresh);
}

// With the book on, "go" is answered from the Debian book at once (its heaviest move with Book Random off, the
// book's reply as the ponder move) while the game is within Book Depth moves; not in Chess960, not for analysis,
// and a book file that cannot be used is reported once and the engine searches instead.
TEST(UciSession, OwnBookAnswersFromTheBook) {
  engine e;
  ASSERT_TRUE(e.handshake());
  e.send("setoption name OwnBook value true\nsetoption name Book Random value false\nisready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  for (const auto& l : lines) EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;

  struct book_case {
    std::string position, go, book_move, reply;  // book_move empty: the engine searches
  };
  const std::vector<book_case> cases = {
      {"position startpos", "go wtime 60000 btime 60000", "e2e4", "c7c5"},
      {"position startpos moves e2e4", "go depth 3", "c7c5", "g1f3"},
      {"position startpos moves d2d4", "go nodes 1000", "g8f6", "c2c4"},
      // Analysis, mate search and pondering search.
      {"position startpos", "go depth 2 searchmoves a2a3", "", ""},
      {"position startpos", "go mate 1 depth 2", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position + " / " + c.go);
    legal_moves(e, c.position);
    e.send(c.go + "\n");
    const search_result r = read_search(e);
    if (c.book_move.empty()) {
      EXPECT_FALSE(r.iterations.empty());
      EXPECT_TRUE(r.other.empty());
      continue;
    }
    EXPECT_TRUE(r.iterations.empty());
    EXPECT_EQ(r.other, std::vector<std::string>{"info string book move " + c.book_move});
    EXPECT_EQ(r.best, c.book_move);
    EXPECT_EQ(r.ponder, c.reply);
  }

  // Book Depth 2: the book answers at move 2, not at move 3.
  e.send("setoption name Book Depth value 2\n");
  legal_moves(e, "position startpos moves e2e4 c7c5");
  e.send("go depth 2\n");
  EXPECT_EQ(read_search(e).best, "g1f3");
  legal_moves(e, "position startpos moves e2e4 c7c5 g1f3 d7d6");
  e.send("go depth 2\n");
  EXPECT_FALSE(read_search(e).iterations.empty());
  e.send("setoption name Book Depth value 0\n");

  // Chess960: no book, even for the standard start array.
  e.send("setoption name UCI_Chess960 value true\n");
  legal_moves(e, "position startpos");
  e.send("go depth 2\n");
  EXPECT_FALSE(read_search(e).iterations.empty());
  e.send("setoption name UCI_Chess960 value false\n");

  // A file that cannot be used: one line with the reason, then the engine searches.
  for (const std::string& file : {std::string("/nonexistent/book.bin"), std::string("/tmp")}) {
    SCOPED_TRACE(file);
    e.send("setoption name Book File value " + file + "\nisready\n");
    lines.clear();
    ASSERT_TRUE(e.expect_line("readyok", &lines));
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [&](const std::string& l) { return l.rfind("info string book " + file + " not used: ", 0) == 0; }),
              1);
    legal_moves(e, "position startpos");
    e.send("go depth 2\n");
    const search_result r = read_search(e);
    EXPECT_FALSE(r.iterations.empty());
  }
  // Back to the real book: it answers again.
  e.send("setoption name Book File value /usr/share/games/gnuchess/book.bin\n");
  legal_moves(e, "position startpos");
  e.send("go depth 2\n");
  EXPECT_EQ(read_search(e).best, "e2e4");
}

TEST(UciSession, MovetimeAndClockWordsAnswerWithALegalMove) {
  const std::vector<std::string> gos = {"go movetime 200", "go wtime 1000 btime 1000",
                                        "go wtime 600 btime 600 winc 10 binc 10 movestogo 20",
                                        "go depth 3 wtime 600 btime 600", "go  movetime\t150"};
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const auto& go : gos) {
    SCOPED_TRACE(go);
    const std::vector<std::string> legal = legal_moves(e, "position fen " + KIWIPETE);
    e.send(go + "\n");
    const search_result r = read_search(e);
    EXPECT_TRUE(contains(legal, r.best.substr(0, 4))) << r.best;
    EXPECT_TRUE(r.other.empty());
  }
}

TEST(UciSession, InfiniteAnswersOnlyAfterStopAndLeavesThePosition) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> legal = legal_moves(e, "position startpos moves e2e4");
  ASSERT_TRUE(search_under_way(e, "go infinite\n", 2));
  // "isready" is answered while the search goes on: after "readyok" the search still reports, and no move.
  e.send("isready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  for (const auto& l : lines) EXPECT_TRUE(starts_with(l, "info ")) << l;
  lines.clear();
  ASSERT_TRUE(e.read_until_prefix("info ", &lines));
  EXPECT_EQ(lines.size(), 1u) << lines.front();
  e.send("stop\n");
  const search_result r = read_search(e);
  EXPECT_TRUE(contains(legal, r.best)) << r.best;
  EXPECT_TRUE(r.other.empty());
  // The move of a search is not played on the driver's position.
  EXPECT_EQ(side_to_move(e), "black");
}

// A search that ends at once (no legal move) must still wait for "stop" or "ponderhit" under infinite and ponder.
TEST(UciSession, HeldAnswerWaitsForStopOrPonderhit) {
  struct hold_case {
    std::string fen, go, release, best;
  };
  const std::vector<hold_case> cases = {
      {MATED, "go infinite", "stop", "(none)"},
      {STALEMATED, "go ponder wtime 1000 btime 1000", "ponderhit", "(none)"},
      {STALEMATED, "go infinite", "quit", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.go + " / " + c.release);
    engine e;
    ASSERT_TRUE(e.handshake());
    e.send("position fen " + c.fen + "\n" + c.go + "\nisready\n");
    std::string line;
    ASSERT_TRUE(e.next_line(&line));
    EXPECT_EQ(line, "readyok");
    EXPECT_TRUE(e.lines_for(0.3).empty());
    e.send(c.release + "\n");
    ASSERT_TRUE(e.next_line(&line));
    EXPECT_EQ(line, "bestmove " + c.best);
    if (c.release == "quit") {
      EXPECT_EQ(e.wait_exit(), 0);
    }
  }
}

// A ponder search that has used up its time holds its move; "ponderhit" then gets it at once.
TEST(UciSession, PonderSearchHoldsItsMoveUntilPonderhit) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> legal = legal_moves(e, "position startpos moves e2e4");
  // A 5 ms budget: the search itself is over long before "ponderhit" comes.
  e.send("go ponder wtime 100 btime 100\nisready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  EXPECT_FALSE(any_bestmove(lines));
  EXPECT_FALSE(any_bestmove(e.lines_for(0.5)));
  e.send("ponderhit\n");
  const search_result r = read_search(e);
  EXPECT_TRUE(contains(legal, r.best)) << r.best;
}

TEST(UciSession, LinesSentInOneWriteDuringASearchAreHandledInOrder) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> black = legal_moves(e, "position startpos moves e2e4");
  const std::vector<std::string> white = legal_moves(e, "position startpos");
  ASSERT_TRUE(search_under_way(e, "go infinite\n", 1));
  e.send("stop\nisready\nposition startpos moves e2e4\ngo depth 2\n");
  const search_result first = read_search(e);
  EXPECT_TRUE(contains(white, first.best)) << first.best;
  std::string line;
  ASSERT_TRUE(e.next_line(&line));
  EXPECT_EQ(line, "readyok");
  const search_result second = read_search(e);
  EXPECT_EQ(second.iterations.size(), 2u);
  EXPECT_TRUE(contains(black, second.best)) << second.best;
}

// Commands that arrive during a search are kept and run after it, in order; a "setoption" echo and a second
// search follow the first answer.
TEST(UciSession, CommandsReadDuringASearchRunAfterIt) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> black = legal_moves(e, "position startpos moves e2e4");
  e.send(
      "position startpos\ngo movetime 300\nsetoption name MultiPV value 999\nposition startpos moves e2e4\n"
      "go depth 2\nisready\n");
  const search_result first = read_search(e);
  EXPECT_TRUE(first.other.empty());
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("info string MultiPV value 999 refused: a whole number from 1 to 256 is needed; keeping 1",
                            &lines));
  const search_result second = read_search(e);
  EXPECT_EQ(second.iterations.size(), 2u);
  EXPECT_TRUE(contains(black, second.best)) << second.best;
  // "isready" comes after the second "go": it is answered during that search or right after it.
  if (second.other.empty()) {
    std::string line;
    ASSERT_TRUE(e.next_line(&line));
    EXPECT_EQ(line, "readyok");
  } else {
    EXPECT_EQ(second.other, std::vector<std::string>{"readyok"});
  }
}

// A "go" read during a search starts the next search after it; the lines behind that "go" belong to the next
// search. A search that only a command would end is ended by the new "go".
TEST(UciSession, GoDuringASearchRunsNext) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> black = legal_moves(e, "position startpos moves e2e4");
  const std::vector<std::string> white = legal_moves(e, "position startpos");

  e.send("go movetime 300\nposition startpos moves e2e4\ngo infinite\nisready\nstop\n");
  const search_result first = read_search(e);
  EXPECT_TRUE(first.other.empty());
  EXPECT_TRUE(contains(white, first.best)) << first.best;
  const search_result second = read_search(e);
  EXPECT_EQ(second.other, std::vector<std::string>{"readyok"});
  EXPECT_TRUE(contains(black, second.best)) << second.best;

  ASSERT_TRUE(search_under_way(e, "position startpos\ngo infinite\n", 2));
  e.send("position startpos moves e2e4\ngo depth 2\n");
  const search_result third = read_search(e);
  EXPECT_TRUE(contains(white, third.best)) << third.best;
  const search_result fourth = read_search(e);
  EXPECT_EQ(fourth.iterations.size(), 2u);
  EXPECT_TRUE(contains(black, fourth.best)) << fourth.best;
}

TEST(UciSession, QuitDuringASearchAnswersAndEnds) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> legal = legal_moves(e, "position startpos");
  ASSERT_TRUE(search_under_way(e, "go infinite\n", 2));
  e.send("quit\n");
  const search_result r = read_search(e);
  EXPECT_TRUE(contains(legal, r.best)) << r.best;
  EXPECT_EQ(e.wait_exit(), 0);
  EXPECT_EQ(e.pending(), "");
}

// Lines read before "quit" during a search are still handled; nothing after "quit" is.
TEST(UciSession, LinesBeforeQuitAreNotLost) {
  engine e;
  ASSERT_TRUE(e.handshake());
  ASSERT_TRUE(search_under_way(e, "position startpos\ngo infinite\n", 2));
  e.send("setoption name Research Value value 999\nquit\nisready\n");
  const search_result r = read_search(e);
  EXPECT_TRUE(r.other.empty());
  EXPECT_NE(r.best, "");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line(
      "info string Research Value value 999 refused: a whole number from 0 to 150 is needed; keeping 50", &lines));
  EXPECT_EQ(e.wait_exit(), 0);
  EXPECT_EQ(e.pending(), "");
}

// End of input: a search with a limit of its own finishes and answers; one that only a command would end is
// stopped; lines read before the end still run; then the program ends.
TEST(UciSession, EndOfInputDuringASearch) {
  struct eof_case {
    std::string script;
    std::vector<std::size_t> iterations;  // iteration lines expected per search (npos: any number)
  };
  constexpr std::size_t ANY = std::string::npos;
  const std::vector<eof_case> cases = {
      {"position startpos\ngo depth 4\n", {4}},
      {"position startpos\ngo infinite\n", {ANY}},
      {"position startpos\ngo ponder wtime 100000 btime 100000\n", {ANY}},
      {"position startpos\ngo mate 3\n", {ANY}},
      {"position startpos\ngo depth 3\nposition startpos moves e2e4\ngo depth 2\n", {3, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    engine e;
    ASSERT_TRUE(e.handshake());
    e.send(c.script);
    e.close_input();
    for (const std::size_t n : c.iterations) {
      const search_result r = read_search(e);
      ASSERT_FALSE(r.best.empty());
      EXPECT_NE(r.best, "(none)");
      if (n != ANY) {
        EXPECT_EQ(r.iterations.size(), n);
      }
    }
    EXPECT_EQ(e.wait_exit(), 0);
    EXPECT_EQ(e.pending(), "");
  }
}

// The interface vanishing mid-search, both pipes closed: writing to the broken output pipe must not kill the
// program; it reads the end of its input, stops the search and ends by itself with status 0.
TEST(UciSession, InterfaceVanishesMidSearch) {
  for (const std::string go : {"go infinite", "go ponder wtime 100000 btime 100000"}) {
    SCOPED_TRACE(go);
    engine e;
    ASSERT_TRUE(e.handshake());
    e.send("position startpos moves e2e4 e7e5\n" + go + "\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.read_until_prefix("info depth", &lines));
    e.close_input();
    e.close_output();
    const int status = e.wait_status();
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// An interface that goes away while a bounded search runs: the first write that finds no reader ends Mivo, with
// status 0, whether the input is still open or closed too. (The end of input alone lets such a search finish.)
TEST(UciSession, SearchEndsWhenNobodyReadsTheOutput) {
  struct orphan_case {
    std::string go;
    bool close_input;
  } cases[] = {{"go depth 60", false}, {"go depth 60", true}, {"go nodes 2000000000", true}};
  for (const orphan_case& c : cases) {
    SCOPED_TRACE(c.go + (c.close_input ? ", both pipes closed" : ", output closed"));
    engine e;
    ASSERT_TRUE(e.handshake());
    e.send("position startpos\n" + c.go + "\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.read_until_prefix("info depth", &lines));
    if (c.close_input) e.close_input();
    e.close_output();
    const int status = e.wait_status();
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// Unsound limits are read as sound ones, with a note, and the search answers on its own after at least one
// iteration: none of them waits for "stop".
TEST(UciSession, UnsoundLimitsAnswerOnTheirOwn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"go depth 0", "info string go depth 0: read as 1"},
      {"go depth -3", "info string go depth -3: read as 1"},
      {"go nodes 0", "info string go nodes 0: read as 1"},
      {"go mate 0", "info string go mate 0: no mate count, ignored"},
      {"go movetime abc", "info string go movetime abc: not a number, ignored"},
  };
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const auto& [go, note] : cases) {
    SCOPED_TRACE(go);
    e.send("position startpos\n" + go + "\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.read_until_prefix("bestmove ", &lines));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), note);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), is_iteration_line));
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A "stop" or "quit" right behind "go" (interfaces stepping through a game do this) still gets a searched answer:
// every best move follows at least one completed iteration, the first move of its main line.
TEST(UciSession, StopOrQuitAtOnceAnswersASearchedMove) {
  const std::string mate_in_one = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  const std::vector<std::string> gos = {"go depth 30", "go infinite", "go mate 9999999", "go wtime 100000 btime 100000",
                                        "go ponder wtime 100000 btime 100000"};
  engine e;
  ASSERT_TRUE(e.handshake());
  // Kiwipete's depth 1 takes more nodes than the first poll comes after: the stop is read during it.
  for (const std::string& fen : {KIWIPETE, mate_in_one}) {
    for (const std::string& go : gos) {
      SCOPED_TRACE(fen + " " + go);
      for (int round = 0; round < 10; ++round) {
        e.send("position fen " + fen + "\n" + go + "\nstop\n");
        std::vector<std::string> lines;
        ASSERT_TRUE(e.read_until_prefix("bestmove ", &lines));
        const auto last_iteration = std::find_if(lines.rbegin(), lines.rend(), is_iteration_line);
        ASSERT_NE(last_iteration, lines.rend()) << lines.back();
        EXPECT_EQ(bestmove_of(lines.back()), first_pv_move(*last_iteration));
        if (fen == mate_in_one) {
          EXPECT_EQ(bestmove_of(lines.back()), "a1a8");  // even depth 1 sees the mate
        }
      }
    }
  }
  e.send("position fen " + mate_in_one + "\ngo infinite\nquit\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.read_until_prefix("bestmove ", &lines));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), is_iteration_line));
  EXPECT_EQ(bestmove_of(lines.back()), "a1a8");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A whole session in one write, "quit" included: every command runs, in order. (The last search has no move
// to search, so no poll can take "quit" as an order to stop it: the replies do not depend on timing.)
TEST(UciSession, WholeSessionInOneWrite) {
  engine e;
  ASSERT_TRUE(e.started());
  e.send("uci\nisready\nucinewgame\nposition startpos moves e2e4 e7e5\ngo depth 3\nposition fen " + MATED +
         "\ngo depth 2\nsetoption name Ponder value false\nisready\nquit\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("uciok", &lines));
  std::string line;
  ASSERT_TRUE(e.next_line(&line));
  EXPECT_EQ(line, "readyok");
  const search_result first = read_search(e);
  EXPECT_EQ(first.iterations.size(), 3u);
  EXPECT_TRUE(first.other.empty());
  EXPECT_EQ(AFTER_E4_E5.count(first.best), 1u) << first.best;
  const search_result second = read_search(e);
  EXPECT_TRUE(second.iterations.empty());
  EXPECT_EQ(second.best, "(none)");
  lines.clear();
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  EXPECT_TRUE(lines.empty()) << lines.front();  // the option's echo goes to the log only
  EXPECT_EQ(e.wait_exit(), 0);
  EXPECT_EQ(e.pending(), "");
}

TEST(UciSession, NoLegalMoveAnswersNone) {
  for (const std::string& fen : {MATED, STALEMATED}) {
    SCOPED_TRACE(fen);
    engine e;
    ASSERT_TRUE(e.handshake());
    e.send("position fen " + fen + "\ngo depth 3\n");
    const search_result r = read_search(e);
    EXPECT_EQ(r.best, "(none)");
    EXPECT_TRUE(r.iterations.empty());
    e.send("go movetime 100\n");
    EXPECT_EQ(read_search(e).best, "(none)");
  }
}

// Known mates: "go mate n" reports "score mate n" with the mating move first and answers it at once, without
// searching deeper; a depth search to the mate answers the same move by itself.
TEST(UciSession, FindsMatesInOneTwoThree) {
  struct mate_case {
    std::string fen;
    int n;
    std::string move;
  };
  const std::vector<mate_case> cases = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, "a8a1"},
      {"r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", 2, "b2b8"},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},
  };
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const std::string mate = " score mate " + std::to_string(c.n) + " ";
    e.send("position fen " + c.fen + "\ngo mate " + std::to_string(c.n) + "\n");
    std::vector<std::string> lines;
    // The search deepens from depth 1 and ends with the iteration that proves the mate.
    ASSERT_TRUE(e.read_until([&](const std::string& l) { return l.find(mate) != std::string::npos; }, &lines));
    ASSERT_TRUE(is_iteration_line(lines.back())) << lines.back();
    EXPECT_LE(depth_of(lines.back()), 2 * c.n - 1);
    const auto first = std::find_if(lines.begin(), lines.end(), is_iteration_line);
    EXPECT_EQ(depth_of(*first), 1);
    EXPECT_EQ(first_pv_move(lines.back()), c.move);
    std::string line;
    ASSERT_TRUE(e.next_line(&line));
    EXPECT_EQ(bestmove_of(line), c.move) << line;

    e.send("position fen " + c.fen + "\ngo depth " + std::to_string(2 * c.n - 1) + "\n");
    const search_result r = read_search(e);
    ASSERT_FALSE(r.iterations.empty());
    EXPECT_NE(r.iterations.back().find(mate), std::string::npos) << r.iterations.back();
    EXPECT_EQ(r.best, c.move);
  }
}

// The progress lines of a search show its own score, written as the iteration lines write it: none before its
// first iteration completes, however the search before it ended (a mate search deepens from depth 1 like any
// other, so there may be none before it).
TEST(UciSession, ProgressLinesShowOnlyTheirOwnSearchsScore) {
  engine e;
  ASSERT_TRUE(e.handshake());
  e.send("position fen r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1\ngo depth 3\n");
  const search_result mate = read_search(e);
  ASSERT_FALSE(mate.iterations.empty());
  ASSERT_NE(mate.iterations.back().find(" score mate 2 "), std::string::npos) << mate.iterations.back();

  e.send("position startpos\ngo mate 8\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.read_until([](const std::string& l) { return is_iteration_line(l); }, &lines));
  lines.pop_back();
  for (const std::string& l : lines) {
    EXPECT_TRUE(is_currmove_line(l)) << l;
    EXPECT_EQ(l.find(" score "), std::string::npos) << l;
  }
  // From the first completed iteration on, its score.
  lines.clear();
  ASSERT_TRUE(e.read_until([](const std::string& l) { return is_currmove_line(l); }, &lines));
  EXPECT_NE(lines.back().find(" score cp "), std::string::npos) << lines.back();
  e.send("stop\n");
  EXPECT_NE(read_search(e).best, "");
}

// The search time of a "go" line: "movetime" is the time for this move whatever the clocks say, and a clock that
// reads 0 is an empty clock, not a missing one. The bounds are loose; the budgets they tell apart are 0.2 s or
// nothing against 10 s and 6 s.
TEST(UciSession, MovetimeAndAnEmptyClockBoundTheSearch) {
  const std::vector<std::string> gos = {"go wtime 300000 btime 300000 movetime 200",
                                        "go wtime 0 btime 0 winc 100 binc 100"};
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const auto& go : gos) {
    SCOPED_TRACE(go);
    const std::vector<std::string> legal = legal_moves(e, "position fen " + KIWIPETE);
    const auto start = std::chrono::steady_clock::now();
    e.send(go + "\n");
    const search_result r = read_search(e);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(contains(legal, r.best)) << r.best;
    EXPECT_FALSE(r.iterations.empty());
    EXPECT_LT(seconds, 3.0);
  }
}

// "Move Overhead" comes off a fixed move time: with all of it kept in hand, a five-second move time answers after
// its first iterations. The bound is loose; the times it tells apart are 1 ms of search against 5 s.
TEST(UciSession, MoveOverheadShortensTheMoveTime) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::string> legal = legal_moves(e, "position fen " + KIWIPETE);
  e.send("setoption name Move Overhead value 5000\nisready\n");
  ASSERT_TRUE(e.expect_line("readyok"));
  const auto start = std::chrono::steady_clock::now();
  e.send("go movetime 5000\n");
  const search_result r = read_search(e);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(contains(legal, r.best)) << r.best;
  EXPECT_FALSE(r.iterations.empty());
  EXPECT_LT(seconds, 2.5);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// With UCI_ShowWDL every score of the info lines is followed by "wdl W D L" in per mille (summing to 1000, a
// mate 1000 0 0); switched off again, no line carries one.
TEST(UciSession, ShowWdlFollowsEveryScore) {
  engine e;
  ASSERT_TRUE(e.handshake());
  // The "wdl" fields of a search's lines up to its best move: false when a score lacks one or a field is unsound.
  const auto search = [&e](const std::string& commands, std::vector<std::string>* fields) {
    e.send(commands);
    std::vector<std::string> lines;
    if (!e.read_until_prefix("bestmove", &lines)) return false;
    bool sound = true;
    for (const std::string& l : lines) {
      const std::vector<std::string> w = words(l);
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == "wdl") {
          const bool numbers = i + 3 < w.size() && is_number(w[i + 1]) && is_number(w[i + 2]) && is_number(w[i + 3]);
          sound = sound && numbers && i >= 3 && w[i - 3] == "score" &&
                  std::stoi(w[i + 1]) + std::stoi(w[i + 2]) + std::stoi(w[i + 3]) == 1000;
          if (numbers) fields->push_back(w[i - 2] + " " + w[i - 1] + " " + w[i + 1] + " " + w[i + 2] + " " + w[i + 3]);
        }
        if (w[i] == "score") sound = sound && i + 3 < w.size() && w[i + 3] == "wdl";
      }
    }
    return sound;
  };
  std::vector<std::string> fields;
  e.send("setoption name UCI_ShowWDL value true\n");
  ASSERT_TRUE(search("position fen " + KIWIPETE + "\ngo depth 6\n", &fields));
  EXPECT_GE(fields.size(), 6u);
  fields.clear();
  ASSERT_TRUE(search("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 3\n", &fields));
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.back(), "mate 1 1000 0 0");
  fields.clear();
  e.send("setoption name UCI_ShowWDL value false\nposition fen " + KIWIPETE + "\ngo depth 6\n");
  const search_result off = read_search(e);
  EXPECT_GE(off.iterations.size(), 6u);
  for (const std::string& l : off.iterations) EXPECT_EQ(l.find("wdl"), std::string::npos) << l;
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Standard output under UCI carries the protocol only: "setoption" echoes its words and acknowledges the option
// in the log alone (a value refused gets its info line on standard output).
TEST(UciSession, SetoptionEchoesGoToTheLogOnly) {
  struct option_case {
    std::string line;
    std::vector<std::string> log;     // the lines the log gets before the received line
    std::vector<std::string> output;  // the lines on standard output
  };
  const std::string long_name(40, 'x');
  const std::vector<option_case> cases = {
      {"setoption name NullMove Reduction value 3",
       {"", "arg1: NullMove", "arg2: Reduction", "arg3: value", "arg4: 3", "arg5: ", "", "k: 3"},
       {}},
      {"setoption name Research Value value 200",
       {"", "arg1: Research", "arg2: Value", "arg3: value", "arg4: 200", "arg5: "},
       {"info string Research Value value 200 refused: a whole number from 0 to 150 is needed; keeping 50"}},
      {"setoption name UCI_Chess960 value false",
       {"", "arg1: UCI_Chess960", "arg2: value", "arg3: false", "arg4: ", "arg5: ", "Chess 960"},
       {}},
      {"setoption\tname  UCI_Chess960 \tvalue true",
       {"", "arg1: UCI_Chess960", "arg2: value", "arg3: true", "arg4: ", "arg5: ", "Chess 960", "ok 960"},
       {}},
      {"setoption name Quiescent Search value true",
       {"", "arg1: Quiescent", "arg2: Search", "arg3: value", "arg4: true", "arg5: "},
       {}},
      {"setoption name " + long_name + " value 1",
       {"", "arg1: " + std::string(31, 'x'), "arg2: value", "arg3: 1", "arg4: ", "arg5: "},
       {"info string unknown option: " + long_name}},
  };
  engine e;
  ASSERT_TRUE(e.handshake());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    e.send(c.line + "\nisready\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.expect_line("readyok", &lines));
    EXPECT_EQ(lines, c.output);
  }
  // Chess960 is on now: castling is given as king square then rook square.
  EXPECT_EQ(legal_moves(e, "position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves e1h1").size(), 23u);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
  const std::string log = e.dir().read("Mivo.log");
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.log.size(); ++i) text += (i > 0 ? "\n" : "") + c.log[i];
    EXPECT_NE(log.find(text + "\n>>> RECEIVED FROM GUI >>> " + c.line + "\n"), std::string::npos) << c.line << "\n"
                                                                                                  << log;
  }
}

// The handshake's default of an option that steers the search is the value in effect: setting it to that default
// changes nothing, setting it to another value changes the search.
TEST(UciSession, AdvertisedDefaultIsTheValueInEffect) {
  struct default_case {
    std::string option;  // as advertised
    std::string other;   // a value other than the default
    int depth;           // of the searches compared
  };
  // The null move of the selective search reduces by three plies or more, so its reduction shows in a deeper
  // search than the other settings.
  const std::vector<default_case> cases = {
      {"NullMove Reduction", "3", 8}, {"Quiescent Search", "", 5}, {"Classic Mode", "", 5}};
  for (const default_case& c : cases) {
    SCOPED_TRACE(c.option);
    engine e;
    std::vector<std::string> lines;
    ASSERT_TRUE(e.handshake(&lines));
    std::string advertised;
    for (const std::string& l : lines)
      if (starts_with(l, "option name " + c.option + " type ")) {
        const std::vector<std::string> w = words(l);
        const auto at = std::find(w.begin(), w.end(), "default");
        ASSERT_NE(at, w.end()) << l;
        advertised = *(at + 1);
      }
    ASSERT_FALSE(advertised.empty());
    const std::string other = !c.other.empty() ? c.other : advertised == "true" ? "false" : "true";
    ASSERT_NE(other, advertised);
    // The node count of the last iteration of a fixed-depth search of Kiwipete.
    // The table is emptied first, so that each search starts alike.
    const auto nodes = [&e, &c] {
      e.send("ucinewgame\nposition fen " + KIWIPETE + "\ngo depth " + std::to_string(c.depth) + "\n");
      const search_result r = read_search(e);
      return r.iterations.empty() ? std::string() : words(r.iterations.back())[6];
    };
    const std::string at_start = nodes();
    ASSERT_FALSE(at_start.empty());
    e.send("setoption name " + c.option + " value " + advertised + "\nisready\n");
    ASSERT_TRUE(e.expect_line("readyok"));
    EXPECT_EQ(nodes(), at_start);
    e.send("setoption name " + c.option + " value " + other + "\nisready\n");
    ASSERT_TRUE(e.expect_line("readyok"));
    EXPECT_NE(nodes(), at_start);
    e.send("quit\n");
    EXPECT_EQ(e.wait_exit(), 0);
  }
}

// "UCI_Chess960 false" after "true" brings standard castling back: the king's move to its castling square.
TEST(UciSession, Chess960OffAgainCastlesTheStandardWay) {
  engine e;
  ASSERT_TRUE(e.handshake());
  // The same position with the castling rights in each mode's letters.
  const std::string standard = "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  const std::string chess960 = "position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1";
  struct mode_case {
    std::string value, position, listed, not_listed;
  };
  const std::vector<mode_case> cases = {{"false", standard, "e1g1", "e1h1"},
                                        {"true", chess960, "e1h1", "e1g1"},
                                        {"false", standard, "e1g1", "e1h1"},
                                        {"garbage", standard, "e1g1", "e1h1"}};  // not a check value: stays off
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.value);
    e.send("setoption name UCI_Chess960 value " + c.value + "\nisready\n");
    ASSERT_TRUE(e.expect_line("readyok"));
    const std::vector<std::string> moves = legal_moves(e, c.position);
    EXPECT_EQ(moves.size(), 26u);
    EXPECT_TRUE(contains(moves, c.listed));
    EXPECT_FALSE(contains(moves, c.not_listed));
    // The castling move as an interface writes it is taken.
    e.send(c.position + " moves " + c.listed + "\nisready\n");
    std::vector<std::string> before;
    ASSERT_TRUE(e.expect_line("readyok", &before));
    EXPECT_TRUE(before.empty()) << before.front();
    EXPECT_EQ(side_to_move(e), "black");
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// With UCI_Chess960 on, interfaces send X-FEN (KQkq: the outermost rook on that side) as well as Shredder-FEN
// (file letters); the start position keeps its rights too, and king-takes-rook castling is taken.
TEST(UciSession, Chess960ReadsXFenAndShredderFen) {
  engine e;
  ASSERT_TRUE(e.handshake());
  e.send("setoption name UCI_Chess960 value true\nisready\n");
  ASSERT_TRUE(e.expect_line("readyok"));
  struct chess960_case {
    std::string position, castling;
    int legal;
  };
  const std::vector<chess960_case> cases = {
      {"position startpos moves g1f3 g8f6 e2e4 e7e5 f1c4 f8c5", "e1h1", 33},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", 26},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1a1", 26},
      // Pawns, a rook or king move each and two castlings: 16 + 3 + 2 + 2 + 2.
      {"position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", "e1g1", 25},
      {"position fen 1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1b1", 25},
  };
  for (const chess960_case& c : cases) {
    SCOPED_TRACE(c.position);
    const std::vector<std::string> moves = legal_moves(e, c.position);
    EXPECT_EQ(moves.size(), static_cast<std::size_t>(c.legal));
    EXPECT_TRUE(contains(moves, c.castling));
  }
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// Replies that follow a message without a line end of its own must still be whole lines; an unknown command gets
// one info line, while "stop" and "ponderhit" with no search running are ignored without a word.
TEST(UciSession, MessagesLeaveRepliesOnTheirOwnLines) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"stop", {}},
      {"ponderhit", {}},
      // Under UCI an unknown command, a move typed as one included, gets one info line.
      {"e2e4", {"info string unknown command: e2e4"}},
      {"e2e5", {"info string unknown command: e2e5"}},
      {"register later", {"info string unknown command: register"}},
      {"foo", {"info string unknown command: foo"}},
      {"stack", {"fuer Debug-Zwecke", "", "von: 0 nach: 0 [1 -]", "zug_nr: 1", "von: 0 nach: 0 [2 -]", "zug_nr: 1"}},
  };
  e.send("position startpos\n");
  for (const auto& [command, reply] : cases) {
    SCOPED_TRACE(command);
    e.send(command + "\nisready\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(e.expect_line("readyok", &lines));
    EXPECT_EQ(lines, reply);
  }
  e.send("val\nisready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return starts_with(l, "k: "); }), 13);
}

// The move history has a fixed size: a longer move list is cut with a message, and the engine goes on working.
TEST(UciSession, OverlongMoveListIsRefusedWithAMessage) {
  std::string command = "position startpos moves";
  for (int i = 0; i < 4500; ++i) command += " g1f3 g8f6 f3g1 f6g8";
  engine e;
  ASSERT_TRUE(e.handshake());
  e.send(command + "\nisready\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(e.expect_line("readyok", &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(starts_with(lines[0], "info string move history full")) << lines[0];
  e.send("go depth 2\n");
  const search_result r = read_search(e);
  EXPECT_FALSE(r.best.empty());
  EXPECT_NE(r.best, "(none)");
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
