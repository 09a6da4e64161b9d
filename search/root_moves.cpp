// The moves a root searches: the legal moves, narrowed by "go searchmoves" and by the MultiPV lines already
// searched.
#include "search/search.h"

int restrict_root_moves(const search_state* s, move_entry* list, int n) {
  const auto kept_if = [list](int count, auto keep) {
    int kept = 0;
    for (int i = 0; i < count; ++i)
      if (keep(list[i])) list[kept++] = list[i];
    return kept;
  };
  const auto among = [](const move_entry& m, const move_entry* moves, int count) {
    for (int j = 0; j < count; ++j)
      if (same_move(moves[j], m)) return true;
    return false;
  };
  if (s->request->root_move_filter_count > 0) {
    // When no listed move is legal here nothing was moved: the list stays whole.
    const int kept = kept_if(n, [&](const move_entry& m) {
      return among(m, s->request->root_move_filter, s->request->root_move_filter_count);
    });
    if (kept > 0) n = kept;
  }
  if (s->root_excluded_count > 0)
    n = kept_if(n, [&](const move_entry& m) { return !among(m, s->root_excluded, s->root_excluded_count); });
  return n;
}
