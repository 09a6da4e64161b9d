// Legal move generation (with standard and Chess960 castling), the capture generator and the legal move counter.
#pragma once

#include "core/board.h"
#include "movegen/move.h"

// Writes every legal move of the side to move from `list` on and returns their number (0: mate or stalemate).
// `list` must have room for MAX_MOVES records.
int makemovelist(board_data* p, move_entry* list);

// Pseudo-legal captures and queen promotions of the side to move (no legality test).
int makepseudocaptures(const board_data* p, move_entry* list);

// The number of legal moves, always equal to what makemovelist returns. The position is unchanged afterwards.
int count_legal_moves(board_data* p);
