// Time budget, clock words, the input poll of a running search and the move-text reader.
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
#include "position_fixture.h"
#include "search/search.h"
#include "uci/input.h"
#include "uci/output.h"
#include "uci/timectl.h"

namespace {

TEST(ClockBudget, ThirtiethOrFortiethPlusIncrement) {
  struct budget_case {
    int time, inc, budget;
  };
  const std::vector<budget_case> cases = {
      {300000, 0, 10000},   // five minutes: ten seconds
      {60000, 2000, 3500},  // one minute and two seconds a move: three and a half seconds
      {1000, 0, 33},        // a thirtieth, truncated
      {1000, 10, 35},      {10000, 100, 350},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_budget(c.time, c.inc), c.budget) << c.time << " + " << c.inc;
}

// The move must arrive inside the remaining time: at most time - max(50 ms, 5 %), never below 5 ms unless that
// cap is lower, and 0 when the clock holds no more than the reserve.
TEST(ClockBudget, NeverOverstepsTheClock) {
  struct budget_case {
    int time, inc, budget;
  };
  const std::vector<budget_case> cases = {
      {100, 1000, 50},     // inc + time / 40 would be 1002 ms with 100 ms left
      {2000, 5000, 1900},  // 5 % of 2 s is 100 ms
      {60, 0, 5},          // the least budget while the clock allows it
      {53, 0, 3},          // the least budget would overstep the reserve: the cap wins
      {40, 0, 0},          // inside the reserve: answer at once
      {3, 0, 0},
      {0, 1000, 0},  // an empty clock: the increment comes only after the move
      {-300, 0, 0},  // an interface may send a negative clock
      {INT_MAX, INT_MAX, INT_MAX - INT_MAX / 20},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_budget(c.time, c.inc), c.budget) << c.time << " + " << c.inc;
  for (int time = 1; time <= 200000; time = time * 3 + 7)
    for (const int inc : {0, 10, 100, 1000, 30000}) {
      const int b = clock_budget(time, inc);
      const int cap = std::max(time - std::max(TIME_RESERVE_MS, time / 20), 0);
      EXPECT_GE(b, std::min(MIN_BUDGET_MS, cap)) << time << " + " << inc;
      EXPECT_LE(b, cap) << time << " + " << inc;
    }
}

// A repeating control shares the clock among the moves to go plus two spare moves, with the increment on top,
// and never beyond the cap that keeps the move inside the remaining time.
TEST(ClockBudget, MovesToGoSharesTheClock) {
  struct budget_case {
    int time, inc, moves_to_go, budget;
  };
  const std::vector<budget_case> cases = {
      {60000, 0, 40, 1500},                       // 40 moves in a minute: never less than a fortieth
      {60000, 0, 1, 20000},                       // the last move before the control: a third
      {60000, 0, 0, 2000},                        // no movestogo: a thirtieth
      {60000, 500, 8, 6500},                      // a tenth plus the increment
      {1000, 0, 1, 333},     {200, 500, 1, 150},  // the cap: 50 ms stay in hand
      {60000, 0, 500, 1500},                      // a very long count likewise
      {60000, 0, -3, 2000},                       // a negative count is ignored
  };
  for (const auto& c : cases)
    EXPECT_EQ(clock_budget(c.time, c.inc, c.moves_to_go), c.budget)
        << c.time << " + " << c.inc << " / " << c.moves_to_go;
}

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
  // The other limits: positive numbers only.
  const go_limits g = read_go_limits("searchmoves e2e4 depth 7 nodes -5 mate 3 infinite ponder");
  EXPECT_EQ(g.depth, 7);
  EXPECT_EQ(g.nodes, 0);
  EXPECT_EQ(g.mate, 3);
  EXPECT_TRUE(g.infinite);
  EXPECT_TRUE(g.ponder);
}

// The budget of a "go" line: "movetime" is the time for this move whatever the clocks say, a clock at 0 is an
// empty clock, the side to move's clock decides, and only a line without any limit gets the default.
TEST(AllotTime, GoLineBudgetAndDeadline) {
  struct allot_case {
    int color;
    std::string line;
    uint64_t budget;
  };
  const std::vector<allot_case> cases = {
      {WHITE, "wtime 300000 btime 300000", 10000},
      {BLACK, "wtime 300000 btime 300000", 10000},
      {WHITE, "wtime 1000", 33},
      {BLACK, "wtime 1000", DEFAULT_BUDGET_MS},  // black has no clock figure: the default
      {BLACK, "wtime 0 btime 60000 binc 2000", 3500},
      {WHITE, "wtime 0 btime 0 winc 100 binc 100", 0},  // an empty clock, not a missing one
      {WHITE, "wtime 3", 0},                            // the floor never oversteps the clock
      {WHITE, "wtime 60000 btime 60000 movetime 200", 200},
      {BLACK, "movetime 200 wtime 60000 btime 60000", 200},
      {WHITE, "movetime 1500 depth 9", 1500},
      {WHITE, "movetime 0", 0},
      {WHITE, "depth 6", UNLIMITED_BUDGET_MS},
      {WHITE, "nodes 5000", UNLIMITED_BUDGET_MS},
      {WHITE, "mate 3", UNLIMITED_BUDGET_MS},
      {WHITE, "depth 6 wtime 60000", 2000},  // both limits hold
      {WHITE, "infinite wtime 1000 btime 1000", UNLIMITED_BUDGET_MS},
      {WHITE, "ponder wtime 60000 btime 60000", 2000},
      {WHITE, "", DEFAULT_BUDGET_MS},
      {WHITE, "depth 0", DEFAULT_BUDGET_MS},
  };
  board_data p{};
  for (const auto& c : cases) {
    const auto s = std::make_unique<search_state>();
    s->classic = 1;
    p.color = c.color;
    allot_time(s.get(), &p, read_go_limits(c.line));
    EXPECT_EQ(s->budget, c.budget) << c.line;
    EXPECT_EQ(s->ponderhit_budget, c.budget * 7 / 10) << c.line;
    EXPECT_EQ(s->deadline, s->start_time + c.budget) << c.line;
    EXPECT_EQ(s->soft_window, 0u) << c.line;  // the classic search has one limit
  }
}

// The selective search's soft limit: time / 25 + 3/4 of the increment (or the moves to go plus two with
// "movestogo"); the hard limit four soft limits but at most 40 % of the clock; both inside the clock's cap.
TEST(SelectiveClockLimits, SoftAndHardLimits) {
  struct limits_case {
    int time, inc, moves_to_go, soft, hard;
  };
  const std::vector<limits_case> cases = {
      {300000, 0, 0, 12000, 48000},   // five minutes: 12 s expected, 48 s at most
      {5000, 50, 0, 237, 948},        // 5 s + 0.05 s at the start
      {60000, 2000, 0, 3900, 15600},  // the increment counts three quarters
      {60000, 0, 40, 1500, 6000},     // forty moves to go: the clock over 40 (the count is capped at 38)
      {60000, 0, 1, 20000, 24000},    // the last move before the control: 40 % of the clock at most
      {1000, 0, 0, 40, 160},
      {300, 1000, 0, 120, 120},  // the increment alone would overstep a short clock: 40 % of it
      {60, 0, 0, 5, 8},          // the least budget while the cap allows it
      {40, 0, 0, 0, 0},          // inside the reserve: answer at once
      {0, 1000, 0, 0, 0},        // an empty clock: the increment comes only after the move
      {-300, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const clock_limits l = selective_clock_limits(c.time, c.inc, c.moves_to_go);
    EXPECT_EQ(l.soft, c.soft) << c.time << " + " << c.inc << " / " << c.moves_to_go;
    EXPECT_EQ(l.hard, c.hard) << c.time << " + " << c.inc << " / " << c.moves_to_go;
  }
  for (int time = 1; time <= 2000000; time = time * 3 + 7)
    for (const int inc : {0, 10, 100, 1000, 30000})
      for (const int mtg : {0, 1, 5, 40}) {
        const clock_limits l = selective_clock_limits(time, inc, mtg);
        const int cap = std::max(time - std::max(TIME_RESERVE_MS, time / 20), 0);
        EXPECT_LE(l.soft, l.hard) << time << " + " << inc << " / " << mtg;
        EXPECT_LE(l.hard, cap) << time << " + " << inc << " / " << mtg;
        EXPECT_GE(l.soft, std::min(MIN_BUDGET_MS, cap)) << time << " + " << inc << " / " << mtg;
      }
  EXPECT_LE(selective_clock_limits(INT_MAX, INT_MAX).hard, INT_MAX);
}

// The selective search on a clock: the hard limit is the budget and the deadline, the soft limit the soft window;
// a ponder search gets its soft window only at "ponderhit"; a fixed move time, "infinite" and the other limits have
// no soft window.
TEST(AllotTime, SelectiveSearchGetsSoftAndHardLimits) {
  struct allot_case {
    std::string line;
    uint64_t budget, soft_window, ponderhit_soft;
  };
  const std::vector<allot_case> cases = {
      {"wtime 5000 btime 5000 winc 50 binc 50", 948, 237, 165},
      {"ponder wtime 5000 btime 5000 winc 50 binc 50", 948, 0, 165},
      {"wtime 60000 movestogo 1", 24000, 20000, 14000},
      {"movetime 300 wtime 60000", 300, 0, 0},
      {"infinite wtime 60000", UNLIMITED_BUDGET_MS, 0, 0},
      {"depth 6", UNLIMITED_BUDGET_MS, 0, 0},
      {"", DEFAULT_BUDGET_MS, 0, 0},
  };
  board_data p{};
  p.color = WHITE;
  for (const auto& c : cases) {
    const auto s = std::make_unique<search_state>();
    allot_time(s.get(), &p, read_go_limits(c.line));
    EXPECT_EQ(s->budget, c.budget) << c.line;
    EXPECT_EQ(s->deadline, s->start_time + c.budget) << c.line;
    EXPECT_EQ(s->soft_window, c.soft_window) << c.line;
    EXPECT_EQ(s->soft_start, s->start_time) << c.line;
    EXPECT_EQ(s->ponderhit_soft, c.ponderhit_soft) << c.line;
    EXPECT_EQ(s->ponderhit_budget, c.budget * 7 / 10) << c.line;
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

// The poll during a search, fed through a pipe.
class Poll : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    reset_input_for_tests(fds_[0]);
    uci_mode = 1;
    ponder_mode = 1;
    search->ponder_stop = 0;
    search->quit_requested = 0;
    search->hold_answer = search->pondering = search->stop_at_end_of_input = search->go_deferred = 0;
    search->deadline = now_ms() + 1000000;
    search->checknodes = 1024;
  }
  void TearDown() override {
    reset_input_for_tests(0);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
    uci_mode = 0;
  }
  void send(const std::string& text) {
    ASSERT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void end_input() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  // check_input with its standard output.
  int poll(std::string* out) {
    testing::internal::CaptureStdout();
    const int r = check_input(search.get());
    fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
    return r;
  }
  // The lines left for the command loop, in order.
  std::vector<std::string> left_over() {
    end_input();
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line, INPUT_LINE_LIMIT)) lines.push_back(line);
    return lines;
  }

  int fds_[2] = {-1, -1};
  const std::unique_ptr<search_state> search = std::make_unique<search_state>();
};

TEST_F(Poll, NothingToReadGoesOn) {
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(Poll, StopAndItsVariant) {
  bool first = true;
  for (const std::string word : {"stop", "top"}) {
    for (const int ponder : {0, 1}) {
      if (!first) {
        TearDown();
        SetUp();
      }
      first = false;
      ponder_mode = ponder;
      search->hold_answer = 1;
      send(word + "\n");
      std::string out;
      EXPECT_EQ(poll(&out), 1) << word;
      EXPECT_EQ(search->deadline, 0u);
      EXPECT_EQ(search->ponder_stop, ponder);
      EXPECT_EQ(search->hold_answer, 0);
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(Poll, QuitEndsTheSearchAndAsksToEnd) {
  send("position startpos\nquit\nisready\n");
  std::string out;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(search->deadline, 0u);
  EXPECT_EQ(search->quit_requested, 1);
  // Under UCI "quit" goes behind the line kept before it, for the driver to read after the search.
  EXPECT_EQ(left_over(), (std::vector<std::string>{"position startpos", "quit", "isready"}));
}

TEST_F(Poll, PonderhitGrantsSeventyPerCentFromNow) {
  search->ponderhit_budget = 7000;
  search->ponderhit_soft = 1750;
  search->hold_answer = search->pondering = search->stop_at_end_of_input = 1;
  search->checknodes = -5;
  send("ponderhit\n");
  const uint64_t before = now_ms();
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  const uint64_t after = now_ms();
  EXPECT_GE(search->deadline, before + 7000);
  EXPECT_LE(search->deadline, after + 7000);
  // The soft window opens now.
  EXPECT_GE(search->soft_start, before);
  EXPECT_LE(search->soft_start, after);
  EXPECT_EQ(search->soft_window, 1750u);
  EXPECT_EQ(search->checknodes, 256);
  EXPECT_EQ(search->hold_answer, 0);
  EXPECT_EQ(search->pondering, 0);
  EXPECT_EQ(search->stop_at_end_of_input, 0);  // an ordinary timed search from here on
}

TEST_F(Poll, IsreadyIsAnsweredAtOnceOtherLinesWait) {
  const uint64_t deadline = search->deadline;
  send("isready\nposition startpos moves e2e4\nsetoption name Ponder value false\nisready\n");
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  EXPECT_EQ(out, "readyok\nreadyok\n");
  EXPECT_EQ(search->deadline, deadline);
  EXPECT_EQ(left_over(),
            (std::vector<std::string>{"position startpos moves e2e4", "setoption name Ponder value false"}));
}

TEST_F(Poll, ConsoleKeepsIsready) {
  uci_mode = 0;
  send("isready\n");
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(left_over(), std::vector<std::string>{"isready"});
}

TEST_F(Poll, OnlyTheFirstOfTwoStopsActsTheRestStays) {
  send("stop\nquit\nisready\n");
  std::string out;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(search->quit_requested, 0);
  // While the tree unwinds nothing more is read.
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(left_over(), (std::vector<std::string>{"quit", "isready"}));
}

TEST_F(Poll, LinesAfterAPostponedGoWaitForItsSearch) {
  send("position startpos moves e2e4\ngo depth 3\nisready\nstop\n");
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  EXPECT_EQ(poll(&out), 0);
  EXPECT_EQ(out, "");
  EXPECT_NE(search->deadline, 0u);
  EXPECT_EQ(left_over(), (std::vector<std::string>{"position startpos moves e2e4", "go depth 3", "isready", "stop"}));
}

TEST_F(Poll, GoEndsASearchThatOnlyACommandEnds) {
  search->stop_at_end_of_input = search->hold_answer = 1;
  send("go depth 2\nstop\n");
  std::string out;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(search->hold_answer, 0);
  EXPECT_EQ(search->ponder_stop, 0);
  EXPECT_EQ(left_over(), (std::vector<std::string>{"go depth 2", "stop"}));
}

TEST_F(Poll, EndOfInputStopsOnlyOpenEndedSearches) {
  end_input();
  std::string out;
  EXPECT_EQ(poll(&out), 0);  // a search with a limit of its own runs on
  EXPECT_NE(search->deadline, 0u);
  search->stop_at_end_of_input = search->hold_answer = 1;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(search->deadline, 0u);
  EXPECT_EQ(search->hold_answer, 0);
  EXPECT_EQ(search->quit_requested, 0);
}

}  // namespace
