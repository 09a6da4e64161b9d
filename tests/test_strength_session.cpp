// Playing strength over a UCI session with the built program: a limited search that answers legal moves, keeps
// to "go depth", clock words and "stop", reports only the lines asked for, and is limited by a skill level alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/strength.h"
#include "tests/uci_engine.h"

namespace {

using namespace uci_test;

const std::string KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void set(engine& e, const std::string& name, const std::string& value) {
  e.send("setoption name " + name + " value " + value + "\nisready\n");
  ASSERT_TRUE(e.expect_line("readyok"));
}

TEST(StrengthSession, LimitedSearchKeepsToGoLimitsAndStop) {
  engine e;
  ASSERT_TRUE(e.handshake());
  set(e, "UCI_LimitStrength", "true");
  set(e, "UCI_Elo", "1350");
  const std::vector<std::string> legal = legal_moves(e, "position fen " + KIWIPETE);
  ASSERT_FALSE(legal.empty());
  const int level_depth = strength_limits_for(MIN_STRENGTH_ELO).depth;

  struct go_case {
    std::string go;
    int last_depth;  // the deepest iteration line allowed
  };
  const go_case cases[] = {
      {"go depth 1", 1},
      {"go depth 30", level_depth},
      {"go wtime 2000 btime 2000 winc 20 binc 20", level_depth},
      {"go movetime 300", level_depth},
  };
  for (const go_case& c : cases) {
    SCOPED_TRACE(c.go);
    e.send(c.go + "\n");
    const search_result r = read_search(e);
    EXPECT_TRUE(contains(legal, r.best)) << r.best;
    ASSERT_FALSE(r.iterations.empty());
    for (const std::string& line : r.iterations) EXPECT_LE(depth_of(line), c.last_depth) << line;
  }

  // "go infinite" answers only after "stop", although the level's depth is reached at once.
  e.send("go infinite\nisready\n");
  std::vector<std::string> before;
  ASSERT_TRUE(e.expect_line("readyok", &before));
  for (const std::string& l : before) EXPECT_FALSE(starts_with(l, "bestmove")) << l;
  e.send("stop\n");
  const search_result stopped = read_search(e);
  EXPECT_TRUE(contains(legal, stopped.best)) << stopped.best;

  // Two lines asked for: the reports show two, although the level searches more.
  set(e, "MultiPV", "2");
  e.send("go depth 30\n");
  const search_result two = read_search(e);
  EXPECT_TRUE(contains(legal, two.best)) << two.best;
  bool second = false;
  for (const std::string& line : two.other) {
    EXPECT_EQ(line.find(" multipv 3 "), std::string::npos) << line;
    second = second || line.find(" multipv 2 ") != std::string::npos;
  }
  EXPECT_TRUE(second);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

// A skill level below the top limits without UCI_LimitStrength; at the top (and with UCI_Elo alone) nothing does.
TEST(StrengthSession, SkillLevelLimitsOnItsOwn) {
  engine e;
  ASSERT_TRUE(e.handshake());
  const auto deepest = [&e] {
    e.send("ucinewgame\nposition fen " + KIWIPETE + "\ngo depth 6\n");
    const search_result r = read_search(e);
    return r.iterations.empty() ? 0 : depth_of(r.iterations.back());
  };
  set(e, "UCI_Elo", "1350");
  EXPECT_EQ(deepest(), 6);
  set(e, "Skill Level", "0");
  const int limited = deepest();
  EXPECT_GE(limited, 1);
  EXPECT_LE(limited, strength_limits_for(skill_level_elo(0)).depth);
  set(e, "Skill Level", "20");
  EXPECT_EQ(deepest(), 6);
  e.send("quit\n");
  EXPECT_EQ(e.wait_exit(), 0);
}

}  // namespace
