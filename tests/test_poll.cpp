// The input poll of a running search, fed through a pipe.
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

// The poll during a search, fed through a pipe.
class Poll : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    reset_input_for_tests(fds_[0]);
    state = search_poll{};
    state.uci = true;
    state.ponder_option = true;
    clock = time_manager{};
    clock.deadline = now_ms() + 1000000;
    search->clock = &clock;
    search->checknodes = 1024;
  }
  void TearDown() override {
    reset_input_for_tests(0);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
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
    const int r = check_input(&state, search.get());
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
  search_poll state;  // the poll's own state, as a front end keeps it
  time_manager clock;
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
      state.ponder_option = ponder != 0;
      state.hold_answer = true;
      send(word + "\n");
      std::string out;
      EXPECT_EQ(poll(&out), 1) << word;
      EXPECT_EQ(clock.deadline, 0u);
      EXPECT_EQ(state.ponder_stop, ponder != 0);
      EXPECT_FALSE(state.hold_answer);
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(Poll, QuitEndsTheSearchAndAsksToEnd) {
  send("position startpos\nquit\nisready\n");
  std::string out;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(clock.deadline, 0u);
  EXPECT_TRUE(state.quit_requested);
  // Under UCI "quit" goes behind the line kept before it, for the driver to read after the search.
  EXPECT_EQ(left_over(), (std::vector<std::string>{"position startpos", "quit", "isready"}));
}

TEST_F(Poll, PonderhitGrantsSeventyPerCentFromNow) {
  clock.ponderhit_budget = 7000;
  clock.ponderhit_soft = 1750;
  state.hold_answer = state.pondering = state.stop_at_end_of_input = true;
  search->checknodes = -5;
  send("ponderhit\n");
  const uint64_t before = now_ms();
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  const uint64_t after = now_ms();
  EXPECT_GE(clock.deadline, before + 7000);
  EXPECT_LE(clock.deadline, after + 7000);
  // The soft window opens now.
  EXPECT_GE(clock.soft_start, before);
  EXPECT_LE(clock.soft_start, after);
  EXPECT_EQ(clock.soft_window, 1750u);
  EXPECT_EQ(search->checknodes, 256);
  EXPECT_FALSE(state.hold_answer);
  EXPECT_FALSE(state.pondering);
  EXPECT_FALSE(state.stop_at_end_of_input);  // an ordinary timed search from here on
}

// "ponderhit" acts only on a ponder search not hit yet: a timed search keeps its deadline, an infinite one keeps
// holding its answer, and the line is not kept for after the search.
TEST_F(Poll, PonderhitOutsideAPonderSearchIsIgnored) {
  struct stray_case {
    const char* name;
    bool hold_answer, stop_at_end_of_input;
  } cases[] = {
      {"timed search", false, false},
      {"infinite search", true, true},
      {"ponder search already hit", false, false},
  };
  for (const stray_case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.deadline = 123456;
    clock.ponderhit_budget = 7000;
    state.pondering = false;
    state.hold_answer = c.hold_answer;
    state.stop_at_end_of_input = c.stop_at_end_of_input;
    send("ponderhit\nponderhit\n");
    std::string out;
    EXPECT_EQ(poll(&out), 0);
    EXPECT_EQ(clock.deadline, 123456u);
    EXPECT_EQ(state.hold_answer, c.hold_answer);
    EXPECT_EQ(state.stop_at_end_of_input, c.stop_at_end_of_input);
  }
  EXPECT_TRUE(left_over().empty());
}

TEST_F(Poll, IsreadyIsAnsweredAtOnceOtherLinesWait) {
  const uint64_t deadline = clock.deadline;
  send("isready\nposition startpos moves e2e4\nsetoption name Ponder value false\nisready\n");
  std::string out;
  EXPECT_EQ(poll(&out), 0);
  EXPECT_EQ(out, "readyok\nreadyok\n");
  EXPECT_EQ(clock.deadline, deadline);
  EXPECT_EQ(left_over(),
            (std::vector<std::string>{"position startpos moves e2e4", "setoption name Ponder value false"}));
}

TEST_F(Poll, ConsoleKeepsIsready) {
  state.uci = false;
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
  EXPECT_FALSE(state.quit_requested);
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
  EXPECT_NE(clock.deadline, 0u);
  EXPECT_EQ(left_over(), (std::vector<std::string>{"position startpos moves e2e4", "go depth 3", "isready", "stop"}));
}

TEST_F(Poll, GoEndsASearchThatOnlyACommandEnds) {
  state.stop_at_end_of_input = state.hold_answer = true;
  send("go depth 2\nstop\n");
  std::string out;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_FALSE(state.hold_answer);
  EXPECT_FALSE(state.ponder_stop);
  EXPECT_EQ(left_over(), (std::vector<std::string>{"go depth 2", "stop"}));
}

TEST_F(Poll, EndOfInputStopsOnlyOpenEndedSearches) {
  end_input();
  std::string out;
  EXPECT_EQ(poll(&out), 0);  // a search with a limit of its own runs on
  EXPECT_NE(clock.deadline, 0u);
  state.stop_at_end_of_input = state.hold_answer = true;
  EXPECT_EQ(poll(&out), 1);
  EXPECT_EQ(clock.deadline, 0u);
  EXPECT_FALSE(state.hold_answer);
  EXPECT_FALSE(state.quit_requested);
}

}  // namespace
