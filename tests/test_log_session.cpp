// A recorded UCI session: the protocol log holds exactly the records of the conversation, in order, and they
// agree with what the engine sent.
// GCC 12 reports a false "may be used uninitialized" inside std::regex's std::function when the sanitizers are
// on (-O1 -fsanitize=address,undefined); the regex code is the standard library's, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/pipe_session.h"

namespace {

using mivo_test::scratch_dir;
using mivo_test::session;

// Consumes a record matching `pattern` at the front of `log`; the sub-matches go to `groups`.
bool take(std::string& log, const std::string& pattern, std::vector<std::string>* groups = nullptr) {
  std::smatch m;
  if (!std::regex_search(log, m, std::regex("^" + pattern), std::regex_constants::match_continuous)) return false;
  if (groups != nullptr) {
    groups->clear();
    for (std::size_t i = 1; i < m.size(); ++i) groups->push_back(m[i].str());
  }
  log = m.suffix().str();
  return true;
}

std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

std::string received(const std::string& line) { return literal(">>> RECEIVED FROM GUI >>> " + line + "\n"); }

const std::string iteration_record =
    R"(<<< SENT TO GUI <<< depth ([0-9]+)  hash-hits [0-9]+ nps [0-9]+ \ninfos\nalpha: (-?[0-9]+)\n)"
    R"(null-move-calls: [0-9]+\nnull-move-cutoffs: [0-9]+\nscore (cp -?[0-9]+|mate -?[0-9]+ ) time [0-9]+ pv )"
    R"(((?:[a-h][1-8][a-h][1-8][qrbn]? )+)\n)";

// The info line of a completed depth on standard output: depth, score field, main line.
struct info_line {
  std::string depth, score, pv;
};

std::vector<info_line> info_lines(const std::string& out, std::size_t from, std::size_t to) {
  std::vector<info_line> lines;
  static const std::regex info(
      R"(info depth ([0-9]+) seldepth [0-9]+ nodes [0-9]+ nps [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) time [0-9]+ (?:hashfull [0-9]+ )?pv ((?:[a-h][1-8][a-h][1-8][qrbn]? )+)\n)");
  const std::string part = out.substr(from, to - from);
  for (std::sregex_iterator it(part.begin(), part.end(), info), end; it != end; ++it)
    lines.push_back({(*it)[1].str(), (*it)[2].str(), (*it)[3].str()});
  return lines;
}

// "setoption name Logging value false" switches the log off: nothing is written after the record of that line.
// With "true" (the default) the search that follows is logged.
// "Logging false" stops every record; sent before anything was logged, it leaves no file at all. "Logging true"
// logs the option line itself (once it has taken effect) and what follows.
TEST(LogSession, LoggingOffWritesNothingMore) {
  struct logging_case {
    std::string before, value;
    bool search_logged;
  };
  for (const logging_case& c :
       {logging_case{"", "false", false}, logging_case{"isready\n", "false", false}, logging_case{"", "true", true}}) {
    SCOPED_TRACE(c.before + c.value);
    scratch_dir dir;
    session s(dir.path());
    ASSERT_TRUE(s.started());
    const std::string option = "setoption name Logging value " + c.value;
    s.send("uci\n" + c.before + option + "\nisready\n");
    ASSERT_TRUE(s.wait_for_count("readyok\n", c.before.empty() ? 1 : 2));
    s.send("position startpos\ngo depth 3\n");
    ASSERT_TRUE(s.wait_for("bestmove "));
    s.send("isready\nquit\n");
    EXPECT_EQ(s.finish(), 0);
    if (!c.search_logged && c.before.empty()) {
      EXPECT_FALSE(dir.exists("Mivo.log"));
      continue;
    }
    const std::string log = dir.read("Mivo.log");
    if (c.search_logged) {
      const std::size_t at = log.find(">>> RECEIVED FROM GUI >>> " + option + "\n");
      ASSERT_NE(at, std::string::npos) << log;
      const std::string after = log.substr(at + option.size() + 27);
      EXPECT_NE(after.find(">>> RECEIVED FROM GUI >>> go depth 3"), std::string::npos) << after;
      EXPECT_NE(after.find("bestmove"), std::string::npos) << after;
    } else {
      // What came before the option stays; nothing after it, the option line included.
      EXPECT_TRUE(log.ends_with(">>> RECEIVED FROM GUI >>> isready\n")) << log;
    }
  }
}

TEST(LogSession, RecordedUciSession) {
  scratch_dir dir;
  session s(dir.path());
  ASSERT_TRUE(s.started());
  s.send("uci\n");
  ASSERT_TRUE(s.wait_for("uciok\n"));
  s.send("isready\n");
  ASSERT_TRUE(s.wait_for("readyok\n"));
  s.send("position startpos moves e2e4 e7e5\n");
  const std::size_t go1 = s.output().size();
  s.send("go depth 3\n");
  ASSERT_TRUE(s.wait_for("bestmove ", go1)) << s.output();
  ASSERT_TRUE(s.wait_for("\n", s.output().find("bestmove ", go1)));
  const std::size_t option_at = s.output().size();
  s.send("setoption name NullMove Reduction value 3\nisready\n");
  ASSERT_TRUE(s.wait_for("readyok\n", option_at));
  const std::size_t stack_at = s.output().size();
  s.send("stack\nisready\n");
  ASSERT_TRUE(s.wait_for("readyok\n", stack_at)) << s.output();
  const std::size_t go2 = s.output().size();
  s.send("go ponder wtime 300000 btime 300000\n");
  ASSERT_TRUE(s.wait_for("info depth 2 ", go2)) << s.output();
  s.send("stop\n");
  ASSERT_TRUE(s.wait_for("bestmove ", go2)) << s.output();
  s.send("quit\n");
  ASSERT_EQ(s.wait_exit(), 0);
  const std::string out = s.output();

  std::string log = dir.read("Mivo.log");
  std::vector<std::string> g;
  // The header (no configuration file was read, so none is named).
  ASSERT_TRUE(take(log, R"(date: [0-9]+\.[0-9]+\.[0-9]{4}, [0-9]+:[0-9]+\.[0-9]+\nmivo-zentrik\nversion: 0\.0380)"
                        R"(\nnullmove set to depth: 1\nhashsize: 16 MB)"
                        R"(\nown book: 0\nuse book to depth: 0\nbook file: /usr/share/games/gnuchess/book\.bin)"
                        R"(\npiece values: \nwhite pawn: 100\nwhite knight: 300\nwhite bishop: 325\nwhite rook: 500)"
                        R"(\nwhite queen: 900\nblack queen: 900\nblack rook: 500\nblack bishop: 325)"
                        R"(\nblack knight: 300\nblack pawn: 100)"))
      << log;
  // The hand-over to UCI is not logged: the UCI records begin with the first line received.
  ASSERT_TRUE(take(log, received("isready"))) << log;

  // The position: its board picture and FEN.
  ASSERT_TRUE(take(log, received("position startpos moves e2e4 e7e5"))) << log;
  const std::string board =
      "\n\n8   {r}{n}{b}{q}{k}{b}{n}{r}\n\n7   {p}{p}{p}{p} . {p}{p}{p}\n\n6    .  .  .  .  .  .  .  . "
      "\n\n5    .  .  .  . {p} .  .  . \n\n4    .  .  .  . [P] .  .  . \n\n3    .  .  .  .  .  .  .  . "
      "\n\n2   [P][P][P][P] . [P][P][P]\n\n1   [R][N][B][Q][K][B][N][R]\n\n     a  b  c  d  e  f  g  h \n\n";
  ASSERT_TRUE(
      take(log, literal(board) + R"(\nfen: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq (e6|-) 0 2\n)"))
      << log;

  // "go depth 3": three iteration records, each the copy of its info line, then the end-of-search block.
  ASSERT_TRUE(take(log, received("go depth 3"))) << log;
  const std::size_t end1 = out.find("bestmove ", go1);
  const auto infos = info_lines(out, go1, end1);
  ASSERT_EQ(infos.size(), 3u) << out.substr(go1, end1 - go1);
  for (int d = 1; d <= 3; ++d) {
    ASSERT_TRUE(take(log, iteration_record, &g)) << log;
    EXPECT_EQ(g[0], std::to_string(d));
    EXPECT_EQ(g[2], infos[d - 1].score);
    EXPECT_EQ(g[3], infos[d - 1].pv);
  }
  const std::string best1 = out.substr(end1 + 9, out.find('\n', end1) - end1 - 9);
  ASSERT_TRUE(take(log, R"(\n\{additional infos\} search nodes [0-9]+\nQS-nodes: [0-9]+\nnull move calls: [0-9]+\n)"
                        R"(null move cut-off: [0-9]+\nfirst moves beta nodes: [0-9]+\nother beta-cutoffs: [0-9]+\n)"
                        R"(cut-off ratio [0-9]\.[0-9]{6}\n<<< SENT TO GUI <<< bestmove )" +
                            literal(best1) + "\n"))
      << log;
  // The answer is the main line's first move, sent with its second as the expected reply.
  const std::size_t blank = best1.find(' ');
  const std::string move1 = best1.substr(0, blank);
  EXPECT_EQ(infos[2].pv.substr(0, move1.size()), move1);
  if (blank != std::string::npos) {
    EXPECT_EQ(best1.substr(blank), " ponder " + infos[2].pv.substr(move1.size() + 1, 4));
  }

  // The option's echo and acknowledgement go to the log only, before the line, logged once it took effect.
  ASSERT_TRUE(take(log, literal("\narg1: NullMove\narg2: Reduction\narg3: value\narg4: 3\narg5: \n\nk: 3\n") +
                            received("setoption name NullMove Reduction value 3") + received("isready")))
      << log;

  // "stack": the same entries as on standard output, after the word "stack".
  ASSERT_TRUE(take(log, received("stack"))) << log;
  const std::size_t dump = out.find("fuer Debug-Zwecke\n", stack_at);
  ASSERT_NE(dump, std::string::npos);
  const std::size_t dump_end = out.find("\nreadyok", dump);
  const std::string entries = out.substr(dump + 18, dump_end - dump - 18);
  // After e2e4 e7e5 (the engine's answer is not played on the driver's position) halfmove_nr is 3: entries 0 to 3.
  EXPECT_EQ(mivo_test::count_of(entries, "\nvon: "), 4) << entries;
  EXPECT_NE(entries.find("\nvon: 85 nach: 65 [2 e2-e4]\nzug_nr: 3"), std::string::npos) << entries;
  EXPECT_NE(entries.find("\nvon: 35 nach: 55 [3 e7-e5]\nzug_nr: 3"), std::string::npos) << entries;
  ASSERT_TRUE(take(log, literal("stack" + entries))) << log;
  ASSERT_TRUE(take(log, received("isready"))) << log;

  // The ponder search ended by "stop": its iteration records and the stop, but no end-of-search block.
  ASSERT_TRUE(take(log, received("go ponder wtime 300000 btime 300000"))) << log;
  int depth = 0;
  while (take(log, iteration_record, &g)) EXPECT_EQ(g[0], std::to_string(++depth));
  EXPECT_GE(depth, 2);
  ASSERT_TRUE(take(log, received("stop"))) << log;
  ASSERT_TRUE(take(log, received("quit"))) << log;
  EXPECT_EQ(log, "");
}

}  // namespace

namespace {

// In console mode only the command words are logged: a "stop" taken by the analysis is not a received record.
TEST(LogSession, ConsoleSessionLogsCommandWords) {
  scratch_dir dir;
  session s(dir.path());
  ASSERT_TRUE(s.started());
  s.send("sd 3\n");
  ASSERT_TRUE(s.wait_for("set search depth to 3"));
  s.send("analyze\n");
  ASSERT_TRUE(s.wait_for("Best line"));
  ASSERT_TRUE(s.wait_for("  2 ", s.output().find("Best line")));
  s.send("stop\n");
  ASSERT_TRUE(s.wait_for_count("\nmivo: ", 3)) << s.output();
  s.send("values\nquit\n");
  ASSERT_EQ(s.wait_exit(), 0);
  const std::string log = dir.read("Mivo.log");
  EXPECT_TRUE(log.ends_with("\nblack pawn: 100\nmivo: sd\nmivo: analyze\nmivo: values\nmivo: quit")) << log;
}

}  // namespace
