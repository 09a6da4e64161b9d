// Position record defaults (init), the material and endgame bookkeeping (state) and the piece-square tables.
#include <gtest/gtest.h>

#include <cstring>

#include "core/board.h"
#include "core/piece_square.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "position_fixture.h"

namespace {

board_data set_up(const char* fen) {
  board_data p{};
  init(&p, mivo_fixture::test_history());
  fenread(&p, fen);
  return p;
}

bool is_border(int s) { return !on_board(s); }

TEST(Init, ResetsBoardFlagsAndCountersOnly) {
  board_data p;
  std::memset(&p, 0x5a, sizeof p);
  init(&p, mivo_fixture::test_history());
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
  EXPECT_EQ(p.endgame_rows[0], MIDDLE_GAME);
  EXPECT_EQ(p.endgame_rows[1], MIDDLE_GAME);
  EXPECT_EQ(p.history, mivo_fixture::test_history());
  // The piece list, kings, key and counters wait for the FEN reader.
  board_data untouched;
  std::memset(&untouched, 0x5a, sizeof untouched);
  EXPECT_EQ(std::memcmp(p.slot, untouched.slot, sizeof p.slot), 0);
  EXPECT_EQ(std::memcmp(p.king_square, untouched.king_square, sizeof p.king_square), 0);
  EXPECT_EQ(p.game_ply, untouched.game_ply);
  EXPECT_EQ(p.hash_key, untouched.hash_key);
}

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
  for (int code = -6; code <= 6; ++code) EXPECT_EQ(pc_index[code + 6], code < 0 ? -code : code);
}

TEST(State, StartPositionIsBalancedAndKeepsMiddleGameRows) {
  board_data p = set_up(START_FEN);
  state(&p);
  EXPECT_EQ(p.material, 0);
  EXPECT_EQ(p.endgame_rows[0], MIDDLE_GAME);
  EXPECT_EQ(p.endgame_rows[1], MIDDLE_GAME);
}

TEST(State, MaterialIsPieceValuesPlusPieceSquareDifference) {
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
      // Queen and rook (1400) against a lone king: both sides on the endgame rows from the first call, queen d1 and
      // rook a1 (0), king e1 (2) against the king on g8 (mirror g1: 0).
      {"6k1/8/8/8/8/8/8/R2QK3 w - - 0 1", 900 + 500 + 2 - 0},
      // The middle-game rows while both sides keep their queens and 1500: knights f3 (10) against c6 (mirror c3:
      // 10) cancel, white's king e1 (-8) against black's on g8 (mirror g1: 16).
      {"r1bq2kr/pppppppp/2n5/8/8/5N2/PPPPPPPP/R1BQK2R w KQ - 0 1", -8 - 16},
  };
  for (const material_case& c : cases) {
    board_data p = set_up(c.fen);
    state(&p);
    EXPECT_EQ(p.material, c.material) << c.fen;
  }
}

TEST(State, EndgameSwitchPerSide) {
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
    board_data p = set_up(c.fen);
    state(&p);
    EXPECT_EQ(p.endgame_rows[0], c.white_switched ? ENDGAME : MIDDLE_GAME) << c.fen;
    EXPECT_EQ(p.endgame_rows[1], c.black_switched ? ENDGAME : MIDDLE_GAME) << c.fen;
  }
}

// The rows follow the position each time state() runs, in both directions: a record that was searched in an
// endgame and is then set up anew scores the new position with the rows that fit it, as a fresh record would.
TEST(State, RowsFollowThePosition) {
  board_data p = set_up("6k1/8/8/8/8/8/8/R2QK3 w - - 0 1");
  state(&p);
  ASSERT_EQ(p.endgame_rows[0], ENDGAME);
  ASSERT_EQ(p.endgame_rows[1], ENDGAME);
  state(&p);
  EXPECT_EQ(p.material, 900 + 500 + 2 - 0);
  fenread(&p, START_FEN);
  state(&p);
  EXPECT_EQ(p.endgame_rows[0], MIDDLE_GAME);
  EXPECT_EQ(p.endgame_rows[1], MIDDLE_GAME);
  EXPECT_EQ(p.material, 0);
  // Only white lost its queen: white alone switches, and back again when the queen is restored.
  fenread(&p, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1");
  state(&p);
  EXPECT_EQ(p.endgame_rows[0], ENDGAME);
  EXPECT_EQ(p.endgame_rows[1], MIDDLE_GAME);
  fenread(&p, START_FEN);
  state(&p);
  EXPECT_EQ(p.endgame_rows[0], MIDDLE_GAME);
}

}  // namespace
