// `mivo datagen` and `mivo datagen-convert`: their words, the games played, the training records and lines
// written, and the files appended to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/training_record.h"
#include "movegen/attack.h"
#include "movegen/movegen.h"
#include "pipe_session.h"
#include "position_fixture.h"
#include "search/datagen.h"
#include "search/training_file.h"
#include "test_perft_suite.h"

namespace {

// Small, quick games: enough nodes for a sensible move, few enough for a unit test.
constexpr uint64_t TEST_NODES = 300;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

datagen_options small_run(const std::string& output, uint64_t seed, datagen_format format = datagen_format::text) {
  datagen_options o;
  o.output = output;
  o.games = 2;
  o.nodes = TEST_NODES;
  o.seed = seed;
  o.format = format;
  return o;
}

// The records of a binary file, in order.
std::vector<training_record> records_of(const std::string& bytes) {
  std::vector<training_record> out(bytes.size() / sizeof(training_record));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(training_record));
  return out;
}

bool same_record(const training_record& a, const training_record& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
    datagen_options expected;
  };
  const word_case accepted[] = {
      {{"out.bin"}, {.output = "out.bin"}},
      {{"out.bin", "seed", "9", "games", "0", "nodes", "700", "random-plies", "0", "threads", "10", "chess960", "35",
        "progress", "p.log"},
       {.output = "out.bin",
        .games = 0,
        .nodes = 700,
        .seed = 9,
        .random_plies = 0,
        .threads = 10,
        .chess960_percent = 35,
        .progress = "p.log"}},
      // The tuner's text and the openings files are standard chess: no Chess960 games unless asked.
      {{"out.txt", "format", "text"}, {.output = "out.txt", .chess960_percent = 0, .format = datagen_format::text}},
      {{"out.bin", "openings", "o.epd", "chess960", "0"},
       {.output = "out.bin", .openings = "o.epd", .chess960_percent = 0}},
  };
  for (const word_case& c : accepted) {
    datagen_options o;
    const std::string refused = parse_datagen_arguments(static_cast<int>(c.words.size()), c.words.data(), &o);
    const std::string shown = c.words.back();
    ASSERT_EQ(refused, "") << shown;
    const datagen_options& e = c.expected;
    EXPECT_EQ(o.output, e.output) << shown;
    EXPECT_EQ(o.games, e.games) << shown;
    EXPECT_EQ(o.nodes, e.nodes) << shown;
    EXPECT_EQ(o.seed, e.seed) << shown;
    EXPECT_EQ(o.openings, e.openings) << shown;
    EXPECT_EQ(o.random_plies, e.random_plies) << shown;
    EXPECT_EQ(o.threads, e.threads) << shown;
    EXPECT_EQ(o.chess960_percent, e.chess960_percent) << shown;
    EXPECT_EQ(o.format, e.format) << shown;
    EXPECT_EQ(o.progress, e.progress) << shown;
  }
  const std::vector<const char*> refused[] = {
      {},
      {"out.bin", "games"},
      {"out.bin", "games", "-4"},
      {"out.bin", "nodes", "12x"},
      {"out.bin", "nodes", "10"},
      {"out.bin", "random-plies", "41"},
      {"out.bin", "threads", "0"},
      {"out.bin", "chess960", "101"},
      {"out.bin", "format", "csv"},
      {"out.bin", "depth", "5"},
      {"out.txt", "format", "text", "chess960", "5"},
      {"out.bin", "openings", "o.epd", "chess960", "5"},
  };
  for (const std::vector<const char*>& words : refused) {
    datagen_options o;
    o.threads = -1;  // left alone on refusal
    const std::string shown = words.empty() ? "(none)" : words.back();
    EXPECT_NE(parse_datagen_arguments(static_cast<int>(words.size()), words.data(), &o), "") << shown;
    EXPECT_EQ(o.threads, -1) << shown;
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
    play_datagen_game(&c, static_cast<uint64_t>(g), &game);
    for (const datagen_position& kept : game.positions) expected.push_back(datagen_line(kept.fen, game.result));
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
    play_datagen_game(&c, 0, &game);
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

// The program's command line reaches the generator and the converter: a run appends whole records, a file that
// holds no whole number of records is refused and left as it was, and words it cannot read are refused.
TEST(Datagen, RunsFromTheCommandLine) {
  const mivo_test::scratch_dir dir;
  const std::string program = MIVO_BINARY;
  const std::string out = dir.file("cli.bin");
  const std::string run = program + " datagen " + out + " games 1 nodes 200 seed 3 2>/dev/null";
  ASSERT_EQ(std::system(run.c_str()), 0);
  const std::string first = dir.read("cli.bin");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.size() % sizeof(training_record), 0u);
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(dir.read("cli.bin"), first + first);  // game 0 of seed 3 again, appended

  dir.write("cli.bin", first + "x");
  EXPECT_NE(std::system(run.c_str()), 0);
  EXPECT_EQ(dir.read("cli.bin"), first + "x");
  EXPECT_NE(std::system((program + " datagen " + out + " games none 2>/dev/null").c_str()), 0);

  dir.write("in.txt", "8/8/3k4/8/8/3K4/3R4/8 w - - 4 60 | 512 | 1.0\n");
  const std::string convert = program + " datagen-convert - " + dir.file("c.bin") + " < " + dir.file("in.txt");
  ASSERT_EQ(std::system((convert + " 2>/dev/null").c_str()), 0);
  const std::vector<training_record> converted = records_of(dir.read("c.bin"));
  ASSERT_EQ(converted.size(), 1u);
  EXPECT_EQ(converted[0].score, 512);
  EXPECT_EQ(converted[0].fullmove, 60);
  EXPECT_NE(
      std::system(
          (program + " datagen-convert " + dir.file("missing.txt") + " " + dir.file("c.bin") + " 2>/dev/null").c_str()),
      0);
}

// A record holds what the position holds: the pieces square by square (read here from the board's mailbox, not
// from the square sets the record is made from), the side to move, the counters, the score and result as given,
// and the Chess960 flag.
TEST(TrainingRecord, HoldsThePosition) {
  struct record_case {
    const char* fen;
    bool chess960;
    int white_score;
    uint8_t result;
    int fifty, fullmove;
  };
  const record_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 25, TRAINING_DRAW, 0, 1},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 17", false, -140, TRAINING_WHITE_LOST, 3,
       17},
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 99 80", false, 40000, TRAINING_WHITE_WON, 99, 80},  // clamped to int16
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, 7, TRAINING_DRAW, 2, 9},
  };
  for (const record_case& c : cases) {
    const board_data b = mivo_fixture::setup(c.fen, c.chess960);
    const training_record r = training_record_of(&b, c.white_score, c.result, c.chess960);
    uint8_t squares[64];
    unpack_training_board(r, squares);
    int pieces = 0;
    for (int rank = 1; rank <= 8; ++rank)
      for (int file = 1; file <= 8; ++file) {
        const int code = b.board[square_index(file, rank)];
        const uint8_t nibble = squares[(rank - 1) * 8 + file - 1];
        pieces += code != EMPTY;
        EXPECT_EQ(training_piece_kind(nibble), code < 0 ? -code : code)
            << c.fen << " file " << file << " rank " << rank;
        if (code != EMPTY) {
          EXPECT_EQ(training_piece_black(nibble), code < 0) << c.fen;
        }
      }
    EXPECT_EQ(std::popcount(r.occupancy), pieces) << c.fen;
    EXPECT_EQ(r.side_to_move, b.color == WHITE ? 0 : 1) << c.fen;
    EXPECT_EQ(r.fifty, c.fifty) << c.fen;
    EXPECT_EQ(r.fullmove, c.fullmove) << c.fen;
    EXPECT_EQ(r.score, std::clamp(c.white_score, -32767, 32767)) << c.fen;
    EXPECT_EQ(r.result, c.result) << c.fen;
    EXPECT_EQ(r.flags, c.chess960 ? TRAINING_FLAG_CHESS960 : 0) << c.fen;
  }
}

// The Chess960 arrangements: 960 different ones, each with the bishops on squares of both colours and the king
// between the rooks, number 518 the standard one; each sets up in Chess960 mode with all four castling rights.
TEST(Datagen, NumbersTheChess960Arrangements) {
  EXPECT_EQ(chess960_start_fen(518), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  EXPECT_EQ(chess960_start_fen(0), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
  std::set<std::string> seen;
  for (int n = 0; n < 960; ++n) {
    const std::string fen = chess960_start_fen(n);
    const std::string rank = fen.substr(0, 8);
    seen.insert(rank);
    EXPECT_EQ((rank.find('b') + rank.rfind('b')) % 2, 1u) << fen;
    EXPECT_LT(rank.find('r'), rank.find('k')) << fen;
    EXPECT_GT(rank.rfind('r'), rank.find('k')) << fen;
    const board_data b = mivo_fixture::setup(fen, true);
    EXPECT_EQ(b.moved[MOVED_WHITE_KING] + b.moved[MOVED_BLACK_KING], 0) << fen;
    for (int flag = MOVED_WHITE_SHORT_ROOK; flag <= MOVED_BLACK_LONG_ROOK; ++flag) EXPECT_EQ(b.moved[flag], 0) << fen;
  }
  EXPECT_EQ(seen.size(), 960u);
}

// Standard positions read as Chess960 positions, their castling rights written as rook files, have the published
// move counts: a Chess960 record of a standard arrangement plays standard chess.
TEST(Datagen, StandardChessStaysRightInChess960Mode) {
  const auto suite = mivo_perft::read_suite(mivo_perft::suite_path("standard.epd"));
  ASSERT_GT(suite.size(), 0u);
  int castling_positions = 0;
  for (const auto& pos : suite) {
    std::istringstream fields(pos.fen);
    std::string placement, side, castling, rest;
    fields >> placement >> side >> castling;
    std::getline(fields, rest);
    if (castling == "-") continue;
    std::string files;
    for (const char ch : castling) files += ch == 'K' ? 'H' : ch == 'Q' ? 'A' : ch == 'k' ? 'h' : 'a';
    board_data b = mivo_fixture::setup(placement + " " + side + " " + files + rest, true);
    int depth = 1;
    while (depth < pos.deepest && pos.counts[depth + 1] != 0 && pos.counts[depth + 1] <= 100000) ++depth;
    EXPECT_EQ(mivo_perft::leaves(&b, depth), pos.counts[depth]) << pos.fen << " depth " << depth;
    ++castling_positions;
  }
  EXPECT_GT(castling_positions, 0);
}

// Binary runs: the same games give the same file on one thread or three, a second run appends to the first
// without touching its bytes, and every record is a quiet position of the game it came from, as replayed here
// from the game's record: past ply 12, not in check, the move played from it neither a capture nor a
// promotion, the score no mate, the result the game's, the Chess960 flag the game's.
TEST(Datagen, WritesTheSameRecordsOnAnyThreadCount) {
  mivo_fixture::startup();
  const mivo_test::scratch_dir dir;
  datagen_options o = small_run(dir.file("one.bin"), 21, datagen_format::binary);
  o.games = 6;
  o.chess960_percent = 50;
  ASSERT_EQ(run_datagen(o), 0);
  const std::string one = dir.read("one.bin");
  o.output = dir.file("three.bin");
  o.threads = 3;
  ASSERT_EQ(run_datagen(o), 0);
  EXPECT_EQ(dir.read("three.bin"), one);
  o.seed = 22;
  ASSERT_EQ(run_datagen(o), 0);
  const std::string both = dir.read("three.bin");
  ASSERT_GT(both.size(), one.size());
  EXPECT_EQ(both.substr(0, one.size()), one);

  const std::vector<training_record> records = records_of(one);
  ASSERT_EQ(records.size() * sizeof(training_record), one.size());
  datagen_context c;
  o.seed = 21;
  ASSERT_EQ(datagen_open(o, &c), "");
  std::size_t next = 0;
  int chess960_games = 0;
  for (uint64_t g = 0; g < o.games; ++g) {
    datagen_game game;
    play_datagen_game(&c, g, &game);
    chess960_games += game.chess960;
    board_data b = mivo_fixture::setup(game.start_fen, game.chess960);
    std::size_t kept = 0;
    // A game ended on a decisive score keeps its last position without playing its move.
    for (std::size_t i = 0; i <= game.moves.size(); ++i) {
      const bool last = i == game.moves.size();
      if (kept < game.positions.size() && game.positions[kept].move_index == static_cast<int>(i)) {
        ASSERT_LT(next, records.size());
        const training_record& r = records[next++];
        EXPECT_TRUE(same_record(r, game.positions[kept++].record)) << game.start_fen << " move " << i;
        const training_record fresh = training_record_of(&b, r.score, r.result, game.chess960);
        EXPECT_TRUE(same_record(r, fresh)) << game.start_fen << " move " << i;
        EXPECT_GE(static_cast<int>(i), std::max(12, game.random_plies));
        EXPECT_EQ(in_check(&b), 0);
        EXPECT_TRUE(last || (game.moves[i].captured == 0 && !is_promotion(game.moves[i].kind)));
        EXPECT_LT(std::abs(r.score), 30000);
        EXPECT_EQ(r.result, game.result);
        EXPECT_EQ(r.flags, game.chess960 ? TRAINING_FLAG_CHESS960 : 0);
      }
      if (!last) domove(game.moves[i], &b);
    }
    EXPECT_EQ(kept, game.positions.size());
  }
  EXPECT_EQ(next, records.size());
  EXPECT_GT(chess960_games, 0);
  EXPECT_LT(chess960_games, static_cast<int>(o.games));
}

// The converter: each line `FEN | score | result` becomes the record of its position with that score and result;
// lines of another form, or whose position the checked reader refuses, are counted and skipped.
TEST(DatagenConvert, ReadsScoredLines) {
  mivo_fixture::startup();
  const mivo_test::scratch_dir dir;
  struct line_case {
    const char* line;
    bool good;
    int score;
    uint8_t result;
  };
  const line_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 | 31 | 0.5", true, 31, TRAINING_DRAW},
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 12 70 | -2049 | 0.0", true, -2049, TRAINING_WHITE_LOST},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4 | 400 | 1.0", true, 400,
       TRAINING_WHITE_WON},
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 0 1 | 12", false, 0, 0},            // no result
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 0 1 | 1x | 1.0", false, 0, 0},      // no score
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 0 1 | 12 | 0.7", false, 0, 0},      // no result
      {"8/8/8/8/8/3K4/3R4/8 w - - 0 1 | 12 | 1.0", false, 0, 0},        // no black king
      {"8/8/3k4/8/8/3K4/3R4/8 w - - 0 1 | 12 | 1.0 | 2", false, 0, 0},  // a field too many
  };
  std::string text, expected;
  uint64_t good = 0;
  for (const line_case& c : cases) {
    text += std::string(c.line) + "\n\n";  // blank lines are passed over
    if (!c.good) continue;
    ++good;
    const std::string line = c.line;
    const board_data b = mivo_fixture::setup(line.substr(0, line.find(" |")));
    const training_record r = training_record_of(&b, c.score, c.result, false);
    expected.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  std::istringstream in(text);
  int fd = -1;
  uint64_t before = 99;
  ASSERT_EQ(open_record_file(dir.file("out.bin"), &fd, &before), "");
  EXPECT_EQ(before, 0u);
  convert_counts counts;
  EXPECT_EQ(convert_training_text(in, "fixture", fd, &counts), "");
  ::close(fd);
  EXPECT_EQ(counts.lines, std::size(cases));
  EXPECT_EQ(counts.records, good);
  EXPECT_EQ(counts.malformed, std::size(cases) - good);
  EXPECT_EQ(dir.read("out.bin"), expected);
  ASSERT_EQ(open_record_file(dir.file("out.bin"), &fd, &before), "");
  EXPECT_EQ(before, good);
  ::close(fd);
}

}  // namespace
