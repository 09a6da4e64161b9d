// Playing strength for people: the options read and bounded, the Elo they stand for, the limits of a level, the
// draw among root lines, and limited searches: legal answers, a non-best move now and then at a low level but
// never one that loses more than the level's bound (a free queen is always taken, an attacked piece always
// saved, a mate always played), the best move at a high level, the same answer for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "search/strength.h"
#include "test_search_util.h"
#include "uci/options.h"

using mivo_test::KIWIPETE;
using mivo_test::MIDDLEGAME;
using mivo_test::setup;

namespace {

TEST(Strength, OptionsAreReadAndBounded) {
  struct option_case {
    const char* name;
    const char* value;
    int limit_strength, uci_elo, skill_level;  // the settings afterwards
    bool refused;
  };
  engine_settings settings;
  EXPECT_EQ(settings.limit_strength, 0);
  EXPECT_EQ(settings.uci_elo, MAX_STRENGTH_ELO);
  EXPECT_EQ(settings.skill_level, MAX_SKILL_LEVEL);
  const option_case cases[] = {
      {"UCI_LimitStrength", "true", 1, 2850, 20, false},
      {"UCI_Elo", "1350", 1, 1350, 20, false},
      {"UCI_Elo", "1349", 1, 1350, 20, true},
      {"UCI_Elo", "2851", 1, 1350, 20, true},
      {"uci_elo", "2000", 1, 2000, 20, false},  // names without regard to case
      {"Skill Level", "0", 1, 2000, 0, false},
      {"Skill Level", "-1", 1, 2000, 0, true},
      {"Skill Level", "21", 1, 2000, 0, true},
      {"Skill Level", "20", 1, 2000, 20, false},
      {"UCI_LimitStrength", "yes", 1, 2000, 20, true},
      {"UCI_LimitStrength", "false", 0, 2000, 20, false},
  };
  for (const option_case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    std::string refusal;
    EXPECT_TRUE(set_option(engine_options(), &settings, c.name, c.value, &refusal));
    EXPECT_EQ(refusal.empty(), !c.refused) << refusal;
    EXPECT_EQ(settings.limit_strength, c.limit_strength);
    EXPECT_EQ(settings.uci_elo, c.uci_elo);
    EXPECT_EQ(settings.skill_level, c.skill_level);
  }
}

TEST(Strength, EloOfTheOptions) {
  struct elo_case {
    bool limit_strength;
    int uci_elo, skill_level, elo;
  };
  const elo_case cases[] = {
      {false, 1350, 20, 2850},  // neither limits: UCI_Elo is read only with UCI_LimitStrength
      {true, 1350, 20, 1350}, {true, 2850, 20, 2850}, {true, 2222, 20, 2222},
      {false, 2850, 0, 1350},  // a skill level below the top limits on its own
      {false, 2850, 10, 2100}, {false, 2850, 19, 2775},
      {true, 2000, 10, 2000},  // both limit: the weaker plays
      {true, 2500, 10, 2100},
      {true, 1000, 20, 1350}, {true, 9000, 20, 2850}, {false, 2850, -5, 1350},  // clamped to the scale
  };
  for (const elo_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.uci_elo) + " " + std::to_string(c.skill_level));
    EXPECT_EQ(strength_elo(c.limit_strength, c.uci_elo, c.skill_level), c.elo);
  }
}

// Deeper and longer as the Elo rises, less noise; nothing limited at full strength; the loss bound stays below
// a minor piece everywhere.
TEST(Strength, LimitsGrowWithTheElo) {
  const strength_limits full = strength_limits_for(MAX_STRENGTH_ELO);
  EXPECT_EQ(full.depth, 0);
  EXPECT_EQ(full.nodes, 0u);
  EXPECT_EQ(full.lines, 1);
  EXPECT_EQ(full.temperature, 0);
  strength_limits before = strength_limits_for(MIN_STRENGTH_ELO);
  EXPECT_GT(before.temperature, 0);
  EXPECT_GT(before.lines, 1);
  for (int elo = MIN_STRENGTH_ELO + 50; elo < MAX_STRENGTH_ELO; elo += 50) {
    SCOPED_TRACE(elo);
    const strength_limits l = strength_limits_for(elo);
    EXPECT_GE(l.depth, before.depth);
    EXPECT_GT(l.nodes, before.nodes);
    EXPECT_LE(l.temperature, before.temperature);
    EXPECT_LE(l.max_loss, before.max_loss);
    EXPECT_EQ(l.max_loss > 0, l.temperature > 0);
    EXPECT_LT(l.max_loss, 300);
    EXPECT_GE(l.lines, l.temperature > 0 ? 2 : 1);
    before = l;
  }
}

TEST(Strength, DrawFavoursSmallLossesAndKeepsTheBound) {
  const strength_limits noisy = strength_limits_for(MIN_STRENGTH_ELO);
  ASSERT_GT(noisy.max_loss, 20);
  // Three lines within the bound (the third loses 20 more than the second), one far beyond it.
  const int scores[] = {50, 50 - noisy.max_loss / 2, 30 - noisy.max_loss / 2, 50 - noisy.max_loss - 1};
  int drawn[4] = {};
  for (uint64_t seed = 0; seed < 2000; ++seed) {
    const int k = draw_strength_line(scores, 4, noisy, seed);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    ++drawn[k];
    EXPECT_EQ(draw_strength_line(scores, 4, noisy, seed), k);  // the same seed draws the same line
  }
  EXPECT_EQ(drawn[3], 0);
  EXPECT_GT(drawn[0], drawn[1]);
  EXPECT_GT(drawn[1], drawn[2]);
  EXPECT_GT(drawn[2], 0);

  // The best line alone: no noise, a single line, or a mate at the top.
  strength_limits calm = noisy;
  calm.temperature = 0;
  const int mate[] = {MATE_VALUE - 5, MATE_VALUE - 7, 0};
  for (uint64_t seed = 0; seed < 200; ++seed) {
    EXPECT_EQ(draw_strength_line(scores, 4, calm, seed), 0);
    EXPECT_EQ(draw_strength_line(scores, 1, noisy, seed), 0);
    EXPECT_EQ(draw_strength_line(mate, 3, noisy, seed), 0);
  }
}

// What the iteration callback was shown each time: the depth, the score, pv row 0 and the lines.
struct iteration_report {
  int depth;
  int score;
  std::vector<move_entry> pv;
  std::vector<root_line> lines;
};
std::vector<iteration_report> reports;
void remember_report(void*, search_state* s, const board_data*, int depth, int score) {
  const ply_data& root = s->plies[0];
  reports.push_back({depth, score, std::vector<move_entry>(root.pv, root.pv + root.pv_length),
                     std::vector<root_line>(s->lines, s->lines + s->pv_lines)});
}

struct limited_result {
  move_entry best;
  uint64_t nodes;
  bool stopped;                   // a stop (the node limit) cut the last iteration short
  std::vector<root_line> lines;   // of the last completed iteration, as it reported them first
  iteration_report shown;         // the last report
};

// A search of `b` at `elo` with `seed`, reporting `multipv` lines, with a table of its own, the clock's node
// limit `nodes` (0: none) and the request's last depth `depth` (0: the default).
limited_result limited_search(board_data* b, int elo, uint64_t seed, int multipv = 1, uint64_t nodes = 0,
                              int depth = 0) {
  auto table = mivo_test::make_table(4);
  auto s = mivo_test::prepare_search(b);
  s.clock->node_limit = nodes;
  s.request->strength_elo = elo;
  s.request->strength_seed = seed;
  s.request->multipv = multipv;
  s.request->table = table.get();
  if (depth > 0) s.request->last_depth = depth;
  reports.clear();
  const move_entry best = mivo_test::deepen(s, b, remember_report);
  limited_result r{best, total_nodes(s.get()), s->exit_search != 0, {}, {}};
  if (reports.empty()) return r;
  r.shown = reports.back();
  for (const iteration_report& i : reports)
    if (i.depth == r.shown.depth) {
      r.lines = i.lines;
      break;
    }
  return r;
}

// The line of `lines` whose first move is `m`, or nullptr.
const root_line* line_of(const std::vector<root_line>& lines, const move_entry& m) {
  for (const root_line& l : lines)
    if (same_move(l.pv[0], m)) return &l;
  return nullptr;
}

// Over many seeds and positions, the lowest level plays a move that is not its search's best now and then (and
// more than one answer in some positions), each one a move of its last iteration's lines that loses no more than
// the level's bound; the same seed gives the same search. The last line the front end is shown is the drawn line
// whole, with its score, leading the lines, whether the node limit cut a later iteration short or the last depth
// ended the search.
TEST(Strength, LowLevelVariesWithinItsBound) {
  const strength_limits limits = strength_limits_for(MIN_STRENGTH_ELO);
  const char* fens[] = {KIWIPETE, MIDDLEGAME, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
                        "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 b - - 0 40"};
  int not_best = 0, searches = 0, varied = 0;  // varied: positions with more than one answer
  int not_best_stopped = 0, not_best_to_depth = 0;
  for (const char* fen : fens) {
    std::set<std::string> answers;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
      // The level's own limits (its node limit ends the search), then a last depth it reaches first.
      for (const int depth : {0, 3}) {
        SCOPED_TRACE(std::string(fen) + " seed " + std::to_string(seed) + " depth " + std::to_string(depth));
        board_data b = setup(fen);
        const limited_result r = limited_search(&b, MIN_STRENGTH_ELO, seed, 1, 0, depth);
        ASSERT_TRUE(mivo_test::is_legal(&b, r.best));
        ASSERT_GE(static_cast<int>(r.lines.size()), 2);
        const root_line* drawn = line_of(r.lines, r.best);
        ASSERT_NE(drawn, nullptr);
        EXPECT_GE(drawn->score, r.lines[0].score - limits.max_loss);
        ASSERT_EQ(static_cast<int>(r.shown.pv.size()), drawn->length);
        for (int i = 0; i < drawn->length; ++i) EXPECT_TRUE(same_move(r.shown.pv[i], drawn->pv[i])) << i;
        EXPECT_EQ(r.shown.score, drawn->score);
        ASSERT_FALSE(r.shown.lines.empty());
        EXPECT_TRUE(same_move(r.shown.lines[0].pv[0], r.best));
        EXPECT_EQ(r.shown.lines[0].score, drawn->score);
        const bool best_line = same_move(r.best, r.lines[0].pv[0]);
        if (depth == 0) {
          not_best += best_line ? 0 : 1;
          ++searches;
          answers.insert(std::to_string(r.best.from) + "-" + std::to_string(r.best.to));
        }
        if (!best_line) ++(r.stopped ? not_best_stopped : not_best_to_depth);
        if (seed == 1) {
          board_data again = setup(fen);
          const limited_result twice = limited_search(&again, MIN_STRENGTH_ELO, seed, 1, 0, depth);
          EXPECT_TRUE(same_move(twice.best, r.best));
          EXPECT_EQ(twice.nodes, r.nodes);
        }
      }
    }
    varied += answers.size() > 1 ? 1 : 0;
  }
  EXPECT_GE(varied, 2);
  EXPECT_GT(not_best, searches / 10);
  EXPECT_LT(not_best, searches);
  // Both ways a search ends drew other lines than the best.
  EXPECT_GT(not_best_stopped, 0);
  EXPECT_GT(not_best_to_depth, 0);
}

// Positions with one good answer: a free queen to take, a knight to save from a pawn, a mate in one. The lowest
// level plays it for every seed.
TEST(Strength, LowLevelNeverGivesAwayAPiece) {
  struct must_case {
    const char* fen;
    int from;  // the square the answer must leave
    int to;    // the square it must reach (0: any)
  };
  const must_case cases[] = {
      {"4k3/pp6/8/3q4/8/2N5/PP6/4K3 w - - 0 1", square_index(3, 3), square_index(4, 5)},
      {"4k3/pp6/8/3p4/4N3/8/PP6/4K3 w - - 0 1", square_index(5, 4), 0},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", square_index(1, 1), square_index(1, 8)},
  };
  for (const must_case& c : cases) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(std::string(c.fen) + " seed " + std::to_string(seed));
      board_data b = setup(c.fen);
      const limited_result r = limited_search(&b, MIN_STRENGTH_ELO, seed);
      EXPECT_EQ(r.best.from, c.from);
      if (c.to != 0) {
        EXPECT_EQ(r.best.to, c.to);
      }
    }
  }
}

// Without noise (the top of the scale below full strength) the answer is the search's best line, with one line
// or several reported.
TEST(Strength, HighLevelPlaysItsBestLine) {
  // The first anchor without noise.
  int calm_elo = MAX_STRENGTH_ELO - 1;
  for (const strength_anchor& a : STRENGTH_ANCHORS)
    if (a.temperature == 0) calm_elo = std::min(calm_elo, a.elo);
  ASSERT_EQ(strength_limits_for(calm_elo).temperature, 0);
  for (const char* fen : {KIWIPETE, MIDDLEGAME}) {
    for (const int multipv : {1, 3}) {
      for (uint64_t seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(std::string(fen) + " multipv " + std::to_string(multipv));
        board_data b = setup(fen);
        const limited_result r = limited_search(&b, calm_elo, seed, multipv, 30000);
        ASSERT_EQ(static_cast<int>(r.lines.size()), multipv);
        EXPECT_TRUE(same_move(r.best, r.lines[0].pv[0]));
        EXPECT_TRUE(mivo_test::is_legal(&b, r.best));
        EXPECT_LE(r.nodes, 30000u + 2 * POLL_INTERVAL);  // the clock's smaller node limit holds
      }
    }
  }
}

}  // namespace
