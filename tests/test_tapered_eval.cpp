// The selective search's tapered evaluation: colour symmetry, the pawn table against a fresh computation, the
// trace's linear form against the evaluation, recognised draws and scaled endings, and the features the
// weights count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "eval/tapered.h"
#include "eval/trace.h"
#include "eval/tuned_weights.h"
#include "movegen/fen.h"
#include "random_positions.h"
#include "test_perft_suite.h"
#include "test_search_util.h"

using mivo_test::setup;

namespace {

// The colour-flipped mirror of a FEN: ranks in reverse order with the colours swapped, the other side to move,
// castling rights and the en-passant square mirrored.
std::string mirror_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, ep, rest;
  in >> placement >> side >> castling >> ep;
  std::getline(in, rest);
  std::vector<std::string> ranks;
  std::stringstream rs(placement);
  for (std::string r; std::getline(rs, r, '/');) ranks.push_back(r);
  std::reverse(ranks.begin(), ranks.end());
  std::string out;
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    if (i > 0) out += '/';
    for (char c : ranks[i])
      out += std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                         : static_cast<char>(std::toupper(c));
  }
  std::string upper, lower;
  for (char c : castling) {
    if (c == '-') continue;
    if (std::isupper(static_cast<unsigned char>(c)))
      lower += static_cast<char>(std::tolower(c));
    else
      upper += static_cast<char>(std::toupper(c));
  }
  const std::string rights = upper + lower;
  std::string mirrored_ep = ep;
  if (ep != "-") mirrored_ep[1] = static_cast<char>('1' + '8' - ep[1]);
  return out + (side == "w" ? " b " : " w ") + (rights.empty() ? "-" : rights) + " " + mirrored_ep + rest;
}

// Positions for the whole-board checks: the standard perft suite and the positions reached from each of its
// entries by a fixed pseudo-random sequence of legal moves.
std::vector<std::string> sample_fens() {
  std::vector<std::string> fens;
  uint64_t seed = 0x2545F4914F6CDD1DULL;
  constexpr int PLIES_PER_WALK = 24;
  for (const auto& entry : mivo_perft::read_suite(mivo_perft::suite_path("standard.epd"))) {
    fens.push_back(entry.fen);
    board_data b = setup(entry.fen);
    mivo_random::random_walk(&b, PLIES_PER_WALK, &seed, [&](const board_data& at) { fens.push_back(fenwrite(&at)); });
  }
  return fens;
}

const std::vector<std::string>& samples() {
  static const std::vector<std::string> fens = sample_fens();
  return fens;
}

// One pawn table for the whole test program, warm from every position evaluated before.
pawn_table* shared_table() {
  static const std::unique_ptr<pawn_table> table = std::make_unique<pawn_table>();
  return table.get();
}

int tapered(const std::string& fen) {
  const board_data b = setup(fen);
  return evaluate_tapered(&b, shared_table());
}

// The evaluation from the side to move's view with the pawn structure computed afresh (the trace uses no table).
int fresh(const board_data& b) {
  eval_trace t;
  return evaluate_traced(&b, &t) * b.color;
}

eval_trace trace_of(const std::string& fen) {
  const board_data b = setup(fen);
  eval_trace t;
  evaluate_traced(&b, &t);
  return t;
}

// The contract's linear form of a trace with TUNED_WEIGHTS.
double linear_value(const eval_trace& t) {
  double mg = t.fixed_mg, eg = t.fixed_eg;
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    mg += t.coeff[i] * TUNED_WEIGHTS[i].mg;
    eg += t.coeff[i] * TUNED_WEIGHTS[i].eg;
  }
  return (mg * t.phase + eg * (PHASE_MAX - t.phase) * t.scale / SCALE_NORMAL) / PHASE_MAX;
}

TEST(TaperedEval, SamplesCoverManyPositions) { EXPECT_GT(samples().size(), 3000u); }

TEST(TaperedEval, MirroredPositionScoresTheSameForTheSideToMove) {
  for (const std::string& fen : samples()) {
    const std::string mirrored = mirror_fen(fen);
    EXPECT_EQ(tapered(fen), tapered(mirrored)) << fen << "  /  " << mirrored;
  }
}

TEST(TaperedEval, MirrorFenSwapsColoursRanksAndRights) {
  EXPECT_EQ(mirror_fen("r3k2r/8/8/3pP3/8/8/8/R3K1R1 w Qkq d6 0 3"), "r3k1r1/8/8/8/3Pp3/8/8/R3K2R b KQq d3 0 3");
}

TEST(TaperedEval, WarmPawnTableGivesTheFreshResult) {
  const auto warm = std::make_unique<pawn_table>();
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& fen : samples()) {
      const board_data b = setup(fen);
      ASSERT_EQ(evaluate_tapered(&b, warm.get()), fresh(b)) << fen << " pass " << pass;
    }
}

TEST(TaperedEval, PawnEntryOfTheTableEqualsTheComputedOne) {
  const auto table = std::make_unique<pawn_table>();
  for (const std::string& fen : samples()) {
    const board_data b = setup(fen);
    evaluate_tapered(&b, table.get());
    const pawn_entry& cached = table->entries[pawn_slot(b.pieces[0][PAWN], b.pieces[1][PAWN])];
    const pawn_entry computed = compute_pawn_entry(&b);
    ASSERT_TRUE(cached.used) << fen;
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(cached.pawns[side], computed.pawns[side]) << fen;
      EXPECT_EQ(cached.passed[side], computed.passed[side]) << fen;
      EXPECT_EQ(cached.attacks[side], computed.attacks[side]) << fen;
      EXPECT_EQ(cached.attack_span[side], computed.attack_span[side]) << fen;
    }
    EXPECT_EQ(cached.mg, computed.mg) << fen;
    EXPECT_EQ(cached.eg, computed.eg) << fen;
  }
}

TEST(TaperedEval, PawnTableEntryOfOtherPawnsIsNotUsed) {
  // Every slot holds the entry of one pawn configuration; a position with other pawns must not read it.
  const board_data holder = setup("4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1");
  const auto table = std::make_unique<pawn_table>();
  table->entries.fill(compute_pawn_entry(&holder));
  for (const char* fen : {"4k3/p7/8/3P4/8/8/8/4K3 w - - 0 1", "r3k3/1p3ppp/8/2P5/8/8/PP3PPP/4K2R b - - 0 1",
                          "4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1"}) {
    const board_data b = setup(fen);
    EXPECT_EQ(evaluate_tapered(&b, table.get()), fresh(b)) << fen;
  }
}

TEST(TaperedEval, TraceFollowsTheLinearFormAndTheEngine) {
  for (const std::string& fen : samples()) {
    const board_data b = setup(fen);
    eval_trace t;
    const int white_view = evaluate_traced(&b, &t);
    EXPECT_EQ(white_view, evaluate_tapered(&b, shared_table()) * b.color) << fen;
    EXPECT_NEAR(linear_value(t), white_view, 2.0) << fen;
    EXPECT_GE(t.phase, 0);
    EXPECT_LE(t.phase, PHASE_MAX);
  }
}

TEST(TaperedEval, TempoCountsForTheSideToMove) {
  EXPECT_EQ(trace_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1").coeff[TEMPO], 1);
  EXPECT_EQ(trace_of("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1").coeff[TEMPO], -1);
}

TEST(TaperedEval, PhaseCountsMinorAndMajorPieces) {
  EXPECT_EQ(trace_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").phase, PHASE_MAX);
  EXPECT_EQ(trace_of("4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1").phase, 0);
  EXPECT_EQ(trace_of("r3k3/8/8/8/8/8/8/1N2K1B1 w - - 0 1").phase, 4);
  EXPECT_EQ(trace_of("qqqqk3/8/8/8/8/8/8/QQQ1K3 w - - 0 1").phase, PHASE_MAX);  // capped
}

TEST(TaperedEval, InsufficientMaterialIsADrawWithAnEmptyTrace) {
  for (const char* fen :
       {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/3NK3 w - - 0 1", "4k3/8/8/8/8/8/8/3BK3 b - - 0 1",
        "4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", "3nk3/8/8/8/8/8/8/3BK3 w - - 0 1", "2nnk3/8/8/8/8/8/8/4K3 b - - 0 1"}) {
    EXPECT_EQ(tapered(fen), 0) << fen;
    const eval_trace t = trace_of(fen);
    EXPECT_EQ(t.scale, 0) << fen;
    EXPECT_TRUE(std::all_of(t.coeff.begin(), t.coeff.end(), [](int16_t c) { return c == 0; })) << fen;
  }
}

TEST(TaperedEval, WinningMaterialIsNotScaledToADraw) {
  for (const char* fen : {"8/8/3k4/8/8/8/8/R3K3 w - - 0 1", "8/8/3k4/8/8/8/8/R3K3 b - - 0 1",
                          "8/8/3k4/8/8/8/8/1BB1K3 w - - 0 1", "8/8/3k4/8/8/8/4P3/4K3 b - - 0 1"}) {
    const board_data b = setup(fen);
    const eval_trace t = trace_of(fen);
    EXPECT_EQ(t.scale, SCALE_NORMAL) << fen;
    EXPECT_GT(tapered(fen) * b.color, 50) << fen;
  }
  EXPECT_GT(tapered("8/8/3k4/8/8/8/8/R3K3 w - - 0 1"), 400);
}

TEST(TaperedEval, DrawishEndingsAreScaledDown) {
  struct scale_case {
    const char* fen;
    int scale;
  };
  const scale_case cases[] = {
      // Opposite-coloured bishops, one pawn apart.
      {"4k3/3b4/8/3P4/8/8/3B4/4K3 w - - 0 1", 24},
      // Bishops of one colour: no scaling.
      {"4k3/4b3/8/3P4/8/3P4/3B4/4K3 w - - 0 1", SCALE_NORMAL},
      // Rook against bishop, no pawns: less than a rook ahead.
      {"4k3/4b3/8/8/8/8/8/R3K3 w - - 0 1", 16},
      // Rook and bishop against rook.
      {"4k3/r7/8/8/8/8/8/R3KB2 w - - 0 1", 16},
      // The same with a white pawn: the side ahead has a pawn.
      {"4k3/r7/8/8/8/8/4P3/R3KB2 w - - 0 1", SCALE_NORMAL},
      // Queen against bare king.
      {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", SCALE_NORMAL},
  };
  for (const auto& c : cases) EXPECT_EQ(trace_of(c.fen).scale, c.scale) << c.fen;
}

struct feature_case {
  const char* fen;
  int id;
  int coeff;  // white's count minus black's
};

TEST(TaperedEval, FeaturesAreCounted) {
  const feature_case cases[] = {
      // Material and one piece-square entry: the knight on g1 reads b1 (rank 1, file b), as does one on g8 for
      // black.
      {"4k3/p7/8/8/8/8/8/4K1N1 w - - 0 1", KNIGHT_VALUE, 1},
      {"4k3/p7/8/8/8/8/8/4K1N1 w - - 0 1", PSQT_KNIGHT + 1, 1},
      {"4k1n1/8/8/8/8/8/P7/4K3 w - - 0 1", PSQT_KNIGHT + 1, -1},
      // Pawn structure: an isolated d-pawn, doubled c-pawns, a white passer on d5 (rank 5), a black passer on a3.
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", PAWN_ISOLATED, 1},
      {"4k3/8/8/8/2P5/2P5/1P6/4K3 w - - 0 1", PAWN_DOUBLED, 1},
      {"4k3/2p5/8/3P4/8/8/8/4K3 w - - 0 1", PASSED_PAWN + 4, 0},
      {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", PASSED_PAWN + 4, 1},
      {"4k3/8/8/8/8/p7/8/4K3 w - - 0 1", PASSED_PAWN + 5, -1},
      {"4k3/8/8/3P4/2P5/8/8/4K3 w - - 0 1", PAWN_SUPPORTED + 4, 1},
      {"4k3/8/8/3P4/2P5/8/8/4K3 w - - 0 1", PASSED_SUPPORTED + 4, 1},
      {"4k3/8/8/8/2PP4/8/8/4K3 w - - 0 1", PAWN_PHALANX + 3, 2},
      // Backward: the d-pawn on d3 has its neighbour c4 ahead, and black's e5 pawn holds d4.
      {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", PAWN_BACKWARD, 1},
      {"4k3/8/8/4p3/2P5/2PP4/8/4K3 w - - 0 1", PAWN_BACKWARD, 0},
      // Passer with a free path, and king distances to its stop square d6: white king d4 (2), black e8 (2).
      {"4k3/8/8/3P4/3K4/8/8/8 w - - 0 1", PASSED_FREE_PATH + 4, 1},
      {"4k3/8/8/3P4/3K4/8/8/8 w - - 0 1", PASSED_OWN_KING_DISTANCE + 4, 2},
      {"4k3/8/8/3P4/3K4/8/8/8 w - - 0 1", PASSED_ENEMY_KING_DISTANCE + 4, 2},
      {"4k3/3n4/8/3P4/3K4/8/8/8 w - - 0 1", PASSED_FREE_PATH + 4, 0},
      // Rule of the square: a5 needs three moves, the king on e8 four to a8, one fewer with the move; a knight
      // could stop the pawn.
      {"4k3/8/8/P7/8/8/8/6K1 w - - 0 1", PASSED_UNSTOPPABLE, 1},
      {"4k3/8/8/P7/8/8/8/6K1 b - - 0 1", PASSED_UNSTOPPABLE, 0},
      {"4k3/8/8/P7/8/8/8/6Kn w - - 0 1", PASSED_UNSTOPPABLE, 0},
      {"4k3/8/8/8/8/8/P7/6K1 w - - 0 1", PASSED_UNSTOPPABLE, 0},  // a2: five moves, the king five squares
      {"8/8/8/8/8/p1K5/8/4k3 b - - 0 1", PASSED_UNSTOPPABLE, 0},
      {"6K1/8/8/8/p7/8/8/4k3 b - - 0 1", PASSED_UNSTOPPABLE, -1},
      // Pieces: a bishop pair, a rook on an open file, a rook on a half-open file, a knight outpost on e5.
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", BISHOP_PAIR, 1},
      {"4k3/pp6/8/8/8/8/PP6/3RK3 w - - 0 1", ROOK_OPEN_FILE, 1},
      {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", ROOK_HALF_OPEN_FILE, 1},
      {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", KNIGHT_OUTPOST, 1},
      {"4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", KNIGHT_OUTPOST, 0},
      {"4k3/p7/8/8/8/8/8/1R2K3 w - - 0 1", ROOK_SEVENTH, 0},
      {"4k3/pR6/8/8/8/8/8/4K3 w - - 0 1", ROOK_SEVENTH, 1},
      // Mobility: a knight on a1 reaches b3 and c2; a rook on a1 with its own pawn on a2 and king on e1 reaches
      // b1, c1, d1.
      {"4k3/p7/8/8/8/8/8/N3K3 w - - 0 1", MOBILITY_KNIGHT + 2, 1},
      {"4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", MOBILITY_ROOK + 3, 1},
      // Threats: a pawn attacks a knight; a knight attacks a rook; a bishop hangs to a rook.
      {"4k3/8/8/2n5/1P6/8/8/4K3 w - - 0 1", THREAT_PAWN_ON_PIECE, 1},
      {"4k3/8/8/8/2r5/8/1N6/4K3 w - - 0 1", THREAT_MINOR_ON_ROOK, 1},
      {"4k3/8/8/8/8/8/b7/R3K3 w - - 0 1", HANGING_PIECE, 1},
      {"4k3/8/8/8/8/1p6/b7/R3K3 w - - 0 1", HANGING_PIECE, 0},
      // King safety: knight checks on f6 and h6 that no black piece covers (g7 would); open and half-open files
      // around the kings; shelter pawns by rank.
      {"6k1/5p1p/8/8/6N1/8/8/4K3 w - - 0 1", SAFE_CHECK_KNIGHT, 2},
      {"6k1/5ppp/8/8/6N1/8/8/4K3 w - - 0 1", SAFE_CHECK_KNIGHT, 0},
      {"6k1/5p1p/8/8/8/8/5PPP/6K1 w - - 0 1", KING_HALF_OPEN_FILE, -1},
      {"6k1/5p1p/8/8/8/8/5PPP/6K1 w - - 0 1", KING_OPEN_FILE, 0},
      {"6k1/5p1p/8/8/8/8/5P1P/1K6 w - - 0 1", KING_OPEN_FILE, 2},
      {"6k1/5ppp/8/8/8/6P1/5P1P/6K1 w - - 0 1", KING_SHELTER + 1, -1},
      {"6k1/5ppp/8/8/8/6P1/5P1P/6K1 w - - 0 1", KING_SHELTER + 2, 1},
      {"6k1/5ppp/8/8/6P1/8/5P1P/6K1 w - - 0 1", KING_STORM + 4, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trace_of(c.fen).coeff[c.id], c.coeff) << c.fen << " weight " << weight_names[c.id];
}

TEST(TaperedEval, KingZoneAttacksCountFromTheSecondAttacker) {
  // Queen alone on h5 against the king on g8: no zone term; with a knight on g5 both count.
  const eval_trace alone = trace_of("6k1/5ppp/8/7Q/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(alone.coeff[KING_ZONE_ATTACK_QUEEN], 0);
  const eval_trace two = trace_of("6k1/5ppp/8/6NQ/8/8/8/4K3 w - - 0 1");
  EXPECT_GT(two.coeff[KING_ZONE_ATTACK_QUEEN], 0);
  EXPECT_GT(two.coeff[KING_ZONE_ATTACK_KNIGHT], 0);
}

TEST(TaperedEval, BareKingIsDrivenToTheEdge) {
  // Queen against a bare king: more for the king in the corner than in the centre, and with the kings close.
  const int corner = trace_of("k7/8/8/8/8/8/8/3QK3 w - - 0 1").fixed_eg;
  const int centre = trace_of("8/8/8/4k3/8/8/8/3QK3 w - - 0 1").fixed_eg;
  const int corner_kings_close = trace_of("k7/8/1K6/8/8/8/8/3Q4 w - - 0 1").fixed_eg;
  EXPECT_GT(corner, centre);
  EXPECT_GT(corner_kings_close, corner);
  EXPECT_EQ(trace_of("K7/8/8/8/8/8/8/3qk3 w - - 0 1").fixed_eg, -corner);
  // Not without mating material, nor while the weaker side has a pawn.
  EXPECT_EQ(trace_of("k7/8/8/8/8/8/8/3NK3 w - - 0 1").fixed_eg, 0);
  EXPECT_EQ(trace_of("k7/p7/8/8/8/8/8/3QK3 w - - 0 1").fixed_eg, 0);
}

TEST(TaperedEval, WeightNamesAreDistinctAndFollowTheIds) {
  std::set<std::string> seen;
  for (const char* name : weight_names) {
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  EXPECT_STREQ(weight_names[PAWN_VALUE], "pawn_value");
  EXPECT_STREQ(weight_names[PSQT_KNIGHT + 15], "knight_psqt_d4");
  EXPECT_STREQ(weight_names[MOBILITY_BISHOP + 7], "mobility_bishop_7");
  EXPECT_STREQ(weight_names[MOBILITY_QUEEN + QUEEN_MOBILITY_COUNTS - 1], "mobility_queen_27");
  EXPECT_STREQ(weight_names[PASSED_PAWN + 6], "passed_pawn_rank7");
  EXPECT_STREQ(weight_names[KING_SHELTER], "king_shelter_none");
  EXPECT_STREQ(weight_names[HANGING_PIECE], "hanging_piece");
  EXPECT_STREQ(weight_names[TEMPO], "tempo");
  EXPECT_STREQ(weight_names[PASSED_UNSTOPPABLE], "passed_unstoppable");
}

}  // namespace
