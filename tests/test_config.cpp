// The configuration file "Mivo.cfg": every kind of value, its edge cases and hostile files, read by config()
// directly and, end to end, by the program ("values" and the log header).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "core/board.h"
#include "search/search.h"
#include "tests/pipe_session.h"
#include "uci/config.h"

namespace {

using mivo_test::scratch_dir;

struct settings {
  int null_move = 1;
  int white_pawn = 100, white_knight = 300, white_bishop = 325, white_rook = 500, white_queen = 900;
  int black_queen = -900, black_rook = -500, black_bishop = -325, black_knight = -300, black_pawn = -100;
  int logging = 1;
  std::string logfile = "Mivo.log";
  int own_book = 0, book_depth = 0, hash = DEFAULT_HASH_MB;
  std::string book_file = DEFAULT_BOOK_FILE;
  int classic = 0;
  int threads = 1;
  bool operator==(const settings&) const = default;
};

std::ostream& operator<<(std::ostream& os, const settings& s) {
  return os << "{null " << s.null_move << ", white " << s.white_pawn << ' ' << s.white_knight << ' ' << s.white_bishop
            << ' ' << s.white_rook << ' ' << s.white_queen << ", black " << s.black_queen << ' ' << s.black_rook << ' '
            << s.black_bishop << ' ' << s.black_knight << ' ' << s.black_pawn << ", logging " << s.logging
            << ", logfile '" << s.logfile << "', book " << s.own_book << '/' << s.book_depth << ", hash " << s.hash
            << ", book file '" << s.book_file << "', classic " << s.classic << ", threads " << s.threads << "}";
}

// The settings object config() writes, fresh for every file read.
engine_settings read_settings;

void reset_settings() { read_settings = engine_settings{}; }

settings current_settings() {
  const engine_settings& e = read_settings;
  const piece_values& value = e.classic_values;
  settings s;
  s.null_move = e.null_move_reduction;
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
  return s;
}

// Runs config() in `dir` and returns what it printed.
std::string run_config(const std::string& dir, int* result = nullptr) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  reset_settings();
  testing::internal::CaptureStdout();
  const int r = config(&read_settings);
  const std::string out = testing::internal::GetCapturedStdout();
  std::filesystem::current_path(old);
  if (result != nullptr) *result = r;
  return out;
}

struct config_case {
  const char* name;
  std::string text;
  settings expected;
};

template <std::size_t N>
std::string with_nul(const char (&text)[N]) {
  return std::string(text, N - 1);
}

const std::string long_prefix = "#" + std::string(248, 'x');  // fills the first 249-character piece exactly

const config_case cases[] = {
    {"null move 3", "Nullmove = 3\n", {.null_move = 3}},
    {"null move above 9 ignored", "Nullmove = 12\n", {}},
    {"null move without '=' unchanged", "Nullmove 3\n", {}},
    {"null move without digits is 0", "Nullmove =\n", {.null_move = 0}},
    {"black value stored negated", "BlackKnight = 310\n", {.black_knight = -310}},
    {"empty value is 0", "WhitePawn =\n", {.white_pawn = 0}},
    {"text between key and '='", "WhitePawnValue=150\n", {.white_pawn = 150}},
    {"digits after every '=' appended", "WhiteRook = 1 = 2\n", {.white_rook = 12}},
    {"minus sign is no digit", "BlackRook = -500\n", {.black_rook = 0}},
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
    {"log file name ends at a blank", "Logfile = engine log.txt\n", {.logfile = "engine"}},
    {"log file without a name", "Logfile =\n", {.logfile = ""}},
    {"log file name of a CR LF file", "Logfile = game.txt\r\n", {.logfile = "game.txt"}},
    {"lower-case key ignored", "logging = 0\n", {}},
    {"key not in the first column", "  Logging = 0\n", {}},
    {"logging yes is off", "Logging = yes\n", {.logging = 0}},
    {"logging false", "Logging = false\n", {.logging = 0}},
    {"logging 0", "Logging = 0\n", {.logging = 0}},
    {"logging without '=' is off", "Logging\n", {.logging = 0}},
    {"logging True", "Logging = 0\nLogging = True\n", {.logging = 1}},
    {"logging 1", "Logging = 0\nLogging=1\n", {.logging = 1}},
    {"own book by presence", "OwnBook = false\n", {.own_book = 1}},
    {"book file",
     "BookFile = /home/me/books/main.bin\r\nOwnBook = 1\n",
     {.own_book = 1, .book_file = "/home/me/books/main.bin"}},
    {"book depth and hash", "BookDepth = 12\nHash = 64\nPonder = false\n", {.book_depth = 12, .hash = 64}},
    {"classic mode 1", "ClassicMode = 1\n", {.classic = 1}},
    {"classic mode true", "ClassicMode = true\n", {.classic = 1}},
    {"classic mode 0", "ClassicMode = 1\nClassicMode = 0\n", {}},
    {"threads 4", "Threads = 4\n", {.threads = 4}},
    {"threads 1024", "Threads = 1024\n", {.threads = 1024}},
    {"threads above 1024 ignored", "Threads = 1025\n", {}},
    {"threads 0 ignored", "Threads = 8\nThreads = 0\n", {.threads = 8}},
    {"comments, blank lines, CR LF",
     "# engine settings\n\nNullmove = 2\r\nHash = 16\r\n",
     {.null_move = 2, .hash = 16}},
    {"no line end at the end", "Nullmove = 4", {.null_move = 4}},
    // Hostile files.
    {"huge piece value clamped", "WhiteQueen = 99999999999999999999999999\n", {.white_queen = MAX_CONFIG_PIECE_VALUE}},
    {"huge black value clamped", "BlackPawn = 4294967396\n", {.black_pawn = -MAX_CONFIG_PIECE_VALUE}},
    // A size beyond the option's range keeps the default.
    {"huge hash ignored", "Hash = 99999999999999999999999\n", {}},
    {"hash just beyond the range ignored", "Hash = 65537\n", {}},
    {"hash at the top of the range", "Hash = 65536\n", {.hash = 65536}},
    {"no table", "Hash = 0\n", {.hash = 0}},
    {"huge null move ignored", "Nullmove = 99999999999999999999\n", {}},
    {"rest of a long line read as a line", long_prefix + "Nullmove = 4\n", {.null_move = 4}},
    {"very long run of digits",
     "WhitePawn = " + std::string(100000, '9') + "\nBlackPawn = 90\n",
     {.white_pawn = MAX_CONFIG_PIECE_VALUE, .black_pawn = -90}},
    {"very long log file name cut at the piece",
     "Logfile = " + std::string(1000, 'a') + "\n",
     {.logfile = std::string(249 - 10, 'a')}},
    {"NUL bytes and binary junk",
     with_nul("Nullmove = 2\0junk\n\xff\xfe\x01Hash\n") + "Hash = 3\n",
     {.null_move = 2, .hash = 3}},
};

TEST(Config, Cases) {
  scratch_dir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const config_case& c : cases) {
    dir.write("Mivo.cfg", c.text);
    int result = -1;
    const std::string out = run_config(dir.path(), &result);
    EXPECT_EQ(out, "loading: Mivo.cfg") << c.name;
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(current_settings(), c.expected) << c.name;
  }
  reset_settings();
}

TEST(Config, MissingFileKeepsDefaults) {
  scratch_dir dir;
  int result = -1;
  EXPECT_EQ(run_config(dir.path(), &result), "warning: couldn't open Mivo.cfg");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(current_settings(), settings{});
}

TEST(Config, DirectoryNamedLikeTheFile) {
  scratch_dir dir;
  std::filesystem::create_directory(dir.file("Mivo.cfg"));
  const std::string out = run_config(dir.path());
  EXPECT_NE(out.find("Mivo.cfg"), std::string::npos);
  EXPECT_EQ(current_settings(), settings{});
}

// End to end: the program reads the file at start-up, "values" shows the table, the log header repeats it.
TEST(ConfigSession, ValuesAndLogHeader) {
  scratch_dir dir;
  dir.write("Mivo.cfg",
            "Nullmove = 3\nWhiteKnight = 310\nBlackBishop = 99999999999999999999\nHash = 32\nOwnBook\n"
            "BookDepth = 6\nLogfile = game.txt\n");
  const std::string out = mivo_test::run_script(dir.path(), "values\nquit\n");
  EXPECT_NE(out.find("loading: Mivo.cfg"), std::string::npos) << out;
  const std::string values =
      "\nPiece values:\nwhite pawn: 100\nwhite knight: 310\nwhite bishop: 325\nwhite rook: 500\n"
      "white queen: 900\nblack queen: 900\nblack rook: 500\nblack bishop: 20000\nblack knight: 300\n"
      "black pawn: 100";
  EXPECT_NE(out.find(values), std::string::npos) << out;

  EXPECT_FALSE(dir.exists("Mivo.log"));
  const std::string log = dir.read("game.txt");
  const std::string header_tail =
      "\nmivo-zentrik\nversion: 0.0380\nvalues read from file: Mivo.cfg\nnullmove set to depth: 3"
      "\nhashsize: 32 MB\nown book: 1"
      "\nuse book to depth: 6\nbook file: /usr/share/games/gnuchess/book.bin\npiece values: \nwhite pawn: 100\nwhite "
      "knight: 310"
      "\nwhite bishop: 325\nwhite rook: 500\nwhite queen: 900\nblack queen: 900\nblack rook: 500"
      "\nblack bishop: 20000\nblack knight: 300\nblack pawn: 100";
  EXPECT_EQ(log.rfind("date: ", 0), 0u) << log;
  EXPECT_NE(log.find(header_tail + "\nmivo: values\nmivo: quit"), std::string::npos) << log;
}

// A log that cannot be created switches logging off; the engine runs as usual.
TEST(ConfigSession, UnusableLogFileNames) {
  const char* names[] = {"Logfile = subdir\n", "Logfile = missing/dir/x.log\n", "Logfile =\n",
                         "Logfile = Mivo.cfg/x.log\n"};
  for (const char* line : names) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("subdir"));
    dir.write("Mivo.cfg", line);
    int status = -1;
    const std::string out = mivo_test::run_script(dir.path(), "fen\nquit\n", &status);
    EXPECT_EQ(status, 0) << line;
    EXPECT_NE(out.find("fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), std::string::npos)
        << line << out;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("subdir"))) << line;
    EXPECT_FALSE(dir.exists("Mivo.log")) << line;
  }
}

TEST(ConfigSession, LoggingOffCreatesNoFile) {
  scratch_dir dir;
  dir.write("Mivo.cfg", "Logging = 0\n");
  int status = -1;
  mivo_test::run_script(dir.path(), "fen\nquit\n", &status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(dir.exists("Mivo.log"));
}

}  // namespace
