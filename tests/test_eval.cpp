// The classic evaluation: the king-shelter and pawn-race terms on top of the material balance, and the
// side-to-move sign.
#include <gtest/gtest.h>

#include <string>

#include "eval/classic/evaluate.h"
#include "eval/classic/material.h"
#include "test_search_util.h"

using mivo_test::setup;

namespace {

// The material balance a search from `b` starts with, with the standard piece values.
int material_of(const board_data& b) { return classic_material(&b, default_piece_values); }

// The classic evaluation of `b` as a search from it starts, from the side to move's view.
int evaluate(const board_data& b) { return evaluate_classic(&b, material_of(b)); }

// The terms the evaluation adds to the material balance, from white's view.
int white_terms(const board_data& b) { return evaluate(b) * b.color - material_of(b); }

TEST(Eval, StartPositionIsZeroForEitherSide) {
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
    const board_data b = setup(fen);
    EXPECT_EQ(material_of(b), 0) << fen;
    EXPECT_EQ(evaluate(b), 0) << fen;
  }
}

struct terms_case {
  const char* fen;
  int terms;  // white's view
};

TEST(Eval, KingShelterAndRookBonus) {
  const terms_case cases[] = {
      // King g1, rook f1, pawns f2 g2 h2 against queen and two rooks: 30 + 80.
      {"rq2k2r/8/8/8/8/8/5PPP/5RK1 w - - 0 1", 110},
      {"rq2k2r/8/8/8/8/6P1/5P1P/5RK1 w - - 0 1", 110},  // f2 g3 h2
      {"rq2k2r/8/8/8/8/6PP/5P2/5RK1 w - - 0 1", 30},    // f2 g3 h3: rook bonus only
      {"rq2k2r/8/8/8/8/8/6PP/5RK1 w - - 0 1", 110},     // g2 h2
      {"rq2k2r/8/8/8/8/7P/6P1/5R1K w - - 0 1", 80},     // king h1: shelter, no rook bonus
      {"rq2k2r/8/8/8/8/8/8/2KR4 w - - 0 1", 20},        // king c1, rook d1, no pawns
      {"rq2k2r/8/8/8/8/8/PPP5/2KR4 w - - 0 1", 20},     // king c1 never counts as sheltered
      {"rq2k2r/8/8/8/8/8/PP6/1K6 w - - 0 1", 80},       // king b1, pawns a2 b2
      {"rq2k2r/8/8/8/8/1P6/P1P5/K7 w - - 0 1", 80},     // king a1, pawns a2 b3 c2
      {"rq2k2r/8/8/8/8/8/5PPP/3R1K2 w - - 0 1", 0},     // king f1
      // Black attack material 9 + 3 + 2 = 14: no white terms; with a third pawn (15) they count.
      {"qn2k3/pp6/8/8/8/8/5PPP/5RK1 w - - 0 1", 0},
      {"qn2k3/ppp5/8/8/8/8/5PPP/5RK1 w - - 0 1", 110},
      // The black mirror images, subtracted.
      {"5rk1/5ppp/8/8/8/8/8/RQ2K2R w - - 0 1", -110},
      {"5rk1/5p1p/6p1/8/8/8/8/RQ2K2R b - - 0 1", -110},
      {"6k1/6pp/7p/8/8/8/8/RQ2K2R w - - 0 1", -80},
      {"2kr4/8/8/8/8/8/8/RQ2K2R w - - 0 1", -20},
      {"1k6/pp6/8/8/8/8/8/RQ2K2R b - - 0 1", -80},
      // Both kings castled short and sheltered: the terms cancel.
      {"rq3rk1/5ppp/8/8/8/8/5PPP/RQ3RK1 w - - 0 1", 0},
  };
  for (const auto& c : cases) {
    const board_data b = setup(c.fen);
    EXPECT_EQ(white_terms(b), c.terms) << c.fen;
  }
}

TEST(Eval, PawnRaceInPurePawnEndings) {
  const terms_case cases[] = {
      // Pawn a6 needs 2 moves (3 with black to move); the king on h8 is 7 files away.
      {"7k/8/P7/8/8/8/8/K7 w - - 0 1", 900},
      {"7k/8/P7/8/8/8/8/K7 b - - 0 1", 900},
      {"1k6/8/P7/8/8/8/8/K7 w - - 0 1", 0},   // king b8 catches it
      {"4k3/8/8/8/8/8/4P3/K7 w - - 0 1", 0},  // e2: 5 moves, king on the promotion square
      // Pawn a5 against king e8: 3 moves, 4 files: unstoppable with white to move, caught with black to move.
      {"4k3/8/8/P7/8/8/8/K7 w - - 0 1", 900},
      {"4k3/8/8/P7/8/8/8/K7 b - - 0 1", 0},
      // a2 counts as 5 moves (double step): caught from f8, not from g8.
      {"5k2/8/8/8/8/8/P7/7K w - - 0 1", 0},
      {"6k1/8/8/8/8/8/P7/7K w - - 0 1", 900},
      {"7k/8/8/8/8/8/P6P/K7 w - - 0 1", 900},  // a2 runs, h2 is caught: each pawn counts alone
      // Black pawns against a bare white king.
      {"K7/8/8/8/8/p7/8/7k w - - 0 1", -900},
      {"K7/8/8/8/8/p7/8/7k b - - 0 1", -900},
      {"8/8/8/8/8/p7/8/1K5k w - - 0 1", 0},
      // a5 needs 4 moves, 5 with white to move; the king on f1 is 5 files away.
      {"7k/8/8/p7/8/8/8/5K2 w - - 0 1", 0},
      {"7k/8/8/p7/8/8/8/5K2 b - - 0 1", -900},
      // Both sides have pawns: no race term however far the pawns are.
      {"7k/P7/8/8/8/8/7p/K7 w - - 0 1", 0},
      // One knight on the board: not a pawn ending.
      {"7k/8/P7/8/8/8/8/KN6 w - - 0 1", 0},
  };
  for (const auto& c : cases) {
    const board_data b = setup(c.fen);
    EXPECT_EQ(white_terms(b), c.terms) << c.fen;
  }
}

TEST(Eval, BareMaterialGetsNoDrawValue) {
  // King and knight against king: the knight's value and squares, no term of its own.
  const board_data b = setup("4k3/8/8/8/8/8/8/3NK3 w - - 0 1");
  EXPECT_EQ(white_terms(b), 0);
  EXPECT_GT(evaluate(b), 250);
  EXPECT_LT(evaluate(b), 350);
  const board_data bare = setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(evaluate(bare), 0);
}

TEST(Eval, SignFollowsTheSideToMove) {
  const char* placements[] = {
      "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R",
      "rq2k2r/8/8/8/8/8/5PPP/5RK1",
      "4k3/8/8/P7/8/8/8/K7",  // the race term itself depends on the side to move
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
  };
  for (const char* placement : placements) {
    const board_data w = setup(std::string(placement) + " w - - 0 1");
    const board_data b = setup(std::string(placement) + " b - - 0 1");
    EXPECT_EQ(material_of(w), material_of(b)) << placement;
    if (white_terms(w) == white_terms(b)) {
      EXPECT_EQ(evaluate(w), -evaluate(b)) << placement;
    }
  }
  // The racing pawn: +900 with white to move, nothing with black to move.
  const board_data w = setup("4k3/8/8/P7/8/8/8/K7 w - - 0 1");
  const board_data b = setup("4k3/8/8/P7/8/8/8/K7 b - - 0 1");
  EXPECT_EQ(evaluate(w), material_of(w) + 900);
  EXPECT_EQ(evaluate(b), -material_of(b));
}

TEST(Eval, KingShelterFollowsTheKing) {
  // Kg1-h1 keeps the shelter and loses the rook bonus; taken back, the evaluation is what it was.
  board_data b = setup("rq2k2r/8/8/8/8/8/5PPP/5RK1 w - - 0 1");
  const int before = evaluate(b);
  ASSERT_TRUE(mivo_test::play(&b, G1, H1));
  EXPECT_EQ(white_terms(b), 80);
  undomove(&b);
  EXPECT_EQ(evaluate(b), before);
}

}  // namespace
