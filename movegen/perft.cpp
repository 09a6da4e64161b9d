// Counting the move tree. One ply above the leaves the children are not made: their legal moves are only counted
// (count_legal_moves). Node counts are unsigned 64-bit throughout.
#include "movegen/perft.h"

#include "movegen/makemove.h"
#include "movegen/movegen.h"

uint64_t perft(board_data* p, int d, perft_counters* c) {
  if (d == 0) return static_cast<uint64_t>(count_legal_moves(p));
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i) {
    domove(list[i], p);
    c->nodes += perft(p, d - 1, c);
    undomove(p);
  }
  return static_cast<uint64_t>(n);
}

uint64_t bench(board_data* p, int d, perft_counters* c) {
  const uint64_t first = perft(p, d, c);
  c->upper = first + c->nodes;
  c->nodes = 0;
  const uint64_t second = perft(p, d - 1, c);
  c->nodes = c->lower = second + c->nodes;
  return first;
}

uint64_t perft_total(board_data* p, int) {
  move_list list;
  return static_cast<uint64_t>(makemovelist(p, list));
}

int split_counts(board_data* p, int d, perft_counters* c, uint64_t* out, uint64_t* total) {
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i) {
    domove(list[i], p);
    const uint64_t t = perft(p, d - 1, c) + c->nodes;
    out[i] = t;
    *total += t;
    undomove(p);
    c->nodes = 0;
  }
  return n;
}

bool perft_depth_fits(const board_data* p, int n) {
  if (n < 1 || n > MAX_PERFT_DEPTH) return false;
  if (harness_perft_depth_cap > 0 && n > harness_perft_depth_cap) return false;
  return n <= MAX_HISTORY - 1 - p->game_ply;
}

int divide_counts(board_data* p, int n, move_entry* moves, uint64_t* counts) {
  const int root_moves = makemovelist(p, moves);
  if (n == 1) {
    for (int i = 0; i < root_moves; ++i) counts[i] = 1;
    return root_moves;
  }
  // Below each root move: the nodes 1 to n - 1 plies deep less those 1 to n - 2 plies deep (none for n = 2).
  perft_counters c;
  split_counts(p, n - 1, &c, c.result, &c.upper);
  c.nodes = 0;
  if (n > 2) split_counts(p, n - 2, &c, c.result2, &c.lower);
  for (int i = 0; i < root_moves; ++i) counts[i] = c.result[i] - c.result2[i];
  return root_moves;
}
