// Reading command words: the limit words of "go", words and numbers, and moves in coordinate notation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/text.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/notation.h"
#include "position_fixture.h"
#include "search/search.h"
#include "search/timeman.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/output.h"
#include "uci/poll.h"

namespace {

// A clock word counts as given when a number follows it, 0 included; a word without a number is not read as one
// and leaves the next word to be read.
TEST(GoLimits, ReadAnywhereInTheLine) {
  using opt = std::optional<int>;
  struct words_case {
    std::string line;
    opt wt, bt;
    int wi, bi, mtg;
    opt movetime;
  };
  const std::vector<words_case> cases = {
      {"wtime 300000 btime 290000 winc 2000 binc 1000", 300000, 290000, 2000, 1000, 0, {}},
      {"movetime 500 wtime 300000", 300000, {}, 0, 0, 0, 500},
      {"btime 7 movestogo 40 wtime 9", 9, 7, 0, 0, 40, {}},
      {"\twtime  1500\t\tbinc 30", 1500, {}, 0, 30, 0, {}},
      {"ponder wtime -20 btime 99999999999", -20, INT_MAX, 0, 0, 0, {}},
      {"wtime 0 btime 0 winc 100 binc 100", 0, 0, 100, 100, 0, {}},
      {"movetime 0", {}, {}, 0, 0, 0, 0},
      {"infinite", {}, {}, 0, 0, 0, {}},
      {"wtime", {}, {}, 0, 0, 0, {}},
      {"wtime btime 80", {}, 80, 0, 0, 0, {}},
      {"depth 5 movestogo 3 wtime 900 nodes 100", 900, {}, 0, 0, 3, {}},
  };
  for (const auto& c : cases) {
    const go_limits g = read_go_limits(c.line);
    EXPECT_EQ(g.moves_to_go, c.mtg) << c.line;
    EXPECT_EQ(g.white_time, c.wt) << c.line;
    EXPECT_EQ(g.black_time, c.bt) << c.line;
    EXPECT_EQ(g.white_inc, c.wi) << c.line;
    EXPECT_EQ(g.black_inc, c.bi) << c.line;
    EXPECT_EQ(g.move_time, c.movetime) << c.line;
  }
  // The other limits.
  const go_limits g = read_go_limits("searchmoves e2e4 depth 7 nodes -5 mate 3 infinite ponder");
  EXPECT_EQ(g.depth, 7);
  EXPECT_EQ(g.nodes, 1);
  EXPECT_EQ(g.mate, 3);
  EXPECT_TRUE(g.infinite);
  EXPECT_TRUE(g.ponder);
}

// Zero, negative or unreadable limits: depth and nodes at least 1, a mate count below 1 or a word without a number
// ignored, each with a note for the interface.
TEST(GoLimits, UnsoundLimitsAreReadSoundlyWithANote) {
  struct note_case {
    std::string line;
    int depth, nodes, mate;
    std::optional<int> movetime;
    std::vector<std::string> notes;
  };
  const std::vector<note_case> cases = {
      {"depth 0", 1, 0, 0, {}, {"go depth 0: read as 1"}},
      {"depth -3", 1, 0, 0, {}, {"go depth -3: read as 1"}},
      {"nodes 0", 0, 1, 0, {}, {"go nodes 0: read as 1"}},
      {"mate 0", 0, 0, 0, {}, {"go mate 0: no mate count, ignored"}},
      {"mate -2 depth 4", 4, 0, 0, {}, {"go mate -2: no mate count, ignored"}},
      {"movetime abc", 0, 0, 0, {}, {"go movetime abc: not a number, ignored"}},
      {"depth x nodes 0", 0, 1, 0, {}, {"go depth x: not a number, ignored", "go nodes 0: read as 1"}},
      {"movetime", 0, 0, 0, {}, {"go movetime: no number, ignored"}},
      {"depth 3 movetime 100", 3, 0, 0, 100, {}},
  };
  for (const note_case& c : cases) {
    std::vector<std::string> notes;
    const go_limits g = read_go_limits(c.line, &notes);
    EXPECT_EQ(g.depth, c.depth) << c.line;
    EXPECT_EQ(g.nodes, c.nodes) << c.line;
    EXPECT_EQ(g.mate, c.mate) << c.line;
    EXPECT_EQ(g.move_time, c.movetime) << c.line;
    EXPECT_EQ(notes, c.notes) << c.line;
  }
}

TEST(Words, SplitOnBlanksTabsAndCarriageReturns) {
  std::string_view rest = "  go\t\tdepth 5 \r";
  EXPECT_EQ(next_word(rest), "go");
  EXPECT_EQ(next_word(rest), "depth");
  EXPECT_EQ(next_word(rest), "5");
  EXPECT_EQ(next_word(rest), "");
  EXPECT_EQ(next_word(rest), "");
  std::string_view other = "\vsd\f7\n";  // vertical tab, form feed and line feed separate words as well
  EXPECT_EQ(next_word(other), "sd");
  EXPECT_EQ(next_word(other), "7");
  EXPECT_EQ(next_word(other), "");
}

TEST(Words, IntegersWithSignAndLeadingDigits) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"2147483647", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_int(text), value) << text;
  // read_int tells text without digits from a zero.
  for (const std::string text : {"abc", "", "-", "+x"}) EXPECT_FALSE(read_int(text).has_value()) << text;
  EXPECT_EQ(read_int("0"), 0);
  EXPECT_EQ(read_int("-0x"), 0);
}

// read_count takes the whole text as an unsigned count within its bounds, and nothing else.
TEST(Words, CountsWithinBounds) {
  struct count_case {
    const char* text;
    uint64_t low, high;
    std::optional<uint64_t> value;
  };
  const count_case cases[] = {
      {"42", 1, 100, 42},
      {"0", 0, 5, 0},
      {"1", 1, 1, 1},
      {"18446744073709551615", 0, UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", 0, UINT64_MAX, std::nullopt},
      {"0", 1, 100, std::nullopt},
      {"101", 1, 100, std::nullopt},
      {"12abc", 0, 100, std::nullopt},
      {"-3", 0, 100, std::nullopt},
      {"+3", 0, 100, std::nullopt},
      {" 3", 0, 100, std::nullopt},
      {"", 0, 100, std::nullopt},
  };
  for (const count_case& c : cases) EXPECT_EQ(read_count(c.text, c.low, c.high), c.value) << c.text;
}

class ScanInput : public testing::Test {
 protected:
  static void SetUpTestSuite() { init_hash(); }
  board_data position(const std::string& fen, bool chess960 = false) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    p.chess960 = chess960 ? 1 : 0;
    EXPECT_EQ(fen_setup(&p, fen), "") << fen;
    return p;
  }
};

// Standard algebraic notation: piece letters, captures, disambiguation by file or rank, promotions, castling with
// letters or digits, check marks; an ambiguous or impossible move is refused.
TEST_F(ScanInput, ReadsStandardAlgebraicNotation) {
  struct san_case {
    std::string fen, text, move;  // move "" : refused
  };
  const std::string kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  const std::string promote = "r5k1/4P3/8/8/8/8/8/4K2R w K - 0 1";
  const std::vector<san_case> cases = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3", "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nd2", ""},  // the square is taken
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "exd5", "e4d5"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "ed5", "e4d5"},
      {kiwipete, "O-O", "e1g1"},
      {kiwipete, "0-0-0", "e1c1"},
      {kiwipete, "Qxf6", "f3f6"},
      {kiwipete, "Nxf7", "e5f7"},
      {kiwipete, "Bxa6", "e2a6"},
      {kiwipete, "gxh3", "g2h3"},
      {kiwipete, "Nc3b5", "c3b5"},
      {kiwipete, "Ncb5", "c3b5"},
      {kiwipete, "Nb5", "c3b5"},  // the other knight cannot go there
      {kiwipete, "Nd3", "e5d3"},
      {kiwipete, "Rb1", "a1b1"},
      {kiwipete, "R1b1", "a1b1"},  // a rank that tells nothing apart is still right
      {kiwipete, "Qh5", "f3h5"},
      {kiwipete, "Qxh3+", "f3h3"},
      {kiwipete, "Kf1", "e1f1"},
      {kiwipete, "Ke3", ""},
      {kiwipete, "Xf3", ""},
      {promote, "e8=Q", "e7e8q"},
      {promote, "e8=N+", "e7e8n"},
      {promote, "e8q", "e7e8q"},
      {promote, "exf8=Q", ""},
      {promote, "e8", ""},  // a promotion needs its piece
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "Rd1", "a1d1"},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "Rf1", "h1f1"},
      {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Re1", ""},  // both rooks: ambiguous
      {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rae1", "a1e1"},
      {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "Rhe1", "h1e1"},
  };
  move_entry list[MAX_MOVES];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen + " " + c.text);
    const board_data p = position(c.fen);
    const int i = scan_san(c.text, p, list);
    if (c.move.empty()) {
      EXPECT_EQ(i, -1);
      continue;
    }
    ASSERT_GE(i, 0);
    const int want = scan_input(c.move, p, list);
    ASSERT_GE(want, 0);
    EXPECT_EQ(i, want);
  }
}

TEST_F(ScanInput, FindsTheMoveAndItsPromotion) {
  const board_data p = position("r5k1/4P3/8/8/8/8/8/4K2R w K - 0 1");
  struct scan_case {
    std::string text;
    int from, to, kind;  // kind -1: no such move
  };
  const std::vector<scan_case> cases = {
      {"e7e8", E7, E8, KIND_WHITE_PROMOTE_QUEEN},
      {"e7e8q", E7, E8, KIND_WHITE_PROMOTE_QUEEN},
      {"e7e8Q", E7, E8, KIND_WHITE_PROMOTE_QUEEN},
      {"e7e8r", E7, E8, KIND_WHITE_PROMOTE_ROOK},
      {"e7e8b", E7, E8, KIND_WHITE_PROMOTE_BISHOP},
      {"e7e8n", E7, E8, KIND_WHITE_PROMOTE_KNIGHT},
      {"e7e8N", E7, E8, KIND_WHITE_PROMOTE_KNIGHT},
      {"e7e8x", E7, E8, KIND_WHITE_PROMOTE_QUEEN},  // only N, B, R pick another piece
      {"e1g1", E1, G1, KIND_WHITE_SHORT_CASTLE},
      {"h1h8", H1, H8, KIND_NORMAL},
      {"e1d2", E1, D2, KIND_NORMAL},
      {"e1d2n", 0, 0, -1},  // a promotion letter after a move that is no promotion
      {"h1h8q", 0, 0, -1},
      {"e2e4", 0, 0, -1},
      {"i2i4", 0, 0, -1},
      {"e9e4", 0, 0, -1},
      {"e7", 0, 0, -1},
      {"", 0, 0, -1},
  };
  move_entry list[MAX_MOVES];
  for (const auto& c : cases) {
    const int i = scan_input(c.text, p, list);
    if (c.kind < 0) {
      EXPECT_EQ(i, -1) << c.text;
      continue;
    }
    ASSERT_GE(i, 0) << c.text;
    EXPECT_EQ(list[i].from, c.from) << c.text;
    EXPECT_EQ(list[i].to, c.to) << c.text;
    EXPECT_EQ(list[i].kind, c.kind) << c.text;
  }
}

TEST_F(ScanInput, BlackPromotionsAndNoLegalMove) {
  const board_data p = position("4k3/8/8/8/8/8/1p6/4K3 b - - 0 1");
  move_entry list[MAX_MOVES];
  const int i = scan_input("b2b1n", p, list);
  ASSERT_GE(i, 0);
  EXPECT_EQ(list[i].kind, KIND_BLACK_PROMOTE_KNIGHT);
  const board_data mated = position("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_EQ(scan_input("g8h8", mated, list), -1);
}

TEST_F(ScanInput, Chess960CastlingIsKingThenRook) {
  const board_data p = position("r3k2r/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true);
  move_entry list[MAX_MOVES];
  const int i = scan_input("e1g1", p, list);
  ASSERT_GE(i, 0);
  EXPECT_EQ(list[i].kind, KIND_WHITE_SHORT_CASTLE);
}

}  // namespace
