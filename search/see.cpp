// A rough static exchange estimate on one square: both sides' pieces bearing on it, valued small, combined into
// one number. Move ordering does not use it (it relies on the capture table); the console's "se" command does.
#include <array>

#include "movegen/move.h"
#include "search/search.h"

namespace {

// Exchange values by piece code + 6; the king's 6 sits between rook and queen.
constexpr std::array<int, 13> see_values = {-6, -9, -5, -3, -3, -1, 0, 1, 3, 3, 5, 9, 6};
static_assert(see_values[6 + PAWN] == 1 && see_values[6 - QUEEN] == -9 && see_values[6 + KING] == 6);

// Every piece of one side is found at most once (each stands on at most one line through the square), so a side
// of sixteen men fills at most sixteen entries; the list has room for twice that.
constexpr int SEE_LIST = 32;

struct attacker_list {
  int value[SEE_LIST] = {};
  int n = 0;
};

int sv(int code) { return code >= -KING && code <= KING ? see_values[code + 6] : 0; }

void append(attacker_list* l, int v) {
  if (l->n < SEE_LIST) l->value[l->n++] = v;
}

// Entries before the start and past the end of a list read as 0.
int at(const attacker_list& l, int i) { return i >= 0 && i < l.n ? l.value[i] : 0; }

// Walks every ray of `dirs` from s to the border and appends `v` for every piece `code` on the way; pieces in
// between do not stop the walk, so batteries count in full.
template <std::size_t N>
void add_sliders(const board_data* p, int s, const std::array<int, N>& dirs, int code, int v, attacker_list* l) {
  for (int d : dirs)
    for (int sq = s + d; sq >= 0 && sq < BOARD_SIZE && p->board[sq] != BORDER; sq += d)
      if (p->board[sq] == code) append(l, v);
}

// Fills the list of one side: colour +1 white, -1 black (codes and values carry the colour's sign).
void collect(const board_data* p, int s, int colour, attacker_list* l) {
  // Pawns attack from one rank behind: below the square for white (higher index), above it for black.
  const int pawn_steps[2] = {9 * colour, 11 * colour};
  for (int d : pawn_steps)
    if (p->board[s + d] == PAWN * colour) append(l, colour);
  for (int d : mv_s)
    if (p->board[s + d] == KNIGHT * colour) append(l, 3 * colour);
  add_sliders(p, s, mv_b, BISHOP * colour, 3 * colour, l);
  add_sliders(p, s, mv_r, ROOK * colour, 5 * colour, l);
  add_sliders(p, s, mv_q, QUEEN * colour, 9 * colour, l);
  for (int d : mv_k)
    if (p->board[s + d] == KING * colour) append(l, 6 * colour);
}

// V plus the first k pairs of both lists.
int partial_sum(int v, const attacker_list& w, const attacker_list& b, int k) {
  int sum = v;
  for (int i = 0; i < k; ++i) sum += at(w, i) + at(b, i);
  return sum;
}

}  // namespace

int see(const board_data* p, int s, int t) {
  if (!on_board(s) || !on_board(t)) return 1;
  const int v = sv(p->board[s]);
  if (v >= sv(p->board[t])) return 1;

  attacker_list w, b;
  collect(p, s, WHITE, &w);
  collect(p, s, BLACK, &b);

  if (v > 0) {
    if (v + at(b, 0) > 0) return 1;
    if (b.n > w.n) return partial_sum(v, w, b, w.n) - at(b, w.n - 1);
    return partial_sum(v, w, b, w.n) - at(w, w.n - 1);
  }
  if (v + at(w, 0) < 0) return 1;
  if (b.n < w.n) return -(partial_sum(v, w, b, b.n) - at(w, b.n - 1));
  return -(partial_sum(v, w, b, b.n) - at(b, b.n - 1));
}
