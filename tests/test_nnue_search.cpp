// The neural evaluation inside the selective search: the per-ply accumulator stack, brought up to date lazily
// from the nearest computed ancestor, gives the evaluation of a refresh from scratch at every ply of random lines
// (null moves and unevaluated plies included); searches with the net answer legal moves; a bad EvalFile leaves
// the embedded net.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "eval/nnue/embedded_net.h"
#include "eval/nnue/forward.h"
#include "random_games.h"
#include "search/node.h"
#include "test_search_util.h"
#include "tests/pipe_session.h"
#include "uci/options.h"

namespace {

// The evaluation of `p` from accumulators computed from scratch.
int fresh_evaluation(const nnue_network* net, const board_data* p) {
  nnue_accumulator acc;
  nnue_refresh(net, p, &acc);
  return nnue_evaluate(net, &acc, p);
}

// Random lines down to the deepest ply, made with the search's own make_move and make_null; the evaluation is
// asked at some plies only (as pruned or cut-off nodes never ask), and every answer equals a refresh's. Taking
// moves back and playing others from the middle of a line reuses the entries below.
TEST(NnueSearch, LazyStackEqualsRefreshOnRandomLines) {
  const nnue_network* net = embedded_network();
  ASSERT_NE(net, nullptr);
  mivo_games::rng r{7};
  int evaluated = 0, null_moves = 0;
  for (const mivo_games::game_start& start : mivo_games::GAME_STARTS) {
    board_data b = mivo_fixture::setup(start.fen, start.chess960);
    mivo_test::test_search s = mivo_test::prepare_search(&b);
    s.request->net = net;
    start_evaluation(s.get(), &b);
    // The line goes down a random number of plies, then back up part of the way, and on from there: the entries
    // above the ply it went back to hold an abandoned line, which the new moves must not reuse.
    int made = 0;
    bool nulls[MAX_PLY] = {};
    // Takes the last move (or null move) of the line back.
    const auto take_back = [&] {
      --made;
      --s->search_ply;
      if (nulls[made])
        unmake_null_move(&b);
      else
        undomove(&b);
    };
    for (int round = 0; round < 40; ++round) {
      const int target = std::min(MAX_PLY - 1, made + 1 + r.below(20));
      while (made < target) {
        move_list list;
        const int n = makemovelist(&b, list);
        if (n == 0) break;
        if (!in_check(&b) && r.below(10) == 0) {
          make_null(s.get(), &b);
          nulls[made] = true;
          ++null_moves;
        } else {
          make_move(s.get(), &b, list[r.below(n)]);
          nulls[made] = false;
        }
        ++made;
        ++s->search_ply;
        if (r.below(3) == 0) {
          ASSERT_EQ(evaluate_node(s.get(), &b), fresh_evaluation(net, &b)) << start.fen << " ply " << made;
          ++evaluated;
        }
      }
      const int back = r.below(made + 1);
      for (int i = 0; i < back; ++i) take_back();
      ASSERT_EQ(evaluate_node(s.get(), &b), fresh_evaluation(net, &b)) << start.fen << " back at ply " << made;
    }
    while (made > 0) take_back();
  }
  EXPECT_GT(evaluated, 1000);
  EXPECT_GT(null_moves, 10);
}

// Searches with the net, one thread and four, standard and Chess960: legal answers with legal main lines, and one
// thread's search is deterministic. (Checked builds also compare every evaluated accumulator with a refresh.)
TEST(NnueSearch, SearchesWithTheNetAnswerLegalMoves) {
  const auto pool = mivo_test::make_pool(4);
  for (const mivo_games::game_start& start : mivo_games::GAME_STARTS) {
    SCOPED_TRACE(start.fen);
    for (search_pool* threads : {static_cast<search_pool*>(nullptr), pool.get()}) {
      board_data b = mivo_fixture::setup(start.fen, start.chess960);
      const auto table = mivo_test::make_table(4);
      const auto configure = [](mivo_test::test_search& t) { t.request->net = embedded_network(); };
      const auto r = mivo_test::search_to_depth(&b, 8, false, threads, table.get(), configure);
      ASSERT_NE(r.best.from, 0);
      EXPECT_TRUE(mivo_test::is_legal(&b, r.best));
      mivo_test::play_main_line(&b, r.state.get(), [](board_data*) {});
      if (threads == nullptr) {
        board_data again = mivo_fixture::setup(start.fen, start.chess960);
        const auto table2 = mivo_test::make_table(4);
        const auto r2 = mivo_test::search_to_depth(&again, 8, false, nullptr, table2.get(), configure);
        EXPECT_EQ(r2.nodes, r.nodes);
        EXPECT_TRUE(same_move(r2.best, r.best));
      }
    }
  }
}

// A missing, truncated or foreign EvalFile is refused with one info string line; the embedded net stays.
TEST(NnueSearch, BadEvalFileKeepsTheEmbeddedNet) {
  mivo_test::scratch_dir dir;
  dir.write("short.nnue", std::string(100, 'x'));
  dir.write("foreign.nnue", std::string(NNUE_FILE_SIZE, 'y'));
  for (const std::string& path : {dir.file("missing.nnue"), dir.file("short.nnue"), dir.file("foreign.nnue")}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load_engine_network(path)) << path;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mivo_test::count_of(out, "\n"), 1) << out;
    EXPECT_EQ(out.rfind("info string EvalFile " + path + " not used (", 0), 0u) << out;
    EXPECT_EQ(engine_network(), embedded_network());
  }
  // A good file is taken, and an empty name goes back to the embedded net.
  const std::vector<uint8_t> bytes = nnue_file_bytes(*embedded_network());
  dir.write("good.nnue", std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(load_engine_network(dir.file("good.nnue")));
  EXPECT_NE(engine_network(), embedded_network());
  EXPECT_TRUE(load_engine_network(""));
  EXPECT_EQ(engine_network(), embedded_network());
}

}  // namespace
