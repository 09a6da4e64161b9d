// The configuration file "Mivo.cfg": every kind of value, its edge cases and hostile files, read by config()
// directly and, end to end, by the program ("values" and the log header).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "core/board.h"
#include "search/search.h"
#include "search/strength.h"
#include "tests/pipe_session.h"
#include "uci/config.h"

namespace {

using mivo_test::scratch_dir;

// The settings a test expects or reads back, as one flat value. The initialisers are the values
// that hold when no file sets anything, so a case names only what its file changes and `{}` means
// that nothing did. The cases fill it with designated initialisers, which C++ accepts only in
// declaration order: moving a member can stop the table from compiling.
struct settings {
  int null_move = 1;
  int white_pawn = 100, white_knight = 300, white_bishop = 325, white_rook = 500, white_queen = 900;
  // Black's values are negative here because the engine's table holds them negated. The file
  // itself takes them without a sign: "BlackKnight = 310" is expected as -310, while "BlackRook =
  // -500" is refused.
  int black_queen = -900, black_rook = -500, black_bishop = -325, black_knight = -300, black_pawn = -100;
  int logging = 1;
  std::string logfile = "Mivo.log";
  int own_book = 0, book_depth = 0, hash = DEFAULT_HASH_MB;
  std::string book_file = DEFAULT_BOOK_FILE;
  int classic = 0;
  int threads = 1;
  int move_overhead = DEFAULT_MOVE_OVERHEAD_MS;
  int limit_strength = 0, elo = MAX_STRENGTH_ELO, skill_level = MAX_SKILL_LEVEL;
  // Compares all members, so a member added later is checked at once. It must then also be copied
  // in current_settings(), or it would keep its initialiser and hide what config() did.
  bool operator==(const settings&) const = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this operator. It has to stay in the
// namespace of `settings` to be found by argument-dependent lookup; without it a failure would
// show only raw bytes.
std::ostream& operator<<(std::ostream& os, const settings& s) {
  return os << "{null " << s.null_move << ", white " << s.white_pawn << ' ' << s.white_knight << ' ' << s.white_bishop
            << ' ' << s.white_rook << ' ' << s.white_queen << ", black " << s.black_queen << ' ' << s.black_rook << ' '
            << s.black_bishop << ' ' << s.black_knight << ' ' << s.black_pawn << ", logging " << s.logging
            << ", logfile '" << s.logfile << "', book " << s.own_book << '/' << s.book_depth << ", hash " << s.hash
            << ", book file '" << s.book_file << "', classic " << s.classic << ", threads " << s.threads
            << ", move overhead " << s.move_overhead << ", strength " << s.limit_strength << '/' << s.elo << '/'
            << s.skill_level << "}";
}

// The settings object config() writes, fresh for every file read.
engine_settings read_settings;

// Assigning a whole new object also resets fields that `settings` does not mirror, so nothing one
// file set carries over into the next reading.
void reset_settings() { read_settings = engine_settings{}; }

// Translates what config() wrote into the comparable form. Each member of `settings` is
// overwritten here, so none of its initialisers can pass for a value read from the engine's
// object.
settings current_settings() {
  const engine_settings& e = read_settings;
  const piece_values& value = e.classic_values;
  settings s;
  s.null_move = e.null_move_reduction;
  // The table is indexed by piece code plus 7. Black's codes are the negated white ones, so the
  // two entries of a kind lie equally far on either side of index 7, and the offset keeps the
  // index from going negative.
  s.white_pawn = value[PAWN + 7];
  s.white_knight = value[KNIGHT + 7];
  s.white_bishop = value[BISHOP + 7];
  s.white_rook = value[ROOK + 7];
  s.white_queen = value[QUEEN + 7];
  s.black_queen = value[-QUEEN + 7];
  s.black_rook = value[-ROOK + 7];
  s.black_bishop = value[-BISHOP + 7];
  s.black_knight = value[-KNIGHT + 7];
  s.black_pawn = value[-PAWN + 7];
  s.logging = e.logging;
  s.logfile = e.log_file;
  s.own_book = e.own_book;
  s.book_depth = e.book_depth;
  s.hash = e.hash_mb;
  s.book_file = e.book_file;
  s.classic = e.classic;
  s.threads = e.threads;
  s.move_overhead = e.move_overhead;
  s.limit_strength = e.limit_strength;
  s.elo = e.uci_elo;
  s.skill_level = e.skill_level;
  return s;
}

// Runs config() in `dir` and returns what it printed.
std::string run_config(const std::string& dir, int* result = nullptr) {
  // config() is given no path, so the file is chosen through the working directory. That directory
  // belongs to the whole process and has to be put back afterwards, or later tests would start in
  // this one's directory.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // Must come before config(): a refused line keeps the value already held, so the "keeping ..."
  // texts and the expected settings are right only when the reading starts from the defaults.
  reset_settings();
  // Only standard output is captured here. Callers that check standard error capture it around
  // this call; the two captures can nest because they are for different streams.
  testing::internal::CaptureStdout();
  const int r = config(&read_settings);
  const std::string out = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(old);
  if (result != nullptr) *result = r;
  return out;
}

// One file and its complete expected outcome. A case without a `report` is a claim too: config()
// must then accept or ignore every line silently.
struct config_case {
  const char* name;
  std::string text;
  settings expected;
  std::string report = "";  // what config() reports on standard error (and keeps for the log)
};

// Taking the array by reference keeps its length N, which a plain pointer would lose: a string
// built from a pointer ends at the first NUL. N - 1 leaves out the literal's own terminator, so
// "a\0b" has N = 4 and gives 3 characters.
template <std::size_t N>
std::string with_nul(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// "Mivo.cfg line N: <line>: <what>\n"
std::string report(int line, const std::string& text, const std::string& what) {
  return "Mivo.cfg line " + std::to_string(line) + ": " + text + ": " + what + "\n";
}

const config_case cases[] = {
    {"null move 3", "Nullmove = 3\n", {.null_move = 3}},
    {"null move above 9 refused",
     "Nullmove = 12\n",
     {},
     report(1, "Nullmove = 12", "not a whole number from 0 to 9; keeping 1")},
    {"null move without '=' refused", "Nullmove 3\n", {}, report(1, "Nullmove 3", "no \"=\"; keeping 1")},
    {"null move without digits refused",
     "Nullmove =\n",
     {},
     report(1, "Nullmove =", "not a whole number from 0 to 9; keeping 1")},
    {"black value stored negated", "BlackKnight = 310\n", {.black_knight = -310}},
    {"empty value refused",
     "WhitePawn =\n",
     {},
     report(1, "WhitePawn =", "not a whole number from 0 to 20000; keeping 100")},
    {"keys match whole names",
     "WhitePawnValue=150\nHashx = 32\n",
     {},
     report(1, "WhitePawnValue=150", "unknown key, line ignored") +
         report(2, "Hashx = 32", "unknown key, line ignored")},
    {"a second '=' is no number",
     "WhiteRook = 1 = 2\n",
     {},
     report(1, "WhiteRook = 1 = 2", "not a whole number from 0 to 20000; keeping 500")},
    {"negative value refused",
     "BlackRook = -500\n",
     {},
     report(1, "BlackRook = -500", "not a whole number from 0 to 20000; keeping 500")},
    {"all ten values",
     "WhitePawn = 90\nWhiteKnight = 310\nWhiteRook = 510\nWhiteBishop = 330\nWhiteQueen = 950\n"
     "BlackQueen = 940\nBlackBishop = 320\nBlackRook = 490\nBlackKnight = 290\nBlackPawn = 110\n",
     {.white_pawn = 90,
      .white_knight = 310,
      .white_bishop = 330,
      .white_rook = 510,
      .white_queen = 950,
      .black_queen = -940,
      .black_rook = -490,
      .black_bishop = -320,
      .black_knight = -290,
      .black_pawn = -110}},
    {"log file name with a blank refused",
     "Logfile = engine log.txt\n",
     {},
     report(1, "Logfile = engine log.txt", "a file name with blanks; keeping Mivo.log")},
    {"log file without a name refused", "Logfile =\n", {}, report(1, "Logfile =", "no file name; keeping Mivo.log")},
    {"log file name of a CR LF file", "Logfile = game.txt\r\n", {.logfile = "game.txt"}},
    {"lower-case key unknown", "logging = 0\n", {}, report(1, "logging = 0", "unknown key, line ignored")},
    {"blanks before the key", "  Logging = 0\n", {.logging = 0}},
    {"logging yes refused", "Logging = yes\n", {}, report(1, "Logging = yes", "not 1, 0, true or false; keeping 1")},
    {"logging false", "Logging = false\n", {.logging = 0}},
    {"logging 0", "Logging = 0\n", {.logging = 0}},
    {"logging without '=' refused", "Logging\n", {}, report(1, "Logging", "no \"=\"; keeping 1")},
    {"logging True", "Logging = 0\nLogging = True\n", {.logging = 1}},
    {"logging 1", "Logging = 0\nLogging=1\n", {.logging = 1}},
    {"own book by the key alone", "OwnBook\n", {.own_book = 1}},
    {"own book false", "OwnBook = false\n", {}},
    {"book file",
     "BookFile = /home/me/books/main.bin\r\nOwnBook = 1\n",
     {.own_book = 1, .book_file = "/home/me/books/main.bin"}},
    {"book depth and hash", "BookDepth = 12\nHash = 64\nPonder = false\n", {.book_depth = 12, .hash = 64}},
    {"book depth beyond its range refused",
     "BookDepth = 99999999999\n",
     {},
     report(1, "BookDepth = 99999999999", "not a whole number from 0 to 999; keeping 0")},
    {"classic mode 1", "ClassicMode = 1\n", {.classic = 1}},
    {"classic mode true", "ClassicMode = true\n", {.classic = 1}},
    {"classic mode 0", "ClassicMode = 1\nClassicMode = 0\n", {}},
    {"threads 4", "Threads = 4\n", {.threads = 4}},
    {"threads 1024", "Threads = 1024\n", {.threads = 1024}},
    {"threads above 1024 refused",
     "Threads = 1025\n",
     {},
     report(1, "Threads = 1025", "not a whole number from 1 to 1024; keeping 1")},
    {"threads 0 refused",
     "Threads = 8\nThreads = 0\n",
     {.threads = 8},
     report(2, "Threads = 0", "not a whole number from 1 to 1024; keeping 8")},
    {"move overhead 250", "MoveOverhead = 250\n", {.move_overhead = 250}},
    {"move overhead 0", "MoveOverhead = 0\n", {.move_overhead = 0}},
    {"move overhead above 5000 refused",
     "MoveOverhead = 5001\n",
     {},
     report(1, "MoveOverhead = 5001", "not a whole number from 0 to 5000; keeping 10")},
    {"strength limited", "LimitStrength = 1\nElo = 1700\n", {.limit_strength = 1, .elo = 1700}},
    {"strength scale ends", "LimitStrength = true\nElo = 1350\nElo = 2850\n", {.limit_strength = 1}},
    {"skill level", "SkillLevel = 0\nSkillLevel = 7\n", {.skill_level = 7}},
    {"strength off again", "LimitStrength = 1\nLimitStrength = false\n", {}},
    {"elo outside the scale refused",
     "Elo = 1349\nElo = 2851\n",
     {},
     report(1, "Elo = 1349", "not a whole number from 1350 to 2850; keeping 2850") +
         report(2, "Elo = 2851", "not a whole number from 1350 to 2850; keeping 2850")},
    {"skill level above 20 refused",
     "SkillLevel = 21\n",
     {},
     report(1, "SkillLevel = 21", "not a whole number from 0 to 20; keeping 20")},
    {"comments, blank lines, CR LF",
     "# engine settings\n\n; more\nNullmove = 2\r\nHash = 16\r\n",
     {.null_move = 2, .hash = 16}},
    {"no line end at the end", "Nullmove = 4", {.null_move = 4}},
    // Tabs are blanks.
    {"tabs around the '='", "Hash\t=\t32\n", {.hash = 32}},
    // Hostile files.
    {"hash not a number refused",
     "Hash = abc\nHash =\nHash = -64\n",
     {},
     report(1, "Hash = abc", "not a whole number from 0 to 65536; keeping 16") +
         report(2, "Hash =", "not a whole number from 0 to 65536; keeping 16") +
         report(3, "Hash = -64", "not a whole number from 0 to 65536; keeping 16")},
    {"huge piece value refused",
     "WhiteQueen = 99999999999999999999999999\n",
     {},
     report(1, "WhiteQueen = 99999999999999999999999999", "not a whole number from 0 to 20000; keeping 900")},
    {"huge hash refused",
     "Hash = 99999999999999999999999\n",
     {},
     report(1, "Hash = 99999999999999999999999", "not a whole number from 0 to 65536; keeping 16")},
    {"hash just beyond the range refused",
     "Hash = 65537\n",
     {},
     report(1, "Hash = 65537", "not a whole number from 0 to 65536; keeping 16")},
    {"hash at the top of the range", "Hash = 65536\n", {.hash = 65536}},
    {"no table", "Hash = 0\n", {.hash = 0}},
    {"a long comment is one line", "#" + std::string(1000, 'x') + "Nullmove = 4\n", {}},
    {"very long run of digits",
     "WhitePawn = " + std::string(100000, '9') + "\nBlackPawn = 90\n",
     {.black_pawn = -90},
     report(1, "WhitePawn = " + std::string(68, '9') + "...", "not a whole number from 0 to 20000; keeping 100")},
    {"very long log file name refused",
     "Logfile = " + std::string(1000, 'a') + "\n",
     {},
     report(1, "Logfile = " + std::string(70, 'a') + "...", "a file name longer than 255; keeping Mivo.log")},
    {"NUL bytes and binary junk",
     with_nul("Nullmove = 2\0junk\n\xff\xfe\x01Hash\n") + "Hash = 3\n",
     {.null_move = 2, .hash = 3},
     report(2, "\xff\xfe\x01Hash", "unknown key, line ignored")},
};

TEST(Config, Cases) {
  scratch_dir dir;
  // With an empty path run_config() would have no directory to change into, so the test ends here
  // instead of failing in each case.
  ASSERT_FALSE(dir.path().empty());
  for (const config_case& c : cases) {
    dir.write("Mivo.cfg", c.text);
    // Starts at a value other than the expected 0, so a result that was never stored cannot pass.
    int result = -1;
    testing::internal::CaptureStderr();
    const std::string out = run_config(dir.path(), &result);
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole of standard output is compared, so a report that strayed there from standard error
    // would fail the case.
    EXPECT_EQ(out, "loading: Mivo.cfg\n") << c.name;
    EXPECT_EQ(err, c.report) << c.name;
    // The kept reports carry no line end; adding one to each makes them comparable with the text
    // on standard error. As the cases share one process, equality also shows that the list holds
    // the reports of the latest file only.
    std::string kept;
    for (const std::string& r : config_reports()) kept += r + "\n";
    EXPECT_EQ(kept, c.report) << c.name;
    // Refused lines are no failure of config(): the result is 0 even for files in which no line is
    // accepted.
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(current_settings(), c.expected) << c.name;
  }
  // Leaves the shared object at its defaults, not at the values of the last case.
  reset_settings();
}

// The file is optional: no file is no warning.
TEST(Config, MissingFileKeepsDefaults) {
  scratch_dir dir;
  int result = -1;
  testing::internal::CaptureStderr();
  // Without a file even the "loading:" line is absent, and the result is still 0.
  EXPECT_EQ(run_config(dir.path(), &result), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(current_settings(), settings{});
}

// Unlike a missing file, something that has the name but cannot be read as a file earns a warning.
// The "loading:" line stays away and the defaults hold in both situations.
TEST(Config, DirectoryNamedLikeTheFile) {
  scratch_dir dir;
  std::filesystem::create_directory(dir.file("Mivo.cfg"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_config(dir.path()), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: couldn't open Mivo.cfg\n");
  EXPECT_EQ(current_settings(), settings{});
}

// End to end: the program reads the file at start-up, "values" shows the table, the log header repeats it.
TEST(ConfigSession, ValuesAndLogHeader) {
  scratch_dir dir;
  // The third line holds a number far beyond the range, so the run shows a refusal among accepted
  // lines: the lines after it must still take effect.
  dir.write("Mivo.cfg",
            "Nullmove = 3\nWhiteKnight = 310\nBlackBishop = 99999999999999999999\nHash = 32\nOwnBook\n"
            "BookDepth = 6\nLogfile = game.txt\n");
  const std::string out = mivo_test::run_script(dir.path(), "values\nquit\n");
  EXPECT_NE(out.find("loading: Mivo.cfg"), std::string::npos) << out;
  // The listing shows black's values without their sign. White's knight has the 310 from the file,
  // while black's bishop stays at 325 because its line was refused.
  const std::string values =
      "\nPiece values:\nwhite pawn: 100\nwhite knight: 310\nwhite bishop: 325\nwhite rook: 500\n"
      "white queen: 900\nblack queen: 900\nblack rook: 500\nblack bishop: 325\nblack knight: 300\n"
      "black pawn: 100";
  EXPECT_NE(out.find(values), std::string::npos) << out;

  // The log must go to the name from the file alone, which requires the settings to be read before
  // the log is opened.
  EXPECT_FALSE(dir.exists("Mivo.log"));
  const std::string log = dir.read("game.txt");
  // Begins with the line end after the date, since the date differs from run to run; that first
  // line is checked by its prefix only.
  const std::string header_tail =
      "\nmivo-zentrik\nversion: 0.0380\nvalues read from file: Mivo.cfg\nnullmove set to depth: 3"
      "\nhashsize: 32 MB\nown book: 1"
      "\nuse book to depth: 6\nbook file: /usr/share/games/gnuchess/book.bin\npiece values: \nwhite pawn: 100\nwhite "
      "knight: 310"
      "\nwhite bishop: 325\nwhite rook: 500\nwhite queen: 900\nblack queen: 900\nblack rook: 500"
      "\nblack bishop: 325\nblack knight: 300\nblack pawn: 100";
  // The value refused is reported on standard error and in the log, and the default kept.
  const std::string report =
      "Mivo.cfg line 3: BlackBishop = 99999999999999999999: not a whole number from 0 to 20000; keeping 325";
  EXPECT_NE(out.find(report + "\n"), std::string::npos) << out;
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(log.rfind("date: ", 0), 0u) << log;
  // Checks the order as well: the report comes after the header and before the first command,
  // although the file was read before the header was written. Keeping the reports for later is
  // what makes this possible.
  EXPECT_NE(log.find(header_tail + "\n" + report + "\nmivo: values\nmivo: quit"), std::string::npos) << log;
}

// A log that cannot be created switches logging off; the engine runs as usual.
TEST(ConfigSession, UnusableLogFileNames) {
  // Four ways for the log to fail: the name of a directory, a path through a directory that does
  // not exist, a path through a regular file, and the configuration file itself.
  const char* names[] = {"Logfile = subdir\n", "Logfile = missing/dir/x.log\n", "Logfile = Mivo.cfg/x.log\n",
                         "Logfile = Mivo.cfg\n"};
  for (const char* line : names) {
    scratch_dir dir;
    // Makes the first name an existing directory; without it "subdir" would be an ordinary, usable
    // file name.
    std::filesystem::create_directory(dir.file("subdir"));
    dir.write("Mivo.cfg", line);
    int status = -1;
    // The answer to "fen", together with exit status 0, shows that commands are still carried out
    // without a log.
    const std::string out = mivo_test::run_script(dir.path(), "fen\nquit\n", &status);
    EXPECT_EQ(status, 0) << line;
    EXPECT_NE(out.find("fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), std::string::npos)
        << line << out;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("subdir"))) << line;
    // A failed name must not lead to a log under the default name either.
    EXPECT_FALSE(dir.exists("Mivo.log")) << line;
    EXPECT_EQ(dir.read("Mivo.cfg"), line);  // the log never replaces the configuration file
  }
}

// Logging is on by default and would go to Mivo.log, so the absence of that file after a session
// with commands shows that the setting took effect.
TEST(ConfigSession, LoggingOffCreatesNoFile) {
  scratch_dir dir;
  dir.write("Mivo.cfg", "Logging = 0\n");
  int status = -1;
  mivo_test::run_script(dir.path(), "fen\nquit\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(dir.exists("Mivo.log"));
}

}  // namespace
