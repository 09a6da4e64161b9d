// What the selective search learns (histories, evaluation correction) from one search to the next: start_search
// keeps or clears it as the request's carry says, each helper thread of a pool keeps its own while the carry keeps
// the main thread's, and the UCI driver keeps it from one "go" to the next until "ucinewgame".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "test_search_util.h"
#include "uci/input.h"
#include "uci/options.h"
#include "uci/uci.h"

using mivo_test::KIWIPETE;
using mivo_test::make_pool;
using mivo_test::nonzero_entries;
using mivo_test::search_to_depth;
using mivo_test::setup;

namespace {

// Searches deep enough to fill the tables with quiet cut-offs of both sides; with helpers long enough that every
// helper thread has searched well before the main thread ends the search.
constexpr int FILLING_DEPTH = 6;
constexpr int HELPER_FILLING_DEPTH = 10;

int counter_moves(const history_tables& h) {
  int n = 0;
  for (const auto& piece : h.counter)
    for (const move_entry& m : piece) n += m.from != 0;
  return n;
}

// What a state's searches learnt and a carry may keep: its history tables and its evaluation correction.
struct learnt {
  history_tables history;
  correction_table correction;
};

std::unique_ptr<learnt> snapshot(const search_state& s) {
  auto l = std::make_unique<learnt>();
  l->history = s.history;
  l->correction = s.correction;
  return l;
}

bool same_learnt(const search_state& s, const learnt& l) {
  if (std::memcmp(s.history.quiet, l.history.quiet, sizeof l.history.quiet) != 0) return false;
  if (std::memcmp(s.history.continuation, l.history.continuation, sizeof l.history.continuation) != 0) return false;
  if (std::memcmp(s.correction.entry, l.correction.entry, sizeof l.correction.entry) != 0) return false;
  for (int piece = 0; piece < 13; ++piece)
    for (int to = 0; to < 64; ++to)
      if (!same_move(s.history.counter[piece][to], l.history.counter[piece][to])) return false;
  return true;
}

int killers_set(const search_state& s) {
  int n = 0;
  for (const ply_data& d : s.plies) n += (d.killer[0].from != 0) + (d.killer[1].from != 0);
  return n;
}

void expect_filled(const search_state& s) {
  EXPECT_GT(nonzero_entries(s.history.quiet), 0);
  EXPECT_GT(nonzero_entries(s.history.continuation), 0);
  EXPECT_GT(counter_moves(s.history), 0);
  EXPECT_GT(nonzero_entries(s.correction.entry), 0);
}

void expect_empty(const search_state& s) {
  EXPECT_EQ(nonzero_entries(s.history.quiet), 0);
  EXPECT_EQ(nonzero_entries(s.history.continuation), 0);
  EXPECT_EQ(counter_moves(s.history), 0);
  EXPECT_EQ(nonzero_entries(s.correction.entry), 0);
}

TEST(CarriedHistory, StartSearchKeepsOrClearsByCarry) {
  struct carry_case {
    search_carry carry;
    bool keeps_history;
    bool keeps_killers;
  };
  const carry_case cases[] = {
      {search_carry::none, false, false},
      {search_carry::histories, true, false},
      {search_carry::everything, true, true},
  };
  for (const carry_case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.carry));
    board_data b = setup(KIWIPETE);
    auto r = search_to_depth(&b, FILLING_DEPTH);
    search_state& s = *r.state;
    expect_filled(s);
    ASSERT_GT(killers_set(s), 0);
    const auto before = snapshot(s);
    const int killers_before = killers_set(s);

    search_request next;
    next.carry = c.carry;
    time_manager clock;
    start_clock(&clock, UINT64_MAX);
    start_search(&s, &b, next, &clock);
    EXPECT_EQ(s.nodes, 0u);
    if (c.keeps_history)
      EXPECT_TRUE(same_learnt(s, *before));
    else
      expect_empty(s);
    EXPECT_EQ(killers_set(s), c.keeps_killers ? killers_before : 0);
  }
}

// A depth-1 search makes no quiet cut-off (the root searches it with a full window): what the tables hold after it
// is what the search found in them.
TEST(CarriedHistory, HelpersKeepTheirOwnWhileTheCarryKeepsHistories) {
  auto pool = make_pool(2);
  board_data b = setup(KIWIPETE);
  search_to_depth(&b, HELPER_FILLING_DEPTH, false, pool.get());
  expect_filled(pool->helper_state(0));
  const auto filled = snapshot(pool->helper_state(0));

  search_to_depth(&b, 1, false, pool.get(), nullptr,
                  [](mivo_test::test_search& t) { t.request->carry = search_carry::histories; });
  EXPECT_TRUE(same_learnt(pool->helper_state(0), *filled));

  search_to_depth(&b, 1, false, pool.get());  // carry none
  expect_empty(pool->helper_state(0));

  search_to_depth(&b, HELPER_FILLING_DEPTH, false, pool.get());
  expect_filled(pool->helper_state(0));
  pool->clear_histories();
  expect_empty(pool->helper_state(0));
}

// The driver in this process, its input an empty file (no search here waits for input).
class UciDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    mivo_test::engine_startup();
    input_ = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(input_, 0);
    reset_input_for_tests(input_);
    ASSERT_TRUE(resize_engine_pool(2));
  }
  void TearDown() override {
    resize_engine_pool(1);
    reset_input_for_tests(0);
    ::close(input_);
  }
  void send(const std::string& line) { ASSERT_TRUE(uci_command(&settings_, line)); }

  engine_settings settings_;
  int input_ = -1;
};

TEST_F(UciDriver, GoKeepsTheHistoriesAndUciNewGameClearsThem) {
  send("ucinewgame");
  expect_empty(uci_driver_search());
  send("position fen " + std::string(KIWIPETE));
  send("go depth " + std::to_string(HELPER_FILLING_DEPTH));
  expect_filled(uci_driver_search());
  expect_filled(engine_pool().helper_state(0));
  const auto main_filled = snapshot(uci_driver_search());
  const auto helper_filled = snapshot(engine_pool().helper_state(0));

  send("go depth 1");
  EXPECT_TRUE(same_learnt(uci_driver_search(), *main_filled));
  EXPECT_TRUE(same_learnt(engine_pool().helper_state(0), *helper_filled));

  send("ucinewgame");
  expect_empty(uci_driver_search());
  expect_empty(engine_pool().helper_state(0));
}

}  // namespace
