// The console refuses a move once the game has as many moves as the move history can keep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/play.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "position_fixture.h"

namespace {

TEST(PlayLimits, MoveRefusedWhenTheHistoryIsFull) {
  init_hash();
  board_data p{};
  init(&p, mivo_fixture::test_history());
  ASSERT_EQ(fen_setup(&p, "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), "");
  p.game_ply = MAX_GAME_PLIES;
  const board_data before = p;
  testing::internal::CaptureStdout();
  cmd_move(&p, "e2e4");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "\nmove refused: the game has reached its limit of 17800 half-moves (use new, setboard or undo)");
  EXPECT_EQ(0, std::memcmp(&before, &p, sizeof p));

  // An illegal move is still answered as such.
  testing::internal::CaptureStdout();
  cmd_move(&p, "e2e5");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\ninput correct ?: e2e5");
}

}  // namespace
