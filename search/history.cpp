// Updates of the selective search's quiet-move history and of its static-evaluation correction.
#include "search/history.h"

#include <algorithm>
#include <cstring>

namespace {

void add_bonus(history_tables* h, const continuation_context& c, const board_data* p, const move_entry& m,
               int bonus) {
  int& v = h->quiet[side_index(p->color)][square64(m.from)][square64(m.to)];
  v = history_after(v, bonus);
  const int piece = p->board[m.from] + 6, to = square64(m.to);
  for (continuation_row* row : c.row) {
    if (row == nullptr) continue;
    int16_t& w = (*row)[piece][to];
    w = static_cast<int16_t>(history_after(w, bonus));
  }
}

}  // namespace

void update_quiet_history(history_tables* h, const continuation_context& c, const board_data* p,
                          const move_entry& best, const move_entry* tried, int n, int depth) {
  const int bonus = history_bonus(depth);
  add_bonus(h, c, p, best, bonus);
  for (int i = 0; i < n; ++i) add_bonus(h, c, p, tried[i], -bonus);
}

// Also empties the counter moves: from == 0 means no move.
void clear_history(history_tables* h) { std::memset(h, 0, sizeof *h); }

void clear_correction(correction_table* c) { std::memset(c, 0, sizeof *c); }

void update_correction(correction_table* c, const board_data* p, int raw, int score, int depth) {
  int& e = c->entry[side_index(p->color)][pawn_structure_slot(p)];
  const int weight = std::min(depth + 1, CORRECTION_MAX_WEIGHT);
  // A result far off (a won exchange the evaluation cannot see) counts as no more than a few times the limit.
  const int target = std::clamp(score - raw, -4 * CORRECTION_LIMIT, 4 * CORRECTION_LIMIT) * CORRECTION_GRAIN;
  const int next = (e * (CORRECTION_WEIGHT_SCALE - weight) + target * weight) / CORRECTION_WEIGHT_SCALE;
  e = std::clamp(next, -CORRECTION_LIMIT * CORRECTION_GRAIN, CORRECTION_LIMIT * CORRECTION_GRAIN);
}
