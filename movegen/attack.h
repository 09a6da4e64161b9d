// Attack tests, the line table and the check tests before and after a move.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"
#include "movegen/move.h"

// line_step[a][b]: the mailbox step from a towards b when both are playing squares, differ and share a rank, a
// file or a diagonal; else 0.
inline constexpr std::array<std::array<int8_t, BOARD_SIZE>, BOARD_SIZE> line_step = [] {
  std::array<std::array<int8_t, BOARD_SIZE>, BOARD_SIZE> t{};
  for (int a = 0; a < BOARD_SIZE; ++a) {
    if (!on_board(a)) continue;
    for (int step : mv_q)
      for (int s = a + step; on_board(s); s += step) t[a][s] = static_cast<int8_t>(step);
  }
  return t;
}();
static_assert(line_step[A1][H8] == -9 && line_step[A1][A8] == -10 && line_step[A1][B3] == 0);

// True when a and b are playing squares, differ and share a rank, a file or a diagonal.
constexpr bool on_line(int a, int b) { return line_step[a][b] != 0; }
static_assert(on_line(E1, A5) && on_line(A1, H8) && !on_line(E1, F3) && !on_line(E1, E1) && !on_line(20, E1));

// 1 when a black piece attacks `square` (used for the white king), else 0. Reads only the board.
int attack_w(const board_data* p, int square);
// 1 when a white piece attacks `square`, else 0.
int attack_b(const board_data* p, int square);
// 1 when the side to move is in check.
int in_check(const board_data* p);
// Called right after make of move m, when the side now to move had its king unattacked before m: the same
// answer as in_check, found from the lines the move touched (the moved piece's own attack and a line through
// its origin). Castling, en passant and promotions take the full test.
int gives_check(const board_data* p, int from, int to, int kind);
// Before the move m (from a generator's list for this very position) is made: 1 when it will give check, the
// answer in_check gives once it is made. Reads the square sets of the pieces; every kind of move, Chess960
// castling included.
int move_gives_check(const board_data* p, const move_entry& m);
// 1 when the first piece from `king` towards `from` (on one line with it) is a slider of the side to move that
// moves along that line; 0 when they share no line.
int slider_through(const board_data* p, int king, int from);

// Trial moves: change the board, test the own king, restore the board bit for bit. They return 1 when the own
// king would stand attacked after the move, else 0.
int king_move_exposed_w(board_data* p, int from, int to);  // the white king moves from -> to
int king_move_exposed_b(board_data* p, int from, int to);
// Any white piece but the king moves from -> to; a pawn capturing onto an empty square captures en passant.
int move_exposes_king_w(board_data* p, int from, int to);
int move_exposes_king_b(board_data* p, int from, int to);
