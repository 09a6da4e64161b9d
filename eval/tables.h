// The piece-square source tables and the piece-type index.
//
// Each table gives, from white's point of view, the bonus in centipawns of a white piece of one kind on a
// square. The tables are laid out like the board (10 x 12 mailbox, 21 = a8 .. 98 = h1); only the 64 playing
// squares carry values, every border entry is 0. Black uses the same numbers mirrored top to bottom (a black
// piece on s scores entry 10 * (11 - s / 10) + s % 10), never left to right.
//
// init() copies them into square_value and square_movesort; state() switches a side's king and pawn rows to the
// two endgame tables when that side has little material left or no queen.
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

// Piece-type index by code + 6: the absolute value of the code (Zobrist type = pc_index - 1).
inline constexpr std::array<int, 13> pc_index = {6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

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
static_assert(pc_index[0] == 6 && pc_index[6] == 0 && pc_index[12] == 6);
