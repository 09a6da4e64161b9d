// `mivo datagen`: its words, the games it plays and the training lines it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/attack.h"
#include "movegen/movegen.h"
#include "pipe_session.h"
#include "position_fixture.h"
#include "search/datagen.h"

namespace {

// Small, quick games: enough nodes for a sensible move, few enough for a unit test.
constexpr uint64_t TEST_NODES = 300;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

datagen_options small_run(const std::string& output, uint64_t seed) {
  datagen_options o;
  o.output = output;
  o.games = 2;
  o.nodes = TEST_NODES;
  o.seed = seed;
  return o;
}

// Splits "<FEN> | <result>"; false when the line is not in that form.
bool split_line(const std::string& line, std::string* fen, std::string* result) {
  const std::size_t bar = line.find(" | ");
  if (bar == std::string::npos) return false;
  *fen = line.substr(0, bar);
  *result = line.substr(bar + 3);
  return true;
}

TEST(Datagen, ReadsItsWords) {
  struct word_case {
    std::vector<const char*> words;
    bool accepted;
    int games;
    uint64_t nodes, seed;
    int random_plies;
    const char* openings;
  };
  const word_case cases[] = {
      {{"out.txt"}, true, DATAGEN_DEFAULT_GAMES, DATAGEN_DEFAULT_NODES, DATAGEN_DEFAULT_SEED,
       DATAGEN_DEFAULT_RANDOM_PLIES, ""},
      {{"out.txt", "seed", "9", "games", "3", "nodes", "700", "random-plies", "0", "openings", "o.epd"}, true, 3, 700,
       9, 0, "o.epd"},
      {{}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "games"}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "games", "0"}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "games", "-4"}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "nodes", "12x"}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "nodes", "10"}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "random-plies", "41"}, false, 0, 0, 0, 0, ""},
      {{"out.txt", "depth", "5"}, false, 0, 0, 0, 0, ""},
  };
  for (const word_case& c : cases) {
    datagen_options o;
    o.games = -1;  // left alone on refusal
    const std::string refused = parse_datagen_arguments(static_cast<int>(c.words.size()), c.words.data(), &o);
    const std::string shown = c.words.empty() ? "(none)" : c.words.back();
    ASSERT_EQ(refused.empty(), c.accepted) << shown << ": " << refused;
    if (!c.accepted) {
      EXPECT_EQ(o.games, -1) << shown;
      continue;
    }
    EXPECT_EQ(o.output, "out.txt");
    EXPECT_EQ(o.games, c.games);
    EXPECT_EQ(o.nodes, c.nodes);
    EXPECT_EQ(o.seed, c.seed);
    EXPECT_EQ(o.random_plies, c.random_plies);
    EXPECT_EQ(o.openings, c.openings);
  }
}

// Two games written to a file: every line is a FEN the checked reader accepts, of a position not in check, with
// a result of 1.0, 0.5 or 0.0; the lines are exactly those of the two games played again from the same seed, each
// with its own game's result; and the same seed writes the same file, another seed another one.
TEST(Datagen, WritesQuietPositionsWithTheirGameResult) {
  mivo_fixture::startup();
  const mivo_test::scratch_dir dir;
  ASSERT_EQ(run_datagen(small_run(dir.file("a.txt"), 5)), 0);
  ASSERT_EQ(run_datagen(small_run(dir.file("b.txt"), 5)), 0);
  ASSERT_EQ(run_datagen(small_run(dir.file("c.txt"), 6)), 0);
  const std::string written = dir.read("a.txt");
  EXPECT_EQ(written, dir.read("b.txt"));
  EXPECT_NE(written, dir.read("c.txt"));

  const std::vector<std::string> lines = lines_of(written);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    std::string fen, result;
    ASSERT_TRUE(split_line(line, &fen, &result)) << line;
    EXPECT_TRUE(result == "1.0" || result == "0.5" || result == "0.0") << line;
    board_data b = mivo_fixture::setup(fen);
    EXPECT_EQ(in_check(&b), 0) << fen;
    EXPECT_GT(count_legal_moves(&b), 0) << fen;
  }

  datagen_context c;
  ASSERT_EQ(datagen_open(small_run("", 5), &c), "");
  std::vector<std::string> expected;
  for (int g = 0; g < 2; ++g) {
    datagen_game game;
    play_datagen_game(&c, &game);
    for (const std::string& fen : game.positions) expected.push_back(datagen_line(fen, game.result));
  }
  EXPECT_EQ(lines, expected);
}

// Games from one given position with no random plies end the way the rules say, with the matching result.
TEST(Datagen, EndsGamesByTheRules) {
  struct end_case {
    const char* fen;
    game_end end;
    int result;
  };
  const end_case cases[] = {
      {"k7/8/1K6/8/8/8/7Q/8 w - - 0 1", game_end::checkmate, WHITE_WINS},   // Qh8 mates
      {"8/7q/8/8/8/1k6/8/K7 b - - 0 1", game_end::checkmate, WHITE_LOSES},  // Qh1 mates
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", game_end::stalemate, GAME_DRAWN},
      {"8/8/3k4/8/2b5/8/3KB3/8 w - - 0 1", game_end::insufficient_material, GAME_DRAWN},  // bishops on light squares
      {"8/8/3k4/8/8/3K4/3N4/8 b - - 0 1", game_end::insufficient_material, GAME_DRAWN},
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 99 80", game_end::fifty_moves, GAME_DRAWN},
  };
  mivo_fixture::startup();
  const mivo_test::scratch_dir dir;
  for (const end_case& e : cases) {
    dir.write("opening.epd", std::string(e.fen) + "\n");
    datagen_options o = small_run("", 1);
    o.openings = dir.file("opening.epd");
    o.random_plies = 0;
    datagen_context c;
    ASSERT_EQ(datagen_open(o, &c), "") << e.fen;
    datagen_game game;
    play_datagen_game(&c, &game);
    EXPECT_EQ(game.end, e.end) << e.fen << " ended in " << game.final_fen;
    EXPECT_EQ(game.result, e.result) << e.fen;
    EXPECT_TRUE(game.positions.empty()) << e.fen;  // the opening plies are never kept
    board_data last = mivo_fixture::setup(game.final_fen);
    if (e.end == game_end::checkmate) {
      EXPECT_NE(in_check(&last), 0) << game.final_fen;
      EXPECT_EQ(last.color == WHITE ? WHITE_LOSES : WHITE_WINS, e.result) << game.final_fen;
    }
    EXPECT_EQ(count_legal_moves(&last) == 0, e.end == game_end::checkmate || e.end == game_end::stalemate)
        << game.final_fen;
  }
}

// Sensible positions are refused as openings when a line does not parse, and the command fails on it.
TEST(Datagen, RefusesABadOpeningsFile) {
  mivo_fixture::startup();
  const mivo_test::scratch_dir dir;
  dir.write("bad.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ;\n8/8/8/8/8/8/8/8 w - - ;\n");
  datagen_options o = small_run(dir.file("out.txt"), 1);
  o.openings = dir.file("bad.epd");
  datagen_context c;
  EXPECT_NE(datagen_open(o, &c).find("line 2"), std::string::npos);
  o.openings = dir.file("missing.epd");
  EXPECT_NE(datagen_open(o, &c), "");
  EXPECT_NE(run_datagen(o), 0);
}

// The program's command line reaches the generator, and refuses words it cannot read.
TEST(Datagen, RunsFromTheCommandLine) {
  const mivo_test::scratch_dir dir;
  const std::string program = MIVO_BINARY;
  const std::string out = dir.file("cli.txt");
  ASSERT_EQ(std::system((program + " datagen " + out + " games 1 nodes 200 seed 3 2>/dev/null").c_str()), 0);
  const std::vector<std::string> lines = lines_of(dir.read("cli.txt"));
  ASSERT_FALSE(lines.empty());
  std::string fen, result;
  EXPECT_TRUE(split_line(lines.front(), &fen, &result)) << lines.front();
  EXPECT_NE(std::system((program + " datagen " + out + " games none 2>/dev/null").c_str()), 0);
}

}  // namespace
