// Hostile input, case by case, under UCI and in the console: what is sent, the message that must answer it, and
// the state afterwards (nothing changed that the input did not ask to change).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uci_engine.h"

namespace {

using namespace uci_test;

struct uci_case {
  std::string input;                  // lines sent after the handshake
  std::vector<std::string> expected;  // whole lines that must come, in this order, before the probe's answer
  std::string probe;                  // a command whose answer shows the state afterwards
  std::string state;                  // a whole line of that answer
};

// The lines of one session: the handshake, the input, then "isready" and the probe, up to the probe's "readyok".
std::vector<std::string> uci_session(const uci_case& c) {
  engine e;
  std::vector<std::string> lines;
  if (!e.handshake()) return lines;
  e.send(c.input + "isready\n" + c.probe + "\nisready\n");
  std::vector<std::string> first, second;
  if (!e.expect_line("readyok", &first) || !e.expect_line("readyok", &second)) return lines;
  lines = first;
  lines.push_back("readyok");
  lines.insert(lines.end(), second.begin(), second.end());
  return lines;
}

// True when `expected` stand in `lines` in this order (other lines may come between).
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected, std::size_t* end) {
  std::size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) return false;
    ++at;
  }
  *end = at;
  return true;
}

TEST(HostileInput, Uci) {
  const std::string refused = "info string position refused: ";
  const std::vector<uci_case> cases = {
      // A malformed FEN is refused with the field named, and "go" then searches nothing until a valid position.
      {"position fen 4k3/8/8/8/8/8/4K3 b - - 0 1\ngo depth 3\n",
       {refused + "Illegal FEN: piece placement: 7 ranks instead of 8",
        "info string no search: the last position was refused (Illegal FEN: piece placement: 7 ranks instead of 8)",
        "bestmove 0000"},
       "moves",
       "20 legal moves:"},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR B KQkq - 0 1\n",
       {refused + "Illegal FEN: side to move: 'B' is neither w nor b"},
       "go depth 1",
       "bestmove 0000"},
      {"position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/4K2K w - - 0 1\ngo depth 2\n",
       {refused + "Illegal position: white must have exactly one king",
        "info string no search: the last position was refused (Illegal position: white must have exactly one king)",
        "bestmove 0000"},
       "moves",
       "20 legal moves:"},
      // A tab separates the fields like a blank: Black is to move (the king's five moves, not White's 15).
      {"position fen 4k3/8/8/8/8/8/8/R3K3\tb - - 0 1\n", {}, "moves", "5 legal moves:"},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w - e3 0 1\n",
       {refused + "Illegal FEN: en passant: 'e3' is neither - nor a square on rank 6"},
       "go depth 1",
       "bestmove 0000"},
      {"position nonsense\n", {refused + "neither \"startpos\" nor \"fen\""}, "go depth 1", "bestmove 0000"},
      // A second "uci" is answered with the handshake again.
      {"uci\n",
       {"id name Mivo 0.0380", "id author Tobrin Velsker", "option name Hash type spin default 16 min 0 max 65536",
        "uciok"},
       "moves",
       "20 legal moves:"},
      // An option value out of range or not a plain number is refused, naming the range; the setting stays.
      {"setoption name Hash value 1\nsetoption name Hash value 999999\n",
       {"info string Hash value 999999 refused: a whole number from 0 to 65536 is needed; keeping 1"},
       "uci",
       "option name Hash type spin default 1 min 0 max 65536"},
      {"setoption name Hash value 0x100\n",
       {"info string Hash value 0x100 refused: a whole number from 0 to 65536 is needed; keeping 16"},
       "uci",
       "option name Hash type spin default 16 min 0 max 65536"},
      {"setoption name Hash value 1e3\n",
       {"info string Hash value 1e3 refused: a whole number from 0 to 65536 is needed; keeping 16"},
       "uci",
       "option name Hash type spin default 16 min 0 max 65536"},
      {"setoption name Threads value 2\nsetoption name Threads value 2000\n",
       {"info string Threads value 2000 refused: a whole number from 1 to 1024 is needed; keeping 2"},
       "uci",
       "option name Threads type spin default 2 min 1 max 1024"},
      {"setoption name MultiPV value 3\nsetoption name MultiPV value 1000\n",
       {"info string MultiPV value 1000 refused: a whole number from 1 to 256 is needed; keeping 3"},
       "uci",
       "option name MultiPV type spin default 3 min 1 max 256"},
      {"setoption name Classic Mode value yes\n",
       {"info string Classic Mode value yes refused: true or false is needed; keeping false"},
       "uci",
       "option name Classic Mode type check default false"},
      // A line over the limit is discarded whole: its tail never runs as a command.
      {std::string(262144, 'x') + "isready\n",
       {"info string line of 262151 bytes discarded: longer than 262144"},
       "moves",
       "20 legal moves:"},
      {"position startpos moves " + std::string(262144, 'a') + "\n",
       {"info string line of 262168 bytes discarded: longer than 262144"},
       "moves",
       "20 legal moves:"},
      // Option names are read without regard to case; an unknown one gets one info line.
      {"setoption name hash value 64\n", {}, "uci", "option name Hash type spin default 64 min 0 max 65536"},
      {"setoption name PONDER value false\n", {}, "uci", "option name Ponder type check default false"},
      {"setoption name Foo Bar value 1\n", {"info string unknown option: Foo Bar"}, "moves", "20 legal moves:"},
      // A valid position after a refused one is searched again.
      {"position fen 8/8/8 w - - 0 1\nposition fen 7k/8/8/8/8/8/8/K7 w - - 0 1\n",
       {refused + "Illegal FEN: piece placement: 3 ranks instead of 8"},
       "moves",
       "3 legal moves:"},
  };
  for (const uci_case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::vector<std::string> lines = uci_session(c);
    ASSERT_FALSE(lines.empty());
    std::size_t end = 0;
    EXPECT_TRUE(in_order(lines, c.expected, &end));
    std::vector<std::string> probe;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == "readyok") probe.assign(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
    EXPECT_TRUE(std::find(probe.begin(), probe.end(), c.state) != probe.end()) << c.state;
  }
}

struct console_case {
  std::string input;                  // console lines (the session ends with "fen" and "quit")
  std::vector<std::string> expected;  // texts that must stand in the output, in this order
  std::string fen;                    // the answer of the closing "fen"
};

TEST(HostileInput, Console) {
  const std::string start_fen = "\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";
  const std::vector<console_case> cases = {
      // "isready" before "uci" gets its answer on a line of its own.
      {"isready\n", {"mivo: \nreadyok\n"}, start_fen},
      {"perft 3000\n", {"\nperft depth 3000 refused: the deepest count is 64\n"}, start_fen},
      {"setboard " + std::string(300, '8') + "\n", {"\nline of 309 characters discarded: longer than 249"}, start_fen},
      {"divide 1700\n", {"\ndivide depth 1700 refused: the deepest count is 64\n"}, start_fen},
      {"setboard 4k3/8/8/8/8/8/4K3 b - - 0 1\n", {"\nIllegal FEN: piece placement: 7 ranks instead of 8"}, start_fen},
      {"   setboard  4k3/8/8/8/8/8/8/4K3\tb - - 5 9\n", {}, "\nfen: 4k3/8/8/8/8/8/8/4K3 b - - 5 9\n"},
      {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1 x\n", {"\nIllegal FEN: move number: followed by 'x'"}, start_fen},
      // Counters with many leading zeros are read as the numbers they write.
      {"setboard 4k3/8/8/8/8/8/8/4K3 w - - " + std::string(100, '0') + "7 " + std::string(100, '0') + "30\n",
       {},
       "\nfen: 4k3/8/8/8/8/8/8/4K3 w - - 7 30\n"},
  };
  for (const console_case& c : cases) {
    SCOPED_TRACE(c.input);
    mivo_test::scratch_dir dir;
    const std::string out = mivo_test::run_script(dir.path(), c.input + "fen\nquit\n");
    std::size_t at = 0;
    for (const std::string& want : c.expected) {
      at = out.find(want, at);
      ASSERT_NE(at, std::string::npos) << want << "\n" << out;
      at += want.size();
    }
    EXPECT_NE(out.find(c.fen, at), std::string::npos) << out;
  }
}

}  // namespace
