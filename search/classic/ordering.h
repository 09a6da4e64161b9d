// The classic search's move ordering: base ratings from piece-square gain, capture table and move kind, killer
// bonuses, and the Shell sort. Every list is rated and sorted ascending; the search takes moves from the end of
// the list, so the highest rating is tried first.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"
#include "movegen/move.h"
#include "search/classic/state.h"

// Capture ratings by attacker (rows pawn..king) and victim (columns pawn..queen): most valuable victim first,
// cheapest attacker first within a victim; the king ranks between pawn and knight as an attacker.
inline constexpr int capture_rating[6][5] = {
    {400, 490, 520, 540, 600},  // pawn
    {340, 420, 450, 510, 580},  // knight
    {330, 410, 440, 500, 570},  // bishop
    {320, 380, 390, 470, 560},  // rook
    {310, 350, 360, 430, 550},  // queen
    {370, 460, 480, 530, 590},  // king
};

// qm_rate[78 + 12 * mover + target]: mover and target are piece codes -6..6, so the index runs 0..156.
// Only captures of an enemy pawn..queen are nonzero; quiet moves, en passant (empty target) and Chess960
// castling (own rook on the target) find 0.
constexpr int QM_RATE_SIZE = 157;
constexpr int qm_rate_index(int mover, int target) { return 78 + 12 * mover + target; }
inline constexpr std::array<int, QM_RATE_SIZE> qm_rate = [] {
  std::array<int, QM_RATE_SIZE> t{};
  for (int a = 1; a <= 6; ++a)
    for (int v = 1; v <= 5; ++v) {
      t[qm_rate_index(a, -v)] = capture_rating[a - 1][v - 1];
      t[qm_rate_index(-a, v)] = capture_rating[a - 1][v - 1];
    }
  return t;
}();
static_assert(qm_rate[85] == 600 && qm_rate[10] == 530 && qm_rate[qm_rate_index(5, -1)] == 310);
static_assert(qm_rate[qm_rate_index(6, 4)] == 0 && qm_rate[qm_rate_index(1, 0)] == 0);

// Bonus by move kind: castling, en passant and promotions.
inline constexpr std::array<int, KIND_COUNT> value_index = [] {
  std::array<int, KIND_COUNT> t{};
  t[KIND_WHITE_SHORT_CASTLE] = t[KIND_BLACK_SHORT_CASTLE] = 50;
  t[KIND_WHITE_LONG_CASTLE] = t[KIND_BLACK_LONG_CASTLE] = 40;
  t[KIND_EN_PASSANT] = 350;
  t[KIND_WHITE_PROMOTE_QUEEN] = t[KIND_BLACK_PROMOTE_QUEEN] = 300;
  for (int k : {KIND_WHITE_PROMOTE_ROOK, KIND_WHITE_PROMOTE_BISHOP, KIND_WHITE_PROMOTE_KNIGHT, KIND_BLACK_PROMOTE_ROOK,
                KIND_BLACK_PROMOTE_BISHOP, KIND_BLACK_PROMOTE_KNIGHT})
    t[k] = 50;
  return t;
}();

// Killer bonuses: a move equal to the node's killers (same from and to) ...
constexpr int KILLER1_BONUS = 90;
constexpr int KILLER2_BONUS = 80;
constexpr int MATE_KILLER1_BONUS = 670;
constexpr int MATE_KILLER2_BONUS = 570;
// ... and, for a move rated at most KILLER_DEPTH2_LIMIT, the first match among the killers two plies of
// remaining depth shallower.
constexpr int KILLER_DEPTH2_LIMIT = 359;
constexpr int KILLER1_DEPTH2_BONUS = 340;
constexpr int KILLER2_DEPTH2_BONUS = 345;
constexpr int MATE_KILLER1_DEPTH2_BONUS = 650;
constexpr int MATE_KILLER2_DEPTH2_BONUS = 550;

// Rates the moves of `p`'s list for the alpha-beta search at remaining depth `depth` (with the killers of `k`), or
// for the quiescence search (no killers).
void rate_moves(const killer_table* k, const board_data* p, move_entry* list, int n, int depth);
void rate_moves_qs(const board_data* p, move_entry* list, int n);
// The same, returning the entry whose rating is strictly higher than every other's, or -1 when the highest
// rating is shared. Such an entry ends last in any ascending sort, shellsort included, so a node may search it
// before sorting and sort only when it has to go on.
int rate_moves_top(const killer_table* k, const board_data* p, move_entry* list, int n, int depth);
int rate_moves_qs_top(const board_data* p, move_entry* list, int n);
void shellsort(move_entry* list, int n);
// The order shellsort would put the list in, without moving it: order[i] is the index of the entry that
// shellsort leaves at i.
void shellsort_order(const move_entry* list, int n, uint16_t* order);
