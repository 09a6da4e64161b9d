// Attack tests, the line table and the trial-move tests.
#pragma once

#include <cstdint>

#include "core/board.h"

// direction[square][king square] is nonzero (11) when both are playing squares, differ and share a rank, a file
// or a diagonal. Filled once at start-up by init_d_table().
inline uint8_t direction[99][99];
void init_d_table();
inline int direct(int square, int king_sq) { return direction[square][king_sq]; }

// 1 when a black piece attacks `square` (used for the white king), else 0. Reads only the board.
int attack_w(const board_data* p, int square);
// 1 when a white piece attacks `square`, else 0.
int attack_b(const board_data* p, int square);
// 1 when the side to move is in check.
int imschach(const board_data* p);
// Called right after make of move m, when the side now to move had its king unattacked before m: the same
// answer as imschach, found from the lines the move touched (the moved piece's own attack and a line through
// its origin). Castling, en passant and promotions take the full test.
int gives_check(const board_data* p, int from, int to, int kind);
// 1 when the first piece from `king` towards `from` (on one line with it) is a slider of the side to move that
// moves along that line; 0 when they share no line.
int slider_through(const board_data* p, int king, int from);

// Trial-move tests: change the position, test the own king, restore it bit for bit. Return 1 when the own king
// would stand attacked after the move.
int t_mv_k_w(board_data* p, int from, int to);  // white king moves from -> to
int t_mv_k_b(board_data* p, int from, int to);
int t_mv_p_w(board_data* p, int from, int to);  // any white piece but the king, not en passant
int t_mv_p_b(board_data* p, int from, int to);
int t_mv_B_w(board_data* p, int from, int to);  // as t_mv_p_w, but plays out an en-passant capture
int t_mv_B_b(board_data* p, int from, int to);
