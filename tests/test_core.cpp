// Position record defaults (init) and the core tables.
#include <gtest/gtest.h>

#include <cstring>

#include "core/board.h"
#include "eval/position.h"
#include "position_fixture.h"

namespace {

bool is_border(int s) { return !on_board(s); }

// The record is filled with 0x5a bytes first, so a field that init skips keeps that pattern and
// can't pass for a zeroed one.
TEST(Init, ResetsBoardFlagsAndCountersOnly) {
  board_data p;
  std::memset(&p, 0x5a, sizeof p);
  init(&p, mivo_fixture::test_history());
  // The loop covers the off-board squares of the mailbox too, which must hold BORDER rather than
  // EMPTY.
  for (int s = 0; s < BOARD_SIZE; ++s) EXPECT_EQ(p.board[s], is_border(s) ? BORDER : EMPTY) << "square " << s;
  EXPECT_EQ(p.color, WHITE);
  for (int m : p.moved) EXPECT_EQ(m, 0);
  EXPECT_EQ(p.ep_field, 0);
  EXPECT_EQ(p.halfmove_nr, 0);
  EXPECT_EQ(p.fifty, 0);
  const int standard_rooks[4] = {A1, H1, A8, H8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.castle_rooks[i], standard_rooks[i]);
  EXPECT_EQ(p.castle_kings[0], E1);
  EXPECT_EQ(p.castle_kings[1], E8);
  EXPECT_EQ(p.history, mivo_fixture::test_history());
  // The piece list, kings, key and counters wait for the FEN reader.
  board_data untouched;
  // Same fill as p had before init, so equality below means init left those fields unwritten.
  std::memset(&untouched, 0x5a, sizeof untouched);
  EXPECT_EQ(std::memcmp(p.slot, untouched.slot, sizeof p.slot), 0);
  EXPECT_EQ(std::memcmp(p.king_square, untouched.king_square, sizeof p.king_square), 0);
  EXPECT_EQ(p.game_ply, untouched.game_ply);
  EXPECT_EQ(p.hash_key, untouched.hash_key);
}

TEST(Tables, PieceTypeIndexIsTheCodesMagnitude) {
  // Adding 6 shifts the signed codes to indices 0 to 12: code -6 reads entry 0 and expects 6, code
  // 0 reads entry 6 and expects 0.
  for (int code = -6; code <= 6; ++code) EXPECT_EQ(pc_index[code + 6], code < 0 ? -code : code);
}

}  // namespace
