// The time manager: budgets from the clock, the selective search's soft and hard limits, the poll's deadline.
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
      {WHITE, "wtime 0 btime 0 winc 100 binc 100", 1},  // an empty clock, not a missing one: the least limit
      {WHITE, "wtime 3", 1},                            // the floor never oversteps the clock
      {WHITE, "wtime 60000 btime 60000 movetime 200", 200},
      {BLACK, "movetime 200 wtime 60000 btime 60000", 200},
      {WHITE, "movetime 1500 depth 9", 1500},
      {WHITE, "movetime 0", 1},
      {WHITE, "depth 6", UNLIMITED_BUDGET_MS},
      {WHITE, "nodes 5000", UNLIMITED_BUDGET_MS},
      {WHITE, "mate 3", UNLIMITED_BUDGET_MS},
      {WHITE, "depth 6 wtime 60000", 2000},  // both limits hold
      {WHITE, "infinite wtime 1000 btime 1000", UNLIMITED_BUDGET_MS},
      {WHITE, "ponder wtime 60000 btime 60000", 2000},
      {WHITE, "", DEFAULT_BUDGET_MS},
      {WHITE, "depth 0", UNLIMITED_BUDGET_MS},  // read as depth 1
      {WHITE, "mate 0", DEFAULT_BUDGET_MS},     // no mate count: an ordinary search
      {WHITE, "movetime abc", DEFAULT_BUDGET_MS},
  };
  for (const auto& c : cases) {
    time_manager t;
    allot_time(&t, read_go_limits(c.line), c.color, true, 0);
    EXPECT_EQ(t.budget, c.budget) << c.line;
    EXPECT_EQ(t.ponderhit_budget, c.budget * 7 / 10) << c.line;
    EXPECT_EQ(t.deadline, t.start_time + c.budget) << c.line;
    EXPECT_EQ(t.soft_window, 0u) << c.line;  // the classic search has one limit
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
  for (const auto& c : cases) {
    time_manager t;
    allot_time(&t, read_go_limits(c.line), WHITE, false, 0);
    EXPECT_EQ(t.budget, c.budget) << c.line;
    EXPECT_EQ(t.deadline, t.start_time + c.budget) << c.line;
    EXPECT_EQ(t.soft_window, c.soft_window) << c.line;
    EXPECT_EQ(t.soft_start, t.start_time) << c.line;
    EXPECT_EQ(t.ponderhit_soft, c.ponderhit_soft) << c.line;
    EXPECT_EQ(t.ponderhit_budget, c.budget * 7 / 10) << c.line;
  }
}

// "Move Overhead" is taken off the clock before either search's limits are allotted, and off a fixed move time;
// every timed limit stays at 1 ms at least, and the overhead counts up to its maximum only.
TEST(AllotTime, MoveOverheadComesOffTheClockAndTheMoveTime) {
  struct overhead_case {
    std::string line;
    int overhead;
    bool classic;
    uint64_t budget, soft_window;
  };
  const std::vector<overhead_case> cases = {
      {"wtime 300000 btime 300000", 0, true, 10000, 0},
      {"wtime 300000 btime 300000", 3000, true, 9900, 0},  // 297 s / 30
      {"wtime 5000 btime 5000 winc 50 binc 50", 0, false, 948, 237},
      {"wtime 5000 btime 5000 winc 50 binc 50", 500, false, 868, 217},  // the limits of 4.5 s + 0.05 s
      {"wtime 60000 movestogo 1", 5000, false, 22000, 18333},           // 40 % of 55 s; a third of it
      {"wtime 100 winc 1000", 60, true, 1, 0},                          // 40 ms left: nothing to allot, the least limit
      {"wtime 100 winc 1000", 60, false, 1, 0},
      {"wtime 50", 5000, false, 1, 0},  // more overhead than clock
      {"movetime 200", 10, true, 190, 0},
      {"movetime 200", 10, false, 190, 0},
      {"movetime 200 wtime 60000", 150, false, 50, 0},
      {"movetime 5", 10, false, 1, 0},  // a move time below the overhead: 1 ms of search
      {"movetime 0", 0, false, 1, 0},
      {"movetime 9000", 99999, false, 4000, 0},            // the overhead counts up to 5000 ms
      {"wtime 60000 movetime 9000", -50, false, 9000, 0},  // a negative overhead counts as none
      {"depth 6", 5000, false, UNLIMITED_BUDGET_MS, 0},    // no clock, nothing to take off
      {"infinite wtime 60000", 5000, false, UNLIMITED_BUDGET_MS, 0},
      {"", 5000, false, DEFAULT_BUDGET_MS, 0},
  };
  for (const auto& c : cases) {
    time_manager t;
    allot_time(&t, read_go_limits(c.line), WHITE, c.classic, c.overhead);
    const std::string what = c.line + " less " + std::to_string(c.overhead) + (c.classic ? " classic" : "");
    EXPECT_EQ(t.budget, c.budget) << what;
    EXPECT_EQ(t.deadline, t.start_time + c.budget) << what;
    EXPECT_EQ(t.soft_window, c.soft_window) << what;
    EXPECT_LE(t.soft_window, t.budget) << what;
  }
}

// The soft limit between iterations: the window scaled by the best move's stability (140 % for a best move that
// just changed, 15 points less for every iteration that kept it, 55 % at least) and by the fall of the score (one
// point per centipawn, up to 60); a single move to search stops at depth 4; no window, no soft limit.
TEST(SoftLimit, WindowScaledByStabilityAndFall) {
  struct soft_case {
    uint64_t window;
    uint64_t elapsed;
    int root_moves, depth, stable, falling;
    bool reached;
  };
  const std::vector<soft_case> cases = {
      {1000, 1399, 20, 10, 0, 0, false},  // a new best move: 1400 ms
      {1000, 1400, 20, 10, 0, 0, true},
      {1000, 1249, 20, 10, 1, 0, false},  // kept once: 1250 ms
      {1000, 549, 20, 10, 9, 0, false},   // kept long: never below 550 ms
      {1000, 550, 20, 10, 9, 0, true},
      {1000, 879, 20, 10, 9, 60, false},  // a fall of 60 cp: 550 x 1.6 = 880 ms
      {1000, 880, 20, 10, 9, 500, true},  // the fall counts up to 60 cp only
      {1000, 0, 1, 4, 0, 0, true},        // a single move to search: depth 4 is enough
      {1000, 0, 1, 3, 0, 0, false},
      {0, 100000, 1, 30, 9, 0, false},  // no soft window: fixed times, depth, nodes, classic search
  };
  for (const soft_case& c : cases) {
    time_manager t;
    t.soft_start = 5000;
    t.soft_window = c.window;
    EXPECT_EQ(soft_limit_reached(t, 5000 + c.elapsed, c.root_moves, c.depth, c.stable, c.falling), c.reached)
        << c.window << " ms window after " << c.elapsed << " ms, stable " << c.stable << ", falling " << c.falling;
  }
}

// The hard limit at a poll: the deadline less the margin, the margin at most an eighth of the budget; the node
// limit over all threads; "stop" and "ponderhit" move the deadline.
TEST(HardLimit, DeadlineMarginNodesStopAndPonderhit) {
  time_manager t;
  t.start_time = 1000;
  t.deadline = 2000;  // a budget of 1000 ms: the full 20 ms margin
  EXPECT_FALSE(hard_limit_reached(t, 1980, 20, 0));
  EXPECT_TRUE(hard_limit_reached(t, 1981, 20, 0));
  t.deadline = 1080;  // a budget of 80 ms: a margin of 10 ms
  EXPECT_FALSE(hard_limit_reached(t, 1070, 20, 0));
  EXPECT_TRUE(hard_limit_reached(t, 1071, 20, 0));
  t.deadline = 9000;
  t.node_limit = 5000;
  EXPECT_FALSE(hard_limit_reached(t, 1000, 20, 4999));
  EXPECT_TRUE(hard_limit_reached(t, 1000, 20, 5000));
  t.ponderhit_budget = 700;
  t.ponderhit_soft = 175;
  grant_ponderhit(&t, 3000);
  EXPECT_EQ(t.deadline, 3700u);
  EXPECT_EQ(t.soft_start, 3000u);
  EXPECT_EQ(t.soft_window, 175u);
  EXPECT_FALSE(clock_stopped(t));
  stop_clock(&t);
  EXPECT_TRUE(clock_stopped(t));
  start_clock(&t, UINT64_MAX);  // no deadline at all
  EXPECT_EQ(t.deadline, UINT64_MAX);
  EXPECT_FALSE(hard_limit_reached(t, t.start_time + 1000000, 20, 1u << 30));
}

}  // namespace
