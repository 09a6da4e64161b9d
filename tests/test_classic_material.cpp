// The classic evaluation's material: the piece-square tables, the scoring a search chooses at its root (piece
// values and each side's rows), the sum from scratch, and the running sum a search keeps move by move.
#include <gtest/gtest.h>

#include <string>

#include "core/board.h"
#include "eval/classic/material.h"
#include "eval/classic/piece_square.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/classic/state.h"
#include "test_perft_suite.h"

namespace {

using mivo_fixture::setup;
using mivo_fixture::text_of;

bool is_border(int s) { return !on_board(s); }

int material_of(const char* fen) {
  const board_data p = setup(fen);
  return classic_material(&p, default_piece_values);
}

// The legal move of `p` with this text (as text_of writes it); fails the test when there is none.
move_entry move_of(board_data* p, const std::string& text) {
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i)
    if (text_of(list[i]) == text) return list[i];
  ADD_FAILURE() << "no legal move " << text;
  return move_entry{};
}

// ---- Piece-square tables ----

TEST(Tables, PieceSquarePhasesAreMirroredRows) {
  const std::array<int, BOARD_SIZE>* middle[6] = {&white_pawn, &white_knight, &white_bishop,
                                                  &white_rook, &white_queen,  &white_king_middlegame};
  const std::array<int, BOARD_SIZE>* end[6] = {&white_pawn_endgame, &white_knight, &white_bishop,
                                               &white_rook,         &white_queen,  &white_king_endgame};
  for (int phase : {MIDDLE_GAME, ENDGAME}) {
    const piece_square_rows& rows = piece_square[phase];
    for (int row : {0, 7, 14})
      for (int s = 0; s < BOARD_SIZE; ++s) EXPECT_EQ(rows[row][s], 0) << "row " << row << " square " << s;
    // Every white row is its table, every black row the table mirrored top to bottom.
    for (int code = 1; code <= 6; ++code) {
      const std::array<int, BOARD_SIZE>& table = *(phase == MIDDLE_GAME ? middle : end)[code - 1];
      for (int s = 0; s < BOARD_SIZE; ++s) {
        const int mirror = 10 * (11 - s / 10) + s % 10;
        EXPECT_EQ(rows[code + 7][s], table[s]) << "phase " << phase << " code " << code << " square " << s;
        EXPECT_EQ(rows[-code + 7][s], table[mirror]) << "phase " << phase << " code " << -code << " square " << s;
      }
    }
  }
  EXPECT_EQ(piece_square[MIDDLE_GAME][-PAWN + 7][A7], white_pawn[A2]);
  EXPECT_EQ(piece_square[MIDDLE_GAME][-KING + 7][E8], white_king_middlegame[E1]);
}

TEST(Tables, BordersAreZero) {
  const std::array<int, BOARD_SIZE>* all[8] = {
      &white_pawn, &white_pawn_endgame, &white_knight,          &white_bishop,
      &white_rook, &white_queen,        &white_king_middlegame, &white_king_endgame};
  for (const auto* t : all) {
    for (int s = 0; s < BOARD_SIZE; ++s) {
      if (!is_border(s)) continue;
      EXPECT_EQ((*t)[s], 0) << "square " << s;
    }
  }
}

TEST(Tables, SpotChecksAgainstThePrintedValues) {
  struct spot {
    const std::array<int, BOARD_SIZE>* table;
    int square, value;
  } spots[] = {
      {&white_pawn, E4, 28},
      {&white_pawn, D4, 26},
      {&white_pawn, E2, 0},
      {&white_pawn, C3, 4},
      {&white_pawn_endgame, E7, 50},
      {&white_pawn_endgame, B6, 34},
      {&white_knight, A1, -7},
      {&white_knight, G8, -3},
      {&white_knight, C5, 30},
      {&white_bishop, H3, 26},
      {&white_bishop, B2, 29},
      {&white_bishop, D1, 16},
      {&white_rook, E1, 3},
      {&white_rook, A5, -2},
      {&white_rook, H7, 10},
      {&white_queen, H6, -2},
      {&white_queen, E5, 2},
      {&white_queen, C1, -2},
      {&white_king_middlegame, G1, 16},
      {&white_king_middlegame, D2, -14},
      {&white_king_middlegame, H3, -7},
      {&white_king_endgame, E5, 15},
      {&white_king_endgame, C6, 10},
      {&white_king_endgame, H4, 1},
  };
  for (const spot& s : spots) EXPECT_EQ((*s.table)[s.square], s.value) << "square " << s.square;
}

// ---- Scoring and the sum from scratch ----

TEST(ClassicScoring, StartPositionIsBalancedAndKeepsMiddleGameRows) {
  const board_data p = setup(START_FEN);
  const classic_scoring sc = scoring_for(&p, default_piece_values);
  EXPECT_EQ(sc.rows[0], MIDDLE_GAME);
  EXPECT_EQ(sc.rows[1], MIDDLE_GAME);
  EXPECT_EQ(sc.values, default_piece_values);
  EXPECT_EQ(material_from_scratch(&p, sc), 0);
}

TEST(ClassicScoring, MaterialIsPieceValuesPlusPieceSquareDifference) {
  struct material_case {
    const char* fen;
    int material;
  } cases[] = {
      // Knights on e4 and on its mirror e5 cancel, kings on mirror squares too.
      {"4k3/8/8/4n3/4N3/8/8/4K3 w - - 0 1", 0},
      // Pawn endings score with the endgame rows: a white pawn on e4 (20) against nothing; the kings cancel.
      {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", 120},
      // A black pawn on e5 takes the e4 value for black.
      {"4k3/8/8/4p3/8/8/8/4K3 b - - 0 1", -120},
      // A white pawn on e2 adds only its value.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 100},
      // Queen and rook (1400) against a lone king: both sides on the endgame rows, queen d1 and rook a1 (0), king
      // e1 (2) against the king on g8 (mirror g1: 0).
      {"6k1/8/8/8/8/8/8/R2QK3 w - - 0 1", 900 + 500 + 2 - 0},
      // The middle-game rows while both sides keep their queens and 1500: knights f3 (10) against c6 (mirror c3:
      // 10) cancel, white's king e1 (-8) against black's on g8 (mirror g1: 16).
      {"r1bq2kr/pppppppp/2n5/8/8/5N2/PPPPPPPP/R1BQK2R w KQ - 0 1", -8 - 16},
  };
  for (const material_case& c : cases) EXPECT_EQ(material_of(c.fen), c.material) << c.fen;
}

TEST(ClassicScoring, EndgameRowsPerSide) {
  struct switch_case {
    const char* fen;
    bool white_switched, black_switched;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false},
      // Both queens gone: both sides switch whatever else they have.
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", true, true},
      // White: king, rook and one pawn (600); black keeps a queen and 1500 or more.
      {"rnbqkbnr/pppppppp/8/8/8/8/P7/R3K3 w q - 0 1", true, false},
      // White exactly 1500 with a queen stays; black 1400 with a queen switches.
      {"3qk3/7r/8/8/8/8/P7/RQ2K3 w - - 0 1", false, true},
  };
  for (const switch_case& c : cases) {
    const board_data p = setup(c.fen);
    const classic_scoring sc = scoring_for(&p, default_piece_values);
    EXPECT_EQ(sc.rows[0], c.white_switched ? ENDGAME : MIDDLE_GAME) << c.fen;
    EXPECT_EQ(sc.rows[1], c.black_switched ? ENDGAME : MIDDLE_GAME) << c.fen;
  }
}

// The piece values decide the switch too: with a knight worth 1200, king, queen and knight (2100) keep the
// middle-game rows; at the standard 300 (1200) they switch.
TEST(ClassicScoring, ConfiguredValuesDecideTheRowsAndTheSum) {
  const board_data p = setup("4k3/8/8/8/8/8/8/1N1QK3 w - - 0 1");
  piece_values heavy = default_piece_values;
  heavy[KNIGHT + 7] = 1200;
  EXPECT_EQ(scoring_for(&p, default_piece_values).rows[0], ENDGAME);
  EXPECT_EQ(scoring_for(&p, heavy).rows[0], MIDDLE_GAME);
  // Knight b1 (2), queen d1 (0), king e1: -8 middle game, 2 endgame; the black king e8 mirrors e1.
  EXPECT_EQ(classic_material(&p, default_piece_values), 300 + 900 + 2 + 2 - 2);
  EXPECT_EQ(classic_material(&p, heavy), 1200 + 900 + 2 - 8 - 2);
  // The empty square is worth nothing whatever the table says: a quiet move takes nothing.
  piece_values odd = default_piece_values;
  odd[EMPTY + 7] = 55;
  board_data q = setup(START_FEN);
  const move_entry knight = move_of(&q, "g1f3");
  EXPECT_EQ(material_change(&q, knight, scoring_for(&q, odd)),
            material_change(&q, knight, scoring_for(&q, default_piece_values)));
}

// Each search chooses its rows from its own root: a state that searched an endgame scores the start position of
// the next search with the middle-game rows again.
TEST(ClassicScoring, EverySearchChoosesItsOwnRows) {
  classic_tables c{};
  const board_data ending = setup("6k1/8/8/8/8/8/8/R2QK3 w - - 0 1");
  prepare_classic(&c, &ending, default_piece_values, 0);
  EXPECT_EQ(c.scoring.rows[0], ENDGAME);
  EXPECT_EQ(c.material[0], 900 + 500 + 2 - 0);
  const board_data start = setup(START_FEN);
  prepare_classic(&c, &start, default_piece_values, 3);
  EXPECT_EQ(c.scoring.rows[0], MIDDLE_GAME);
  EXPECT_EQ(c.scoring.rows[1], MIDDLE_GAME);
  EXPECT_EQ(c.material[3], 0);
}

// ---- The running sum ----

// What a move adds: the mover's square entry moves (the king's alone for castling), a captured piece's value
// leaves without its square entry, a promotion trades the pawn's value for the new piece's.
TEST(ClassicMaterial, ChangeOfEachKindOfMove) {
  struct change_case {
    const char* fen;
    const char* move;
    int change;
    bool chess960 = false;
  } cases[] = {
      // Knight g1-f3 (middle-game rows): 2 -> 18.
      {START_FEN, "g1f3", 18 - 2},
      // Black's move counts against white: pawn e7-e5 is e2-e4 mirrored, 0 -> 28.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", -28},
      // Pawn e4 takes the knight on d5: the pawn's entry 28 -> 29, and the knight's 300.
      {"rnbqkb1r/pppppppp/8/3n4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", "e4d5", 29 - 28 + 300},
      // En passant e5xd6 (no queens: endgame rows): the pawn on d5 leaves with its 100, the white pawn goes from
      // e5 (25) to d6 (35).
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 35 - 25 + 100},
      // Short castling moves only the king's entry: e1 (-8) to g1 (16).
      {"r3k2r/pppqpppp/8/8/8/8/PPPQPPPP/R3K2R w KQkq - 0 1", "e1g1", 16 - (-8)},
      // Chess960 long castling, king b1 to c1 (3 to 14), written as the king taking its rook on a1.
      {"rk2r3/pppqpppp/8/8/8/8/PPPQPPPP/RK2R3 w EAea - 0 1", "b1a1", 14 - 3, true},
      // Promotion with capture, a7xb8=N: the knight's value for the pawn's and black's knight's, and the pawn's
      // entry moved from a7 (30, endgame row) to b8 (0).
      {"1n2k3/P7/8/8/8/8/8/4K3 w - - 3 1", "a7b8n", 300 - 100 + 300 + 0 - 30},
  };
  for (const change_case& c : cases) {
    board_data p = setup(c.fen, c.chess960);
    const classic_scoring sc = scoring_for(&p, default_piece_values);
    const move_entry m = move_of(&p, c.move);
    EXPECT_EQ(material_change(&p, m, sc), c.change) << c.fen << " " << c.move;
  }
}

// Along every line of the perft suites' trees the running sum, kept as the classic search keeps it, equals the
// sum from scratch while only quiet moves were made; the scoring stays the root's throughout.
struct material_walk {
  classic_scoring scoring;
  uint64_t exact_checks = 0;
  int failures = 0;
};

void walk(board_data* p, int depth, int material, bool exact, material_walk* w, const std::string& fen) {
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n && w->failures < 20; ++i) {
    const move_entry& m = list[i];
    const int after = material + material_change(p, m, w->scoring);
    const bool quiet = exact && m.kind == KIND_NORMAL && m.captured == 0;
    domove(m, p);
    if (quiet) {
      ++w->exact_checks;
      if (after != material_from_scratch(p, w->scoring)) {
        ADD_FAILURE() << fen << ": running material wrong after " << text_of(m) << " at ply " << p->game_ply;
        ++w->failures;
      }
    }
    if (depth > 1) walk(p, depth - 1, after, quiet, w, fen);
    undomove(p);
  }
}

void walk_suite(const char* name, bool chess960) {
  const auto suite = mivo_perft::read_suite(mivo_perft::suite_path(name));
  ASSERT_GT(suite.size(), 0u);
  material_walk w;
  for (const auto& pos : suite) {
    // The deepest depth of at most 10000 leaves.
    int depth = 1;
    while (depth < pos.deepest && pos.counts[depth + 1] <= 10000) ++depth;
    board_data b = setup(pos.fen, chess960);
    w.scoring = scoring_for(&b, default_piece_values);
    walk(&b, depth, material_from_scratch(&b, w.scoring), true, &w, pos.fen);
    ASSERT_EQ(w.failures, 0);
  }
  EXPECT_GT(w.exact_checks, 50000u);
}

TEST(ClassicMaterial, RunningSumAlongTheStandardSuite) { walk_suite("standard.epd", false); }
TEST(ClassicMaterial, RunningSumAlongTheChess960Suite) { walk_suite("chess960.epd", true); }

}  // namespace
