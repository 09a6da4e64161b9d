// Steps shared by the nodes of both searches: polls, the helpers' bookkeeping, the root's opening steps, table
// moves, the legality test of a capture and the principal variation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/checked_build.h"
#include "core/clock.h"
#include "eval/nnue/forward.h"
#include "eval/tapered.h"
#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/smp_tunables.h"
#include "search/tunables.h"

// In checked builds: stops the program when the check status a parent handed down (0 or 1) differs from a full
// test of the position.
inline void verify_check_note(const search_state* s, const board_data* p, int handed_down, const char* node) {
  if (!checked_build || (handed_down != 0) == (in_check(p) != 0)) return;
  std::fprintf(stderr, "%s: check status handed down is wrong at ply %d\n", node, s->search_ply);
  std::abort();
}

// A helper's poll: it publishes its node count for the main thread, and leaves its iteration when the main
// thread has raised the stop flag or, with HELPERS_ABANDON_COMPLETED_DEPTHS, has itself completed this depth
// (iterative deepening tells the two apart by the flag).
inline bool helper_poll_stops(search_state* s) {
  shared_search& team = *s->shared;
  team.helper_nodes[s->thread_index - 1].store(s->nodes, std::memory_order_relaxed);
  if (team.stop.load(std::memory_order_relaxed) ||
      (HELPERS_ABANDON_COMPLETED_DEPTHS && team.main_completed.load(std::memory_order_relaxed) >= s->search_depth)) {
    s->exit_search = 1;
    return true;
  }
  return false;
}

// The main thread's sum of its helpers' node counts as they last published them.
inline uint64_t sum_helper_nodes(const shared_search& team) {
  uint64_t sum = 0;
  for (int i = 0; i < team.helpers; ++i) sum += team.helper_nodes[i].load(std::memory_order_relaxed);
  return sum;
}

// True when a helper has published a line of the search's last depth (helpers publish only with
// answer_from_deepest_thread and one line): that line is then the answer, and the main thread has nothing to add.
inline bool helper_line_at_last_depth(const shared_search& team) {
  return team.line_depth.load(std::memory_order_relaxed) >= team.last_depth;
}

// The main thread's search stops: its own nodes unwind, and every helper leaves at its next poll.
inline bool stop_main_search(search_state* s) {
  s->exit_search = 1;
  if (s->shared != nullptr) s->shared->stop.store(true, std::memory_order_relaxed);
  return true;
}

// A poll: reads the clock and, through the front end's callback, the input. Raises exit_search and returns true
// when the input asks to stop (a stop taken earlier leaves the clock stopped) or a helper has published a line of
// the last depth, or, once an iteration has completed, when the time manager's hard limit (the deadline less the
// margin, or the node limit, counted over every thread of the search) is reached. A first iteration at depth 1
// is never cut short by the clock, the node limit or the input (it takes well under a millisecond), only by a
// helper's line, so that every answer is a searched one with a score, also when "stop" or "quit" comes at once:
// a stop read then ends the search at the first poll after it. The clock is read after the input, since "stop" stops it
// and "ponderhit" moves the deadline. A helper thread polls only the shared stop flag.
inline bool poll_stops(search_state* s, int margin) {
  if (s->thread_index > 0) return helper_poll_stops(s);
  if (s->shared != nullptr) s->helper_nodes = sum_helper_nodes(*s->shared);
  const int stop = s->hooks.poll_input != nullptr ? s->hooks.poll_input(s->hooks.context, s) : 0;
  // A helper's line of the last depth is a searched answer: it may end even the first iteration.
  if (s->shared != nullptr && helper_line_at_last_depth(*s->shared)) return stop_main_search(s);
  if (s->iterations_completed == 0 && s->search_depth <= 1) return false;
  if (stop == 1 || clock_stopped(*s->clock)) return stop_main_search(s);
  if (hard_limit_reached(*s->clock, now_ms(), margin, total_nodes(s))) return stop_main_search(s);
  return false;
}

// The poll margins of the main thread's clock (helpers have none and poll only the stop flag).
inline int poll_margin(const search_state* s) { return s->clock != nullptr ? s->clock->poll_margin : 0; }
inline int poll_margin_qs(const search_state* s) { return s->clock != nullptr ? s->clock->poll_margin_qs : 0; }

// The key holds no fifty-move counter, so a table result is stored and used only where the rule cannot reach a
// draw within the depth of its search: a result found near the rule may hide a draw that a position far from it
// does not have, and the other way round.
inline bool fifty_rule_out_of_reach(const board_data* p, int depth) { return p->fifty + depth < FIFTY_MOVE_DRAW_PLIES; }

// What every root does before it lists its moves: a fresh main line and root bookkeeping (kept by the roots of
// the later MultiPV lines), a poll that does not count the root as a node, the selective depth and the periodic
// progress line. Returns true when the poll asks to stop.
inline bool open_root(search_state* s, int ply) {
  s->plies[ply].pv_length = ply;
  if (s->root_excluded_count == 0) {
    s->root_first_move = move_entry{};
    s->root_best_complete = move_entry{};
  }
  if (s->checknodes < 0) {
    if (poll_stops(s, poll_margin(s))) return true;
    s->checknodes = POLL_INTERVAL;
  }
  s->sel_depth = std::max(s->sel_depth, ply);
  if (s->update_output < 0 && s->exit_search == 0) {
    if (s->hooks.progress != nullptr) s->hooks.progress(s->hooks.context, s);
    s->update_output = PROGRESS_INTERVAL;
  }
  return false;
}

// Index in `list` of the move with the squares and kind of `m` (a move from the table), -1 when none matches:
// a key collision can bring a move that is not legal here, and such a move must never be searched.
inline int index_of_move(const move_entry* list, int n, const move_entry& m) {
  for (int i = 0; i < n; ++i)
    if (list[i].from == m.from && list[i].to == m.to && list[i].kind == m.kind) return i;
  return -1;
}

// The legal move of `p` matching `m` (a move from the table), written to *out; false when `m` is not legal here.
inline bool find_move(board_data* p, const move_entry& m, move_entry* out) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(p, list);
  const int i = index_of_move(list, n, m);
  if (i < 0) return false;
  *out = list[i];
  return true;
}

// A pseudo-legal capture just made, by a side that was not in check: true when it left the mover's own king
// attacked. Only an en-passant capture or a move from a square on a line with the king can expose it; everything
// else is not tested. A king move or an en-passant capture takes the full test; any other move can only have
// opened the line from the king through its origin.
inline bool exposes_own_king(const board_data* p, const move_entry& m) {
  const bool white_moved = p->color == BLACK;
  const int king = white_moved ? p->king_square[0] : p->king_square[1];
  if (m.kind != KIND_EN_PASSANT && !on_line(king, m.from)) return false;
  if (m.kind != KIND_EN_PASSANT && king != m.to) return slider_through(p, king, m.from) != 0;
  return white_moved ? attack_w(p, king) != 0 : attack_b(p, king) != 0;
}

// Triangular principal variation: the move at ply `at` followed by the line its child left in row at + 1.
inline void update_pv(search_state* s, int at, const move_entry& m) {
  ply_data& row = s->plies[at];
  const ply_data& child = s->plies[at + 1];
  row.pv[at] = m;
  const int end = child.pv_length;
  for (int j = at + 1; j < end; ++j) row.pv[j] = child.pv[j];
  row.pv_length = end;
}

// ---- The selective search's evaluation and its moves ----

// Computes the root's accumulators from scratch (the start of a search, on every thread): entry 0 of the stack.
inline void start_evaluation(search_state* s, const board_data* p) {
  s->net = s->request->net;
  if (s->net == nullptr) return;
  nnue_refresh(s->net, p, &s->nnue[0].acc);
  s->nnue[0].ready = true;
}

// Makes `m` on `p` at ply s->search_ply (the caller raises the ply after it). With a neural evaluation the child's
// accumulator entry records the pieces the move changes, taken from the position before the move.
inline void make_move(search_state* s, board_data* p, const move_entry& m) {
  if (s->net != nullptr) {
    search_state::nnue_entry& child = s->nnue[s->search_ply + 1];
    child.delta = nnue_delta_of_move(p, m);
    child.ready = false;
  }
  domove(m, p);
}

// The null move: the child's pieces are the parent's.
inline void make_null(search_state* s, board_data* p) {
  if (s->net != nullptr) {
    search_state::nnue_entry& child = s->nnue[s->search_ply + 1];
    child.delta = nnue_delta{};
    child.ready = false;
  }
  make_null_move(p);
}

// The static evaluation of the node at s->search_ply, from the side to move's view: the neural network's, its
// accumulators brought up to date from the nearest computed ancestor, or the tapered evaluation. Checked builds
// compare the accumulators with a refresh from scratch.
inline int evaluate_node(search_state* s, const board_data* p) {
  if (s->net == nullptr) return evaluate_tapered(p, &s->pawns);
  const int ply = s->search_ply;
  int ready = ply;
  while (ready > 0 && !s->nnue[ready].ready) --ready;
  for (int k = ready; k < ply; ++k) {
    nnue_update(s->net, &s->nnue[k].acc, s->nnue[k + 1].delta, &s->nnue[k + 1].acc);
    s->nnue[k + 1].ready = true;
  }
  if (checked_build && !nnue_accumulator_ok(s->net, p, &s->nnue[ply].acc)) {
    std::fprintf(stderr, "evaluate_node: accumulator at ply %d differs from a refresh\n", ply);
    std::abort();
  }
  return nnue_evaluate(s->net, &s->nnue[ply].acc, p);
}
