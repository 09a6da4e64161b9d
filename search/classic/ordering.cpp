// Move ordering: base ratings from piece-square gain, capture table and move kind; killer bonuses for the
// alpha-beta search; the Shell sort that orders a list ascending by rating.
#include "search/classic/ordering.h"

#include <algorithm>
#include <cstdint>

#include "eval/classic/piece_square.h"

namespace {

// Ratings are 16-bit: sums wrap and are read back as a signed 16-bit number.
int16_t to_rating(int sum) { return static_cast<int16_t>(sum); }

int base_rating(const board_data* p, const move_entry& m) {
  const int mover = p->board[m.from];
  const int target = p->board[m.to];
  return piece_square[MIDDLE_GAME][mover + 7][m.to] - piece_square[MIDDLE_GAME][mover + 7][m.from] +
         qm_rate[qm_rate_index(mover, target)] + value_index[m.kind];
}

// Origin and destination of a move as one number, for the killer comparisons (0 for an empty killer).
inline uint32_t squares_of(const move_entry& m) {
  return static_cast<uint16_t>(m.from) | static_cast<uint32_t>(static_cast<uint16_t>(m.to)) << 16;
}

// The killers of one node with remaining depth d (0 <= d < KILLER_SLOTS), and of d - 2 when d > 2.
struct node_killers {
  uint32_t first, second, mate_first, mate_second;
  bool deeper;
  uint32_t first_2, second_2, mate_first_2, mate_second_2;
};

node_killers killers_of(const killer_table* t, int d) {
  node_killers k{squares_of(t->first[d]),
                 squares_of(t->second[d]),
                 squares_of(t->mate_first[d]),
                 squares_of(t->mate_second[d]),
                 d > 2,
                 0,
                 0,
                 0,
                 0};
  if (k.deeper) {
    k.first_2 = squares_of(t->first[d - 2]);
    k.second_2 = squares_of(t->second[d - 2]);
    k.mate_first_2 = squares_of(t->mate_first[d - 2]);
    k.mate_second_2 = squares_of(t->mate_second[d - 2]);
  }
  return k;
}

int16_t killer_rating(uint32_t move, int16_t rating, const node_killers& k) {
  if (move == k.first)
    rating = to_rating(rating + KILLER1_BONUS);
  else if (move == k.second)
    rating = to_rating(rating + KILLER2_BONUS);
  if (move == k.mate_first) rating = to_rating(rating + MATE_KILLER1_BONUS);
  if (move == k.mate_second) rating = to_rating(rating + MATE_KILLER2_BONUS);
  if (k.deeper && rating <= KILLER_DEPTH2_LIMIT) {
    if (move == k.first_2)
      rating = to_rating(rating + KILLER1_DEPTH2_BONUS);
    else if (move == k.second_2)
      rating = to_rating(rating + KILLER2_DEPTH2_BONUS);
    else if (move == k.mate_first_2)
      rating = to_rating(rating + MATE_KILLER1_DEPTH2_BONUS);
    else if (move == k.mate_second_2)
      rating = to_rating(rating + MATE_KILLER2_DEPTH2_BONUS);
  }
  return rating;
}

// Rates the list (with the killers of `depth` when Killers) and returns the entry rated strictly above all
// others, -1 when the highest rating is shared.
template <bool Killers>
int rate_list(const killer_table* table, const board_data* p, move_entry* list, int n, int depth) {
  // The killer tables cover every remaining depth the search produces (0..65); any other index gets no bonus.
  const bool killers = Killers && depth >= 0 && depth < KILLER_SLOTS;
  const node_killers k = killers ? killers_of(table, depth) : node_killers{};
  // Destination squares of the killers: a move to any other square matches none of them, and most moves do not.
  bool killer_to[BOARD_SIZE] = {};
  if (killers)
    for (uint32_t move :
         {k.first, k.second, k.mate_first, k.mate_second, k.first_2, k.second_2, k.mate_first_2, k.mate_second_2})
      killer_to[std::min<uint32_t>(move >> 16, BOARD_SIZE - 1)] = true;  // a border square: never a destination
  int best = -1, ties = 0, top = INT32_MIN;
  for (int i = 0; i < n; ++i) {
    int16_t rating = to_rating(base_rating(p, list[i]));
    if (killers && killer_to[list[i].to]) rating = killer_rating(squares_of(list[i]), rating, k);
    list[i].rating = rating;
    if (rating > top) {
      top = rating;
      best = i;
      ties = 0;
    } else if (rating == top) {
      ++ties;
    }
  }
  return ties == 0 ? best : -1;
}

}  // namespace

void rate_moves(const killer_table* k, const board_data* p, move_entry* list, int n, int depth) {
  rate_list<true>(k, p, list, n, depth);
}

int rate_moves_top(const killer_table* k, const board_data* p, move_entry* list, int n, int depth) {
  return rate_list<true>(k, p, list, n, depth);
}

void rate_moves_qs(const board_data* p, move_entry* list, int n) { rate_list<false>(nullptr, p, list, n, 0); }

int rate_moves_qs_top(const board_data* p, move_entry* list, int n) { return rate_list<false>(nullptr, p, list, n, 0); }

void shellsort_order(const move_entry* list, int n, uint16_t* order) {
  n = std::clamp(n, 0, MAX_MOVES);
  // The swaps depend on the ratings alone, so they run on 32-bit keys (rating in the upper half, the entry's
  // index in the lower half); the ten-byte entries themselves are never moved.
  // A key rates strictly higher than `key` exactly when it is greater than `key` with all index bits set.
  // In front of the keys stand as many sentinels as the widest gap: below every key, they end a backward run
  // without a test of the index.
  const int widest = n / 2;
  int32_t room[MAX_MOVES / 2 + MAX_MOVES];
  int32_t* keys = room + widest;
  for (int i = 0; i < widest; ++i) room[i] = INT32_MIN;
  for (int i = 0; i < n; ++i) keys[i] = static_cast<int32_t>(static_cast<uint32_t>(list[i].rating) << 16 | i);
  // For each gap g and each i, the entry at i + g is swapped backwards by steps of g while the entry before it
  // rates strictly higher: a gapped insertion, done here by shifting the higher entries up instead of swapping.
  for (int gap = widest; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i) {
      const int32_t key = keys[i];
      const int32_t above = key | 0xffff;
      if (keys[i - gap] <= above) continue;
      int j = i;
      do {
        keys[j] = keys[j - gap];
        j -= gap;
      } while (keys[j - gap] > above);
      keys[j] = key;
    }
  for (int i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(keys[i] & 0xffff);
}

void shellsort(move_entry* list, int n) {
  if (n < 2) return;
  n = std::min(n, MAX_MOVES);
  uint16_t order[MAX_MOVES];
  shellsort_order(list, n, order);
  // Entries before the first one that moved stay where they are.
  int first = 0;
  while (first < n && order[first] == first) ++first;
  if (first == n) return;
  move_entry original[MAX_MOVES];
  std::copy(list + first, list + n, original + first);
  for (int i = first; i < n; ++i) list[i] = original[order[i]];
}
