// The selective search: principal variation search from the root down, aspiration windows, a move order of table
// move, captures by MVV-LVA split by the exchange estimate, killers, counter move, quiet and continuation history,
// whole-node pruning (reverse futility, null move), per-move pruning (late-move, futility, exchange estimate),
// late-move reductions with re-search, internal iterative reduction, singular and check extensions, and a
// quiescence search with the transposition table. Scores are fail-soft: a node may return a bound beyond its window.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "eval/tapered.h"
#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/history.h"
#include "search/node.h"
#include "search/selective_tunables.h"

namespace {

constexpr bool is_queen_promotion(int kind) {
  return kind == KIND_WHITE_PROMOTE_QUEEN || kind == KIND_BLACK_PROMOTE_QUEEN;
}

// Captures (en passant included) and queen promotions change the material; every other move is quiet.
constexpr bool is_noisy(const move_entry& m) { return m.captured != 0 || is_queen_promotion(m.kind); }

// The piece a capture takes, as a positive code (a pawn for en passant; 0 for a move that takes nothing).
int victim_of(const move_entry& m) { return m.kind == KIND_EN_PASSANT ? PAWN : std::abs(m.captured); }

// Most valuable victim first, then least valuable attacker.
int mvv_lva(const board_data* p, const move_entry& m) { return MVV_WEIGHT * victim_of(m) - std::abs(p->board[m.from]); }

// The side to move has a knight, bishop, rook or queen: without one, zugzwang is too likely for a null move.
bool has_non_pawn_material(const board_data* p) {
  for (int code = KNIGHT; code <= QUEEN; ++code)
    if (p->piece_count[p->color * code + 5] != 0) return true;
  return false;
}

// The counter move stored for the move that led to ply `ply` (from == 0 when there is none).
move_entry counter_move_of(const search_state* s, int ply) {
  if (ply == 0) return move_entry{};
  const ply_data& before = s->plies[ply - 1];
  if (before.played.from == 0) return move_entry{};
  return s->history.counter[before.played_piece + 6][square64(before.played.to)];
}

// The continuation rows of the node at ply `ply`: those of the moves made one and two plies before it.
continuation_context continuations_at(search_state* s, int ply) {
  continuation_context c;
  for (int back = 1; back <= CONTINUATION_PLIES && back <= ply; ++back) {
    const ply_data& before = s->plies[ply - back];
    if (before.played.from == 0) continue;
    c.row[back - 1] = &s->history.continuation[back - 1][before.played_piece + 6][square64(before.played.to)];
  }
  return c;
}

// Origin and destination of a move as one number, for the comparisons with the table move, the killers and the
// counter move (0 for an empty one: no move has it).
constexpr uint32_t squares_of(const move_entry& m) {
  return static_cast<uint16_t>(m.from) | static_cast<uint32_t>(static_cast<uint16_t>(m.to)) << 16;
}

// The capture bands of the ordering score (MVV-LVA stays below MVV_WEIGHT * QUEEN, far inside the gaps between
// the bands).
constexpr bool in_good_capture_band(int score) { return score >= ORDER_GOOD_CAPTURE && score < ORDER_TABLE_MOVE; }
constexpr bool in_bad_capture_band(int score) { return score <= ORDER_BAD_CAPTURE + MVV_WEIGHT * QUEEN; }

// The score of a move that shares its squares with the table move, a killer or the counter move; `plain` is the
// score it has as a capture, a queen promotion or a quiet move.
int special_score(const move_entry& m, int plain, const move_entry& table_move, const ply_data& here,
                  const move_entry& counter) {
  if (same_move(m, table_move)) return ORDER_TABLE_MOVE;
  if (is_noisy(m)) return plain;
  if (same_move(m, here.killer[0])) return ORDER_KILLER_1;
  if (same_move(m, here.killer[1])) return ORDER_KILLER_2;
  if (same_move(m, counter)) return ORDER_COUNTER_MOVE;
  return plain;
}

// Scores the first n entries of the ply's move list: the table's move, captures that keep material by MVV-LVA,
// queen promotions, killers, the counter move, quiet moves by history and continuation history (`c`), losing
// captures last. A capture is scored as one that keeps material until it comes up in pick_next, which estimates
// its exchange then: most nodes end before their later captures come up. Returns the first entry of the highest
// score (the first to search, once pick_next has seen to its exchange).
int score_moves(search_state* s, const board_data* p, int ply, const move_entry& table_move, int n,
                const continuation_context& c) {
  ply_data& here = s->plies[ply];
  const move_entry counter = counter_move_of(s, ply);
  const uint32_t table_squares = squares_of(table_move), killer_1 = squares_of(here.killer[0]),
                 killer_2 = squares_of(here.killer[1]), counter_squares = squares_of(counter);
  int first = 0;
  for (int i = 0; i < n; ++i) {
    const move_entry& m = here.moves[i];
    int score;
    if (m.captured != 0)
      score = ORDER_GOOD_CAPTURE + mvv_lva(p, m);
    else if (is_queen_promotion(m.kind))
      score = ORDER_PROMOTION;
    else
      score = quiet_move_value(&s->history, c, p, m);
    const uint32_t squares = squares_of(m);
    if (squares == table_squares || squares == killer_1 || squares == killer_2 || squares == counter_squares)
      score = special_score(m, score, table_move, here, counter);
    here.move_score[i] = score;
    if (score > here.move_score[first]) first = i;
  }
  return first;
}

// The first entry of the highest score among i..n-1.
int first_best(const int* score, int i, int n) {
  int best = i;
  for (int j = i + 1; j < n; ++j)
    if (score[j] > score[best]) best = j;
  return best;
}

void swap_entries(ply_data& here, int i, int j) {
  if (i == j) return;
  std::swap(here.moves[i], here.moves[j]);
  std::swap(here.move_score[i], here.move_score[j]);
}

// Brings the entry to search i-th to index i and returns it: the first of the highest score among i..n-1 (a
// selection step: most nodes end after a few moves, so the list is never sorted whole), `best` when the caller
// knows it (else -1). A capture that comes up still scored as keeping material has its exchange estimated now;
// when it loses material it drops to the band of the losing captures and the selection runs again. That gives
// the order of estimating every capture at first: no score was ever below its true one, and the capture that
// comes up is the first of its score.
move_entry pick_next(const board_data* p, ply_data& here, int n, int i, int best) {
  for (;;) {
    if (best < 0) best = first_best(here.move_score, i, n);
    const int score = here.move_score[best];
    if (!in_good_capture_band(score) || see_ge(p, here.moves[best], 0)) break;
    here.move_score[best] = score - ORDER_GOOD_CAPTURE + ORDER_BAD_CAPTURE;
    best = -1;
  }
  swap_entries(here, i, best);
  return here.moves[i];
}

// A quiet move `m` refuted the position at ply `ply` with remaining depth `depth`: it becomes the first killer
// and the counter move of the move before it, gains history and continuation history (in the rows of `c`), and
// the quiet moves tried before it lose some.
void record_quiet_cutoff(search_state* s, const board_data* p, int ply, const continuation_context& c,
                         const move_entry& m, const move_entry* tried, int n_tried, int depth) {
  ply_data& here = s->plies[ply];
  if (!same_move(m, here.killer[0])) {
    here.killer[1] = here.killer[0];
    here.killer[0] = m;
  }
  if (ply > 0 && s->plies[ply - 1].played.from != 0) {
    const ply_data& before = s->plies[ply - 1];
    s->history.counter[before.played_piece + 6][square64(before.played.to)] = m;
  }
  update_quiet_history(&s->history, c, p, m, tried, n_tried, depth);
}

// How many quiet moves a node of remaining depth `depth` searches before late-move pruning drops the rest.
constexpr int late_move_count(int depth, bool improving) { return (LMP_BASE + depth * depth) / (improving ? 1 : 2); }

// Exchange-estimate pruning, before the move is made: at shallow depth a move that loses too much material is not
// searched. A capture the ordering found to keep material (its score in that band) loses nothing.
bool exchange_pruned(const board_data* p, const move_entry& m, int score, bool quiet, int depth) {
  return depth <= SEE_PRUNE_MAX_DEPTH && !in_good_capture_band(score) &&
         !see_ge(p, m, quiet ? -SEE_QUIET_MARGIN * depth : -SEE_NOISY_MARGIN * depth * depth);
}

// A quiet move that gives no check: dropped at shallow depth once enough quiet moves were searched
// (late-move pruning) or when even a margin above the static evaluation stays below alpha, unless alpha is a mate
// a quiet move may still shorten (futility pruning).
constexpr bool late_moves_pruned(int depth, bool improving, int quiets_searched) {
  return depth <= LMP_MAX_DEPTH && quiets_searched >= late_move_count(depth, improving);
}
bool quiet_move_pruned(int depth, bool improving, int quiets_searched, bool checked, int eval, int alpha) {
  return late_moves_pruned(depth, improving, quiets_searched) ||
         (!checked && depth <= QUIET_FUTILITY_MAX_DEPTH && alpha < MATE_BOUND &&
          eval + QUIET_FUTILITY_BASE + QUIET_FUTILITY_MARGIN * depth <= alpha);
}

// The moves of a node's loop in the order they come up, by pick_next from the scored list. Once pruning drops every
// later quiet move that gives no check (see step 12 of pvs), only the quiet checks and the captures among the rest
// come up: in the order their scores give them when no two are equal (see plan_rest), else in the order of the whole
// rest put as pick_next would bring it up (order_as_picked).
struct move_order {
  int n;      // entries in the list
  int first;  // the first entry to come up (from score_moves)
  int i = 0;  // entries 0..i-1 have come up (pick_next and order_as_picked)
  bool quiet_pruning = false;
  int planned = -1;  // with a plan: its number of entries in ply_data::order, `next` the next of them
  int next = 0;
};

// The next entry to search into *k; false when none is left (the loop ran out).
bool next_move(const board_data* p, ply_data& here, move_order* o, int* k) {
  if (o->planned >= 0) {
    if (o->next >= o->planned) return false;
    *k = here.order[o->next++];
    return true;
  }
  if (o->quiet_pruning) {
    while (o->i < o->n && !is_noisy(here.moves[o->i]) && move_gives_check(p, here.moves[o->i]) == 0) ++o->i;
  } else if (o->i < o->n) {
    pick_next(p, here, o->n, o->i, o->i == 0 ? o->first : -1);
  }
  if (o->i >= o->n) return false;
  *k = o->i++;
  return true;
}

// The rest of the list after the dropped entry i - 1: the quiet checks and the captures (every capture there has
// had its exchange estimated, since better moves come up first) into ply_data::order, highest score first.
// Returns false when two of them have equal scores (then the order in which they come up is pick_next's).
bool plan_rest(const board_data* p, ply_data& here, move_order* o) {
  const int n = o->n;
  int count = 0;
  for (int k = o->i; k < n; ++k) {
    if (!is_noisy(here.moves[k]) && move_gives_check(p, here.moves[k]) == 0) continue;
    const int score = here.move_score[k];
    int at = count++;
    for (; at > 0 && here.move_score[here.order[at - 1]] < score; --at) here.order[at] = here.order[at - 1];
    if (at > 0 && here.move_score[here.order[at - 1]] == score) return false;
    here.order[at] = static_cast<uint16_t>(k);
  }
  o->planned = count;
  o->next = 0;
  return true;
}

// Pruning has just dropped a quiet move that gives no check, and will drop every later one: they come up no more.
void start_quiet_pruning(const board_data* p, ply_data& here, move_order* o) {
  if (o->quiet_pruning) return;
  o->quiet_pruning = true;
  if (!plan_rest(p, here, o)) order_as_picked(here, o->i, o->n);
}

// The reduction of a late quiet move (its ordering score `score`, `searched` moves before it, `value` its history
// and continuation values) at a node of remaining depth `depth`; at most new_depth - 1, so that the reduced search
// keeps at least one ply.
int late_move_reduction(int value, int score, int depth, int new_depth, int searched, bool pv_node, bool improving,
                        bool gives_check) {
  int r = lmr_reduction(depth, searched + 1);
  if (pv_node) --r;
  if (!improving) ++r;
  if (gives_check) --r;
  if (score >= ORDER_COUNTER_MOVE) --r;  // a killer or the counter move
  r -= value / LMR_HISTORY_DIVISOR;
  return std::clamp(r, 0, std::max(new_depth - 1, 0));
}

// A move after the first, already made: a zero window at the depth reduced by `r`, again unreduced when it beats
// alpha, and with the full window when it lands inside (alpha, beta).
int search_later_move(search_state* s, board_data* p, int alpha, int beta, int new_depth, int r, int check) {
  int v = -pvs(s, p, -alpha - 1, -alpha, new_depth - r, 1, check);
  if (v > alpha && r > 0) v = -pvs(s, p, -alpha - 1, -alpha, new_depth, 1, check);
  if (v > alpha && v < beta) v = -pvs(s, p, -beta, -alpha, new_depth, 1, check);
  return v;
}

// The quiet moves of a node that were searched without causing a cut-off; they lose history when a later quiet
// move refutes the position. Quiet moves beyond this many keep their history.
constexpr int QUIETS_KEPT = 64;

}  // namespace

void select_best(ply_data& here, int n, int i) { swap_entries(here, i, first_best(here.move_score, i, n)); }

// Each selection swap moves only the entry at the front (into the place of the entry it selects), never one of the
// score being selected, so the entries of a score keep their places while it lasts: the order is the scores',
// highest first, and within a score the places its entries stand in when it comes up.
void order_as_picked(ply_data& here, int i, int n) {
  const int count = n - i;
  // The entries by score, highest first: the score above the entry's index in one number.
  int64_t by_score[MAX_MOVES];
  for (int e = 0; e < count; ++e) by_score[e] = static_cast<int64_t>(here.move_score[i + e]) * 65536 + e;
  std::sort(by_score, by_score + count, std::greater<>());
  uint16_t place[MAX_MOVES], entry_at[MAX_MOVES];  // where entry e (i + e at first) stands, and who stands at i + x
  for (int e = 0; e < count; ++e) place[e] = entry_at[e] = static_cast<uint16_t>(e);
  uint16_t level[MAX_MOVES];
  for (int front = 0, a = 0; a < count;) {
    // The entries of one score, by the places they stand in when it comes up.
    const int64_t score = by_score[a] >> 16;
    int size = 0;
    for (; a < count && by_score[a] >> 16 == score; ++a) {
      const auto e = static_cast<uint16_t>(by_score[a] & 0xffff);
      int y = size++;
      for (; y > 0 && place[level[y - 1]] > place[e]; --y) level[y] = level[y - 1];
      level[y] = e;
    }
    for (int x = 0; x < size; ++x, ++front) {
      const uint16_t e = level[x], displaced = entry_at[front], j = place[e];
      entry_at[j] = displaced;
      place[displaced] = j;
      entry_at[front] = e;
      place[e] = static_cast<uint16_t>(front);
    }
  }
  move_entry moves[MAX_MOVES];
  int scores[MAX_MOVES];
  std::copy(here.moves + i, here.moves + n, moves);
  std::copy(here.move_score + i, here.move_score + n, scores);
  for (int x = 0; x < count; ++x) {
    here.moves[i + x] = moves[entry_at[x]];
    here.move_score[i + x] = scores[entry_at[x]];
  }
}

int pvs_qsearch(search_state* s, board_data* p, int alpha, int beta, int known_check) {
  const int ply = s->search_ply;
  ply_data& here = s->plies[ply];
  const bool pv_node = beta - alpha > 1;

  // 1. Count the node; the line from here starts empty.
  --s->checknodes_qs;
  ++s->qnodes;
  here.pv_length = ply;

  // 2. Fifty-move rule and repetitions.
  if (check_draw(p, ply)) return 0;

  // 3. Poll the clock and the input every POLL_INTERVAL quiescence nodes.
  if (s->checknodes_qs < 0) {
    if (poll_stops(s, poll_margin_qs(s))) return 0;
    s->checknodes_qs = POLL_INTERVAL;
  }

  // 4. Selective depth; beyond the deepest ply there is no move list.
  s->sel_depth = std::max(s->sel_depth, ply);
  if (ply > LAST_SEARCH_PLY) return evaluate_node(s, p);

  // 5. Mate-distance bound: nothing found here can beat a mate alpha already holds.
  if (MATE_VALUE - 1 - ply <= alpha) return alpha;

  // 6. Transposition table: any stored result of this position ends a node outside the main line when its bound
  // allows (every alpha-beta or quiescence result is at least as deep as this node).
  const tt_hit hit = tt_probe(s->table, p->hash_key, ply);
  if (hit.found) {
    ++s->hash_hit;
    if (!pv_node && fifty_rule_out_of_reach(p, hit.depth) &&
        (hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score >= beta) ||
         (hit.bound == BOUND_UPPER && hit.score <= alpha)))
      return hit.score;
  }

  // 7. Stand pat on the static evaluation, out of check; in check every evasion is searched.
  const bool checked = (known_check >= 0 ? known_check : in_check(p)) != 0;
  verify_check_note(s, p, checked ? 1 : 0, "pvs_qsearch");
  int raw_eval = NO_STATIC_EVAL, eval = NO_STATIC_EVAL;
  int best = -INF_SCORE;
  if (!checked) {
    raw_eval = hit.found && hit.static_eval != TT_NO_EVAL ? hit.static_eval : evaluate_node(s, p);
    eval = corrected_eval(&s->correction, p, raw_eval);
    best = eval;
    if (best >= beta) return best;
    alpha = std::max(alpha, best);
  }

  // 8. Evasions in check, else pseudo-legal captures and queen promotions, in order.
  move_entry* list = here.moves;
  const int n = checked ? makemovelist(p, list) : makepseudocaptures(p, list);
  if (n == 0) return checked ? ply - MATE_VALUE : best;
  // Only evasions include quiet moves; captures and queen promotions never read the continuation rows.
  const continuation_context continuations = checked ? continuations_at(s, ply) : continuation_context{};
  const int first = score_moves(s, p, ply, hit.move, n, continuations);

  move_entry best_move{};
  for (int i = 0; i < n; ++i) {
    const move_entry m = pick_next(p, here, n, i, i == 0 ? first : -1);
    const int score = here.move_score[i];
    // 9. Out of check, captures that lose material are not searched (they come last: the node ends there), nor
    // those whose victim cannot lift the static evaluation near alpha. The ordering has estimated the exchange of
    // the captures it scored; the table move and queen promotions are estimated here.
    if (!checked) {
      if (in_bad_capture_band(score)) break;
      if (!is_promotion(m.kind) && eval + SEE_VALUE[victim_of(m)] + QS_DELTA_MARGIN <= alpha) continue;
      if (!in_good_capture_band(score) && !see_ge(p, m, 0)) continue;
    }
    // The node below, when in check, orders its evasions by the counter move of this one.
    here.played = m;
    here.played_piece = p->board[m.from];
    make_move(s, p, m);
    tt_prefetch(s->table, p->hash_key);
    if (!checked && exposes_own_king(p, m)) {
      undomove(p);
      continue;
    }
    ++s->nodes;
    const int check = gives_check(p, m.from, m.to, m.kind);
    ++s->search_ply;
    const int v = -pvs_qsearch(s, p, -beta, -alpha, check);
    --s->search_ply;
    undomove(p);
    if (s->exit_search != 0) return 0;

    // 10. Best move, cut-off.
    if (v > best) {
      best = v;
      if (v > alpha) {
        best_move = m;
        update_pv(s, ply, m);
        if (v >= beta) break;
        alpha = v;
      }
    }
  }

  // 11. In check with every evasion searched, `best` is their best; out of check at least the static value.
  // The table keeps the result at depth 0.
  if (fifty_rule_out_of_reach(p, 0)) {
    const tt_bound bound = best >= beta ? BOUND_LOWER : best_move.from != 0 ? BOUND_EXACT : BOUND_UPPER;
    tt_store(s->table, p->hash_key, ply, 0, bound, best, best_move, checked ? TT_NO_EVAL : raw_eval);
  }
  return best;
}

int pvs(search_state* s, board_data* p, int alpha, int beta, int depth, int null_ok, int known_check) {
  if (known_check >= 0) verify_check_note(s, p, known_check, "pvs");
  const int ply = s->search_ply;
  ply_data& here = s->plies[ply];
  const bool pv_node = beta - alpha > 1;
  // A singular-extension test searches this node without its table move (see step 10b).
  const move_entry excluded = here.excluded;
  const bool excluding = excluded.from != 0;

  // 1. Horizon: the quiescence search, told what is known of the check; so is the deepest ply that still owns its
  // per-ply tables.
  if (depth <= 0 || ply >= LAST_SEARCH_PLY) {
    if (s->request->quiescence != 1) {
      here.pv_length = ply;
      return evaluate_node(s, p);
    }
    return pvs_qsearch(s, p, alpha, beta, known_check);
  }

  // 2. Count the node; the line from here starts empty, and so far with the double extensions of the line above.
  here.double_extensions = ply > 0 ? s->plies[ply - 1].double_extensions : 0;
  --s->update_output;
  s->qnodes = 0;
  --s->checknodes;
  here.pv_length = ply;

  // 3. Poll the clock and the input. After a stop every node returns at once and the tree unwinds.
  if (s->checknodes < 0) {
    if (poll_stops(s, poll_margin(s))) return 0;
    s->checknodes = POLL_INTERVAL;
  }

  // 4. Fifty-move rule and repetitions.
  if (check_draw(p, ply)) return 0;

  // 5. Mate-distance pruning: the window shrinks to the scores still possible at this ply.
  alpha = std::max(alpha, ply - MATE_VALUE);
  beta = std::min(beta, MATE_VALUE - ply - 1);
  if (alpha >= beta) return alpha;
  s->sel_depth = std::max(s->sel_depth, ply);

  // 6. Transposition table: outside the main line, a result searched at least as deep ends the node when its
  // bound allows and the fifty-move rule cannot have bitten within its depth (not when a move is left out: the
  // result is the whole node's); its move is searched first.
  const tt_hit hit = tt_probe(s->table, p->hash_key, ply);
  if (hit.found) {
    ++s->hash_hit;
    if (!pv_node && !excluding && hit.depth >= depth && fifty_rule_out_of_reach(p, hit.depth) &&
        (hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score >= beta) ||
         (hit.bound == BOUND_UPPER && hit.score <= alpha)))
      return hit.score;
  }
  const move_entry table_move = hit.move;

  // 7. Periodic progress line.
  if (s->update_output < 0 && s->exit_search == 0) {
    if (s->hooks.progress != nullptr) s->hooks.progress(s->hooks.context, s);
    s->update_output = PROGRESS_INTERVAL;
  }

  // 8. Static evaluation (none in check), corrected by what searches found for the pawn structure (the table keeps
  // it uncorrected), and "improving": better than two plies ago, when the same side moved.
  const bool checked = (known_check >= 0 ? known_check : in_check(p)) != 0;
  int raw_eval = NO_STATIC_EVAL, eval = NO_STATIC_EVAL;
  if (!checked) {
    raw_eval = hit.found && hit.static_eval != TT_NO_EVAL ? hit.static_eval : evaluate_node(s, p);
    eval = corrected_eval(&s->correction, p, raw_eval);
  }
  here.static_eval = eval;
  const bool improving = !checked && ply >= 2 && eval > s->plies[ply - 2].static_eval;

  // 9. Whole-node pruning, outside the main line, out of check and with no move left out.
  if (!pv_node && !checked && !excluding && std::abs(beta) < MATE_BOUND) {
    // 9a. Reverse futility: the static evaluation is so far above beta that a shallow search will not fall below.
    if (depth <= RFP_MAX_DEPTH && eval - RFP_MARGIN * (depth - (improving ? 1 : 0)) >= beta) return eval;

    // 9b. Null move: even passing keeps the score above beta. Not twice in a row, and not without a piece, where
    // zugzwang makes passing the best "move".
    if (null_ok && depth >= NULL_MOVE_MIN_DEPTH && eval >= beta && has_non_pawn_material(p)) {
      // The "NullMove Reduction" setting shifts the reduction by its distance from its default of 1.
      const int r = NULL_MOVE_BASE_REDUCTION + depth / NULL_MOVE_DEPTH_DIVISOR +
                    std::min((eval - beta) / NULL_MOVE_EVAL_DIVISOR, NULL_MOVE_EVAL_MAX_REDUCTION) +
                    s->request->null_move_reduction - 1;
      ++s->null_move_calls;
      here.played = move_entry{};
      here.played_piece = 0;
      make_null(s, p);
      tt_prefetch(s->table, p->hash_key);
      ++s->search_ply;
      const int v = -pvs(s, p, -beta, 1 - beta, depth - r, 0, 0);
      --s->search_ply;
      unmake_null_move(p);
      if (s->exit_search != 0) return 0;
      if (v >= beta) {
        ++s->null_move_cutoffs;
        // A mate found after a pass is no mate of the position.
        return v > MATE_BOUND ? beta : v;
      }
    }
  }

  // 10. Internal iterative reduction: without a table move the order is poor, so the node is searched shallower
  // (only where there is a table: a search without one never has such a move).
  if (depth >= IIR_MIN_DEPTH && table_move.from == 0 && s->table != nullptr && s->table->bucket_count > 0) --depth;

  // 10b. Singular extension: a table move that the table holds for at least as good as its score, searched nearly
  // as deep, is tested against the rest of the node, searched without it at half the depth against a bound a
  // little below that score (before the node lists its moves: the test lists them in the same per-ply list).
  // When nothing else reaches the bound the move is singular and is extended; when the test reaches beta too,
  // several moves beat beta and the node is cut; when only the table's score reaches beta the move is reduced.
  // Extensions end where check extensions end, so that lines cannot grow without end.
  int singular_extension = 0;
  if (!excluding && depth >= SINGULAR_MIN_DEPTH && hit.found && table_move.from != 0 &&
      (hit.bound == BOUND_LOWER || hit.bound == BOUND_EXACT) && hit.depth >= depth - SINGULAR_TABLE_DEPTH_MARGIN &&
      std::abs(hit.score) < MATE_BOUND && ply < CHECK_EXTENSION_PLY_FACTOR * s->search_depth) {
    const int singular_beta = hit.score - SINGULAR_MARGIN * depth;
    here.excluded = table_move;
    const int v = pvs(s, p, singular_beta - 1, singular_beta, (depth - 1) / 2, 0, checked ? 1 : 0);
    here.excluded = move_entry{};
    here.pv_length = ply;
    if (s->exit_search != 0) return 0;
    if (v < singular_beta) {
      const bool doubles =
          !pv_node && v < singular_beta - SINGULAR_DOUBLE_MARGIN && here.double_extensions < SINGULAR_DOUBLE_LIMIT;
      singular_extension = doubles ? 2 : 1;
    } else if (singular_beta >= beta) {
      return singular_beta;
    } else if (hit.score >= beta) {
      singular_extension = -1;
    }
  }

  // 11. Legal moves; none is mate or stalemate.
  move_entry* list = here.moves;
  const int n = makemovelist(p, list);
  if (n == 0) return checked ? ply - MATE_VALUE : 0;
  const continuation_context continuations = continuations_at(s, ply);
  const int first = score_moves(s, p, ply, table_move, n, continuations);

  int best = -INF_SCORE;
  move_entry best_move{};
  int searched = 0, quiets_searched = 0;
  move_entry quiets_tried[QUIETS_KEPT];
  int n_tried = 0;
  move_order order{n, first};
  for (int k; next_move(p, here, &order, &k);) {
    const move_entry m = here.moves[k];
    if (excluding && same_move(m, excluded)) continue;
    const int score = here.move_score[k];
    const bool quiet = !is_noisy(m);
    // Per-move pruning starts once a move has saved the node from being mated.
    const bool may_prune = best > -MATE_BOUND;

    // 12. A quiet move that will give no check is dropped at shallow depth once enough quiet moves were searched
    // (late-move pruning) or when even a margin above the static evaluation stays below alpha, unless alpha is a
    // mate a quiet move may still shorten (futility pruning): decided before the move is made, the check seen on
    // the square sets; its exchange is not estimated. Once one is dropped, every later one is, when late-move
    // pruning dropped it (the count of quiet moves searched only grows) or the window is zero (alpha cannot rise,
    // so futility pruning cannot end): then only the quiet checks and the captures come up (see move_order).
    if (may_prune && quiet && quiet_move_pruned(depth, improving, quiets_searched, checked, eval, alpha) &&
        move_gives_check(p, m) == 0) {
      if (beta - alpha <= 1 || late_moves_pruned(depth, improving, quiets_searched))
        start_quiet_pruning(p, here, &order);
      continue;
    }

    // 13. Exchange-estimate pruning. Then make the move; a check is searched one ply deeper.
    if (may_prune && exchange_pruned(p, m, score, quiet, depth)) continue;
    const bool may_reduce = quiet && depth >= LMR_MIN_DEPTH && searched >= LMR_MIN_MOVES + (pv_node ? 1 : 0);
    const int value = may_reduce ? quiet_move_value(&s->history, continuations, p, m) : 0;
    here.played = m;
    here.played_piece = p->board[m.from];
    make_move(s, p, m);
    tt_prefetch(s->table, p->hash_key);
    const int check = gives_check(p, m.from, m.to, m.kind);
    ++s->nodes;
    ++s->search_ply;
    int extension = check != 0 && ply < CHECK_EXTENSION_PLY_FACTOR * s->search_depth ? 1 : 0;
    const bool singular = singular_extension != 0 && same_move(m, table_move);
    if (singular) extension = singular_extension > 0 ? singular_extension : extension + singular_extension;
    const int new_depth = depth - 1 + extension;
    const int doubled = singular && singular_extension == 2 ? 1 : 0;
    here.double_extensions += doubled;

    // 14. The first move with the full window; the others with a zero window, late quiet ones reduced, searched
    // again unreduced when they beat alpha, and with the full window when they land inside it.
    int v;
    if (searched == 0) {
      v = -pvs(s, p, -beta, -alpha, new_depth, 1, check);
    } else {
      int r = 0;
      if (may_reduce) r = late_move_reduction(value, score, depth, new_depth, searched, pv_node, improving, check != 0);
      v = search_later_move(s, p, alpha, beta, new_depth, r, check);
    }
    --s->search_ply;
    undomove(p);
    here.double_extensions -= doubled;
    if (s->exit_search != 0) return 0;
    ++searched;
    if (quiet) ++quiets_searched;

    // 15. Best move; a cut-off feeds the killers, the counter move and the history. The line is kept also for a
    // cut-off, which at a main-line node is a mate the mate-distance bound let no score pass.
    if (v > best) {
      best = v;
      if (v > alpha) {
        best_move = m;
        update_pv(s, ply, m);
        if (v >= beta) {
          if (quiet) record_quiet_cutoff(s, p, ply, continuations, m, quiets_tried, n_tried, depth);
          if (searched == 1)
            ++s->beta_one;
          else
            ++s->beta_not_one;
          break;
        }
        alpha = v;
      }
    }
    if (quiet && n_tried < QUIETS_KEPT) quiets_tried[n_tried++] = m;
  }

  // 16. The table keeps the result: a lower bound after a cut-off, exact when a move raised alpha, else an upper
  // bound (not the result of a node with a move left out). Out of check, with a quiet best move (or none) and a
  // bound that says on which side of the corrected evaluation the result lies, it corrects the evaluation.
  if (excluding) return best;
  const tt_bound bound = best >= beta ? BOUND_LOWER : best_move.from != 0 ? BOUND_EXACT : BOUND_UPPER;
  if (fifty_rule_out_of_reach(p, depth))
    tt_store(s->table, p->hash_key, ply, depth, bound, best, best_move, checked ? TT_NO_EVAL : raw_eval);
  if (!checked && std::abs(best) < MATE_BOUND && (best_move.from == 0 || !is_noisy(best_move)) &&
      !(bound == BOUND_LOWER && best <= eval) && !(bound == BOUND_UPPER && best >= eval))
    update_correction(&s->correction, p, raw_eval, best, depth);
  return best;
}

int pvs_root(search_state* s, board_data* p, int alpha, int beta, int depth) {
  const int ply = s->search_ply;
  ply_data& here = s->plies[ply];

  // 1. Poll without counting the root as a node; the progress line.
  if (open_root(s, ply)) return alpha;

  // 2. The legal moves, or those of the searchmoves filter; none is mate or stalemate.
  move_entry* list = here.moves;
  const int legal = makemovelist(p, list);
  if (legal == 0) return in_check(p) ? ply - MATE_VALUE : 0;
  const int n = restrict_root_moves(s, list, legal);

  // 3. Order: the table's move (the last iteration's best) first.
  const tt_hit hit = tt_probe(s->table, p->hash_key, ply);
  if (hit.found) ++s->hash_hit;
  const bool checked = in_check(p) != 0;
  const int raw_eval = checked ? NO_STATIC_EVAL : evaluate_node(s, p);
  here.static_eval = checked ? NO_STATIC_EVAL : corrected_eval(&s->correction, p, raw_eval);
  const continuation_context continuations;  // no move before the root
  const move_entry first = pick_next(p, here, n, 0, score_moves(s, p, ply, hit.move, n, continuations));
  const bool first_line = s->root_excluded_count == 0;
  if (first_line) s->root_first_move = first;

  int best = -INF_SCORE;
  move_entry best_move{};
  move_entry quiets_tried[QUIETS_KEPT];
  int n_tried = 0;
  for (int i = 0; i < n; ++i) {
    const move_entry m = pick_next(p, here, n, i, -1);
    const int score = here.move_score[i];
    const bool quiet = !is_noisy(m);
    s->currmove_number = i + 1;
    s->legal_moves = n;
    s->current_move = m;

    // 4. The first move with the full window, the others as at any main-line node.
    const bool may_reduce = quiet && depth >= LMR_MIN_DEPTH && i >= LMR_MIN_MOVES + 1;
    const int value = may_reduce ? quiet_move_value(&s->history, continuations, p, m) : 0;
    here.played = m;
    here.played_piece = p->board[m.from];
    make_move(s, p, m);
    tt_prefetch(s->table, p->hash_key);
    const int check = gives_check(p, m.from, m.to, m.kind);
    ++s->nodes;
    ++s->search_ply;
    const int new_depth = depth - 1 + (check != 0 ? 1 : 0);
    int v;
    if (i == 0) {
      v = -pvs(s, p, -beta, -alpha, new_depth, 1, check);
    } else {
      int r = 0;
      if (may_reduce) r = late_move_reduction(value, score, depth, new_depth, i, true, true, check != 0);
      v = search_later_move(s, p, alpha, beta, new_depth, r, check);
    }
    --s->search_ply;
    undomove(p);
    // A move whose search a stop cut short has a meaningless score: the iteration ends without it.
    if (s->exit_search != 0) break;

    // 5. Best move; a fail-high ends the iteration, which the aspiration loop searches again with a wider window.
    if (v > best) {
      best = v;
      if (v > alpha) {
        best_move = m;
        update_pv(s, 0, m);
        if (first_line) s->root_best_complete = m;
        if (v >= beta) {
          if (quiet) record_quiet_cutoff(s, p, ply, continuations, m, quiets_tried, n_tried, depth);
          break;
        }
        // Inside the window the score is exact; a fail-high is only a bound until the re-search settles it.
        if (first_line) s->root_score = v;
        alpha = v;
      }
    }
    if (quiet && n_tried < QUIETS_KEPT) quiets_tried[n_tried++] = m;
  }

  // 6. A search restricted to some root moves (searchmoves, or the later MultiPV lines) is no result of the
  // position: it is not stored.
  if (s->exit_search == 0 && s->request->root_move_filter_count == 0 && first_line &&
      fifty_rule_out_of_reach(p, depth)) {
    const tt_bound bound = best >= beta ? BOUND_LOWER : best_move.from != 0 ? BOUND_EXACT : BOUND_UPPER;
    tt_store(s->table, p->hash_key, ply, depth, bound, best, best_move, checked ? TT_NO_EVAL : raw_eval);
  }
  return best;
}

move_entry pvs_root_first_move(search_state* s, board_data* p) {
  ply_data& here = s->plies[0];
  const int n = restrict_root_moves(s, here.moves, makemovelist(p, here.moves));
  if (n == 0) return move_entry{};
  return pick_next(p, here, n, 0,
                   score_moves(s, p, 0, tt_probe(s->table, p->hash_key, 0).move, n, continuation_context{}));
}

int selective_iteration(search_state* s, board_data* p, int depth, int previous) {
  // Shallow iterations, the first of a search (a mate search starts deep) and those after a mate score search the
  // full window.
  if (depth < ASPIRATION_MIN_DEPTH || s->iterations_completed == 0 || std::abs(previous) > MATE_BOUND)
    return pvs_root(s, p, -INF_SCORE, INF_SCORE, depth);
  int delta = std::max(s->request->aspiration_delta, 1);
  int alpha = std::max(previous - delta, -INF_SCORE);
  int beta = std::min(previous + delta, INF_SCORE);
  int low_fails = 0, high_fails = 0;
  for (;;) {
    const int v = pvs_root(s, p, alpha, beta, depth);
    if (s->exit_search != 0 || (v > alpha && v < beta)) return v;
    delta += delta / 2 + 1;
    if (v <= alpha) {
      ++s->aspiration_fail_lows;
      ++low_fails;
      alpha = low_fails >= ASPIRATION_MAX_FAILS ? -INF_SCORE : std::max(v - delta, -INF_SCORE);
    } else {
      ++s->aspiration_fail_highs;
      ++high_fails;
      beta = high_fails >= ASPIRATION_MAX_FAILS ? INF_SCORE : std::min(v + delta, INF_SCORE);
    }
  }
}
