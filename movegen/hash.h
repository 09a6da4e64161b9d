// Zobrist keys: pieces by colour, type and square, the en-passant square and the side to move.
#pragma once

#include <cstdint>

#include "core/board.h"

// [colour][type][square]: colour 0 black, 1 white; type 0 pawn .. 5 king.
inline uint64_t hashkeys[2][6][BOARD_SIZE];
inline uint64_t ephashkey[BOARD_SIZE];
inline uint64_t hash_side;  // present in the key when white is to move

uint64_t U64Rand();
// Fills the tables in the fixed drawing order (pieces, en-passant squares, side). Called once at start-up.
void init_hash();
// Computes p->hash_key from scratch.
void sethash(board_data* p);
// The key of a position computed from scratch, without storing it.
uint64_t compute_hash(const board_data* p);
