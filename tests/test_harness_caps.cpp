// The caps a test harness lays on every search (harness_search_caps) and every perft count of the console
// (harness_perft_depth_cap): they bound what a session asks for, and at 0 they change nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/perft.h"
#include "pipe_session.h"
#include "search/iterate.h"
#include "test_search_util.h"
#include "uci/config.h"
#include "uci/options.h"

namespace {

using mivo_test::prepare_search;
using mivo_test::setup;

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Sets the caps for one test and lifts them again.
struct caps_guard {
  explicit caps_guard(search_caps caps, int perft_cap = 0) {
    harness_search_caps = caps;
    harness_perft_depth_cap = perft_cap;
  }
  ~caps_guard() {
    harness_search_caps = {};
    harness_perft_depth_cap = 0;
  }
};

std::vector<int>* depths_seen = nullptr;
void record_depth(void*, search_state*, const board_data*, int depth, int) { depths_seen->push_back(depth); }

TEST(HarnessSearchCaps, DepthCapEndsIterativeDeepening) {
  struct depth_case {
    int cap, first_depth, last_depth;
    std::vector<int> depths;
  };
  const depth_case cases[] = {
      {0, 1, 4, {1, 2, 3, 4}},  // no cap: the search's own limit
      {3, 1, 8, {1, 2, 3}},     // the cap below the search's limit
      {6, 1, 2, {1, 2}},        // the search's limit below the cap
      {3, 5, 9, {3}},           // a later first depth ("go mate") is lowered to the cap
  };
  for (const depth_case& c : cases) {
    caps_guard guard({c.cap, 0});
    board_data b = setup(START);
    const auto s = prepare_search(&b);
    s.request->first_depth = c.first_depth;
    s.request->last_depth = c.last_depth;
    std::vector<int> depths;
    depths_seen = &depths;
    const move_entry best = mivo_test::deepen(s, &b, record_depth);
    EXPECT_EQ(depths, c.depths) << "cap " << c.cap << " depths " << c.first_depth << ".." << c.last_depth;
    EXPECT_TRUE(mivo_test::is_legal(&b, best));
  }
}

TEST(HarnessSearchCaps, NodeCapIsTheSmallerNodeLimit) {
  struct node_case {
    uint64_t cap, own_limit, limit_in_effect;
  };
  const node_case cases[] = {
      {0, 0, 0},           // no cap, no limit
      {0, 3000, 3000},     // no cap: the search's own limit
      {5000, 0, 5000},     // the cap where the search has no limit
      {5000, 3000, 3000},  // the search's smaller limit stays
      {5000, 9000, 5000},  // a larger one is lowered to the cap
  };
  for (const node_case& c : cases) {
    caps_guard guard({0, c.cap});
    board_data b = setup(KIWIPETE);
    const auto s = prepare_search(&b);
    s.clock->node_limit = c.own_limit;
    s.request->last_depth = c.limit_in_effect == 0 ? 3 : 30;
    const move_entry best = mivo_test::deepen(s, &b);
    EXPECT_EQ(s.clock->node_limit, c.limit_in_effect) << "cap " << c.cap << " own limit " << c.own_limit;
    EXPECT_TRUE(mivo_test::is_legal(&b, best));
    if (c.limit_in_effect != 0) {
      // Depth 30 is out of reach: the node limit ended the search, at a poll soon after the limit.
      EXPECT_EQ(s->exit_search, 1);
      EXPECT_GE(s->nodes, c.limit_in_effect);
      EXPECT_LT(s->search_depth, 30);
    } else {
      EXPECT_EQ(s->exit_search, 0);
      EXPECT_EQ(s->iterations_completed, 3);
    }
  }
}

// The thread cap bounds the engine's pool whatever Threads asks for, and the setting reads what the pool has; at 0
// the option is obeyed.
TEST(HarnessSearchCaps, ThreadCapBoundsTheEnginePool) {
  struct thread_case {
    int cap;
    const char* value;
    int threads;
  };
  for (const thread_case& c : {thread_case{1, "8", 1}, thread_case{2, "8", 2}, thread_case{4, "3", 3},
                               thread_case{0, "5", 5}, thread_case{0, "1", 1}}) {
    SCOPED_TRACE(std::to_string(c.cap) + " / " + c.value);
    caps_guard guard({0, 0, c.cap});
    engine_settings settings;
    EXPECT_TRUE(set_option(engine_options(), &settings, "Threads", c.value));
    EXPECT_EQ(engine_pool().threads(), c.threads);
    EXPECT_EQ(settings.threads, c.threads);
  }
}

TEST(HarnessPerftCap, DeeperCountsAreRefusedAndSuitesCountedToTheCap) {
  mivo_test::scratch_dir dir;
  dir.write("suite.epd", std::string(START) + " ;D1 20 ;D2 400 ;D3 8902 ;D4 197281\n");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);  // testmovegen writes log_epd.txt where it runs
  struct command_case {
    int cap;
    const char* line;
    const char* expected;
  };
  const command_case cases[] = {
      {3, "perft 4", "\nwrong input for perft\n"},
      {3, "perft 3", "\nPerft (3): 8902, Time: "},
      {3, "perft2 4", "\nwrong input for perft2\n"},
      {3, "divide 4", "\nwrong input for divide\n"},
      {3, "divide 3", "\nMoves: 20\nNodes: 8902"},
      {3, "divide2 4", "\n"},
      {2, "divide2 2", "Nodes: 420\n"},
      {0, "perft 4", "\nPerft (4): 197281, Time: "},
  };
  for (const command_case& c : cases) {
    caps_guard guard({}, c.cap);
    board_data b = setup(START);
    testing::internal::CaptureStdout();
    const std::string line = c.line;
    if (line.starts_with("perft2"))
      cmd_perft2(&b, line);
    else if (line.starts_with("perft"))
      cmd_perft(&b, line);
    else if (line.starts_with("divide2"))
      cmd_divide2(&b, line);
    else
      cmd_divide(&b, line);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.line == std::string("divide2 4"))
      EXPECT_EQ(out, c.expected) << "cap " << c.cap;  // refused: the line feed alone, no count
    else
      EXPECT_NE(out.find(c.expected), std::string::npos) << "cap " << c.cap << " " << c.line << ":\n" << out;
  }
  {
    caps_guard guard({}, 3);
    board_data b = setup(START);
    testing::internal::CaptureStdout();
    cmd_testmovegen(&b, "testmovegen suite.epd");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(", [8902], OK"), std::string::npos) << out;
    EXPECT_EQ(out.find("Perft (4)"), std::string::npos) << out;
    EXPECT_NE(out.find("made 3 perft call(s)\n0 position(s) failed"), std::string::npos) << out;
  }
  ASSERT_EQ(chdir(here), 0);
}

}  // namespace
