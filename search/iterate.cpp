// The iterative-deepening loop run by every front end: one iteration per depth (a full-window root() call for the
// classic search, an aspiration search for the selective one) until the last depth, the deadline or a stop; a
// stopped iteration is discarded.
#include "search/iterate.h"

#include <algorithm>

#include "core/clock.h"
#include "movegen/movegen.h"
#include "search/node.h"
#include "search/classic/classic.h"
#include "search/search.h"
#include "search/selective_tunables.h"
#include "search/smp_tunables.h"
#include "search/threads.h"

namespace {

// The moves the root searches: the legal moves, or those of the searchmoves filter.
int root_move_count(const search_state* s, board_data* p) {
  move_entry list[MAX_MOVES];
  return restrict_root_moves(s, list, makemovelist(p, list));
}

// The main thread's iteration after depth `d`: the next one, or with MAIN_SKIPS_HELPER_DEPTHS the one after the
// deepest a helper has completed (within the last depth).
int next_main_depth(const search_state* s, int d, int last_depth) {
  if (!MAIN_SKIPS_HELPER_DEPTHS || s->shared == nullptr) return d + 1;
  const int helpers_done = s->shared->helper_completed.load(std::memory_order_relaxed);
  return std::max(d + 1, std::min(helpers_done + 1, last_depth));
}

// Lazy SMP with answer_from_deepest_thread, once the helpers have stopped: a helper line deeper than the main
// thread's last completed iteration (`main_completed`, 0 for none) becomes the answer. It goes into pv row 0 and
// line 0 with its score and selective depth, and `completed` reports it as an iteration of its depth, so that
// the front end shows the line it answers with.
void answer_from_deepest_helper(search_state* s, board_data* p, search_pool* pool, int main_completed) {
  root_line& line = s->lines[0];
  root_line helper_line;
  const int depth = pool->deepest_helper_line(&helper_line);
  if (depth <= main_completed) return;
  line = helper_line;
  s->pv_lines = 1;
  ply_data& root_row = s->plies[0];
  std::copy(line.pv, line.pv + line.length, root_row.pv);
  root_row.pv_length = line.length;
  s->score = line.score;
  s->sel_depth = line.sel_depth;
  if (s->hooks.iteration_done != nullptr) s->hooks.iteration_done(s->hooks.context, s, p, depth, line.score);
}

// What differs between the two searches for iterative deepening: one iteration to a depth (given the last
// iteration's score), and the first move of the root's order, the answer when not even the first iteration got
// to search one move to the end.
struct search_kind {
  int (*iteration)(search_state* s, board_data* p, int depth, int previous);
  move_entry (*first_move)(search_state* s, board_data* p, int depth);
};
constexpr search_kind classic_search{
    classic_iteration, [](search_state* s, board_data* p, int depth) { return classic_first_move(s, p, depth); }};
constexpr search_kind selective_search{selective_iteration,
                                       [](search_state* s, board_data* p, int) { return pvs_root_first_move(s, p); }};

// The node limit of `clock` lowered to `cap` (0: no cap): set when it had none, kept when it is smaller.
void cap_node_limit(time_manager* clock, uint64_t cap) {
  if (cap > 0) clock->node_limit = clock->node_limit == 0 ? cap : std::min(clock->node_limit, cap);
}

// A limited strength's answer, drawn after every completed iteration among its lines (the draw depends on their
// scores alone, so the last completed iteration's draw is the answer): the drawn line whole, its index among the
// lines and the iteration's depth. A stop that cuts a later iteration short may overwrite `lines`, not this copy.
struct drawn_answer {
  int index = 0;
  int depth = 0;
  root_line line;
};

// The draw among the lines of the iteration of `depth` that just completed, into `drawn`.
void draw_answer(const search_state* s, const board_data* p, int depth, const strength_limits& limits,
                 drawn_answer* drawn) {
  int scores[MAX_MULTIPV];
  for (int i = 0; i < s->pv_lines; ++i) scores[i] = s->lines[i].score;
  drawn->index = draw_strength_line(scores, s->pv_lines, limits, s->request->strength_seed ^ p->hash_key);
  drawn->depth = depth;
  drawn->line = s->lines[drawn->index];
}

// Plays a drawn line other than the best: it goes into pv row 0 and leads the lines (after a stop, which may
// have overwritten them, it is the only line), and the front end is told of its iteration once more, so that the
// last line it shows starts with the move played.
void play_drawn_line(search_state* s, board_data* p, const drawn_answer& drawn) {
  if (drawn.index == 0) return;
  if (s->exit_search == 0) {
    std::rotate(s->lines, s->lines + drawn.index, s->lines + drawn.index + 1);
  } else {
    s->lines[0] = drawn.line;
    s->pv_lines = 1;
  }
  ply_data& root_row = s->plies[0];
  std::copy(drawn.line.pv, drawn.line.pv + drawn.line.length, root_row.pv);
  root_row.pv_length = drawn.line.length;
  s->score = drawn.line.score;
  s->sel_depth = drawn.line.sel_depth;
  if (s->hooks.iteration_done != nullptr) s->hooks.iteration_done(s->hooks.context, s, p, drawn.depth, s->score);
}

}  // namespace

void start_search(search_state* s, const board_data* p, const search_request& request, time_manager* clock) {
  switch (request.carry) {
    case search_carry::none:
      reset_search(s);
      break;
    case search_carry::histories:
      reset_search_keeping_history(s);
      break;
    case search_carry::all_but_killers:
      clear_null_cuts(&s->classic);
      clear_killers(&s->classic.killers);
      [[fallthrough]];
    case search_carry::everything:
      s->nodes = 0;
      s->exit_search = 0;
      break;
  }
  s->request = &request;
  s->clock = clock;
  s->table = request.table;
  s->hooks = request.hooks;
  s->thread_index = 0;
  s->checknodes = request.first_poll;
  s->checknodes_qs = POLL_INTERVAL;
  s->update_output = request.first_progress;
  for (ply_data& d : s->plies) d.excluded = move_entry{};
  s->plies[0].double_extensions = 0;
  start_evaluation(s, p);
  if (request.classic) prepare_classic(&s->classic, p, request.classic_values, 0);
}

move_entry run_search(search_state* s, board_data* p, const search_request& request, time_manager* clock) {
  start_search(s, p, request, clock);
  return iterative_deepening(s, p);
}

move_entry iterative_deepening(search_state* s, board_data* p) {
  const search_request& r = *s->request;
  time_manager& clock = *s->clock;
  ply_data& root_row = s->plies[0];
  if (count_legal_moves(p) == 0) {
    root_row.pv[0] = move_entry{};
    root_row.pv_length = 0;
    return move_entry{};
  }
  // root() takes depths 1..64: the killer tables and the depth handling end there. At least one iteration
  // runs, so that there always is an answer.
  int last_depth = std::clamp(r.last_depth, 1, MAX_PLY);
  if (harness_search_caps.max_depth > 0) last_depth = std::min(last_depth, harness_search_caps.max_depth);
  cap_node_limit(&clock, harness_search_caps.max_nodes);
  // A limited strength searches no deeper and no longer than its level, and more lines than it reports.
  const bool limited = strength_limited(r.strength_elo);
  const strength_limits weak = strength_limits_for(r.strength_elo);
  if (limited) last_depth = std::min(last_depth, weak.depth);
  cap_node_limit(&clock, weak.nodes);
  drawn_answer drawn;
  const int first_depth = std::clamp(r.first_depth, 1, last_depth);

  s->root_first_move = move_entry{};
  s->root_best_complete = move_entry{};
  // The console status line shows the root's best move and its score: those of an earlier search are cleared, so
  // that it shows none until this search's root has its own.
  root_row.pv[0] = move_entry{};
  root_row.pv_length = 0;
  s->root_score = NO_ROOT_SCORE;
  // The line of the last completed iteration, restored whole when a later one is cut short.
  move_entry line[MAX_PLY];
  int line_length = 0;
  bool any_completed = false;
  s->iterations_completed = 0;
  if (s->table != nullptr) tt_new_search(s->table);
  // Helpers search beside this thread when the front end gave a pool of more than one thread (the classic search
  // runs alone: it stays node for node what it was).
  s->shared = nullptr;
  s->helper_nodes = 0;
  search_pool* const pool = r.pool != nullptr && r.pool->threads() > 1 && !r.classic ? r.pool : nullptr;
  if (pool != nullptr) pool->start(s, p, last_depth);
  // The search is chosen once, here: every iteration runs the same function.
  const search_kind& kind = r.classic ? classic_search : selective_search;
  // MultiPV: the lines each iteration searches (no more than the root has moves), and each line's score in the
  // last completed iteration, the centre of its next aspiration window.
  s->root_excluded_count = 0;
  s->pv_lines = 0;
  const int root_moves = root_move_count(s, p);
  const int asked_lines = std::max(r.multipv, weak.lines);
  const int line_count = std::min(std::clamp(asked_lines, 1, MAX_MULTIPV), root_moves);
  int previous[MAX_MULTIPV] = {};
  // The time control's view of the last iterations: how many in a row kept the best move.
  int stable = 0;
  move_entry last_best{};
  int completed_depth = 0;  // the deepest iteration this thread completed

  for (int d = first_depth; d <= last_depth && s->exit_search == 0; d = next_main_depth(s, d, last_depth)) {
    s->search_ply = 0;
    if (r.clear_null_cut) clear_null_cuts(&s->classic);
    s->search_depth = d;
    if (s->shared != nullptr) s->shared->main_depth.store(d, std::memory_order_relaxed);
    // One root search per line, each without the first moves of the lines before it.
    int lines_done = 0;
    for (int i = 0; i < line_count && s->exit_search == 0; ++i) {
      s->root_excluded_count = i;
      s->sel_depth = 0;
      const int v = kind.iteration(s, p, d, previous[i]);
      if (i == 0) s->score = v;
      if (s->exit_search != 0 || (i > 0 && root_row.pv_length == 0)) break;
      root_line& l = s->lines[i];
      l.score = v;
      l.sel_depth = s->sel_depth;
      l.length = std::clamp(root_row.pv_length, 0, MAX_PLY);
      std::copy(root_row.pv, root_row.pv + l.length, l.pv);
      s->root_excluded[i] = root_row.pv[0];
      lines_done = i + 1;
    }
    s->root_excluded_count = 0;
    if (s->exit_search == 0) {
      // The lines best first; the best is the iteration's line and score.
      std::stable_sort(s->lines, s->lines + lines_done,
                       [](const root_line& a, const root_line& b) { return a.score > b.score; });
      s->pv_lines = lines_done;
      const root_line& best_line = s->lines[0];
      const int v = best_line.score;
      if (s->shared != nullptr) {
        s->shared->main_score.store(v, std::memory_order_relaxed);
        s->shared->main_completed.store(d, std::memory_order_relaxed);
      }
      std::copy(best_line.pv, best_line.pv + best_line.length, root_row.pv);
      root_row.pv_length = best_line.length;
      for (int i = 0; i < lines_done; ++i) s->sel_depth = std::max(s->sel_depth, s->lines[i].sel_depth);
      s->score = v;
      // How far the score fell from the iteration before (the first has nothing to fall from).
      const int falling = any_completed ? previous[0] - v : 0;
      for (int i = 0; i < lines_done; ++i) previous[i] = s->lines[i].score;
      if (limited) draw_answer(s, p, d, weak, &drawn);
      any_completed = true;
      completed_depth = d;
      ++s->iterations_completed;
      line_length = root_row.pv_length;
      std::copy(root_row.pv, root_row.pv + line_length, line);
      if (s->hooks.iteration_done != nullptr) s->hooks.iteration_done(s->hooks.context, s, p, d, v);
      // The search has what it was asked for: a proven mate within the asked number of moves (the mating
      // side's moves fall on plies 1, 3, ..., 2N - 1).
      if (r.mate_moves > 0 && v >= MATE_VALUE - (2 * r.mate_moves - 1)) break;
      const move_entry best = root_row.pv[0];
      const bool kept = s->iterations_completed > 1 && same_move(best, last_best);
      stable = kept ? stable + 1 : 0;
      last_best = best;
      if (soft_limit_reached(clock, now_ms(), root_moves, d, stable, falling)) break;
    }
  }

  // Nothing of a helper runs once the answer is known.
  if (pool != nullptr) pool->finish(s);

  if (!any_completed) {
    // Not even the first iteration finished: the best root move searched to the end, else the first move
    // the root would have searched, in the order of the search that runs.
    move_entry answer = s->root_best_complete;
    if (answer.from == 0) answer = s->root_first_move;
    if (answer.from == 0) answer = kind.first_move(s, p, first_depth);
    root_row.pv[0] = answer;
    root_row.pv_length = 1;
  } else if (s->exit_search != 0) {
    // The stopped iteration's partial line is discarded for the last completed one.
    std::copy(line, line + line_length, root_row.pv);
    root_row.pv_length = line_length;
  }
  // With one line a helper's deeper iteration may answer; the MultiPV lines stay this thread's.
  if (pool != nullptr && r.answer_from_deepest_thread && asked_lines <= 1)
    answer_from_deepest_helper(s, p, pool, completed_depth);
  if (limited && any_completed) play_drawn_line(s, p, drawn);
  return root_row.pv[0];
}
