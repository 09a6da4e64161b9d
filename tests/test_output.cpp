// Progress output: the iteration line, the periodic UCI line, the console status line and the time field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "search/search.h"
#include "uci/output.h"
#include "uci/wdl.h"

namespace {

move_entry mv(int from, int to, int kind = KIND_NORMAL) {
  return move_entry{static_cast<int16_t>(from), static_cast<int16_t>(to), 0, 0, static_cast<int16_t>(kind)};
}

template <typename F>
std::string captured(F print) {
  testing::internal::CaptureStdout();
  print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The search state the printers read, with a start time in the future so that no millisecond has elapsed:
// the time field reads 0 and the node rate 0.
class ProgressOutput : public testing::Test {
 protected:
  void SetUp() override {
    clock.start_time = now_ms() + 3600 * 1000;
    s->clock = &clock;
    request.multipv = MAX_MULTIPV;  // every line the tests fill is one asked for
    s->request = &request;
    s->nodes = 12345;
    s->sel_depth = 9;
    s->search_depth = 7;
    s->score = 18;
    s->root_score = 35;
    s->plies[0].pv[0] = mv(E2, E4);
    s->plies[0].pv[1] = mv(E7, E5);
    s->plies[0].pv_length = 2;
  }
  const std::unique_ptr<search_state> s = std::make_unique<search_state>();
  time_manager clock;
  search_request request;
};

TEST_F(ProgressOutput, IterationLine) {
  EXPECT_EQ(captured([&] { depth_output(s.get(), 5); }),
            "info depth 5 seldepth 9 nodes 12345 nps 0 score cp 18 time 0 pv e2e4 e7e5 \n");
  s->plies[0].pv_length = 0;
  EXPECT_EQ(captured([&] { depth_output(s.get(), 1); }),
            "info depth 1 seldepth 9 nodes 12345 nps 0 score cp 18 time 0 pv \n");
}

TEST_F(ProgressOutput, IterationScoreField) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "score cp 0 "},
      {-250, "score cp -250 "},
      {MATE_BOUND, "score cp 9999935 "},
      {-MATE_BOUND, "score cp -9999935 "},
      {MATE_VALUE - 1, "score mate 1 "},  // mate with the engine's first move
      {MATE_VALUE - 3, "score mate 2 "},
      {MATE_VALUE - 5, "score mate 3 "},
      {2 - MATE_VALUE, "score mate -1 "},  // mated by the first reply
      {4 - MATE_VALUE, "score mate -2 "},
      {MATE_BOUND + 1, "score mate 32 "},
  };
  s->plies[0].pv_length = 0;
  for (const auto& [score, field] : cases) {
    s->score = score;
    EXPECT_EQ(captured([&] { depth_output(s.get(), 3); }),
              "info depth 3 seldepth 9 nodes 12345 nps 0 " + field + "time 0 pv \n")
        << score;
  }
}

std::string wdl_field(int score, int material) {
  const wdl_estimate e = wdl_of_score(score, material);
  return "wdl " + std::to_string(e.win) + " " + std::to_string(e.draw) + " " + std::to_string(e.loss) + " ";
}

// With a material the score fields of the iteration, MultiPV and progress lines carry "wdl W D L" after them
// (a mate its certain result); with NO_WDL, the lines are as they always were.
TEST_F(ProgressOutput, WinDrawLossAfterTheScore) {
  s->score = 120;
  EXPECT_EQ(captured([&] { depth_output(s.get(), 3, 40); }),
            "info depth 3 seldepth 9 nodes 12345 nps 0 score cp 120 " + wdl_field(120, 40) + "time 0 pv e2e4 e7e5 \n");
  EXPECT_EQ(captured([&] { depth_output(s.get(), 3, NO_WDL); }),
            "info depth 3 seldepth 9 nodes 12345 nps 0 score cp 120 time 0 pv e2e4 e7e5 \n");
  s->score = MATE_VALUE - 3;
  EXPECT_EQ(captured([&] { depth_output(s.get(), 3, 40); }),
            "info depth 3 seldepth 9 nodes 12345 nps 0 score mate 2 wdl 1000 0 0 time 0 pv e2e4 e7e5 \n");
  s->score = -35;
  s->iterations_completed = 3;
  s->current_move = mv(G1, F3);
  s->currmove_number = 2;
  EXPECT_EQ(captured([&] { uci_output(s.get(), 78); }),
            "info depth 7 nodes 12345 score cp -35 " + wdl_field(-35, 78) + "nps 0 currmove g1f3 currmovenumber 2\n");
  s->pv_lines = 2;
  s->lines[0] = root_line{60, 5, 1, {mv(D2, D4)}};
  s->lines[1] = root_line{4 - MATE_VALUE, 4, 1, {mv(A2, A3)}};
  EXPECT_EQ(captured([&] { multipv_output(s.get(), 5, 12); }),
            "info depth 5 seldepth 5 multipv 1 score cp 60 " + wdl_field(60, 12) +
                "nodes 12345 nps 0 time 0 pv d2d4 \n"
                "info depth 5 seldepth 4 multipv 2 score mate -2 wdl 0 0 1000 nodes 12345 nps 0 time 0 pv a2a3 \n");
}

TEST_F(ProgressOutput, PromotionsInTheMainLine) {
  s->plies[0].pv[0] = mv(E7, E8, KIND_WHITE_PROMOTE_QUEEN);
  s->plies[0].pv[1] = mv(B2, A1, KIND_BLACK_PROMOTE_KNIGHT);
  s->plies[0].pv[2] = mv(G7, G8, KIND_WHITE_PROMOTE_ROOK);
  s->plies[0].pv[3] = mv(C2, C1, KIND_BLACK_PROMOTE_BISHOP);
  s->plies[0].pv_length = 4;
  EXPECT_EQ(captured([&] { depth_output(s.get(), 4); }),
            "info depth 4 seldepth 9 nodes 12345 nps 0 score cp 18 time 0 pv e7e8q b2a1n g7g8r c2c1b \n");
}

TEST_F(ProgressOutput, CurrentMoveLine) {
  s->current_move = mv(G1, F3);
  s->currmove_number = 3;
  s->iterations_completed = 6;
  s->score = 35;
  EXPECT_EQ(captured([&] { uci_output(s.get()); }),
            "info depth 7 nodes 12345 score cp 35 nps 0 currmove g1f3 currmovenumber 3\n");
  s->current_move = mv(E7, E8, KIND_WHITE_PROMOTE_QUEEN);
  EXPECT_EQ(captured([&] { uci_output(s.get()); }),
            "info depth 7 nodes 12345 score cp 35 nps 0 currmove e7e8q currmovenumber 3\n");
}

// The progress line writes its score as the iteration line does, mates as moves to mate, and shows none until
// an iteration of the running search has completed.
TEST_F(ProgressOutput, CurrentMoveLineScoreField) {
  struct score_case {
    int iterations_completed, score;
    std::string field;
  };
  const std::vector<score_case> cases = {
      {6, -250, "score cp -250 "},
      {6, MATE_VALUE - 3, "score mate 2 "},
      {6, MATE_VALUE - 7, "score mate 4 "},
      {6, 4 - MATE_VALUE, "score mate -2 "},
      {0, MATE_VALUE - 3, ""},  // a score left from the search before: not this search's
      {0, 0, ""},
  };
  s->current_move = mv(G1, F3);
  s->currmove_number = 3;
  for (const auto& c : cases) {
    s->iterations_completed = c.iterations_completed;
    s->score = c.score;
    EXPECT_EQ(captured([&] { uci_output(s.get()); }),
              "info depth 7 nodes 12345 " + c.field + "nps 0 currmove g1f3 currmovenumber 3\n")
        << c.score;
  }
}

TEST_F(ProgressOutput, ConsoleStatusLine) {
  s->currmove_number = 4;
  s->legal_moves = 29;
  s->search_depth = 6;
  EXPECT_EQ(captured([&] { console_output(s.get()); }),
            "> 6   0.00    0.35   e2e4          \b\b\b\b\b\b\b\b\b\b [4/29]\r");
  // The move counter only from depth 4 on; a white promotion in upper case, a black one in lower case.
  s->search_depth = 3;
  s->root_score = -120;
  s->plies[0].pv[0] = mv(E7, E8, KIND_WHITE_PROMOTE_QUEEN);
  EXPECT_EQ(captured([&] { console_output(s.get()); }), "> 3   0.00   -1.20   e7e8Q\r");
  s->plies[0].pv[0] = mv(E2, E1, KIND_BLACK_PROMOTE_KNIGHT);
  EXPECT_EQ(captured([&] { console_output(s.get()); }), "> 3   0.00   -1.20   e2e1n\r");
  // Before the root has a score (and a move) the score field stays blank, whatever the last iteration scored.
  s->root_score = NO_ROOT_SCORE;
  s->plies[0].pv[0] = move_entry{};
  s->score = 18;
  EXPECT_EQ(captured([&] { console_output(s.get()); }), "> 3   0.00           \r");
}

TEST(ShowTime, SecondsThenMinutes) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "   0.00"},  {12.5, "  12.50"}, {58.999, "  59.00"}, {59.0, "   0:59"},   {65.0, "   1:05"},
      {69.9, "   1:09"}, {70.0, "   1:10"}, {750.0, "  12:30"},  {3600.4, "  60:00"}, {-1.5, "  -1.50"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(captured([&] { showtime(seconds); }), text) << seconds;
}

TEST(ShowTime, NotANumberOrHugeStaysInRange) {
  // Converting such values to an int would be undefined: they print as whole minutes.
  EXPECT_EQ(captured([] { showtime(std::nan("")); }), "   0:00");
  EXPECT_EQ(captured([] { showtime(1e300); }), "35791394:07");
}

TEST(MoveText, CoordinateNotation) {
  struct move_case {
    move_entry m;
    bool upper_white;
    std::string text;
  };
  const std::vector<move_case> cases = {
      {mv(A8, H1), false, "a8h1"},
      {mv(E1, G1, KIND_WHITE_SHORT_CASTLE), false, "e1g1"},
      {mv(E5, D6, KIND_EN_PASSANT), false, "e5d6"},
      {mv(A7, A8, KIND_WHITE_PROMOTE_KNIGHT), false, "a7a8n"},
      {mv(A7, A8, KIND_WHITE_PROMOTE_KNIGHT), true, "a7a8N"},
      {mv(H2, H1, KIND_BLACK_PROMOTE_ROOK), true, "h2h1r"},
      {mv(0, 0), false, ""},  // the empty move writes nothing
  };
  for (const auto& c : cases) {
    char text[8];
    EXPECT_EQ(move_text(c.m, c.upper_white, text, sizeof text), static_cast<int>(c.text.size()));
    EXPECT_EQ(std::string(text), c.text);
  }
  char small[3];
  EXPECT_EQ(move_text(mv(A7, A8, KIND_WHITE_PROMOTE_QUEEN), false, small, sizeof small), 2);
  EXPECT_EQ(std::string(small), "a7");
}

}  // namespace
