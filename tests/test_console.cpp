// Scripted console sessions of the built program: the whole input on standard input, the whole output compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pipe_session.h"

namespace {

// One run of the program in a fresh directory of its own (so its log stays out of the tree): `input` on
// standard input, standard output and error collected; the exit status is kept.
struct run_result {
  std::string out;
  int status = -1;
};

run_result run_console(const std::string& input) {
  const mivo_test::scratch_dir dir;
  run_result r;
  r.out = mivo_test::run_script(dir.path(), input, &r.status);
  return r;
}

const std::string BANNER =
    "Mivo version: 0.0380 - Zentrik\n"
    "a chess engine for standard chess and Chess960, by the Mivo authors\n";
const std::string PROMPT = "\nmivo: ";
const std::string START_FEN_LINE = "\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";
const std::string START_BOARD =
    "\n 8   r  n  b  q  k  b  n  r "
    "\n 7   p  p  p  p  p  p  p  p "
    "\n 6   .  .  .  .  .  .  .  . "
    "\n 5   .  .  .  .  .  .  .  . "
    "\n 4   .  .  .  .  .  .  .  . "
    "\n 3   .  .  .  .  .  .  .  . "
    "\n 2   P  P  P  P  P  P  P  P "
    "\n 1   R  N  B  Q  K  B  N  R "
    "\n\n     A  B  C  D  E  F  G  H"
    "\nmove: 1, turn: white\n"
    "castling: KQkq, ep-file: - \n";

// The output of a session whose commands all print deterministic text: banner, then prompt and answer per line.
std::string session_text(const std::vector<std::string>& answers) {
  std::string s = BANNER;
  for (const std::string& a : answers) s += PROMPT + a;
  return s;
}

TEST(Console, FenAfterStartUp) {
  const run_result r = run_console("fen\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session_text({START_FEN_LINE, ""}));
}

TEST(Console, EndOfInputEndsLikeQuit) {
  const run_result r = run_console("ver");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session_text({"Version: 0.0380", ""}));
}

TEST(Console, UciHandsOverForGood) {
  // After the driver's "quit" the program ends: the console's "fen" is never read, no prompt follows.
  const run_result r = run_console("uci\nquit\nfen\n");
  EXPECT_EQ(r.status, 0);
  const std::string tail = "uciok\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.out.find("\nfen: "), std::string::npos);
  EXPECT_EQ(r.out.substr(0, BANNER.size() + PROMPT.size()), BANNER + PROMPT);
}

TEST(Console, BoardCommands) {
  // "d" and "disp" show the same board; "new" shows nothing; "undo" after "new" changes nothing.
  const run_result r = run_console("d\ndisp\nnew\nundo\n   \n\nclear\nquit\n");
  EXPECT_EQ(r.out, session_text({START_BOARD, START_BOARD, "", START_BOARD, "", "", "\033[H\033[2J", ""}));
}

TEST(Console, CommandsAreCaseSensitiveWholeWords) {
  const run_result r = run_console("QUIT\nQuit\nfenx\nquit now\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session_text({"\ninput correct ?: QUIT", "\ninput correct ?: Quit", "\ninput correct ?: fenx", ""}));
}

TEST(Console, SetboardAndFen) {
  struct fen_case {
    std::string setboard, fen_answer;
  } cases[] = {
      // The move number is the set-up's, counted on by the moves made since.
      {"setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 40", "\nfen: r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 40\n"},
      {"setboard r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 40", "\nfen: r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 40\n"},
      {"setboard 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 12", "\nfen: 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 12\n"},
      // Any run of blanks or tabs separates the words and the fields.
      {"   setboard     8/8/8/8/8/8/8/K6k b - - 99 1", "\nfen: 8/8/8/8/8/8/8/K6k b - - 99 1\n"},
      {"setboard\t4k3/8/8/8/8/8/8/4K3\tb \t - -\t0  1", "\nfen: 4k3/8/8/8/8/8/8/4K3 b - - 0 1\n"},
  };
  for (const fen_case& c : cases) {
    const run_result r = run_console(c.setboard + "\nfen\nquit\n");
    EXPECT_EQ(r.out, session_text({"", c.fen_answer, ""})) << c.setboard;
  }
}

TEST(Console, RefusedSetboardKeepsThePosition) {
  struct refusal_case {
    std::string setboard, message;
  } cases[] = {
      {"setboard", "Illegal FEN: piece placement: missing"},
      {"setboard 4k3/8/8/8/8/8/4K3 b - - 0 1", "Illegal FEN: piece placement: 7 ranks instead of 8"},
      {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR B KQkq - 0 1",
       "Illegal FEN: side to move: 'B' is neither w nor b"},
      {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", "Illegal position: white must have exactly one king"},
      {"setboard 4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "Illegal position: white must have exactly one king"},
      {"setboard 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Illegal position: the side not to move is in check"},
      {"setboard P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "Illegal position: a pawn stands on rank 1 or 8"},
      {"setboard kqqqqqqq/qqqqqqqq/q7/8/8/8/8/4K3 w - - 0 1",
       "Illegal position: black has more than 15 pieces besides its king"},
  };
  for (const refusal_case& c : cases) {
    const run_result r = run_console(c.setboard + "\nfen\nd\nquit\n");
    EXPECT_EQ(r.out, session_text({"\n" + c.message, START_FEN_LINE, START_BOARD, ""})) << c.setboard;
  }
}

TEST(Console, StandardSuiteRoundTripsThroughSetboardAndFen) {
  std::ifstream suite(std::string(MIVO_PERFT_DIR) + "/standard.epd");
  std::string input, line;
  std::vector<std::string> expected;
  while (std::getline(suite, line)) {
    const std::string fen = line.substr(0, line.find(';'));
    if (fen.find('/') == std::string::npos) continue;
    std::istringstream fields(fen);
    std::string placement, side, castling, ep;
    fields >> placement >> side >> castling >> ep;
    input += "setboard " + fen + "\nfen\n";
    expected.push_back(placement + " " + side + " " + castling + " " + ep + " ");
  }
  ASSERT_GE(expected.size(), 150u);
  const run_result r = run_console(input + "quit\n");
  // Each answer is "\nfen: " and the four fields, then the clock and the move number.
  std::vector<std::string> written;
  const std::string head = "\nfen: ";
  for (std::size_t at = r.out.find(head); at != std::string::npos; at = r.out.find(head, at + 1)) {
    const std::size_t begin = at + head.size(), end = r.out.find('\n', begin);
    ASSERT_NE(end, std::string::npos);
    const std::string answer = r.out.substr(begin, end - begin);
    const std::size_t last_blank = answer.rfind(' ');
    ASSERT_NE(last_blank, std::string::npos);
    written.push_back(answer.substr(0, answer.rfind(' ', last_blank - 1) + 1));
  }
  EXPECT_EQ(written, expected);
}

TEST(Console, Info) {
  const run_result r = run_console("info\nquit\n");
  const std::string expected_info =
      "info board-data:"
      "\nply: 0"
      "\nfifty: 0"
      "\ncolor: 1"
      "\nmoved: [K:0,k:0,RL:0,RR:0,rL:0,rR:0]"
      "\npos. kings: w-k:95, b-k:25"
      "\nmaterial: 0"
      "\nep-field: 0, "
      "\nhash-key: HASH"
      "\n\npiece count: w-p: 8, b-p: 8\nw-n: 2, b-n: 2\nw-b: 2, b-b: 2\nw-r: 2, b-r: 2\nw-q: 1, b-q: 1\n"
      "\nwhite pieces:    1   2   3   4   5   6   7   8   9  10  11  12  13  14  15\n"
      "-81--82--83--84--85--86--87--88--91--92--93--94--96--97--98-"
      "\nblack pieces:   16  17  18  19  20  21  22  23  24  25  26  27  28  29  30\n"
      "-31--32--33--34--35--36--37--38--21--22--23--24--26--27--28-"
      "\n\nslot-adress:"
      "\n 8   24 25 26 27  0 28 29 30"
      "\n 7   16 17 18 19 20 21 22 23"
      "\n 6    0  0  0  0  0  0  0  0"
      "\n 5    0  0  0  0  0  0  0  0"
      "\n 4    0  0  0  0  0  0  0  0"
      "\n 3    0  0  0  0  0  0  0  0"
      "\n 2    1  2  3  4  5  6  7  8"
      "\n 1    9 10 11 12  0 13 14 15"
      "\n\n     A  B  C  D  E  F  G  H";
  // The key depends on the generator's numbers; it must be a nonzero decimal.
  const std::size_t key_at = r.out.find("hash-key: ");
  ASSERT_NE(key_at, std::string::npos);
  const std::size_t digits = key_at + 10;
  const std::string key = r.out.substr(digits, r.out.find_first_not_of("0123456789", digits) - digits);
  ASSERT_FALSE(key.empty());
  EXPECT_NE(key, "0");
  std::string expected = expected_info;
  expected.replace(expected.find("HASH"), 4, key);
  EXPECT_EQ(r.out, session_text({expected, ""}));
}

TEST(Console, Help) {
  const run_result r = run_console("help\nquit\n");
  const std::string help =
      "Mivo 0.0380 - Zentrik"
      "\nquit............terminates the program"
      "\nuci.............switch to uci-mode"
      "\ne2e4............moves piece"
      "\ne7e8Q...........promotion move resulting in Queen [Q,R,B,N]"
      "\nst #............sets search time per move (1-300s)"
      "\nsd #............sets search depth (2-63)"
      "\ngo..............the engine moves now (plays the side to move)"
      "\nthreads #.......sets the search threads (1-1024)"
      "\nmultipv #.......sets the lines analyze shows (1-256)"
      "\nundo............takes back last move"
      "\nnew.............resets board to initial state"
      "\nclear...........redraws the console"
      "\ndisp, d.........shows the board (also under uci)"
      "\ndivide #........outputs the numbers of child moves (uci: go perft #)"
      "\ndivide2 #.......outputs the total numbers of child moves"
      "\nperft #.........counts nodes at given depth"
      "\nperft2 #........counts all nodes to given depth"
      "\nsetboard <FEN>..reads a fen-string"
      "\nfen.............outputs FEN of board position"
      "\ninfo............outputs data-structure"
      "\neval............evaluates position"
      "\nanalyze.........infinite analysis"
      "\ntestmovegen.....runs a testsuite file (perft for different positions)"
      "\nstack...........shows move-stack"
      "\nsort............gives sorted move-list for Alpha-Beta"
      "\nshow............gives valid moves for current pos."
      "\n";
  EXPECT_EQ(r.out, session_text({help, ""}));
}

TEST(Console, Date) {
  const run_result r = run_console("date\nquit\n");
  const std::string head = PROMPT + "format: d.m.y, h:m.s (UTC): ";
  const std::size_t at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  unsigned long day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  int used = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at + head.size(), "%lu.%lu.%lu, %lu:%lu.%lu%n", &day, &month, &year, &hour,
                        &minute, &second, &used),
            6);
  EXPECT_EQ(r.out.substr(at + head.size() + used), "\n" + PROMPT);
  EXPECT_TRUE(day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 2024 && hour <= 23 && minute <= 59 &&
              second <= 60);
}

TEST(Console, UndoTakesBackOneHalfMove) {
  // A short search answers the move; "undo" then takes back the engine's reply only. (The input ends without
  // "quit": a "quit" read during the search would end the program after the answer.)
  const run_result r = run_console("sd 2\ne2e4\nundo\nfen\n");
  EXPECT_NE(r.out.find("\nMivo moves: "), std::string::npos) << r.out;
  const std::string tail = "\nmove: 1, turn: black\ncastling: KQkq, ep-file: e3\n" + PROMPT +
                           "\nfen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n" + PROMPT;
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// Lines the console must survive: each is answered as the console answers any such line, and the position is unharmed.
TEST(Console, HostileLines) {
  const std::string long_word(600, 'q');
  const run_result r =
      run_console(std::string("\xff\xfe\x80\n") + std::string("fen\0garbage\n", 12) + long_word + "\n" + "setboard " +
                  std::string(3000, '7') + "\n" + "st 99999999999999999999\nsd -99999999999999999999\nst\nfen\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, session_text({
                       "\ninput correct ?: \xff\xfe\x80",
                       START_FEN_LINE,  // the line ends at its NUL byte
                       // Lines longer than 249 characters are discarded whole, with a message.
                       "\nline of 600 characters discarded: longer than 249",
                       "\nline of 3009 characters discarded: longer than 249",
                       "\nsearch time out of bounds, valid values: 1-300s",
                       "\nsd -2147483648\nsearch depth out of bounds, valid depths: 2-63",
                       "\nsearch time out of bounds, valid values: 1-300s",
                       START_FEN_LINE,
                       "",
                   }));
}

}  // namespace
