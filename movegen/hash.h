// Zobrist keys: pieces by colour, type and square, the castling rights, the en-passant square (only while a pawn
// of the side to move stands beside the pawn that just advanced two squares, so that a position is the same
// position whatever square a double step named when no capture en passant can follow it) and the side to move.
#pragma once

#include <cstdint>

#include "core/board.h"

// [colour][type][square]: colour 0 black, 1 white; type 0 pawn .. 5 king.
inline uint64_t hashkeys[2][6][BOARD_SIZE];
inline uint64_t ephashkey[BOARD_SIZE];
inline uint64_t hash_side;  // present in the key when white is to move
// Castling keys by the set of rights still held (a mask of CASTLE_* bits): the XOR of one key per right.
constexpr int CASTLE_WHITE_SHORT = 1, CASTLE_WHITE_LONG = 2, CASTLE_BLACK_SHORT = 4, CASTLE_BLACK_LONG = 8;
constexpr int CASTLE_RIGHT_SETS = 16;
inline uint64_t castle_hash[CASTLE_RIGHT_SETS];

// The castling rights the record holds: a right is held while its king and its rook have not moved (a rook
// captured on its start square counts as moved).
inline int castling_rights(const board_data* p) {
  const int* m = p->moved;
  int rights = 0;
  if (m[MOVED_WHITE_KING] == 0) {
    if (m[MOVED_WHITE_SHORT_ROOK] == 0) rights |= CASTLE_WHITE_SHORT;
    if (m[MOVED_WHITE_LONG_ROOK] == 0) rights |= CASTLE_WHITE_LONG;
  }
  if (m[MOVED_BLACK_KING] == 0) {
    if (m[MOVED_BLACK_SHORT_ROOK] == 0) rights |= CASTLE_BLACK_SHORT;
    if (m[MOVED_BLACK_LONG_ROOK] == 0) rights |= CASTLE_BLACK_LONG;
  }
  return rights;
}

// True when the en-passant square belongs in the key: a pawn of the side to move stands on a square beside the
// pawn that has just advanced two squares (pins are not looked at).
inline bool ep_in_key(const board_data* p) {
  if (p->ep_field == 0) return false;
  const int pushed = p->ep_field + 10 * p->color;  // the square the pawn of the other side advanced to
  const int own_pawn = p->color * PAWN;
  return p->board[pushed - 1] == own_pawn || p->board[pushed + 1] == own_pawn;
}

// Fills the tables from splitmix64 (core/random.h) with a fixed seed, in the fixed drawing order (pieces,
// en-passant squares, side, castling rights), so that the keys are the same in every build. Called once at
// start-up.
void init_hash();
// Computes p->hash_key from scratch.
void sethash(board_data* p);
// The key of a position computed from scratch, without storing it.
uint64_t compute_hash(const board_data* p);
