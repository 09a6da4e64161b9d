// Preparing the search state for a new search.
#include "search/search.h"

// Killers and null-move marks are cleared even here, since they belong to the last root; history
// and correction stay as they were.
void reset_search_keeping_history(search_state* s) {
  s->search_ply = 0;
  s->nodes = 0;
  s->helper_nodes = 0;
  s->qnodes = 0;
  // helper_deepening counts an iteration as completed only while this is 0.
  s->exit_search = 0;
  s->null_move_calls = s->null_move_cutoffs = s->beta_one = s->beta_not_one = 0;
  s->hash_hit = 0;
  s->aspiration_fail_lows = s->aspiration_fail_highs = 0;
  s->iterations_completed = 0;
  s->score = 0;
  s->root_score = NO_ROOT_SCORE;
  clear_killers(&s->classic.killers);
  clear_null_cuts(&s->classic);
  for (ply_data& d : s->plies) {
    d.killer[0] = d.killer[1] = move_entry{};
    d.excluded = move_entry{};
    d.double_extensions = 0;
  }
  s->plies[0].pv[0] = move_entry{};
  s->plies[0].pv_length = 0;
}

// search_pool::start takes this path only when the request carries nothing over.
void reset_search(search_state* s) {
  reset_search_keeping_history(s);
  clear_history(&s->history);
  clear_correction(&s->correction);
}
