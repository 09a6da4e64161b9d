// Updates of the selective search's quiet-move history.
#include "search/history.h"

#include <cstring>

namespace {

void add_bonus(history_tables* h, int side, const move_entry& m, int bonus) {
  // Both squares must be playing squares; an empty move (from == 0) has no valid index here.
  int& v = h->quiet[side][square64(m.from)][square64(m.to)];
  v = history_after(v, bonus);
}

}  // namespace

void update_quiet_history(history_tables* h, int color, const move_entry& best, const move_entry* tried, int n,
                          int depth) {
  const int side = side_index(color);
  const int bonus = history_bonus(depth);
  add_bonus(h, side, best, bonus);
  // `best` must not be among `tried`, or this loop would cut the bonus it just got.
  for (int i = 0; i < n; ++i) add_bonus(h, side, tried[i], -bonus);
}

// Also empties the counter moves: from == 0 means no move.
void clear_history(history_tables* h) { std::memset(h, 0, sizeof *h); }
