// Castling conditions and destinations shared by the move generator, the legal move counter, make/unmake and the
// check test before a move (private to movegen/).
//
// Destinations are fixed in standard chess and Chess960 alike: short castling puts the king on g1 (g8) and the
// rook on f1 (f8), long castling the king on c1 (c8) and the rook on d1 (d8). The start squares are the global
// `kings` and `rooks` set by the FEN reader. The callers have already checked that the king is not in check and
// that its own flag in `moved` is 0.
#pragma once

#include "core/board.h"
#include "movegen/attack.h"
#include "movegen/move.h"

// By kind - KIND_WHITE_SHORT_CASTLE: the king's and the rook's destinations and the index of the rook's start
// square in board_data::castle_rooks.
inline constexpr int castling_king_to[4] = {G1, C1, G8, C8};
inline constexpr int castling_rook_to[4] = {F1, D1, F8, D8};
inline constexpr int castling_rook_index[4] = {ROOK_WHITE_SHORT, ROOK_WHITE_LONG, ROOK_BLACK_SHORT, ROOK_BLACK_LONG};

template <int Us, bool Short>
constexpr int castle_rook_slot() {
  if (Us == WHITE) return Short ? ROOK_WHITE_SHORT : ROOK_WHITE_LONG;
  return Short ? ROOK_BLACK_SHORT : ROOK_BLACK_LONG;
}
template <int Us, bool Short>
constexpr int castle_kind() {
  if (Us == WHITE) return Short ? KIND_WHITE_SHORT_CASTLE : KIND_WHITE_LONG_CASTLE;
  return Short ? KIND_BLACK_SHORT_CASTLE : KIND_BLACK_LONG_CASTLE;
}
template <int Us, bool Short>
constexpr int castle_king_to() {
  return (Us == WHITE ? G1 : G8) - (Short ? 0 : 4);
}
template <int Us, bool Short>
constexpr int castle_rook_to() {
  return (Us == WHITE ? F1 : F8) - (Short ? 0 : 2);
}

// The rook's flag is 0 and an own rook stands on the rook's start square.
template <int Us, bool Short>
inline bool castle_right(const board_data* p) {
  constexpr int flag = Us == WHITE ? (Short ? MOVED_WHITE_SHORT_ROOK : MOVED_WHITE_LONG_ROOK)
                                   : (Short ? MOVED_BLACK_SHORT_ROOK : MOVED_BLACK_LONG_ROOK);
  return p->moved[flag] == 0 && p->board[p->castle_rooks[castle_rook_slot<Us, Short>()]] == Us * ROOK;
}

// Standard chess, king on e1 (e8): the squares between king and corner rook are empty and the two squares the
// king steps onto are not attacked (b1/b8 may be). The corner must be the rook square make/unmake will use.
// `safe(square)` tells whether the king, lifted from e1 (e8), would be unattacked on that square.
template <int Us, bool Short, typename Safe>
inline bool castle_standard_ok(const board_data* p, Safe safe) {
  constexpr int e = Us == WHITE ? E1 : E8;
  constexpr int corner = Short ? e + 3 : e - 4;
  constexpr int step = Short ? 1 : -1;
  const int* b = p->board;
  if (p->castle_rooks[castle_rook_slot<Us, Short>()] != corner) return false;
  if (b[e + step] != EMPTY || b[e + 2 * step] != EMPTY) return false;
  if (!Short && b[e - 3] != EMPTY) return false;
  return safe(e + step) && safe(e + 2 * step);
}

// Chess960: with king and rook both lifted, every square the king or the rook passes over or lands on is empty,
// and no square from the king's start to its destination is attacked. Lifting the rook matters: with the king on
// c1 and the rook on b1, an enemy rook on a1 attacks c1 once the castling rook has gone to d1.
template <int Us, bool Short>
inline bool castle_960_ok(board_data* p) {
  constexpr int king_to = castle_king_to<Us, Short>();
  constexpr int rook_to = castle_rook_to<Us, Short>();
  int* b = p->board;
  const int k = p->king_square[Us == WHITE ? 0 : 1];
  const int r = p->castle_rooks[castle_rook_slot<Us, Short>()];

  b[k] = EMPTY;
  b[r] = EMPTY;
  bool ok = true;
  const int lo = k < king_to ? k : king_to, hi = k < king_to ? king_to : k;
  for (int s = lo; s <= hi && ok; ++s) ok = b[s] == EMPTY;
  const int rlo = r < rook_to ? r : rook_to, rhi = r < rook_to ? rook_to : r;
  for (int s = rlo; s <= rhi && ok; ++s) ok = b[s] == EMPTY;
  // The king's own square is tested again: with the rook lifted it may be attacked (king c1, rook b1).
  if (ok) {
    const int step = k < king_to ? 1 : -1;
    for (int s = k;; s += step) {
      if (Us == WHITE ? attack_w(p, s) : attack_b(p, s)) {
        ok = false;
        break;
      }
      if (s == king_to) break;
    }
  }
  b[k] = Us * KING;
  b[r] = Us * ROOK;
  return ok;
}
