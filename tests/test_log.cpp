// The protocol log: its header, every record kind with its gate and exact text, and files that cannot be used.
// GCC 12 reports a false "may be used uninitialized" inside std::regex's std::function when the sanitizers are
// on (-O1 -fsanitize=address,undefined); the regex code is the standard library's, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "core/clock.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "position_fixture.h"
#include "search/search.h"
#include "tests/pipe_session.h"
#include "uci/config.h"
#include "uci/log.h"
#include "uci/options.h"

namespace {

using mivo_test::scratch_dir;

const std::string default_header =
    "date: 5.3.2024, 7:4.9\nmivo-zentrik\nversion: 0.0380"
    "\nnullmove set to depth: 1\nhashsize: 0 MB\nown book: 0"
    "\nuse book to depth: 0\nbook file: /usr/share/games/gnuchess/book.bin\npiece values: \nwhite pawn: 100\nwhite "
    "knight: 300"
    "\nwhite bishop: 325\nwhite rook: 500\nwhite queen: 900\nblack queen: 900\nblack rook: 500"
    "\nblack bishop: 325\nblack knight: 300\nblack pawn: 100";

// Opens the log `name` inside a scratch directory with the default settings; closes it at the end.
class LogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_hash(); }
  void SetUp() override {
    settings = engine_settings{};
    settings.hash_mb = 0;
    resize_engine_table(0);
    set_log_protocol(true);
  }
  void TearDown() override { close_log(); }
  void open(const std::string& path) {
    settings.log_file = path;
    open_log(&settings, 5, 3, 2024, 7, 4, 9);
  }
  engine_settings settings;
  // Everything written after the header.
  std::string records() {
    flush_log();
    const std::string text = dir.read("Mivo.log");
    return text.substr(std::min(text.size(), default_header.size()));
  }
  scratch_dir dir;
};

// The file is made with the first record, the header first; every record reaches the file as it is written. The
// header names the configuration file only when one was read (none here).
TEST_F(LogTest, HeaderIsExact) {
  open(dir.file("Mivo.log"));
  ASSERT_TRUE(log_is_open());
  EXPECT_EQ(settings.logging, 1);
  EXPECT_FALSE(dir.exists("Mivo.log"));
  log_console_command("e2e4");
  EXPECT_EQ(dir.read("Mivo.log"), default_header + "\nmivo: e2e4");
}

// Switched off before its first record, the log makes no file at all.
TEST_F(LogTest, SwitchedOffBeforeTheFirstRecordMakesNoFile) {
  open(dir.file("Mivo.log"));
  set_logging(false);
  set_log_protocol(false);
  log_console_command("e2e4");
  log_received("isready");
  EXPECT_FALSE(dir.exists("Mivo.log"));
}

// A second process finds the log locked and writes its own file beside it, "Mivo-<pid>.log"; neither erases the
// other's records.
TEST_F(LogTest, ASecondProcessWritesItsOwnFile) {
  const std::string path = dir.file("Mivo.log");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child takes the log first and holds it until the parent has written.
    open(path);
    log_console_command("child");
    std::ofstream(dir.file("child-ready")) << "1";
    for (int i = 0; i < 20000 && !dir.exists("parent-done"); ++i) ::usleep(1000);
    log_console_command("child-again");
    ::_exit(0);
  }
  for (int i = 0; i < 20000 && !dir.exists("child-ready"); ++i) ::usleep(1000);
  open(path);
  log_console_command("parent");
  std::ofstream(dir.file("parent-done")) << "1";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(dir.read("Mivo.log"), default_header + "\nmivo: child\nmivo: child-again");
  EXPECT_EQ(dir.read("Mivo-" + std::to_string(::getpid()) + ".log"), default_header + "\nmivo: parent");
}

// A symbolic link named like the log is never followed: its target stays as it was.
TEST_F(LogTest, ALinkIsNeverFollowed) {
  dir.write("target.txt", "precious\n");
  ASSERT_EQ(::symlink(dir.file("target.txt").c_str(), dir.file("Mivo.log").c_str()), 0);
  testing::internal::CaptureStderr();
  open(dir.file("Mivo.log"));
  log_console_command("e2e4");
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(log_is_open());
  EXPECT_EQ(dir.read("target.txt"), "precious\n");
}

// Past its size limit the log becomes "<name>.1" and a new file with the header begins.
TEST_F(LogTest, AFullLogIsRotated) {
  open(dir.file("Mivo.log"));
  const std::string line(1000, 'x');
  for (int i = 0; i < 5000; ++i) log_console_command(line);
  ASSERT_TRUE(dir.exists("Mivo.log.1"));
  EXPECT_LE(std::filesystem::file_size(dir.file("Mivo.log.1")), (std::uintmax_t{4} << 20) + 2000);
  EXPECT_EQ(dir.read("Mivo.log").rfind(default_header, 0), 0u);
  EXPECT_LT(std::filesystem::file_size(dir.file("Mivo.log")), std::filesystem::file_size(dir.file("Mivo.log.1")));
}

TEST_F(LogTest, HeaderShowsConfiguredValues) {
  settings.null_move_reduction = 3;
  settings.hash_mb = 64;  // the size the table was given
  settings.own_book = 1;
  settings.book_depth = 8;
  settings.classic_values[KNIGHT + 7] = 310;
  settings.classic_values[-PAWN + 7] = -90;
  open(dir.file("Mivo.log"));
  log_console_command("x");
  const std::string text = dir.read("Mivo.log");
  for (const char* line : {"\nnullmove set to depth: 3\n", "\nhashsize: 64 MB\n", "\nown book: 1\n",
                           "\nuse book to depth: 8\n", "\nwhite knight: 310\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_TRUE(text.ends_with("\nblack pawn: 90\nmivo: x")) << text;
}

// An earlier Mivo log is kept and the new session appended; a file that holds no Mivo log is never written.
TEST_F(LogTest, KeepsAnEarlierLogAndWritesNoOtherFile) {
  dir.write("Mivo.log", default_header + "\nmivo: quit");
  open(dir.file("Mivo.log"));
  ASSERT_TRUE(log_is_open());
  log_console_command("new");
  EXPECT_EQ(dir.read("Mivo.log"), default_header + "\nmivo: quit\n\n" + default_header + "\nmivo: new");
  close_log();
  for (const std::string& text : {std::string(5000, 'x'), std::string("Hash = 32\n"), std::string("date: x\n")}) {
    dir.write("other.txt", text);
    settings.logging = 1;
    testing::internal::CaptureStderr();
    open(dir.file("other.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: " + dir.file("other.txt") + " is not a Mivo log: the log is not written\n");
    EXPECT_FALSE(log_is_open());
    EXPECT_EQ(settings.logging, 0);
    EXPECT_EQ(dir.read("other.txt"), text);
  }
}

TEST_F(LogTest, LoggingOffOpensNothing) {
  settings.logging = 0;
  open(dir.file("Mivo.log"));
  EXPECT_FALSE(log_is_open());
  EXPECT_FALSE(dir.exists("Mivo.log"));
  // Every writer is silent without a log.
  log_console_command("e2e4");
  log_received("isready");
  log_received_in_search("stop");
  log_ponderhit(1, 2);
  const auto search = std::make_unique<search_state>();
  log_iteration(search.get(), 1);
  log_end_of_search(search.get(), 2, move_entry{E2, E4, 0, 0, 0});
  EXPECT_FALSE(dir.exists("Mivo.log"));
}

// A log that cannot be created switches logging off silently, whatever the name holds.
TEST_F(LogTest, UncreatableLogSwitchesOff) {
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("plain", "x");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::string names[] = {dir.file("sub"),  dir.file("missing/x.log"),           dir.file("plain/x.log"), "",
                               dir.file("fifo"), "$(touch " + dir.file("pwned") + ")"};
  for (const std::string& name : names) {
    settings.logging = 1;
    testing::internal::CaptureStdout();
    open(name);
    log_console_command("e2e4");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    if (name.starts_with("$(")) {
      // Not a shell command: a file of that very name, if the directory part existed, and nothing run.
      EXPECT_FALSE(dir.exists("pwned"));
      close_log();
      continue;
    }
    EXPECT_FALSE(log_is_open()) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
  EXPECT_EQ(dir.read("plain"), "x");
}

// A full disk: every write fails, and the engine carries on.
TEST_F(LogTest, FullDiskIsIgnored) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  open("/dev/full");
  ASSERT_TRUE(log_is_open());
  const auto search = std::make_unique<search_state>();
  for (int i = 0; i < 2000; ++i) {
    log_console_command("e2e4");
    log_received("position startpos moves e2e4");
    log_iteration(search.get(), 3);
    log_end_of_search(search.get(), 2, move_entry{E2, E4, 0, 0, 0});
  }
  EXPECT_EQ(settings.logging, 1);
}

// A log file removed while the engine runs: the writes go on into the unlinked file.
TEST_F(LogTest, VanishedFileIsIgnored) {
  open(dir.file("Mivo.log"));
  ASSERT_TRUE(log_is_open());
  log_console_command("e2e4");
  std::filesystem::remove(dir.file("Mivo.log"));
  log_received("isready");
  log_console_command("e2e4");
  EXPECT_FALSE(dir.exists("Mivo.log"));
}

TEST_F(LogTest, LineRecordsAndTheirGates) {
  open(dir.file("Mivo.log"));
  log_console_command("e2e4");
  set_logging(false);
  log_console_command("skipped");
  set_logging(true);
  log_received("position startpos moves e2e4");
  log_received_in_search("stop");
  set_log_protocol(false);
  log_received("skipped");
  log_received_in_search("skipped");
  log_ponderhit(123456, 7000);  // not gated by log_protocol
  EXPECT_EQ(records(),
            "\nmivo: e2e4>>> RECEIVED FROM GUI >>> position startpos moves e2e4\n"
            ">>> RECEIVED FROM GUI >>> stop\n\nPONDERHIT: search_time: 123456, bkup_time: 7000\n");
}

TEST_F(LogTest, PositionRecord) {
  board_data p{};
  init(&p, mivo_fixture::test_history());
  ASSERT_EQ(fen_setup(&p, "setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"), "");
  open(dir.file("Mivo.log"));
  log_position(&p);
  const std::string board =
      "\n\n8   {r}{n}{b}{q}{k}{b}{n}{r}\n\n7   {p}{p}{p}{p} . {p}{p}{p}\n\n6    .  .  .  .  .  .  .  . "
      "\n\n5    .  .  .  . {p} .  .  . \n\n4    .  .  .  . [P] .  .  . \n\n3    .  .  .  .  . [N] .  . "
      "\n\n2   [P][P][P][P] . [P][P][P]\n\n1   [R][N][B][Q][K][B] . [R]\n\n     a  b  c  d  e  f  g  h \n\n";
  EXPECT_EQ(records(), board + "\nfen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\n");
  set_log_protocol(false);
  log_position(&p);
  EXPECT_EQ(records(), board + "\nfen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\n");
}

// A fresh search state that has completed an iteration with `score`.
std::unique_ptr<search_state> searched(int score) {
  auto s = std::make_unique<search_state>();
  s->score = score;
  s->nodes = 5000;
  s->null_move_calls = 7;
  s->null_move_cutoffs = 3;
  static time_manager clock;  // the records read its start time only
  clock.start_time = now_ms();
  s->clock = &clock;
  s->plies[0].pv_length = 2;
  s->plies[0].pv[0] = move_entry{E2, E4, 0, 0, 0};
  s->plies[0].pv[1] = move_entry{E7, E8, 0, 0, KIND_BLACK_PROMOTE_KNIGHT};
  return s;
}

TEST_F(LogTest, IterationRecord) {
  struct score_case {
    int score;
    const char* text;
  };
  // Centipawns are followed directly by " time"; a mate score leaves two blanks.
  const score_case scores[] = {
      {35, "score cp 35 time"},
      {-120, "score cp -120 time"},
      {MATE_BOUND, "score cp 9999935 time"},
      {MATE_VALUE - 1, "score mate 1  time"},
      {MATE_VALUE - 5, "score mate 3  time"},
      {2 - MATE_VALUE, "score mate -1  time"},
  };
  for (const score_case& c : scores) {
    close_log();
    std::filesystem::remove(dir.file("Mivo.log"));  // a fresh log for each case (an old one is appended to)
    open(dir.file("Mivo.log"));
    log_iteration(searched(c.score).get(), 5);
    const std::regex expected(std::string("<<< SENT TO GUI <<< depth 5  hash-hits 0 nps [0-9]+ \ninfos\nalpha: ") +
                              std::to_string(c.score) + "\nnull-move-calls: 7\nnull-move-cutoffs: 3\n" + c.text +
                              " [0-9]+ pv e2e4 e7e8n \n");
    const std::string got = records();
    EXPECT_TRUE(std::regex_match(got, expected)) << got;
  }
  // Gated by logging, not by log_protocol.
  set_log_protocol(false);
  const auto s = searched(35);
  const std::size_t before = records().size();
  log_iteration(s.get(), 6);
  EXPECT_GT(records().size(), before);
  const std::size_t after = records().size();
  set_logging(false);
  log_iteration(s.get(), 7);
  EXPECT_EQ(records().size(), after);
}

TEST_F(LogTest, EndOfSearchBlock) {
  const auto s = std::make_unique<search_state>();
  s->nodes = 123456;
  s->qnodes = 7890;
  s->null_move_calls = 11;
  s->null_move_cutoffs = 4;
  s->beta_one = 3;
  s->beta_not_one = 1;
  const std::string stats =
      "\n{additional infos} search nodes 123456\nQS-nodes: 7890\nnull move calls: 11\nnull move cut-off: 4\n"
      "first moves beta nodes: 3\nother beta-cutoffs: 1\n";
  open(dir.file("Mivo.log"));
  log_end_of_search(s.get(), 4, move_entry{E7, E8, 0, 0, KIND_WHITE_PROMOTE_QUEEN});
  EXPECT_EQ(records(), stats + "cut-off ratio 0.750000\n<<< SENT TO GUI <<< bestmove e7e8q\n");

  // No iteration ran: no ratio. With the protocol gate closed: nothing.
  close_log();
  std::filesystem::remove(dir.file("Mivo.log"));
  open(dir.file("Mivo.log"));
  log_end_of_search(s.get(), 1, move_entry{G1, F3, 0, 0, 0});
  set_log_protocol(false);
  log_end_of_search(s.get(), 3, move_entry{G1, F3, 0, 0, 0});
  EXPECT_EQ(records(), stats + "<<< SENT TO GUI <<< bestmove g1f3\n");
}

}  // namespace
