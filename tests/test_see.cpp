// The static exchange estimate of the console's "se" command, on small positions worked out by hand; and the
// search's threshold test on the square sets against the same exchange played out on the mailbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "position_fixture.h"
#include "random_positions.h"
#include "search/search.h"
#include "search/selective_tunables.h"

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

// ---- The threshold test against a mailbox walk ----

// The exchange played out on a copy of the mailbox: each side takes back with its least valuable piece, found by
// walking the rays from the square (the first piece on a ray decides, so a piece lifted uncovers the one behind
// it), pawn towards the higher file first, then knights, bishops, rooks, queens along diagonals, then along lines,
// the king last.
int mailbox_least_valuable_attacker(const int* b, int to, int colour) {
  for (int sq : {to + 10 * colour + 1, to + 10 * colour - 1})
    if (b[sq] == PAWN * colour) return sq;
  for (int d : mv_s)
    if (b[to + d] == KNIGHT * colour) return to + d;
  int diagonal_first[4], straight_first[4];
  for (int i = 0; i < 4; ++i) {
    int sq = to + mv_b[i];
    while (b[sq] == EMPTY) sq += mv_b[i];
    diagonal_first[i] = sq;
    sq = to + mv_r[i];
    while (b[sq] == EMPTY) sq += mv_r[i];
    straight_first[i] = sq;
  }
  for (int sq : diagonal_first)
    if (b[sq] == BISHOP * colour) return sq;
  for (int sq : straight_first)
    if (b[sq] == ROOK * colour) return sq;
  for (int sq : diagonal_first)
    if (b[sq] == QUEEN * colour) return sq;
  for (int sq : straight_first)
    if (b[sq] == QUEEN * colour) return sq;
  for (int d : mv_k)
    if (b[to + d] == KING * colour) return to + d;
  return 0;
}

bool mailbox_see_ge(const board_data* p, const move_entry& m, int threshold) {
  if (is_castling(m.kind)) return threshold <= 0;
  int b[BOARD_SIZE];
  std::copy(p->board, p->board + BOARD_SIZE, b);
  const int mover = b[m.from];
  const int colour = mover > 0 ? WHITE : BLACK;
  const int victim = m.kind == KIND_EN_PASSANT ? PAWN : std::abs(b[m.to]);
  if (m.kind == KIND_EN_PASSANT) b[m.to + 10 * colour] = EMPTY;
  int swap = SEE_VALUE[victim] - threshold;
  if (swap < 0) return false;
  swap = SEE_VALUE[std::abs(mover)] - swap;
  if (swap <= 0) return true;
  b[m.from] = EMPTY;
  int side = -colour;
  bool mover_wins = true;
  for (;;) {
    const int from = mailbox_least_valuable_attacker(b, m.to, side);
    if (from == 0) break;
    const int piece = std::abs(b[from]);
    if (piece == KING) return mailbox_least_valuable_attacker(b, m.to, -side) != 0 ? mover_wins : !mover_wins;
    mover_wins = !mover_wins;
    swap = SEE_VALUE[piece] - swap;
    if (swap < (mover_wins ? 1 : 0)) break;
    b[from] = EMPTY;
    side = -side;
  }
  return mover_wins;
}

// Every legal move and every pseudo-legal capture (the quiescence search's list, pinned pieces included) of
// `fen`, at every threshold from -1200 to 1200 in steps of 10 (exchange values are multiples of 10, so the
// answer can change only at these) and at the extremes; the answer never turns true again above a threshold that
// fails. Returns the number of moves compared.
int compare_exchanges(const std::string& fen, bool chess960) {
  board_data b = mivo_fixture::setup(fen, chess960);
  move_entry list[2 * MAX_MOVES];
  const int legal = makemovelist(&b, list);
  const int n = legal + makepseudocaptures(&b, list + legal);
  for (int i = 0; i < n; ++i) {
    bool failed_below = false;
    for (int threshold = -1200; threshold <= 1200; threshold += threshold < -1000 || threshold >= 1000 ? 100 : 10) {
      const bool expected = mailbox_see_ge(&b, list[i], threshold);
      const bool got = see_ge(&b, list[i], threshold);
      // The search takes a move that keeps material (threshold 0) to pass every threshold below 0.
      if (got != expected || (got && failed_below)) {
        ADD_FAILURE() << fen << ": " << mivo_fixture::text_of(list[i]) << " at threshold " << threshold
                      << ": square sets say " << got << (failed_below ? " after failing below" : "");
        return n;
      }
      failed_below = failed_below || !got;
    }
  }
  for (int i = 0; i < n; ++i)
    for (int threshold : {-30000, -20001, -20000, 20000, 20001, 30000})
      EXPECT_EQ(see_ge(&b, list[i], threshold), mailbox_see_ge(&b, list[i], threshold)) << fen;
  return n;
}

// Positions built for the tie-breaks: two pieces of one kind whose order decides which slider behind joins in,
// x-rays through both colours, en passant opening a line, promotions onto defended squares.
TEST(SeeGe, SquareSetsAgreeWithTheMailboxOnChosenPositions) {
  const char* fens[] = {
      "4k3/8/2p1p3/3n4/2P1P3/1B3B2/8/4K3 w - - 0 1",  // two pawns take, bishops behind each
      "4k3/8/2p5/3n4/2P1P3/1b6/8/3QK3 w - - 0 1",     // which pawn retakes: the other side's bishop behind one
      "4k3/8/5n2/1R1p1R1q/2P5/8/8/4K3 w - - 0 1",     // which rook retakes: the other side's queen behind one
      "4k3/8/2p5/3p4/2B1BN2/1q6/8/4K3 w - - 0 1",     // which bishop retakes: a queen behind one
      // Found by comparing variants on random placements: here the choice between two rooks, two bishops or two
      // queens changes the answer at some threshold.
      "3b4/q2R1N2/4q1R1/1k5K/3r3n/3R4/Q2r4/b6n w - - 0 1",
      "2bq1R2/8/n3B3/7k/6b1/3r3B/2K5/8 w - - 0 1",
      "3qk3/8/8/3p4/2B1B3/8/6Q1/4K3 w - - 0 1",      // two bishops, a queen behind one
      "k7/3r4/8/1R1p1R1Q/8/8/8/4K3 w - - 0 1",       // rooks either side, the queen behind one
      "3rk3/3r4/8/3p4/8/3R4/3Q4/3RK3 w - - 0 1",     // batteries on the file
      "k7/8/8/q2pP2K/8/8/8/8 w - d6 0 1",            // en passant under a rank pin
      "4k3/8/8/2b5/8/4B3/5Q2/4K3 b - - 0 1",         // a bishop takes into a battery
      "r3k2r/1P4P1/8/8/8/8/6p1/R3K2R w KQkq - 0 1",  // promotions, castling
      "2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1",           // a promotion with and without capture
      "4k3/8/8/3q4/4K3/8/8/8 w - - 0 1",             // the king takes a hanging queen
      "4k3/8/4r3/3q4/4K3/8/8/8 w - - 0 1",           // ... or not: it is defended
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  int moves = 0;
  for (const char* fen : fens) moves += compare_exchanges(fen, false);
  EXPECT_GT(moves, 200);
}

TEST(SeeGe, SquareSetsAgreeWithTheMailboxInRandomGames) {
  const auto positions = mivo_random::random_game_positions(12);
  ASSERT_GT(positions.size(), 2000u);
  int moves = 0;
  for (const auto& pos : positions) moves += compare_exchanges(pos.fen, pos.chess960);
  EXPECT_GT(moves, 50000);
}

}  // namespace
