// The selective search's move-ordering memory: quiet-move history by side, origin and destination, the counter
// move of each previous move (by the piece that made it and its destination), the continuation histories (how a
// quiet move, by its piece and destination, fared as the answer to the move one or two plies before it, by that
// move's piece and destination), and the update rules.
//
// History values live in -HISTORY_MAX..HISTORY_MAX. Every update adds bonus - h * |bonus| / HISTORY_MAX (the
// "gravity" rule): a value far from 0 moves less in the bonus's direction and more against it, so values
// saturate at the bound instead of overflowing, and old successes fade as new ones arrive.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"
#include "movegen/move.h"
#include "search/score.h"
#include "search/selective_tunables.h"

// Index 0..63 of a mailbox playing square (a1 = 0, h1 = 7, a8 = 56); meaningless for other indices. Read from a
// table: the search looks it up for every move it orders.
inline constexpr std::array<int8_t, BOARD_SIZE> square64_of = [] {
  std::array<int8_t, BOARD_SIZE> t{};
  for (int sq = 0; sq < BOARD_SIZE; ++sq) t[sq] = static_cast<int8_t>((rank_of(sq) - 1) * 8 + file_of(sq) - 1);
  return t;
}();
constexpr int square64(int sq) { return square64_of[sq]; }
static_assert(square64(A1) == 0 && square64(H1) == 7 && square64(A8) == 56 && square64(H8) == 63);

// History index of a side: 0 white, 1 black.
constexpr int side_index(int color) { return color == WHITE ? 0 : 1; }

// One row of a continuation history: the values of the answers [piece code + 6 of the mover][destination] to one
// earlier move.
using continuation_row = int16_t[13][64];

// The continuation histories are one and two plies back.
constexpr int CONTINUATION_PLIES = 2;

struct history_tables {
  int quiet[2][64][64];        // [side][from][to]
  move_entry counter[13][64];  // [piece code + 6 of the previous move's mover][its destination]
  // [plies back - 1][piece code + 6 of the earlier move's mover][its destination]
  continuation_row continuation[CONTINUATION_PLIES][13][64];
};
static_assert(HISTORY_MAX <= INT16_MAX, "continuation values are 16-bit");

// The continuation rows that apply at a node: the rows of the moves one and two plies before it (nullptr where
// there is none: the root's first plies, or a null move).
struct continuation_context {
  continuation_row* row[CONTINUATION_PLIES] = {};
};

// The gravity rule on one value.
constexpr int history_after(int h, int bonus) {
  const int magnitude = bonus < 0 ? -bonus : bonus;
  return h + bonus - h * magnitude / HISTORY_MAX;
}

// The bonus of a quiet cut-off move at remaining depth `depth`.
constexpr int history_bonus(int depth) {
  const int b = HISTORY_BONUS_SCALE * depth * depth;
  return b < HISTORY_BONUS_MAX ? b : HISTORY_BONUS_MAX;
}

inline int quiet_history(const history_tables* h, int color, const move_entry& m) {
  return h->quiet[side_index(color)][square64(m.from)][square64(m.to)];
}

// The sum of the continuation values of the quiet move `m`, made by the piece code `piece`, in the context `c`.
inline int continuation_history(const continuation_context& c, int piece, const move_entry& m) {
  int sum = 0;
  for (const continuation_row* row : c.row)
    if (row != nullptr) sum += (*row)[piece + 6][square64(m.to)];
  return sum;
}

// What orders a quiet move and shifts its reduction: its history plus its continuation values.
inline int quiet_move_value(const history_tables* h, const continuation_context& c, const board_data* p,
                            const move_entry& m) {
  return quiet_history(h, p->color, m) + continuation_history(c, p->board[m.from], m);
}

// A quiet move `best` caused a cut-off at remaining depth `depth` in position `p` (before the move): it gains the
// bonus in the history of the side to move and in the continuation rows of `c`, the `tried` quiet moves searched
// before it (in vain) lose as much.
void update_quiet_history(history_tables* h, const continuation_context& c, const board_data* p,
                          const move_entry& best, const move_entry* tried, int n, int depth);

void clear_history(history_tables* h);

// The static evaluation's correction: by side to move and pawn structure, how far the searches' results lay from
// the static evaluation on average (the pawn structure is what the evaluation most often misjudges for a long
// time, and it stays the same for many nodes).
struct correction_table {
  int entry[2][CORRECTION_SIZE];  // [side][pawn-structure slot], centipawns times CORRECTION_GRAIN
};

// The slot of the position's pawn structure: both sides' pawn sets multiplied, mixed, multiplied again, and the
// top bits taken (every square's bit reaches them).
inline int pawn_structure_slot(const board_data* p) {
  uint64_t k = p->pieces[0][PAWN] * 0x9E3779B97F4A7C15ULL ^ p->pieces[1][PAWN] * 0xC2B2AE3D27D4EB4FULL;
  k ^= k >> 32;
  k *= 0xD6E8FEB86659FD93ULL;
  return static_cast<int>(k >> (64 - CORRECTION_SLOT_BITS));
}

// The static evaluation `raw` of `p` with its correction, kept clear of the mate scores.
inline int corrected_eval(const correction_table* c, const board_data* p, int raw) {
  const int v = raw + c->entry[side_index(p->color)][pawn_structure_slot(p)] / CORRECTION_GRAIN;
  const int limit = MATE_BOUND - 1;
  return v < -limit ? -limit : v > limit ? limit : v;
}

// A search of `p` to remaining depth `depth` found `score` where the static evaluation said `raw`: the entry moves
// towards the difference, the more the deeper the search.
void update_correction(correction_table* c, const board_data* p, int raw, int score, int depth);

void clear_correction(correction_table* c);
