// Console play and analysis, run as a person would: scripted sessions of the built program over pipes.
// GCC 12 reports a false "may be used uninitialized" inside std::regex's std::function when the sanitizers are
// on (-O1 -fsanitize=address,undefined); the regex code is the standard library's, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "eval/tapered.h"
#include "eval/trace.h"
#include "eval/tuned_weights.h"
#include "search/strength.h"
#include "tests/pipe_session.h"
#include "tests/position_fixture.h"

namespace {

using mivo_test::count_of;
using mivo_test::run_script;
using mivo_test::scratch_dir;
using mivo_test::session;

const std::string header = "\n D.   Time    Score  Best line\n";
const std::string prompt = "\nmivo: ";

// The program's answers between prompts: element 0 is the start-up text, element i the answer to line i.
std::vector<std::string> answers(const std::string& output) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = output.find(prompt); at != std::string::npos; at = output.find(prompt, start)) {
    parts.push_back(output.substr(start, at - start));
    start = at + prompt.size();
  }
  parts.push_back(output.substr(start));
  return parts;
}

// Sends the lines one at a time, as a person types them: each after the prompt that ends the answer to the one
// before. A group of lines given as one entry ("e2e4\nstop") is sent at once, typed ahead. Returns the answers;
// the last line should end the program. A non-empty `config` is written to Mivo.cfg before the start.
std::vector<std::string> run_lines(const std::vector<std::string>& lines, const std::string& config = "") {
  scratch_dir dir;
  if (!config.empty()) dir.write("Mivo.cfg", config);
  session s(dir.path());
  int prompts = 1;
  EXPECT_TRUE(s.wait_for_count(prompt, prompts));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    s.send(lines[i] + "\n");
    // Every line but a "stop" taken by the search gets its prompt.
    prompts += 1 + count_of(lines[i], "\n") - count_of(lines[i], "\nstop");
    if (i + 1 < lines.size()) {
      EXPECT_TRUE(s.wait_for_count(prompt, prompts)) << lines[i] << s.output();
    }
  }
  EXPECT_EQ(s.wait_exit(), 0) << s.output();
  return answers(s.output());
}

// The iteration lines of an answer: "%3d", time, score, three blanks, main line.
std::vector<std::string> iteration_lines(const std::string& answer) {
  std::vector<std::string> lines;
  const std::size_t h = answer.find(header);
  if (h == std::string::npos) return lines;
  std::istringstream in(answer.substr(h + header.size()));
  std::string line;
  // The score field may touch the time field: "   0.0099999.98".
  static const std::regex iteration(
      R"(^ {0,2}[0-9]{1,2} +[0-9]+(\.[0-9]{2}|:[0-9]{2})( *-?[0-9]+\.[0-9]{2}| +[-+]M0?[0-9]+)   .*)");
  while (std::getline(in, line)) {
    if (const std::size_t cr = line.rfind('\r'); cr != std::string::npos) line = line.substr(cr + 1);
    if (std::regex_match(line, iteration)) lines.push_back(line);
  }
  return lines;
}

int depth_of(const std::string& line) { return std::stoi(line.substr(0, 3)); }

// The engine's move after "Mivo moves: ", or "" when there is none.
std::string engine_move(const std::string& answer) {
  static const std::regex played(R"(\nMivo moves: ([a-h][1-8][a-h][1-8][QRBNqrbn]?)\n)");
  std::smatch m;
  return std::regex_search(answer, m, played) ? m[1].str() : "";
}

// The coordinate moves listed by "sort".
std::set<std::string> sorted_moves(const std::string& answer) {
  std::set<std::string> moves;
  static const std::regex entry(R"(\n([a-h][1-8][a-h][1-8](=[QRBNqrbn])?) value: +-?[0-9]+)");
  for (std::sregex_iterator it(answer.begin(), answer.end(), entry), end; it != end; ++it) {
    std::string m = (*it)[1].str();
    if (m.size() == 6) m = m.substr(0, 4) + m.substr(5);
    moves.insert(m);
  }
  return moves;
}

// The console's "eval" of the tapered evaluation, read back: the terms' rows (name, middle game, endgame, tapered),
// the total, phase and scale, and the score in pawns.
struct eval_table {
  std::vector<std::string> names;
  std::vector<std::array<int, 3>> rows;
  std::array<int, 3> total{};
  int phase = -1, scale = -1;
  double score = 0;
};

bool read_eval_table(const std::string& answer, eval_table* t) {
  std::istringstream in(answer);
  std::string line;
  if (!std::getline(in, line) || !line.empty()) return false;
  if (!std::getline(in, line) || line != "tapered evaluation, White minus Black, centipawns") return false;
  if (!std::getline(in, line) || line != "term              middlegame  endgame  tapered") return false;
  static const std::regex row(R"(([a-z -]{16}) *(-?[0-9]+) +(-?[0-9]+) +(-?[0-9]+))");
  static const std::regex phase(R"(phase ([0-9]+) of 24 \(0: no pieces but pawns\), endgame scale ([0-9]+) of 64)");
  static const std::regex score(R"(score \(White's view\): (-?[0-9]+\.[0-9]{2}))");
  std::smatch m;
  while (std::getline(in, line) && std::regex_match(line, m, row)) {
    std::string name = m[1].str();
    name.erase(name.find_last_not_of(' ') + 1);
    const std::array<int, 3> values = {std::stoi(m[2].str()), std::stoi(m[3].str()), std::stoi(m[4].str())};
    if (name == "total") {
      t->total = values;
      if (!std::getline(in, line) || !std::regex_match(line, m, phase)) return false;
      t->phase = std::stoi(m[1].str());
      t->scale = std::stoi(m[2].str());
      if (!std::getline(in, line) || !std::regex_match(line, m, score)) return false;
      t->score = std::stod(m[1].str());
      return !std::getline(in, line);
    }
    t->names.push_back(name);
    t->rows.push_back(values);
  }
  return false;
}

const std::set<std::string> start_moves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

TEST(Play, GameAnswerAndUndo) {
  const auto a = run_lines({"sd 3", "e2e4", "undo", "fen", "quit"});
  ASSERT_EQ(a.size(), 6u);
  const std::string& answer = a[2];
  // The user's move on the board, then the header, one line per completed depth, the reply and the board.
  const std::size_t h = answer.find(header);
  ASSERT_NE(h, std::string::npos) << answer;
  EXPECT_NE(answer.substr(0, h).find("move: 1, turn: black"), std::string::npos) << answer;
  const auto lines = iteration_lines(answer);
  ASSERT_EQ(lines.size(), 2u) << answer;
  EXPECT_EQ(depth_of(lines[0]), 1);
  EXPECT_EQ(depth_of(lines[1]), 2);
  // Black to move: the main line starts with "...  " and is written as e7-e5, ng8-f6 and so on (black's pieces in
  // lower case).
  static const std::regex black_line(R"(.*   \.\.\.  [nbrqk]?[a-h][1-8][-x][a-h][1-8].*)");
  EXPECT_TRUE(std::regex_match(lines[1], black_line)) << lines[1];
  const std::string reply = engine_move(answer);
  ASSERT_EQ(reply.size(), 4u) << answer;
  EXPECT_TRUE(std::regex_match(reply, std::regex("[a-h][78][a-h][56]"))) << reply;
  // The reply is the first move of the last completed depth's line.
  EXPECT_NE(lines[1].find(reply.substr(0, 2) + "-" + reply.substr(2, 2)), std::string::npos) << lines[1];
  EXPECT_NE(answer.find("move: 2, turn: white", answer.find("Mivo moves: ")), std::string::npos) << answer;
  // "undo" takes back the engine's reply only.
  EXPECT_NE(a[3].find("move: 1, turn: black"), std::string::npos) << a[3];
  EXPECT_EQ(a[4].rfind("\nfen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq ", 0), 0u) << a[4];
  EXPECT_TRUE(a[4].ends_with(" 0 1\n")) << a[4];
}

TEST(Play, DepthTwoAnswersAtOnceAndRefusedLimitsKeepIt) {
  const auto a = run_lines({"sd 2", "st 301", "sd 64", "e2e4", "quit"});
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[1], "\nsd 2\nset search depth to 2\n");
  const auto lines = iteration_lines(a[4]);
  ASSERT_EQ(lines.size(), 1u) << a[4];
  EXPECT_EQ(depth_of(lines[0]), 1);
  EXPECT_EQ(engine_move(a[4]).size(), 4u) << a[4];
}

TEST(Play, LimitMessages) {
  struct limit_case {
    const char* line;
    const char* answer;
  };
  const limit_case cases[] = {
      {"st 301", "\nsearch time out of bounds, valid values: 1-300s"},
      {"st 0", "\nsearch time out of bounds, valid values: 1-300s"},
      {"st", "\nsearch time out of bounds, valid values: 1-300s"},
      {"st x", "\nsearch time out of bounds, valid values: 1-300s"},
      {"st 99999999999999999999", "\nsearch time out of bounds, valid values: 1-300s"},
      {"st 300", "\nset search time per move to 300s\n"},
      {"st 1", "\nset search time per move to 1s\n"},
      {"sd 64", "\nsd 64\nsearch depth out of bounds, valid depths: 2-63"},
      {"sd 1", "\nsd 1\nsearch depth out of bounds, valid depths: 2-63"},
      {"sd -3", "\nsd -3\nsearch depth out of bounds, valid depths: 2-63"},
      {"sd", "\nsearch depth out of bounds, valid depths: 2-63"},
      {"sd 63", "\nsd 63\nset search depth to 63\n"},
      {"sd 2", "\nsd 2\nset search depth to 2\n"},
  };
  std::vector<std::string> lines;
  for (const limit_case& c : cases) lines.push_back(c.line);
  lines.push_back("quit");
  const auto a = run_lines(lines);
  ASSERT_EQ(a.size(), lines.size() + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(a[i + 1], cases[i].answer) << cases[i].line;
}

// A user move that ends the game: the result line, and the board is not shown again.
TEST(Play, UserMoveEndsTheGame) {
  struct end_case {
    const char* fen;
    const char* move;
    const char* result;
    const char* after;  // "fen" afterwards: only the user's move was made
  };
  const end_case cases[] = {
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "\n0-1 {Black mates}",
       "\nfen: rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\n"},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", "\n1-0 {White mates}",
       "\nfen: r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4\n"},
      {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1c7", "\n1/2-1/2 {Stalemate}", "\nfen: k7/2Q5/1K6/8/8/8/8/8 b - - 1 1\n"},
  };
  for (const end_case& c : cases) {
    const auto a = run_lines({std::string("setboard ") + c.fen, "sd 3", c.move, "fen", "quit"});
    ASSERT_EQ(a.size(), 6u) << c.move;
    EXPECT_TRUE(a[3].ends_with(header + c.result)) << c.move << a[3];
    EXPECT_EQ(count_of(a[3], "turn: "), 1) << a[3];
    EXPECT_EQ(a[3].find("Mivo moves"), std::string::npos) << a[3];
    EXPECT_EQ(a[4], c.after);
  }
}

TEST(Play, MateInOneInTheAnswer) {
  const auto a = run_lines({"setboard 6k1/5ppp/8/p7/8/8/5PPP/3R2K1 b - - 0 1", "sd 4", "a5a4", "quit"});
  ASSERT_EQ(a.size(), 5u);
  const auto lines = iteration_lines(a[3]);
  ASSERT_EQ(lines.size(), 3u) << a[3];
  for (const std::string& l : lines) {
    EXPECT_NE(l.find("    +M1   Rd1-d8# "), std::string::npos) << l;
  }
  EXPECT_EQ(engine_move(a[3]), "d1d8");
}

// The squares of the first move of an iteration line's main line ("Nb1-c3" gives "b1c3"); "" for castling.
std::string first_line_move(const std::string& line) {
  constexpr std::size_t LINE_AT = 21;  // after the depth, time and score fields and three blanks
  std::string squares;
  for (std::size_t i = LINE_AT; i < line.size() && line[i] != ' '; ++i)
    if ((line[i] >= 'a' && line[i] <= 'h') || (line[i] >= '1' && line[i] <= '8')) squares += line[i];
  return squares.substr(0, 4);
}

// The strength settings of Mivo.cfg limit the engine's moves as they limit UCI searches: a level's depth limit
// holds below the depth "sd" asks for (which full strength reaches), and the last iteration line shows the line
// of the move played, also when a line other than the best was drawn.
TEST(Play, EngineMovesFollowTheStrengthSettings) {
  const int level_depth = strength_limits_for(MIN_STRENGTH_ELO).depth;
  struct strength_case {
    const char* config;
    bool limited;
  };
  const strength_case cases[] = {
      {"", false},
      {"LimitStrength = 1\nElo = 1350\n", true},
      {"SkillLevel = 0\n", true},
      {"LimitStrength = 0\nElo = 1350\n", false},
      {"LimitStrength = 1\nElo = 2850\n", false},
  };
  for (const strength_case& c : cases) {
    SCOPED_TRACE(c.config);
    // The engine plays both sides for a few moves.
    std::vector<std::string> lines = {"sd " + std::to_string(level_depth + 2)};
    constexpr int MOVES = 6;
    for (int i = 0; i < MOVES; ++i) lines.push_back("go");
    lines.push_back("quit");
    const auto a = run_lines(lines, c.config);
    ASSERT_EQ(a.size(), lines.size() + 1);
    for (int i = 0; i < MOVES; ++i) {
      const std::string& answer = a[2 + i];
      const auto iterations = iteration_lines(answer);
      ASSERT_FALSE(iterations.empty()) << answer;
      const int deepest = depth_of(iterations.back());
      if (c.limited)
        EXPECT_LE(deepest, level_depth) << answer;
      else
        EXPECT_EQ(deepest, level_depth + 1) << answer;
      const std::string move = engine_move(answer);
      ASSERT_FALSE(move.empty()) << answer;
      const std::string shown = first_line_move(iterations.back());
      if (!shown.empty()) {
        EXPECT_EQ(shown, move.substr(0, 4)) << answer;
      }
    }
  }
}

// The status line written while the engine thinks (">", depth, time, score, three blanks, best move, ended by a
// carriage return) shows the root's score. With a single legal move the root has a score only when an iteration
// ends, so a status line of depth d must show the score of iteration line d - 1, and none at all at depth 1. The
// nodes below the root score the position from either side: White stands about a queen down (near -4), Black's
// replies score near +4, so a score taken from any of them shows up. Both searches, the classic one to a lower
// depth, as it needs far more nodes per iteration.
TEST(Play, StatusLineShowsTheRootScore) {
  struct status_case {
    int classic;
    int depth_limit;  // "sd": the last iteration is one less
  };
  const status_case cases[] = {{1, 11}, {0, 26}};
  // The score field of a status or iteration line: after ">%2d" or "%3d" and the 7-character time field.
  constexpr std::size_t SCORE_AT = 10, SCORE_WIDTH = 8;
  for (const status_case& c : cases) {
    // Black's knight checks from f2; White's only move is Kg1, then the knight takes the queen.
    const auto a = run_lines({"setboard r1b1k2r/ppp2ppp/2n5/3q4/3P2n1/2N2N2/PP4PP/R1BQ3K b kq - 0 1",
                              "sd " + std::to_string(c.depth_limit), "g4f2", "quit"},
                             "ClassicMode = " + std::to_string(c.classic) + "\n");
    ASSERT_EQ(a.size(), 5u) << c.classic;
    const std::string& answer = a[3];
    const auto lines = iteration_lines(answer);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.depth_limit - 1)) << answer;
    EXPECT_EQ(engine_move(answer), "h1g1");
    int checked = 0;
    for (std::size_t end = answer.find('\r'); end != std::string::npos; end = answer.find('\r', end + 1)) {
      const std::size_t start = answer.find_last_of("\r\n", end - 1) + 1;
      const std::string status = answer.substr(start, end - start);
      ASSERT_TRUE(status.size() > SCORE_AT + SCORE_WIDTH && status[0] == '>') << status;
      const int depth = std::stoi(status.substr(1, 2));
      ASSERT_GE(depth, 1) << status;
      ASSERT_LE(depth, c.depth_limit - 1) << status;
      const std::string shown = status.substr(SCORE_AT, SCORE_WIDTH);
      if (depth == 1) {
        EXPECT_EQ(shown, std::string(SCORE_WIDTH, ' ')) << status;
        continue;
      }
      EXPECT_EQ(shown, lines[depth - 2].substr(SCORE_AT, SCORE_WIDTH))
          << "classic " << c.classic << ": " << status << "\n"
          << lines[depth - 2];
      EXPECT_EQ(status.substr(SCORE_AT + SCORE_WIDTH, 7), "   h1g1") << status;
      ++checked;
    }
    // Enough nodes for several status lines past the first iteration.
    EXPECT_GE(checked, 3) << answer;
  }
}

// "analyze" searches until "stop" and plays nothing; its own score display.
// With the book switched on in the configuration file, the console answers from the book: after 1. e4 one of the
// replies the Debian book holds for it, announced as a book move; in Chess960 it searches instead.
TEST(Play, BookMovesWhenTheBookIsOn) {
  const std::vector<std::string> book_replies = {"c7c5", "e7e5", "e7e6", "c7c6", "d7d6", "g7g6", "g8f6",
                                                 "d7d5", "b8c6", "b7b6", "g7g5", "a7a6", "h7h6"};
  scratch_dir dir;
  dir.write("Mivo.cfg", "OwnBook = 1\nLogging = 0\n");
  const std::string out = mivo_test::run_script(dir.path(), "e2e4\nquit\n");
  const std::size_t book = out.find("\nbook move\nMivo moves: ");
  ASSERT_NE(book, std::string::npos) << out;
  const std::string reply = out.substr(book + 23, 4);
  EXPECT_NE(std::find(book_replies.begin(), book_replies.end(), reply), book_replies.end()) << reply;

  const std::string chess960 =
      mivo_test::run_script(dir.path(), "setoption name UCI_Chess960 value true\ne2e4\nquit\n");
  EXPECT_EQ(chess960.find("book move"), std::string::npos) << chess960;
  EXPECT_NE(chess960.find("Mivo moves: "), std::string::npos) << chess960;
}

TEST(Play, AnalyzeUntilStop) {
  struct analysis_case {
    const char* fen;
    const char* shown;  // in the first iteration line
    const char* after;  // "fen" afterwards
  };
  const analysis_case cases[] = {
      // White mates in one, white to move: mate notation with a leading zero.
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "    +M01   Rd1-d8# ",
       "\nfen: 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\n"},
      // Black mates in one, black to move: the score from white's view decides, so a plain large number.
      {"3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "99999.98   ...  rd8-d1# ",
       "\nfen: 3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1\n"},
  };
  for (const analysis_case& c : cases) {
    scratch_dir dir;
    // Without the transposition table and with the classic search: with the table, or with the selective search's
    // mate-distance pruning, a mate in one is searched to the last depth at once and the analysis ends by itself
    // before "stop" arrives.
    dir.write("Mivo.cfg", "Hash = 0\nClassicMode = 1\n");
    session s(dir.path());
    ASSERT_TRUE(s.started());
    s.send(std::string("setboard ") + c.fen + "\nanalyze\n");
    ASSERT_TRUE(s.wait_for(c.shown)) << s.output();
    // Let it deepen a little, then stop it.
    ASSERT_TRUE(s.wait_for("  3 ", s.output().find(c.shown))) << s.output();
    s.send("stop\nfen\nquit\n");
    EXPECT_EQ(s.wait_exit(), 0);
    // "stop" is taken by the search: answers to setboard, analyze, fen.
    const auto a = answers(s.output());
    ASSERT_EQ(a.size(), 5u) << s.output();
    const auto lines = iteration_lines(a[2]);
    ASSERT_GE(lines.size(), 3u) << a[2];
    EXPECT_NE(lines[0].find(c.shown), std::string::npos) << lines[0];
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(depth_of(lines[i]), static_cast<int>(i) + 1);
    EXPECT_EQ(a[2].find("Mivo moves"), std::string::npos);
    // Nothing was played.
    EXPECT_EQ(a[3], c.after);
  }
}

// "multipv N" makes "analyze" show N rows per iteration, best first (a mate in one first), and "threads N" sets the
// search threads; values out of range are refused with a message.
TEST(Play, AnalyzeShowsEveryLine) {
  scratch_dir dir;
  dir.write("Mivo.cfg", "Hash = 0\nClassicMode = 1\n");  // as above: the analysis must not end by itself
  session s(dir.path());
  ASSERT_TRUE(s.started());
  s.send("multipv 0\nmultipv 3\nthreads 0\nthreads 2\nsetboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nanalyze\n");
  ASSERT_TRUE(s.wait_for("\n  4 ")) << s.output();
  s.send("stop\nquit\n");
  EXPECT_EQ(s.wait_exit(), 0);
  const auto a = answers(s.output());
  ASSERT_EQ(a.size(), 8u) << s.output();
  EXPECT_EQ(a[1], "\nnumber of lines out of bounds, valid values: 1-256");
  EXPECT_EQ(a[2], "\nanalyze shows 3 lines\n");
  EXPECT_EQ(a[3], "\nnumber of threads out of bounds, valid values: 1-1024");
  EXPECT_EQ(a[4], "\nsearching with 2 threads\n");
  const auto rows = iteration_lines(a[6]);
  ASSERT_GE(rows.size(), 9u) << a[6];
  std::set<std::string> firsts;  // the first moves of the rows of one depth so far
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_EQ(depth_of(rows[i]), static_cast<int>(i / 3) + 1);
    if (i % 3 == 0) {
      EXPECT_NE(rows[i].find("    +M01   Rd1-d8# "), std::string::npos);
      firsts.clear();
    } else {
      EXPECT_EQ(rows[i].find("+M"), std::string::npos);
    }
    // Depth, time, score, then the line's first move (white to move: no leading "...").
    std::istringstream fields(rows[i]);
    std::string depth, time, score, first;
    fields >> depth >> time >> score >> first;
    firsts.insert(first);
    EXPECT_EQ(firsts.size(), i % 3 + 1) << first;
  }
}

TEST(Play, InspectionCommands) {
  const auto a = run_lines(
      {"se", "show", "sort", "eval", "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "se",
       "setboard 3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "cap", "setboard k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "show", "quit"});
  ASSERT_EQ(a.size(), 12u);
  EXPECT_EQ(a[1], "\nsee(e4): 1\n");

  // "show": the twenty moves of the start position, none marked.
  ASSERT_EQ(a[2].rfind("\n20 legal moves: \n", 0), 0u) << a[2];
  std::set<std::string> shown;
  std::istringstream words(a[2].substr(18));
  for (std::string w; words >> w;) shown.insert(w);
  const std::set<std::string> expected_shown = {"a3", "a4", "b3", "b4", "c3", "c4", "d3",  "d4",  "e3",  "e4",
                                                "f3", "f4", "g3", "g4", "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"};
  EXPECT_EQ(shown, expected_shown) << a[2];
  EXPECT_TRUE(a[2].ends_with(" \n")) << a[2];

  // "sort": the same moves, best first.
  ASSERT_EQ(a[3].rfind("\nMoves sorted for Alpha-Beta\n20 legal moves\n", 0), 0u) << a[3];
  EXPECT_EQ(sorted_moves(a[3]), start_moves) << a[3];
  std::vector<int> ratings;
  static const std::regex rating(R"( value: +(-?[0-9]+))");
  for (std::sregex_iterator it(a[3].begin(), a[3].end(), rating), end; it != end; ++it)
    ratings.push_back(std::stoi((*it)[1].str()));
  ASSERT_EQ(ratings.size(), 20u);
  EXPECT_TRUE(std::is_sorted(ratings.rbegin(), ratings.rend())) << a[3];

  // The start position is symmetric: every term cancels but the side to move's tempo.
  eval_table t;
  ASSERT_TRUE(read_eval_table(a[4], &t)) << a[4];
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    if (i != TERM_TEMPO) {
      EXPECT_EQ(t.rows[i], (std::array<int, 3>{0, 0, 0})) << t.names[i];
    }
  }
  EXPECT_EQ(t.total[0], TUNED_WEIGHTS[TEMPO].mg);

  EXPECT_EQ(a[6], "\nsee(e4): 0\n");

  // "cap": the capture with promotion and the queen promotion, with their check marks.
  ASSERT_EQ(a[8].rfind("\n2 pseudo legal moves: \n", 0), 0u) << a[8];
  std::set<std::string> caps;
  std::istringstream cap_words(a[8].substr(23));
  for (std::string w; cap_words >> w;) caps.insert(w);
  EXPECT_EQ(caps, (std::set<std::string>{"e7xQd8+", "Q+"})) << a[8];

  // "show" marks a stalemate with S, a mate with #, a check with +.
  EXPECT_NE(a[10].find(" Qc7S "), std::string::npos) << a[10];
  EXPECT_NE(a[10].find(" Qc8# "), std::string::npos) << a[10];
  EXPECT_NE(a[10].find(" Qa1+ "), std::string::npos) << a[10];
}

// The tables of the start position: piece numbers as the set-up hands them out (white pawns 1-8 from a2, white
// officers 9-15 from a1, black pawns 16-23 from a7, black officers 24-30 from a8; kings have none).
TEST(Play, InspectionTables) {
  const auto a =
      run_lines({"piece", "showPiece", "hash", "value", "testsort", "stack", "sd 2", "e2e4", "pv", "stack", "quit"});
  ASSERT_EQ(a.size(), 12u);

  const int white_squares[15] = {81, 82, 83, 84, 85, 86, 87, 88, 91, 92, 93, 94, 96, 97, 98};
  const int white_codes[15] = {1, 1, 1, 1, 1, 1, 1, 1, 4, 2, 3, 5, 3, 2, 4};
  std::string piece = "\nwhite pieces: \npiece_nr[ 0]-piece[ 7]- field[ 0]";
  std::string fields = "\n", codes;
  for (int i = 0; i < 15; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "\npiece_nr[%2d]-piece[%2d]- field[%2d]", i + 1, white_codes[i], white_squares[i]);
    piece += line;
    fields += std::to_string(white_squares[i]) + "-";
    codes += std::to_string(white_codes[i]) + "-";
  }
  piece += "\nblack pieces: ";
  for (int i = 0; i < 15; ++i) {
    // Black mirrors white: a7..h7 for the pawns, then a8, b8, c8, d8, f8, g8, h8.
    const int square = white_squares[i] - (i < 8 ? 50 : 70);
    char line[64];
    std::snprintf(line, sizeof line, "\npiece_nr[%2d]-piece[%2d]- field[%2d]", i + 16, -white_codes[i], square);
    piece += line;
    fields += std::to_string(square) + "-";
    codes += std::to_string(-white_codes[i]) + "-";
  }
  EXPECT_EQ(a[1], piece);
  EXPECT_EQ(a[2], fields + "\n" + codes + "\n");

  std::string hash_pattern;
  for (int kind = 1; kind <= 5; ++kind)
    for (int colour = 0; colour <= 1; ++colour)
      hash_pattern += std::string(kind == 1 && colour == 0 ? "" : "\n") + "hashkey\\[" + std::to_string(colour) +
                      "\\]\\[" + std::to_string(kind) + "\\]\\[21\\]: [0-9]+";
  EXPECT_TRUE(std::regex_match(a[3], std::regex(hash_pattern + "\nhashkey_side: [0-9]+\n"))) << a[3];

  const int values[15] = {0, -9999999, -900, -500, -325, -300, -100, 0, 100, 300, 325, 500, 900, 9999999, 0};
  std::string value_text, testsort_text;
  for (int i = 0; i < 15; ++i) {
    if (i <= 13) value_text += "\nvalue_piece[" + std::to_string(i) + ": " + std::to_string(values[i]) + "]\n";
    testsort_text += "\nvalue_piece[" + std::to_string(values[i]) + "]";
  }
  EXPECT_EQ(a[4], value_text);
  EXPECT_EQ(a[5], testsort_text + "\n");

  // Before any move the history has its entry 0 only, shown with the current key.
  static const std::regex fresh_stack(R"(\ncurrent key: ([0-9]+)\n\n\[0 i\.p\.\], hashkey: ([0-9]+)\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(a[6], m, fresh_stack)) << a[6];
  EXPECT_EQ(m[1].str(), m[2].str());
  const std::string start_key = m[1].str();

  // "pv" shows the answer's main line as square numbers: its first entry is the move played.
  const std::string reply = engine_move(a[8]);
  ASSERT_EQ(reply.size(), 4u) << a[8];
  auto square = [](char file, char rank) { return 10 * (10 - (rank - '0')) + (file - 'a' + 1); };
  char first_entry[32];
  std::snprintf(first_entry, sizeof first_entry, "\n%d-%d\n", square(reply[0], reply[1]), square(reply[2], reply[3]));
  EXPECT_EQ(a[9].rfind(first_entry, 0), 0u) << a[9];
  EXPECT_EQ(count_of(a[9], "\n"), 9);

  // After e2e4 and the reply: entry 0 keeps the start key, the newest entry holds the current key.
  static const std::regex game_stack(
      R"(\ncurrent key: ([0-9]+)\n\n\[0 i\.p\.\], hashkey: ([0-9]+)\n\[1 e2e4\], hashkey: ([0-9]+))"
      R"(\n\[2 ([a-h][1-8][a-h][1-8])\], hashkey: ([0-9]+)\n)");
  ASSERT_TRUE(std::regex_match(a[10], m, game_stack)) << a[10];
  EXPECT_EQ(m[2].str(), start_key);
  EXPECT_NE(m[3].str(), start_key);
  EXPECT_EQ(m[4].str(), reply);
  EXPECT_EQ(m[5].str(), m[1].str());
}

// "eval" shows the evaluation the engine plays with: by default the tapered one, by terms (White minus Black) in
// both phases and blended as the evaluation blends them; its rows add up to the total, whose blend is the engine's
// own evaluation from White's view.
TEST(Play, EvalShowsTheTaperedTermsTheEnginePlaysWith) {
  const std::vector<std::string> fens = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
      "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1",  // material and the mop-up of a bare king
      "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/8/8/8/8/8/8/3NK3 w - - 0 1",  // a draw by insufficient material: scale 0, no term
  };
  std::vector<std::string> lines;
  for (const std::string& fen : fens) {
    lines.push_back("setboard " + fen);
    lines.push_back("eval");
  }
  lines.push_back("quit");
  const auto a = run_lines(lines);
  ASSERT_EQ(a.size(), lines.size() + 1);
  const auto pawns = std::make_unique<pawn_table>();
  const auto blend = [](int mg, int eg, int phase, int scale) {
    return (mg * phase * SCALE_NORMAL + eg * (PHASE_MAX - phase) * scale) / (PHASE_MAX * SCALE_NORMAL);
  };
  std::vector<eval_table> tables;
  for (std::size_t i = 0; i < fens.size(); ++i) {
    SCOPED_TRACE(fens[i]);
    eval_table t;
    ASSERT_TRUE(read_eval_table(a[2 * i + 2], &t)) << a[2 * i + 2];
    ASSERT_EQ(t.names, std::vector<std::string>(eval_term_names.begin(), eval_term_names.end()));
    int mg = 0, eg = 0;
    for (const auto& row : t.rows) {
      mg += row[0];
      eg += row[1];
      EXPECT_EQ(row[2], blend(row[0], row[1], t.phase, t.scale));
    }
    EXPECT_EQ(t.total[0], mg);
    EXPECT_EQ(t.total[1], eg);
    EXPECT_EQ(t.total[2], blend(mg, eg, t.phase, t.scale));
    const board_data b = mivo_fixture::setup(fens[i]);
    const int engine = evaluate_tapered(&b, pawns.get()) * b.color;
    EXPECT_EQ(static_cast<int>(std::lround(t.score * 100)), engine);
    EXPECT_EQ(t.total[2], engine);
    tables.push_back(t);
  }
  // The start position with either side to move: only the tempo, for the side to move.
  for (const int side : {0, 1}) {
    const int sign = side == 0 ? 1 : -1;
    EXPECT_EQ(tables[side].rows[TERM_TEMPO],
              (std::array<int, 3>{sign * TUNED_WEIGHTS[TEMPO].mg, sign * TUNED_WEIGHTS[TEMPO].eg,
                                  sign * TUNED_WEIGHTS[TEMPO].mg}));
    EXPECT_EQ(tables[side].phase, PHASE_MAX);
  }
  // The queen's material row is the queen's weights; against the bare king the mop-up counts in the endgame.
  EXPECT_EQ(tables[2].rows[TERM_MATERIAL][0], TUNED_WEIGHTS[QUEEN_VALUE].mg);
  EXPECT_EQ(tables[2].rows[TERM_MATERIAL][1], TUNED_WEIGHTS[QUEEN_VALUE].eg);
  EXPECT_GT(tables[2].rows[TERM_MOP_UP][1], 0);
  EXPECT_EQ(tables[6].scale, 0);
  EXPECT_EQ(tables[6].total, (std::array<int, 3>{0, 0, 0}));
}

// With Classic Mode on the console plays with the classic evaluation, and "eval" shows it, for the side to move.
TEST(Play, ClassicEvalTurnsWithTheSideToMove) {
  const auto a = run_lines({"eval", "setboard 4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "eval",
                            "setboard 4k3/8/8/8/8/8/8/Q3K3 b - - 0 1", "eval", "quit"},
                           "ClassicMode = 1\n");
  ASSERT_EQ(a.size(), 7u);
  // The start position is symmetric: 0.
  EXPECT_EQ(a[1], "\nevalnega: 0.00");
  static const std::regex eval_text(R"(\nevalnega: (-?[0-9]+)\.00)");
  std::smatch w, b;
  ASSERT_TRUE(std::regex_match(a[3], w, eval_text)) << a[3];
  ASSERT_TRUE(std::regex_match(a[5], b, eval_text)) << a[5];
  EXPECT_GT(std::stoi(w[1].str()), 800);
  EXPECT_EQ(std::stoi(b[1].str()), -std::stoi(w[1].str()));
}

TEST(Play, ValuesShowsTheDefaults) {
  const auto a = run_lines({"values", "quit"});
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1],
            "\nPiece values:\nwhite pawn: 100\nwhite knight: 300\nwhite bishop: 325\nwhite rook: 500\n"
            "white queen: 900\nblack queen: 900\nblack rook: 500\nblack bishop: 325\nblack knight: 300\n"
            "black pawn: 100");
}

// Stopped at once, the engine still plays a legal move of this position, never a move left by an earlier search
// (here the search stops inside its first iteration, in the quiescence search of a tactical position).
TEST(Play, StoppedSearchPlaysALegalMove) {
  const auto a =
      run_lines({"sd 3", "e2e4", "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                 "st 300", "a2a3\nstop", "undo", "sort", "quit"});
  ASSERT_EQ(a.size(), 9u);
  const std::string reply = engine_move(a[5]);
  ASSERT_FALSE(reply.empty()) << a[5];
  const std::set<std::string> legal = sorted_moves(a[7]);
  ASSERT_FALSE(legal.empty()) << a[7];
  EXPECT_TRUE(legal.count(reply)) << reply << a[7];
}

// A line typed during the engine's search is handled after it.
TEST(Play, LineTypedDuringTheSearchIsKept) {
  const auto a = run_lines({"sd 5", "e2e4\nfen", "quit"});
  ASSERT_EQ(a.size(), 5u);
  ASSERT_FALSE(engine_move(a[2]).empty()) << a[2];
  EXPECT_EQ(a[3].rfind("\nfen: ", 0), 0u) << a[3];
  EXPECT_TRUE(a[3].ends_with(" 2\n")) << a[3];
  EXPECT_NE(a[3].find(" w KQkq "), std::string::npos) << a[3];
}

// "quit" during the engine's search ends the search and then the program, with the input still open.
TEST(Play, QuitDuringTheSearch) {
  scratch_dir dir;
  session s(dir.path());
  s.send("sd 40\n");
  ASSERT_TRUE(s.wait_for_count(prompt, 2));
  s.send("e2e4\nquit\n");
  EXPECT_EQ(s.wait_exit(), 0) << s.output();
  EXPECT_EQ(count_of(s.output(), header), 1);
}

// Nothing typed at the prompt stops the program.
TEST(Play, HostileInput) {
  const std::vector<std::string> lines = {std::string(100000, 'e'),
                                          "e2e5e2e4",
                                          "i2i4",
                                          "e9e4",
                                          "e7e8q",
                                          "a1a1",
                                          std::string("\x01\x02\xff\xfe e2e4", 9),
                                          std::string("se\0tboard", 9),
                                          "setboard",
                                          "setboard 8/8/8/8/8/8/8/8 w - - 0 1",
                                          "setboard " + std::string(5000, 'K'),
                                          "st -2147483649",
                                          "sd 99999999999999999999999",
                                          "\t \t",
                                          "fen",
                                          "quit"};
  scratch_dir dir;
  std::string input;
  for (const std::string& l : lines) input += l + "\n";
  int status = -1;
  const std::string out = run_script(dir.path(), input, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\ninput correct ?: e2e5e2e4"), std::string::npos);
  EXPECT_NE(out.find("\ninput correct ?: i2i4"), std::string::npos);
  EXPECT_NE(out.find("\ninput correct ?: e7e8q"), std::string::npos);
  EXPECT_NE(out.find("\nfen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"), std::string::npos) << out;
}

}  // namespace

namespace {

// The console plays as a person expects: "go" lets the engine move for the side to move, the engine's own move
// that ends the game is announced as the player's is (draws by the rules too), and lines typed ahead on a pipe
// (a "quit" among them) are all handled, in order, after the engine's searched answer.
TEST(Play, GoResultsAndLinesTypedAhead) {
  struct play_case {
    std::string input;
    std::vector<std::string> expected;  // texts of the output, in this order
    std::vector<std::string> absent;    // texts that must not appear
  };
  const std::vector<play_case> cases = {
      {"st 1\ne2e4\nfen\nquit\n", {header, "  1 ", "\nMivo moves: ", "\nfen: ", " w KQkq "}, {}},
      {"sd 2\ngo\nfen\nquit\n", {header, "\nMivo moves: ", "\nfen: ", " b KQkq "}, {}},
      {"setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nsd 3\ngo\nquit\n",
       {"\nMivo moves: a1a8\n", "\n1-0 {White mates}"},
       {}},
      {"setboard r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1\nsd 3\ngo\nquit\n", {"\nMivo moves: ", "\n0-1 {Black mates}"}, {}},
      // The player's move that ends the game is announced, and the engine does not answer it.
      {"setboard 8/8/8/8/8/8/1p6/K6k w - - 0 1\na1b2\nquit\n",
       {header + "\n1/2-1/2 {Insufficient material}"},
       {"Mivo moves"}},
      {"setboard 7k/8/8/8/8/8/8/K5R1 w - - 99 80\nsd 2\ng1g2\nquit\n",
       {header + "\n1/2-1/2 {Fifty move rule}"},
       {"Mivo moves"}},
      {"sd 2\ng1f3\ng1f3\nquit\n", {"\nMivo moves: "}, {}},
      // Standard algebraic notation beside coordinates.
      {"sd 2\nNf3\nfen\nquit\n", {"\nMivo moves: ", "\nfen: ", "/5N2/PPPPPPPP/RNBQKB1R w KQkq "}, {"input correct"}},
      {"setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\nsd 2\nO-O\nfen\nquit\n",
       {"\nMivo moves: ", "\nfen: ", "4RK1 w "},  // castled: the rook on f1, the king on g1
       {"input correct"}},
  };
  for (const play_case& c : cases) {
    SCOPED_TRACE(c.input);
    scratch_dir dir;
    int status = -1;
    const std::string out = run_script(dir.path(), c.input, &status);
    EXPECT_EQ(status, 0);
    std::size_t at = 0;
    for (const std::string& want : c.expected) {
      at = out.find(want, at);
      ASSERT_NE(at, std::string::npos) << want << "\n" << out;
      at += want.size();
    }
    for (const std::string& never : c.absent) EXPECT_EQ(out.find(never), std::string::npos) << never << "\n" << out;
  }
}

}  // namespace
