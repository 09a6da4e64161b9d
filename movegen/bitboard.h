// 64-bit square sets (private to movegen/): the piece sets make/unmake keep in board_data::pieces, the
// between-squares table of the check tests, and the destination sets of the legal move counter.
//
// The counter needs only numbers, not moves in generation order, so it may count a whole piece's destinations
// at once: each set bit is one square, a1 = bit 0, b1 = bit 1, ..., h8 = bit 63 (one rank up is +8). All tables
// are built at compile time from the mailbox geometry.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "core/board.h"

using square_set = uint64_t;

// Bit index of a mailbox square, -1 off the board; the set of one square, empty off the board.
inline constexpr std::array<int8_t, BOARD_SIZE> index64 = [] {
  std::array<int8_t, BOARD_SIZE> t{};
  for (int sq = 0; sq < BOARD_SIZE; ++sq)
    t[sq] = static_cast<int8_t>(on_board(sq) ? (rank_of(sq) - 1) * 8 + file_of(sq) - 1 : -1);
  return t;
}();
inline constexpr std::array<square_set, BOARD_SIZE> bit_of = [] {
  std::array<square_set, BOARD_SIZE> t{};
  for (int sq = 0; sq < BOARD_SIZE; ++sq) t[sq] = on_board(sq) ? square_set{1} << index64[sq] : 0;
  return t;
}();
static_assert(index64[A1] == 0 && index64[H1] == 7 && index64[A8] == 56 && index64[H8] == 63);
static_assert(bit_of[0] == 0 && bit_of[BORDER] == 0);

inline constexpr square_set FILE_A = 0x0101010101010101ULL;
inline constexpr square_set FILE_H = FILE_A << 7;
inline constexpr square_set RANK_1 = 0xFFULL;
inline constexpr square_set RANK_3 = RANK_1 << 16;
inline constexpr square_set RANK_6 = RANK_1 << 40;
inline constexpr square_set RANK_8 = RANK_1 << 56;

// The eight ray directions as (file, rank) steps: positive ones (towards bit 63) first.
enum ray_direction { NORTH, EAST, NORTH_EAST, NORTH_WEST, SOUTH, WEST, SOUTH_WEST, SOUTH_EAST };
inline constexpr int ray_df[8] = {0, 1, 1, -1, 0, -1, -1, 1};
inline constexpr int ray_dr[8] = {1, 0, 1, 1, -1, 0, -1, -1};

// The ray direction of a mailbox step (one of the eight king steps): +1 east, +10 one rank down, and so on.
constexpr ray_direction ray_of_step(int step) {
  switch (step) {
    case 1:
      return EAST;
    case -1:
      return WEST;
    case 10:
      return SOUTH;
    case -10:
      return NORTH;
    case 9:
      return SOUTH_WEST;
    case -9:
      return NORTH_EAST;
    case 11:
      return SOUTH_EAST;
    default:
      return NORTH_WEST;  // -11
  }
}

// ray[d][s]: the squares from s (excluded) to the edge in direction d on an empty board. The ray of a positive
// direction from h8 and of a negative direction from a1 is empty, which the blocker search below relies on.
inline constexpr std::array<std::array<square_set, 64>, 8> ray = [] {
  std::array<std::array<square_set, 64>, 8> t{};
  for (int d = 0; d < 8; ++d)
    for (int s = 0; s < 64; ++s)
      for (int f = s % 8 + ray_df[d], r = s / 8 + ray_dr[d]; f >= 0 && f < 8 && r >= 0 && r < 8;
           f += ray_df[d], r += ray_dr[d])
        t[d][s] |= square_set{1} << (r * 8 + f);
  return t;
}();
static_assert(ray[NORTH][63] == 0 && ray[EAST][63] == 0 && ray[NORTH_EAST][63] == 0 && ray[NORTH_WEST][63] == 0);
static_assert(ray[SOUTH][0] == 0 && ray[WEST][0] == 0 && ray[SOUTH_WEST][0] == 0 && ray[SOUTH_EAST][0] == 0);

// All squares a bishop, a rook or a queen on s reaches on an empty board.
inline constexpr std::array<square_set, 64> diagonal_lines = [] {
  std::array<square_set, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = ray[NORTH_EAST][s] | ray[NORTH_WEST][s] | ray[SOUTH_WEST][s] | ray[SOUTH_EAST][s];
  return t;
}();
inline constexpr std::array<square_set, 64> straight_lines = [] {
  std::array<square_set, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = ray[NORTH][s] | ray[EAST][s] | ray[SOUTH][s] | ray[WEST][s];
  return t;
}();
// The mailbox square of a bit index.
inline constexpr std::array<int8_t, 64> mailbox_of = [] {
  std::array<int8_t, 64> t{};
  for (int sq = 0; sq < BOARD_SIZE; ++sq)
    if (on_board(sq)) t[index64[sq]] = static_cast<int8_t>(sq);
  return t;
}();
static_assert(mailbox_of[0] == A1 && mailbox_of[63] == H8);

constexpr bool is_diagonal(ray_direction d) {
  return d == NORTH_EAST || d == NORTH_WEST || d == SOUTH_WEST || d == SOUTH_EAST;
}

// The first square of `squares` seen from a piece looking in direction d: the lowest bit for the directions
// towards bit 63 (NORTH .. NORTH_WEST), the highest for the others. `squares` must not be empty.
inline int nearest(ray_direction d, square_set squares) {
  return d <= NORTH_WEST ? std::countr_zero(squares) : 63 - std::countl_zero(squares);
}

static_assert(ray_of_step(-10) == NORTH && ray[ray_of_step(1)][0] == 0xFEULL &&
              ray[ray_of_step(-9)][0] == 0x8040201008040200ULL);

// Contact attacks of a knight and of a king on each square.
inline constexpr std::array<square_set, 64> contact_attacks(const int (&df)[8], const int (&dr)[8]) {
  std::array<square_set, 64> t{};
  for (int s = 0; s < 64; ++s)
    for (int i = 0; i < 8; ++i) {
      const int f = s % 8 + df[i], r = s / 8 + dr[i];
      if (f >= 0 && f < 8 && r >= 0 && r < 8) t[s] |= square_set{1} << (r * 8 + f);
    }
  return t;
}
inline constexpr int knight_df[8] = {1, 2, 2, 1, -1, -2, -2, -1};
inline constexpr int knight_dr[8] = {2, 1, -1, -2, -2, -1, 1, 2};
inline constexpr std::array<square_set, 64> knight_attacks = contact_attacks(knight_df, knight_dr);
inline constexpr std::array<square_set, 64> king_attacks = contact_attacks(ray_df, ray_dr);

// between[a][b]: the squares strictly between a and b when they share a line, else empty.
inline constexpr std::array<std::array<square_set, 64>, 64> between = [] {
  std::array<std::array<square_set, 64>, 64> t{};
  for (int a = 0; a < 64; ++a)
    for (int d = 0; d < 8; ++d) {
      square_set passed = 0;
      for (int f = a % 8 + ray_df[d], r = a / 8 + ray_dr[d]; f >= 0 && f < 8 && r >= 0 && r < 8;
           f += ray_df[d], r += ray_dr[d]) {
        t[a][r * 8 + f] = passed;
        passed |= square_set{1} << (r * 8 + f);
      }
    }
  return t;
}();

// Number of squares in a set. Hw: use the processor's population-count instruction; only code compiled for a
// target that has one may ask for it (the baseline x86-64 has none, and the library would call out for it).
// Otherwise the bits are summed in parallel.
template <bool Hw>
[[gnu::always_inline]] inline int popcount64(square_set x) {
  if constexpr (Hw) {
    return std::popcount(x);
  } else {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// True when the processor has the population-count instruction (checked once).
inline bool processor_counts_bits() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#endif

// Slider attacks by line lookups: the occupancy of the slider's rank, file or diagonal, inner six squares only,
// is gathered into six bits (a shift for the rank, a multiplication for file and diagonals) that index a table
// of attacks of a slider on that line.

// first_rank[f][o]: attacks along the first rank of a slider on file f (0..7) with inner occupancy o (files b..g).
inline constexpr std::array<std::array<uint8_t, 64>, 8> first_rank = [] {
  std::array<std::array<uint8_t, 64>, 8> t{};
  for (int f = 0; f < 8; ++f)
    for (int o = 0; o < 64; ++o) {
      const int occ = o << 1;
      int a = 0;
      for (int x = f + 1; x < 8; ++x) {
        a |= 1 << x;
        if ((occ >> x) & 1) break;
      }
      for (int x = f - 1; x >= 0; --x) {
        a |= 1 << x;
        if ((occ >> x) & 1) break;
      }
      t[f][o] = static_cast<uint8_t>(a);
    }
  return t;
}();
// The same attacks copied onto every rank (masked by a diagonal afterwards), and turned onto the a-file (rank r
// of the slider, occupancy of ranks 2..7).
inline constexpr std::array<std::array<square_set, 64>, 8> every_rank = [] {
  std::array<std::array<square_set, 64>, 8> t{};
  for (int f = 0; f < 8; ++f)
    for (int o = 0; o < 64; ++o) t[f][o] = first_rank[f][o] * FILE_A;
  return t;
}();
inline constexpr std::array<std::array<square_set, 64>, 8> a_file = [] {
  std::array<std::array<square_set, 64>, 8> t{};
  for (int r = 0; r < 8; ++r)
    for (int o = 0; o < 64; ++o)
      for (int x = 0; x < 8; ++x)
        if ((first_rank[r][o] >> x) & 1) t[r][o] |= square_set{1} << (8 * x);
  return t;
}();
inline constexpr std::array<square_set, 64> diagonal_mask = [] {
  std::array<square_set, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = ray[NORTH_EAST][s] | ray[SOUTH_WEST][s];
  return t;
}();
inline constexpr std::array<square_set, 64> anti_diagonal_mask = [] {
  std::array<square_set, 64> t{};
  for (int s = 0; s < 64; ++s) t[s] = ray[NORTH_WEST][s] | ray[SOUTH_EAST][s];
  return t;
}();

// Multiplying a set of one file (or of one diagonal) moves its squares onto the top rank, in file order.
inline constexpr square_set FILE_B = FILE_A << 1;
inline constexpr square_set A_FILE_TO_RANK_8 = 0x0004081020408000ULL;

[[gnu::always_inline]] inline square_set rook_attacks(int s, square_set occupied) {
  const int f = s & 7, r = s >> 3;
  const square_set rank = static_cast<square_set>(first_rank[f][(occupied >> (8 * r + 1)) & 63]) << (8 * r);
  const square_set file_bits = (occupied >> f) & FILE_A;
  const square_set file = a_file[r][(file_bits * A_FILE_TO_RANK_8) >> 58] << f;
  return rank | file;
}
[[gnu::always_inline]] inline square_set bishop_attacks(int s, square_set occupied) {
  const int f = s & 7;
  const square_set d = diagonal_mask[s] & every_rank[f][((diagonal_mask[s] & occupied) * FILE_B) >> 58];
  const square_set a = anti_diagonal_mask[s] & every_rank[f][((anti_diagonal_mask[s] & occupied) * FILE_B) >> 58];
  return d | a;
}

// Index of the lowest set square, and the set without it.
inline int pop_lowest(square_set* x) {
  const int s = std::countr_zero(*x);
  *x &= *x - 1;
  return s;
}
