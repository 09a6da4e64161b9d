// The static exchange estimate of the console's "se" command, on small positions worked out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "position_fixture.h"
#include "search/search.h"

namespace {

class SeeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_hash(); }
};

struct see_case {
  const char* name;
  const char* fen;
  int s, t;
  int expected;
};

// Hand-worked values: W and B are the lists of white and black pieces bearing on s, V the value on s.
const see_case cases[] = {
    // A white pawn on e2 against an empty e4: V 1 >= 0.
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", E2, E4, 1},
    // e2 empty, pawn on e4: W = Ng1 3, Bf1 3, Qd1 9, Ke1 6, B empty: -(S(0) - W[-1]) = 0.
    {"after 1. e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", E2, E4, 0},
    // Nothing anywhere near: an empty e2 against an empty e4 is 0 >= 0.
    {"bare kings", "k7/8/8/8/8/8/8/7K w - - 0 1", E2, E4, 1},
    // Rooks b2 and a2 on the rank (the one behind counts too), queen e8 down the file through the pawn:
    // W = 5, 5; B = -9; nb < nw: -(S(1) - W[0]) = -((5 - 9) - 5) = 9.
    {"rook battery", "4q2k/8/8/8/4P3/8/RR6/7K w - - 0 1", E2, E4, 9},
    // The same with the rook on b2 alone: nb = nw: -(S(1) - B[0]) = -((5 - 9) + 9) = -5.
    {"single rook", "4q2k/8/8/8/4P3/8/1R6/7K w - - 0 1", E2, E4, -5},
    // A white knight on e2 (3) before a white queen on e4; the queen bears on e2, a black rook on e8 behind it:
    // V + B[0] = -2, nb = nw: S(1) - W[0] = (3 + 9 - 5) - 9 = -2.
    {"white piece, even lists", "4r2k/8/8/8/4Q3/8/4N3/7K w - - 0 1", E2, E4, -2},
    // A white rook on e2 that a black pawn on d3 attacks: V + B[0] = 5 - 1 > 0.
    {"white piece, cheap attacker", "7k/8/8/8/4Q3/3p4/4R3/7K w - - 0 1", E2, E4, 1},
    // A black knight on e2 (-3) before a white pawn on e4; a white rook on e1 bears on it: V + W[0] = 2 is not
    // below 0, B empty, nb < nw: -(S(0) - W[-1]) = -(-3) = 3.
    {"black piece attacked", "k7/8/8/8/4P3/8/4n3/4R2K w - - 0 1", E2, E4, 3},
};

TEST_F(SeeTest, HandWorkedPositions) {
  for (const see_case& c : cases) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    ASSERT_EQ(fen_setup(&p, std::string("setboard ") + c.fen), "") << c.name;
    EXPECT_EQ(see(&p, c.s, c.t), c.expected) << c.name;
  }
}

TEST_F(SeeTest, LeavesThePositionUnchanged) {
  board_data p{};
  init(&p, mivo_fixture::test_history());
  ASSERT_EQ(fen_setup(&p, "setboard 4q2k/8/8/8/4P3/8/RR6/7K w - - 0 1"), "");
  const board_data before = p;
  see(&p, E2, E4);
  EXPECT_EQ(0, std::memcmp(&before, &p, sizeof p));
}

}  // namespace
