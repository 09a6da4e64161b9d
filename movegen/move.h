// The move record, its kinds, the step tables and the sizes of move lists.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"

// Move kinds (move_entry::kind). A double pawn push has no kind of its own (make recognises it by the distance
// of 20); a promotion with capture has the promotion kind and the captured piece in `captured`.
constexpr int KIND_NORMAL = 0;
constexpr int KIND_WHITE_SHORT_CASTLE = 2;
constexpr int KIND_WHITE_LONG_CASTLE = 3;
constexpr int KIND_BLACK_SHORT_CASTLE = 4;
constexpr int KIND_BLACK_LONG_CASTLE = 5;
constexpr int KIND_EN_PASSANT = 6;
constexpr int KIND_WHITE_PROMOTE_QUEEN = 7;
constexpr int KIND_WHITE_PROMOTE_ROOK = 8;
constexpr int KIND_WHITE_PROMOTE_BISHOP = 9;
constexpr int KIND_WHITE_PROMOTE_KNIGHT = 10;
constexpr int KIND_BLACK_PROMOTE_QUEEN = 17;
constexpr int KIND_BLACK_PROMOTE_ROOK = 18;
constexpr int KIND_BLACK_PROMOTE_BISHOP = 19;
constexpr int KIND_BLACK_PROMOTE_KNIGHT = 20;
constexpr int KIND_COUNT = 24;  // size of tables indexed by kind

constexpr bool is_castling(int kind) { return kind >= KIND_WHITE_SHORT_CASTLE && kind <= KIND_BLACK_LONG_CASTLE; }
constexpr bool is_promotion(int kind) {
  return (kind >= KIND_WHITE_PROMOTE_QUEEN && kind <= KIND_WHITE_PROMOTE_KNIGHT) ||
         (kind >= KIND_BLACK_PROMOTE_QUEEN && kind <= KIND_BLACK_PROMOTE_KNIGHT);
}

// The piece code a promotion kind creates (0 for the other kinds).
inline constexpr std::array<int, KIND_COUNT> PROMOTION_PIECE = [] {
  std::array<int, KIND_COUNT> t{};
  t[KIND_WHITE_PROMOTE_QUEEN] = QUEEN;
  t[KIND_WHITE_PROMOTE_ROOK] = ROOK;
  t[KIND_WHITE_PROMOTE_BISHOP] = BISHOP;
  t[KIND_WHITE_PROMOTE_KNIGHT] = KNIGHT;
  t[KIND_BLACK_PROMOTE_QUEEN] = -QUEEN;
  t[KIND_BLACK_PROMOTE_ROOK] = -ROOK;
  t[KIND_BLACK_PROMOTE_BISHOP] = -BISHOP;
  t[KIND_BLACK_PROMOTE_KNIGHT] = -KNIGHT;
  return t;
}();

// Fixed destinations of castling by kind - KIND_WHITE_SHORT_CASTLE (standard chess and Chess960 alike), and the
// index of the castling rook's start square in board_data::castle_rooks.
inline constexpr int CASTLING_KING_TO[4] = {G1, C1, G8, C8};
inline constexpr int CASTLING_ROOK_TO[4] = {F1, D1, F8, D8};
inline constexpr int CASTLING_ROOK_SLOT[4] = {ROOK_WHITE_SHORT, ROOK_WHITE_LONG, ROOK_BLACK_SHORT, ROOK_BLACK_LONG};

// One move of a move list. `to` is the king's destination for standard castling and the castling rook's
// start square for Chess960 castling. `captured` is the code on `to` when the move was generated; for an
// en-passant capture it is the captured pawn (-1 when white captures, 1 when black captures).
struct move_entry {
  int16_t from;
  int16_t to;
  int16_t captured;
  int16_t rating;  // ordering value, written only by move ordering
  int16_t kind;
};
static_assert(sizeof(move_entry) == 10);

// Two entries are the same move when origin, destination and kind agree (the kind tells a promotion's piece and
// castling apart); `captured` follows from the position and `rating` is ordering bookkeeping.
constexpr bool same_move(const move_entry& a, const move_entry& b) {
  return a.from == b.from && a.to == b.to && a.kind == b.kind;
}

// Capacity of every move list. The most moves any accepted position can have is bounded by a side of one king
// and fifteen queens (15 * 27 + 8 = 413), so 512 records can never overflow, whatever position was set up.
constexpr int MAX_MOVES = 512;
using move_list = move_entry[MAX_MOVES];

// Step tables, in the order the generators try the directions.
inline constexpr std::array<int, 8> mv_k = {1, -1, 10, -10, 9, -9, 11, -11};   // king steps
inline constexpr std::array<int, 8> mv_s = {19, -19, 8, -8, 12, -12, 21, -21};  // knight jumps
inline constexpr std::array<int, 4> mv_b = {9, -9, 11, -11};                    // bishop rays
inline constexpr std::array<int, 4> mv_r = {1, -1, 10, -10};                    // rook rays
inline constexpr std::array<int, 8> mv_q = {1, -1, 9, 10, 11, -9, -10, -11};    // queen rays
