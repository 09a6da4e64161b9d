// Opening books: the Polyglot key against published keys, book moves decoded to legal moves (castling,
// promotion, en passant), refusal of bad book files, the choice among book moves, the Debian book, and a book
// built by the polyglot tool from games this test writes, played back move by move.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "book/book.h"
#include "book/polyglot_random.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "position_fixture.h"

namespace {

namespace fs = std::filesystem;
using mivo_fixture::play;
using mivo_fixture::setup;
using mivo_fixture::text_of;

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr uint64_t START_KEY = 0x463b96181691fc9cULL;
constexpr const char* DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin";
constexpr std::array<const char*, 2> POLYGLOT_PROGRAMS = {"/usr/games/polyglot", "/usr/bin/polyglot"};

// ---- Helpers ----

// The 16-bit book move of coordinate text as the book format writes it ("e1h1" for white's short castling,
// "b7b8n" for a promotion to a knight).
uint16_t book_code(const std::string& text) {
  const auto square = [&](std::size_t at) { return (text[at + 1] - '1') * 8 + (text[at] - 'a'); };
  int code = square(0) << 6 | square(2);
  if (text.size() == 5) code |= static_cast<int>(std::string_view("nbrq").find(text[4]) + 1) << 12;
  return static_cast<uint16_t>(code);
}

struct text_weight {
  std::string move;
  uint64_t weight;
  bool operator==(const text_weight&) const = default;
};

std::vector<text_weight> listing(const opening_book& book, const board_data& b) {
  std::vector<text_weight> out;
  for (const book_move& m : book_moves(book, &b)) out.push_back({text_of(m.move), m.weight});
  return out;
}

std::vector<std::string> move_texts(const std::vector<text_weight>& list) {
  std::vector<std::string> out;
  for (const text_weight& m : list) out.push_back(m.move);
  return out;
}

// A directory of its own under /tmp, removed with everything in it at the end of the test. Its name is made
// of mkdtemp's letters and digits only, so it can stand in a shell command unquoted.
struct temp_dir {
  fs::path path;
  temp_dir() {
    std::string name = "/tmp/mivo-book-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~temp_dir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string big_endian(uint64_t v, int bytes) {
  std::string s(bytes, '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) s[i] = static_cast<char>(v & 0xff);
  return s;
}

// Writes the entries in the given order (a test that needs a sorted book passes them sorted).
void write_book(const std::string& path, const std::vector<book_entry>& entries) {
  std::string bytes;
  for (const book_entry& e : entries)
    bytes += big_endian(e.key, 8) + big_endian(e.move, 2) + big_endian(e.weight, 2) + big_endian(e.learn, 4);
  write_bytes(path, bytes);
}

// Opens `entries` (sorted here by key, file order kept among equal keys) as a book; a refusal fails the test.
opening_book make_book(const temp_dir& dir, std::vector<book_entry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const book_entry& a, const book_entry& b) { return a.key < b.key; });
  write_book(dir.file("book.bin"), entries);
  opening_book book;
  EXPECT_EQ(book_open(book, dir.file("book.bin")), "");
  return book;
}

uint64_t key_of(const std::string& fen) {
  const board_data b = setup(fen);
  return polyglot_key(&b);
}

// ---- Keys ----

// The published keys of the book format.
TEST(book_key, PublishedKeys) {
  struct case_t {
    uint64_t key;
    const char* fen;
  };
  static constexpr case_t cases[] = {
      {0x463b96181691fc9cULL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {0x823c9b50fd114196ULL, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {0x0756b94461c50fb0ULL, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
      {0x662fafb965db29d4ULL, "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"},
      {0x22a48b5a8e47ff78ULL, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
      {0x652a607ca3f242c1ULL, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 1 3"},
      {0x00fdd303c946bdd9ULL, "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 2 4"},
      {0x3c8123ea7b067637ULL, "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3"},
      {0x5c3f9b829b279560ULL, "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 1 4"},
  };
  for (const case_t& c : cases) EXPECT_EQ(key_of(c.fen), c.key) << c.fen;
}

// The published positions again, reached by moves from the start: the key follows the moves made (castling
// rights lost by a king move and by a rook move, en-passant squares with and without a pawn that can take).
TEST(book_key, PublishedKeysAfterMoves) {
  struct case_t {
    const char* moves;
    uint64_t key;
  };
  static constexpr case_t cases[] = {
      {"e2e4", 0x823c9b50fd114196ULL},
      {"e2e4 d7d5", 0x0756b94461c50fb0ULL},
      {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ULL},
      {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ULL},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ULL},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ULL},
  };
  for (const case_t& c : cases) {
    board_data b = setup(START);
    std::istringstream moves(c.moves);
    for (std::string m; moves >> m;) ASSERT_TRUE(play(&b, m)) << c.moves << ": " << m;
    EXPECT_EQ(polyglot_key(&b), c.key) << c.moves;
  }
}

// An en-passant square enters the key only when a pawn of the side to move stands beside the pawn that made the
// double step; the same placement without the square then has a key that differs by that file's number.
TEST(book_key, EnPassantOnlyWithACapturingPawn) {
  struct case_t {
    const char* with_ep;
    const char* without_ep;
    int file;  // 0..7 when the square is hashed, -1 when not
  };
  static constexpr case_t cases[] = {
      // Black to move after 1. e4: no black pawn on d4 or f4.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", -1},
      // White pawn on e5 beside f5.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", 5},
      // White pawn on g5 beside h5 (the edge file).
      {"rnbqkbnr/ppppppp1/8/6Pp/8/8/PPPPPP1P/RNBQKBNR w KQkq h6 0 3",
       "rnbqkbnr/ppppppp1/8/6Pp/8/8/PPPPPP1P/RNBQKBNR w KQkq - 0 3", 7},
      // A white pawn on h5 is not beside a5: the board does not wrap round.
      {"rnbqkbnr/1ppppppp/8/p6P/8/8/PPPPPPP1/RNBQKBNR w KQkq a6 0 3",
       "rnbqkbnr/1ppppppp/8/p6P/8/8/PPPPPPP1/RNBQKBNR w KQkq - 0 3", -1},
      // A black pawn beside the pawn does not count with white to move.
      {"rnbqkbnr/pp1ppppp/8/1pP5/8/8/PP1PPPPP/RNBQKBNR w KQkq - 0 3",
       "rnbqkbnr/pp1ppppp/8/1pP5/8/8/PP1PPPPP/RNBQKBNR w KQkq - 0 3", -1},
      {"rnbqkbnr/p1pppppp/8/1pP5/8/8/PP1PPPPP/RNBQKBNR w KQkq b6 0 3",
       "rnbqkbnr/p1pppppp/8/1pP5/8/8/PP1PPPPP/RNBQKBNR w KQkq - 0 3", 1},
      {"rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3",
       "rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 3", 4},
      // Black pawn on h4 only: the d-file double step has no capturer.
      {"rnbqkbnr/ppppppp1/8/8/3P3p/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 3",
       "rnbqkbnr/ppppppp1/8/8/3P3p/8/PPP1PPPP/RNBQKBNR b KQkq - 0 3", -1},
  };
  for (const case_t& c : cases) {
    const board_data b = setup(c.with_ep);
    const bool has_ep_square = std::string(c.with_ep).find(" - ") == std::string::npos;
    if (has_ep_square) {
      EXPECT_NE(b.ep_field, 0) << c.with_ep;  // the position really has the square
    }
    const uint64_t expected = key_of(c.without_ep) ^ (c.file < 0 ? 0 : polyglot_random[POLYGLOT_EP_OFFSET + c.file]);
    EXPECT_EQ(polyglot_key(&b), expected) << c.with_ep;
  }
}

// Each castling right has its own number; rights follow the king and rook moves and rook captures that are made.
TEST(book_key, CastlingRights) {
  constexpr const char* board_part = "r3k2r/8/8/8/8/8/8/R3K2R w ";
  const uint64_t none = key_of(std::string(board_part) + "- - 0 1");
  struct field_t {
    const char* field;
    std::array<bool, 4> rights;  // white short, white long, black short, black long
  };
  static constexpr field_t fields[] = {{"K", {true, false, false, false}}, {"Q", {false, true, false, false}},
                                       {"k", {false, false, true, false}}, {"q", {false, false, false, true}},
                                       {"KQkq", {true, true, true, true}}, {"Kq", {true, false, false, true}}};
  for (const field_t& f : fields) {
    uint64_t expected = none;
    for (int i = 0; i < 4; ++i)
      if (f.rights[i]) expected ^= polyglot_random[POLYGLOT_CASTLE_OFFSET + i];
    EXPECT_EQ(key_of(std::string(board_part) + f.field + " - 0 1"), expected) << f.field;
  }

  struct line_t {
    std::vector<const char*> moves;
    const char* fen_after;
  };
  static const line_t lines[] = {
      {{"h1h8"}, "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"},                   // rook leaves, and takes the other rook
      {{"e1d1"}, "r3k2r/8/8/8/8/8/8/R2K3R b kq - 1 1"},                  // king move: both rights
      {{"a1a2", "h8h7", "a2a1"}, "r3k3/7r/8/8/8/8/8/R3K2R b Kq - 3 2"},  // a rook back home keeps its right lost
      {{"e1g1"}, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      {{"e1c1", "e8g8"}, "r4rk1/8/8/8/8/8/8/2KR3R w - - 2 2"},
  };
  for (const line_t& l : lines) {
    board_data b = setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    for (const char* m : l.moves) ASSERT_TRUE(play(&b, m)) << m;
    EXPECT_EQ(polyglot_key(&b), key_of(l.fen_after)) << l.fen_after;
  }
}

// ---- Decoding book moves ----

// Book moves of one position decoded to its legal moves: castling as the king taking its rook, promotions by
// piece, en passant; entries that name no legal move are skipped. Each found move keeps its entry's weight.
TEST(book_moves, DecodedToLegalMoves) {
  struct found_t {
    const char* move;  // as the generator writes it
    int kind;
    uint16_t weight;
  };
  struct case_t {
    const char* fen;
    std::vector<std::pair<const char*, uint16_t>> book;  // as the book writes it, in file order, with weights
    std::vector<found_t> expected;                       // in the same order
  };
  const case_t cases[] = {
      {"r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1",
       {{"e1h1", 11},
        {"e1a1", 12},
        {"e1g1", 13},
        {"e1c1", 14},
        {"b7b8", 15},
        {"b7b8n", 16},
        {"b7b8b", 17},
        {"b7a8r", 18},
        {"b7a8q", 19},
        {"a1a8", 20},
        {"h1h2", 21}},
       {{"e1g1", KIND_WHITE_SHORT_CASTLE, 11},
        {"e1c1", KIND_WHITE_LONG_CASTLE, 12},
        {"b7b8n", KIND_WHITE_PROMOTE_KNIGHT, 16},
        {"b7b8b", KIND_WHITE_PROMOTE_BISHOP, 17},
        {"b7a8r", KIND_WHITE_PROMOTE_ROOK, 18},
        {"b7a8q", KIND_WHITE_PROMOTE_QUEEN, 19},
        {"a1a8", KIND_NORMAL, 20},
        {"h1h2", KIND_NORMAL, 21}}},
      {"r3k2r/8/8/8/8/8/1p6/R3K2R b KQkq - 0 1",
       {{"e8a8", 31}, {"e8h8", 32}, {"b2a1n", 33}, {"b2b1q", 34}, {"b2b1", 35}, {"e8g8", 36}, {"h8h1", 37}},
       {{"e8c8", KIND_BLACK_LONG_CASTLE, 31},
        {"e8g8", KIND_BLACK_SHORT_CASTLE, 32},
        {"b2a1n", KIND_BLACK_PROMOTE_KNIGHT, 33},
        {"b2b1q", KIND_BLACK_PROMOTE_QUEEN, 34},
        {"h8h1", KIND_NORMAL, 37}}},
      // The rook on f8 covers f1: short castling is not legal, long castling is.
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", {{"e1h1", 41}, {"e1a1", 42}}, {{"e1c1", KIND_WHITE_LONG_CASTLE, 42}}},
      // En passant onto f6; d6 is no en-passant square and f5 is not a pawn move.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
       {{"e5f6", 51}, {"e5d6", 52}, {"e5e6", 53}, {"e5f5", 54}},
       {{"e5f6", KIND_EN_PASSANT, 51}, {"e5e6", KIND_NORMAL, 53}}},
  };
  for (const case_t& c : cases) {
    const board_data b = setup(c.fen);
    const uint64_t key = polyglot_key(&b);
    std::vector<book_entry> entries;
    for (const auto& [text, weight] : c.book) entries.push_back({key, book_code(text), weight, 0});
    temp_dir dir;
    const opening_book book = make_book(dir, entries);
    const std::vector<book_move> found = book_moves(book, &b);
    ASSERT_EQ(found.size(), c.expected.size()) << c.fen;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(text_of(found[i].move), c.expected[i].move) << c.fen;
      EXPECT_EQ(found[i].move.kind, c.expected[i].kind) << c.fen << " " << c.expected[i].move;
      EXPECT_EQ(found[i].weight, c.expected[i].weight) << c.fen << " " << c.expected[i].move;
    }
  }
}

// Every 16-bit value as a book move of the start position: exactly the 20 legal moves are found, each once,
// and nothing else (no castling, no promotion field or unused bit lets another value through).
TEST(book_moves, EveryMoveValueOnlyLegalOnesFound) {
  const board_data b = setup(START);
  std::vector<book_entry> entries;
  for (uint32_t v = 0; v <= 0xffff; ++v) entries.push_back({START_KEY, static_cast<uint16_t>(v), 1, 0});
  temp_dir dir;
  const opening_book book = make_book(dir, entries);
  std::vector<std::string> found;
  for (const text_weight& m : listing(book, b)) {
    EXPECT_EQ(m.weight, 1U) << m.move;
    found.push_back(m.move);
  }
  board_data scratch = b;
  move_list legal;
  const int n = makemovelist(&scratch, legal);
  std::vector<std::string> expected;
  for (int i = 0; i < n; ++i) expected.push_back(text_of(legal[i]));
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(found.size(), 20U);
}

// Entries of other keys around the position's own are not taken; a move listed twice is one move with the
// weights added up; a heavier illegal entry does not stop the probe from answering with a legal one.
TEST(book_moves, OwnKeyOnlyDuplicatesMergedIllegalSkipped) {
  const board_data b = setup(START);
  temp_dir dir;
  const opening_book book = make_book(dir, {{START_KEY - 1, book_code("d2d4"), 500, 0},
                                            {START_KEY, book_code("e2e5"), 900, 0},  // not a legal move
                                            {START_KEY, book_code("g1f3"), 30, 0},
                                            {START_KEY, book_code("e2e4"), 40, 0},
                                            {START_KEY, book_code("g1f3"), 20, 0},
                                            {START_KEY + 1, book_code("c2c4"), 500, 0}});
  const std::vector<text_weight> expected = {{"g1f3", 50}, {"e2e4", 40}};
  EXPECT_EQ(listing(book, b), expected);
  uint64_t rng = 1;
  const std::optional<move_entry> chosen = book_probe(book, &b, false, rng);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(text_of(*chosen), "g1f3");

  // A position the book does not hold.
  board_data other = b;
  ASSERT_TRUE(play(&other, "a2a3"));
  EXPECT_TRUE(book_moves(book, &other).empty());
  EXPECT_FALSE(book_probe(book, &other, true, rng).has_value());
}

// ---- Book files ----

// Every kind of bad book file is refused with a one-line reason, and a book already open stays as it was.
TEST(book_file, BadFilesRefused) {
  temp_dir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string entry =
      big_endian(START_KEY, 8) + big_endian(book_code("e2e4"), 2) + big_endian(1, 2) + big_endian(0, 4);
  const std::string later_entry =
      big_endian(START_KEY + 1, 8) + big_endian(book_code("e2e4"), 2) + big_endian(1, 2) + big_endian(0, 4);
  write_bytes(dir.file("good.bin"), entry);
  write_bytes(dir.file("empty.bin"), "");
  write_bytes(dir.file("short.bin"), entry.substr(0, 15));
  write_bytes(dir.file("long.bin"), entry + "x");
  write_bytes(dir.file("unsorted.bin"), entry + later_entry + entry);
  fs::create_directory(dir.file("folder.bin"));

  struct case_t {
    std::string path;
    const char* reason_part;
  };
  const case_t cases[] = {
      {"", "no book file"},
      {dir.file("missing.bin"), "not found"},
      {dir.file("good.bin/inside.bin"), "not found"},
      {dir.file("folder.bin"), "directory"},
      {"/dev/null", "not a regular file"},
      {dir.file("empty.bin"), "empty"},
      {dir.file("short.bin"), "not a multiple of 16"},
      {dir.file("long.bin"), "not a multiple of 16"},
      {dir.file("unsorted.bin"), "not sorted"},
  };
  const board_data start = setup(START);
  opening_book book;
  ASSERT_EQ(book_open(book, dir.file("good.bin")), "");
  for (const case_t& c : cases) {
    const std::string reason = book_open(book, c.path);
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.path << ": " << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << c.path;
    EXPECT_EQ(listing(book, start), (std::vector<text_weight>{{"e2e4", 1}})) << c.path;
  }
  // A fresh book refused stays empty and finds nothing.
  opening_book fresh;
  EXPECT_NE(book_open(fresh, dir.file("unsorted.bin")), "");
  EXPECT_FALSE(book_loaded(fresh));
  EXPECT_TRUE(book_moves(fresh, &start).empty());
}

// The book is read once: it answers after its file is gone, and closing it empties it.
TEST(book_file, HeldInMemory) {
  const board_data b = setup(START);
  temp_dir dir;
  opening_book book = make_book(dir, {{START_KEY, book_code("c2c4"), 7, 0}});
  fs::remove(dir.file("book.bin"));
  EXPECT_EQ(listing(book, b), (std::vector<text_weight>{{"c2c4", 7}}));
  book_close(book);
  EXPECT_FALSE(book_loaded(book));
  EXPECT_TRUE(book_moves(book, &b).empty());
}

// ---- Choosing a book move ----

std::vector<book_move> weighted(const std::vector<uint64_t>& weights) {
  std::vector<book_move> moves;
  for (std::size_t i = 0; i < weights.size(); ++i)
    moves.push_back(
        {move_entry{static_cast<int16_t>(A2 + i), static_cast<int16_t>(A3 + i), 0, 0, KIND_NORMAL}, weights[i]});
  return moves;
}

// Without randomness: the heaviest, the first of equal weights; no move when all weigh 0 (weight 0: never play).
TEST(book_choose, HeaviestFirstOfEqual) {
  struct case_t {
    std::vector<uint64_t> weights;
    int expected;
  };
  const case_t cases[] = {{{5, 9, 3}, 1}, {{9, 5, 9}, 0}, {{0, 0, 0}, -1}, {{0, 1}, 1}, {{4}, 0}, {{}, -1}};
  for (const case_t& c : cases) {
    uint64_t rng = 12345;
    EXPECT_EQ(book_choose(weighted(c.weights), false, rng), c.expected);
    EXPECT_EQ(rng, 12345U);  // no number drawn
  }
}

// With randomness: picks in proportion to the weights, never a move of weight 0, none at all when every move
// weighs 0; the same seed gives the same picks.
TEST(book_choose, RandomInProportion) {
  struct case_t {
    std::vector<uint64_t> weights;
  };
  const case_t cases[] = {{{30, 10, 0, 60}}, {{1, 0, 1}}, {{65535, 1}}};
  uint64_t zero_rng = 7;
  EXPECT_EQ(book_choose(weighted({0, 0, 0, 0}), true, zero_rng), -1);
  constexpr int DRAWS = 20000;
  for (const case_t& c : cases) {
    const std::vector<book_move> moves = weighted(c.weights);
    uint64_t total = 0;
    for (uint64_t w : c.weights) total += w;
    std::vector<int> picks(moves.size(), 0);
    uint64_t rng = 0x1234567;
    for (int i = 0; i < DRAWS; ++i) {
      const int k = book_choose(moves, true, rng);
      ASSERT_TRUE(k >= 0 && k < static_cast<int>(moves.size()));
      ++picks[k];
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const double share = static_cast<double>(c.weights[i]) / total;
      const double seen = static_cast<double>(picks[i]) / DRAWS;
      if (share == 0) {
        EXPECT_EQ(picks[i], 0) << "move " << i;
      } else {
        EXPECT_NEAR(seen, share, 0.02) << "move " << i;
      }
    }
  }
  // Same seed, same sequence; another seed, another sequence.
  const std::vector<book_move> moves = weighted({1, 1, 1, 1, 1, 1, 1, 1});
  const auto sequence = [&](uint64_t seed) {
    std::vector<int> s;
    for (int i = 0; i < 32; ++i) s.push_back(book_choose(moves, true, seed));
    return s;
  };
  EXPECT_EQ(sequence(99), sequence(99));
  EXPECT_NE(sequence(99), sequence(100));
}

// ---- The Debian book ----

// The start position and the position after 1. e4 in the book of the gnuchess-book package. The moves and
// weights were read from the file with an independent script (big-endian entries of the published start key
// and of the key after 1. e4), in file order.
TEST(book_debian, StartAndAfterE4) {
  opening_book book;
  ASSERT_EQ(book_open(book, DEBIAN_BOOK), "") << "scripts/install-deps.sh installs gnuchess-book";
  EXPECT_EQ(book.entries.size(), 180358U);

  board_data b = setup(START);
  const std::vector<text_weight> start = {
      {"e2e4", 12135}, {"d2d4", 11257}, {"g1f3", 3745}, {"c2c4", 3294}, {"g2g3", 243}, {"b2b3", 38}, {"f2f4", 35},
      {"b1c3", 16},    {"b2b4", 16},    {"e2e3", 7},    {"d2d3", 5},    {"g2g4", 4},   {"a2a3", 2}};
  EXPECT_EQ(listing(book, b), start);
  uint64_t rng = 7;
  std::optional<move_entry> chosen = book_probe(book, &b, false, rng);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(text_of(*chosen), "e2e4");

  // The reply to the chosen move (what a ponder move lookup asks).
  domove(*chosen, &b);
  const std::vector<text_weight> after_e4 = {
      {"c7c5", 14550}, {"e7e5", 10621}, {"e7e6", 3913}, {"c7c6", 2340}, {"d7d6", 1135}, {"g7g6", 922}, {"g8f6", 860},
      {"d7d5", 303},   {"b8c6", 167},   {"b7b6", 48},   {"g7g5", 12},   {"a7a6", 8},    {"h7h6", 5}};
  EXPECT_EQ(listing(book, b), after_e4);
  chosen = book_probe(book, &b, false, rng);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(text_of(*chosen), "c7c5");

  // Random picks from the start position are always among the book's moves and reach more than one of them.
  const board_data s = setup(START);
  const std::vector<std::string> start_moves = move_texts(start);
  std::vector<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    chosen = book_probe(book, &s, true, rng);
    ASSERT_TRUE(chosen.has_value());
    const std::string t = text_of(*chosen);
    EXPECT_NE(std::find(start_moves.begin(), start_moves.end(), t), start_moves.end()) << t;
    if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
  }
  EXPECT_GE(seen.size(), 3U);
}

// ---- A book made by the polyglot tool ----

// Three short drawn games (a draw gives both sides' moves a weight): both short castlings, a long castling, an
// en-passant capture and a promotion with capture. Each with its moves in coordinate text for the playback.
struct pgn_game {
  const char* movetext;
  std::vector<const char*> moves;
};
const std::vector<pgn_game> GAMES = {
    {"1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 O-O",
     {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "g8f6", "d2d3", "e8g8"}},
    {"1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 e5 7. Nb3 Be6 8. Qd2 Nbd7 9. O-O-O",
     {"e2e4", "c7c5", "g1f3", "d7d6", "d2d4", "c5d4", "f3d4", "g8f6", "b1c3", "a7a6", "c1e3", "e7e5", "d4b3", "c8e6",
      "d1d2", "b8d7", "e1c1"}},
    {"1. e4 Nf6 2. e5 d5 3. exd6 Nc6 4. dxc7 Bf5 5. cxd8=Q+ Rxd8",
     {"e2e4", "g8f6", "e4e5", "d7d5", "e5d6", "b8c6", "d6c7", "c8f5", "c7d8q", "a8d8"}},
};

TEST(book_polyglot, MadeBookPlaysBackTheGames) {
  std::string program;
  for (const char* p : POLYGLOT_PROGRAMS)
    if (fs::exists(p)) program = p;
  ASSERT_FALSE(program.empty()) << "scripts/install-deps.sh installs polyglot";
  temp_dir dir;
  ASSERT_FALSE(dir.path.empty());

  std::string pgn;
  for (std::size_t i = 0; i < GAMES.size(); ++i) {
    pgn += "[Event \"Book test " + std::to_string(i + 1) + "\"]\n[Result \"1/2-1/2\"]\n\n";
    pgn += std::string(GAMES[i].movetext) + " 1/2-1/2\n\n";
  }
  write_bytes(dir.file("games.pgn"), pgn);
  // Fixed arguments; the only variable part is the directory made above (letters, digits, '/', '-').
  const std::string command = program + " make-book -pgn " + dir.file("games.pgn") + " -bin " + dir.file("book.bin") +
                              " -min-game 1 > " + dir.file("make-book.log") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  opening_book book;
  ASSERT_EQ(book_open(book, dir.file("book.bin")), "");
  for (const pgn_game& g : GAMES) {
    board_data b = setup(START);
    for (const char* move : g.moves) {
      const std::vector<std::string> found = move_texts(listing(book, b));
      EXPECT_NE(std::find(found.begin(), found.end(), move), found.end()) << g.movetext << ": " << move;
      ASSERT_TRUE(play(&b, move)) << move;
    }
    // The games' final positions have no move to follow.
    EXPECT_TRUE(book_moves(book, &b).empty()) << g.movetext;
  }
  // All three games open with 1. e4 and then part: the start position has that move only, with three times the
  // weight of each of the three replies, each played in one drawn game.
  const board_data start = setup(START);
  uint64_t rng = 3;
  const std::optional<move_entry> chosen = book_probe(book, &start, false, rng);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(text_of(*chosen), "e2e4");
  const std::vector<text_weight> start_moves = listing(book, start);
  ASSERT_EQ(start_moves.size(), 1U);
  board_data after_e4 = start;
  ASSERT_TRUE(play(&after_e4, "e2e4"));
  const std::vector<text_weight> replies = listing(book, after_e4);
  std::vector<std::string> reply_moves = move_texts(replies);
  std::sort(reply_moves.begin(), reply_moves.end());
  ASSERT_EQ(reply_moves, (std::vector<std::string>{"c7c5", "e7e5", "g8f6"}));
  for (const text_weight& r : replies) EXPECT_EQ(r.weight, replies[0].weight) << r.move;
  EXPECT_GT(replies[0].weight, 0U);
  EXPECT_EQ(start_moves[0].weight, 3 * replies[0].weight);
}

}  // namespace
