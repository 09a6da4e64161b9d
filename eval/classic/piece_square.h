// The classic evaluation's piece-square tables, which the classic move ordering reads too.
//
// Each table gives, from white's point of view, the bonus in centipawns of a white piece of one kind on a
// square. The tables are laid out like the board (10 x 12 mailbox, 21 = a8 .. 98 = h1); only the 64 playing
// squares carry values, every border entry is 0. Black uses the same numbers mirrored top to bottom (a black
// piece on s scores entry 10 * (11 - s / 10) + s % 10), never left to right.
//
// piece_square combines them into one table per game phase, indexed by code + 7 and square; the endgame phase
// differs only in the king and pawn rows. The classic search scores each side with one phase for a whole search
// (classic_scoring::rows, eval/classic/material.h): the endgame rows for a side that has little material left or
// no queen. Its move ordering always reads the middle-game phase.
#pragma once

#include <array>

#include "core/board.h"

namespace tables_detail {
// Spreads 64 values, rank 8 first and files a..h within a rank, over the playing squares of a mailbox table.
constexpr std::array<int, BOARD_SIZE> mailbox(const std::array<int, 64>& ranks) {
  std::array<int, BOARD_SIZE> t{};
  for (int i = 0; i < 64; ++i) t[21 + (i / 8) * 10 + i % 8] = ranks[i];
  return t;
}
}  // namespace tables_detail

inline constexpr std::array<int, BOARD_SIZE> white_pawn = tables_detail::mailbox({
    0,  0,  0,  0,  0,  0,  0,  0,   //
    10, 15, 24, 32, 32, 24, 15, 10,  //
    10, 15, 24, 32, 32, 24, 15, 10,  //
    6,  11, 14, 29, 29, 14, 11, 6,   //
    2,  2,  4,  26, 28, 4,  2,  2,   //
    2,  2,  4,  12, 12, 4,  2,  2,   //
    4,  4,  4,  0,  0,  4,  4,  4,   //
    0,  0,  0,  0,  0,  0,  0,  0,   //
});

inline constexpr std::array<int, BOARD_SIZE> white_pawn_endgame = tables_detail::mailbox({
    0,  0,  0,  0,  0,  0,  0,  0,   //
    30, 48, 48, 50, 50, 48, 48, 30,  //
    28, 34, 35, 35, 35, 35, 34, 28,  //
    9,  11, 18, 25, 25, 18, 11, 9,   //
    7,  7,  14, 20, 20, 14, 7,  7,   //
    5,  5,  7,  12, 12, 7,  5,  5,   //
    3,  3,  4,  0,  0,  4,  3,  3,   //
    0,  0,  0,  0,  0,  0,  0,  0,   //
});

inline constexpr std::array<int, BOARD_SIZE> white_knight = tables_detail::mailbox({
    -7, -3, 1,  3,  3,  1,  -3, -7,  //
    2,  6,  14, 20, 20, 14, 6,  2,   //
    6,  14, 28, 32, 32, 28, 14, 6,   //
    8,  18, 30, 32, 32, 30, 18, 8,   //
    8,  20, 26, 30, 30, 26, 20, 8,   //
    6,  14, 18, 24, 24, 18, 14, 6,   //
    2,  6,  14, 15, 15, 14, 6,  2,   //
    -7, 2,  1,  3,  3,  1,  2,  -7,  //
});

inline constexpr std::array<int, BOARD_SIZE> white_bishop = tables_detail::mailbox({
    16, 16, 16, 16, 16, 16, 16, 16,  //
    16, 29, 31, 31, 31, 31, 29, 16,  //
    16, 28, 32, 32, 32, 32, 28, 16,  //
    16, 26, 32, 32, 32, 32, 26, 16,  //
    16, 26, 32, 32, 32, 32, 26, 16,  //
    26, 28, 32, 32, 32, 32, 28, 26,  //
    26, 29, 31, 31, 31, 31, 29, 26,  //
    16, 16, 16, 16, 16, 16, 16, 16,  //
});

inline constexpr std::array<int, BOARD_SIZE> white_rook = tables_detail::mailbox({
    3,  3,  3,  3,  3,  3,  3,  3,   //
    10, 10, 10, 10, 10, 10, 10, 10,  //
    -2, 0,  0,  0,  0,  0,  0,  -2,  //
    -2, 0,  0,  0,  0,  0,  0,  -2,  //
    -2, 0,  0,  0,  0,  0,  0,  -2,  //
    -2, 0,  0,  0,  0,  0,  0,  -2,  //
    -2, 0,  0,  0,  0,  0,  0,  -2,  //
    0,  0,  0,  3,  3,  0,  0,  0,   //
});

inline constexpr std::array<int, BOARD_SIZE> white_queen = tables_detail::mailbox({
    0,  0,  0,  0, 0, 0,  0,  0,   //
    0,  0,  0,  0, 0, 0,  -2, -2,  //
    0,  0,  0,  0, 0, 0,  -2, -2,  //
    0,  0,  0,  2, 2, 0,  0,  0,   //
    0,  0,  0,  2, 2, 0,  0,  0,   //
    0,  0,  0,  1, 1, 1,  1,  0,   //
    0,  0,  0,  1, 1, 1,  0,  0,   //
    -2, -2, -2, 0, 0, -2, -2, -2,  //
});

inline constexpr std::array<int, BOARD_SIZE> white_king_middlegame = tables_detail::mailbox({
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -7,  -15, -15, -15, -15, -15, -15, -7,   //
    -5,  -5,  -12, -14, -14, -14, -5,  -5,   //
    3,   3,   14,  -14, -8,  -14, 16,  5,    //
});

inline constexpr std::array<int, BOARD_SIZE> white_king_endgame = tables_detail::mailbox({
    0, 0, 0,  0,  0,  0,  0, 0,  //
    0, 2, 4,  5,  5,  4,  2, 0,  //
    0, 7, 10, 12, 12, 10, 7, 0,  //
    1, 4, 12, 15, 15, 12, 4, 1,  //
    1, 4, 10, 10, 10, 10, 4, 1,  //
    1, 4, 6,  7,  7,  6,  4, 1,  //
    0, 2, 4,  5,  5,  4,  2, 0,  //
    0, 0, 1,  2,  2,  1,  0, 0,  //
});

// Game phases of piece_square (the values of classic_scoring::rows).
constexpr int MIDDLE_GAME = 0;
constexpr int ENDGAME = 1;

// One phase's rows by code + 7 (rows 0, 7 and 14, the border and empty codes, are all 0).
using piece_square_rows = std::array<std::array<int, BOARD_SIZE>, 15>;

namespace tables_detail {
// The square a black piece on `sq` mirrors to in a white table (same file, rank 9 - rank). It maps the 12 rows
// of the mailbox onto themselves (row r to row 11 - r), so border indices stay border indices.
constexpr int mirror(int sq) { return 10 * (11 - sq / 10) + sq % 10; }
static_assert(mirror(A7) == A2 && mirror(E8) == E1 && mirror(D5) == D4);

constexpr piece_square_rows phase_rows(bool endgame) {
  piece_square_rows t{};
  const std::array<int, BOARD_SIZE>* white[7] = {nullptr,     &white_pawn,  &white_knight,         &white_bishop,
                                                 &white_rook, &white_queen, &white_king_middlegame};
  if (endgame) {
    white[PAWN] = &white_pawn_endgame;
    white[KING] = &white_king_endgame;
  }
  // Black rows hold the white values of the mirror square, sign unchanged: positive is good for black.
  for (int code = PAWN; code <= KING; ++code)
    for (int s = 0; s < BOARD_SIZE; ++s) {
      t[code + 7][s] = (*white[code])[s];
      t[-code + 7][s] = (*white[code])[mirror(s)];
    }
  return t;
}
}  // namespace tables_detail

// piece_square[phase][code + 7][square]: MIDDLE_GAME and ENDGAME rows of every piece code.
inline constexpr std::array<piece_square_rows, 2> piece_square = {tables_detail::phase_rows(false),
                                                                  tables_detail::phase_rows(true)};

// A few entries pinned against the printed tables.
static_assert(white_pawn[E4] == 28 && white_pawn[D4] == 26 && white_pawn[E2] == 0 && white_pawn[A7] == 10);
static_assert(white_pawn_endgame[D7] == 50 && white_pawn_endgame[A2] == 3 && white_pawn_endgame[A7] == 30);
static_assert(white_knight[E4] == 30 && white_knight[A8] == -7 && white_knight[B1] == 2 && white_knight[D5] == 32);
static_assert(white_bishop[A3] == 26 && white_bishop[H2] == 26 && white_bishop[B7] == 29 && white_bishop[A4] == 16);
static_assert(white_rook[D1] == 3 && white_rook[A2] == -2 && white_rook[H6] == -2 && white_rook[C7] == 10);
static_assert(white_queen[G7] == -2 && white_queen[F3] == 1 && white_queen[G2] == 0 && white_queen[A1] == -2);
static_assert(white_king_middlegame[G1] == 16 && white_king_middlegame[C1] == 14 && white_king_middlegame[E1] == -8 &&
              white_king_middlegame[H1] == 5 && white_king_middlegame[A3] == -7);
static_assert(white_king_endgame[D5] == 15 && white_king_endgame[E4] == 10 && white_king_endgame[E1] == 2);
static_assert(white_pawn[20] == 0 && white_knight[29] == 0 && white_king_middlegame[99] == 0);
static_assert(piece_square[MIDDLE_GAME][KING + 7][G1] == 16 && piece_square[ENDGAME][KING + 7][G1] == 0 &&
              piece_square[MIDDLE_GAME][-KING + 7][G8] == 16 && piece_square[ENDGAME][-PAWN + 7][D2] == 50 &&
              piece_square[ENDGAME][KNIGHT + 7][E4] == 30 && piece_square[MIDDLE_GAME][EMPTY + 7][E4] == 0);
