// The time manager: budgets from the clock, the soft limit between iterations and the hard deadline of the polls.
#include "search/timeman.h"

#include <algorithm>
#include <limits>

#include "core/board.h"
#include "core/clock.h"

namespace {

// The most a move may take: the clock less max(TIME_RESERVE_MS, 5 %), never below 0.
int64_t clock_cap(int64_t time) { return std::max<int64_t>(time - std::max<int64_t>(TIME_RESERVE_MS, time / 20), 0); }

int to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max())); }

// A clock figure or a move time less the overhead kept in hand, never below 0.
int less_overhead(int time, int move_overhead) {
  return to_int(static_cast<int64_t>(time) - std::clamp(move_overhead, 0, MAX_MOVE_OVERHEAD_MS));
}

// A timed budget is never below the least hard limit.
uint64_t at_least_hard_floor(int64_t budget) {
  return static_cast<uint64_t>(std::max<int64_t>(budget, MIN_HARD_LIMIT_MS));
}

}  // namespace

int clock_budget(int time, int inc, int moves_left) {
  const int64_t t = time;
  int64_t budget = inc != 0 ? inc + t / 40 : t / 30;
  // A control that repeats after `moves_left` moves: share the clock among them and a few spare moves.
  if (moves_left > 0) budget = inc + t / (std::min(moves_left, MAX_MOVES_TO_GO) + MOVES_TO_GO_SPARE);
  // The move must arrive inside the remaining time, with room for the poll interval and the overhead; the
  // floor applies only below that cap, so that an almost empty clock is not overstepped.
  const int64_t cap = clock_cap(t);
  return to_int(std::min(std::max<int64_t>(budget, MIN_BUDGET_MS), cap));
}

clock_limits selective_clock_limits(int time, int inc, int moves_left) {
  const int64_t t = time;
  const int horizon = moves_left > 0 ? std::min(moves_left, MAX_MOVES_TO_GO) + MOVES_TO_GO_SPARE : SUDDEN_DEATH_HORIZON;
  const int64_t soft = t / horizon + static_cast<int64_t>(std::max(inc, 0)) * INCREMENT_SHARE_PERCENT / 100;
  const int64_t cap = clock_cap(t);
  const int64_t hard = std::min(soft * HARD_LIMIT_SCALE, std::max<int64_t>(t, 0) * HARD_LIMIT_SHARE / 100);
  clock_limits limits;
  limits.hard = to_int(std::min(std::max<int64_t>(hard, MIN_BUDGET_MS), cap));
  limits.soft = to_int(std::min<int64_t>(std::max<int64_t>(soft, MIN_BUDGET_MS), limits.hard));
  return limits;
}

uint64_t go_budget(const go_limits& g, int color, int move_overhead) {
  if (g.infinite) return UNLIMITED_BUDGET_MS;
  if (g.move_time) return at_least_hard_floor(less_overhead(*g.move_time, move_overhead));
  const std::optional<int>& time = color == WHITE ? g.white_time : g.black_time;
  if (time)
    return at_least_hard_floor(
        clock_budget(less_overhead(*time, move_overhead), color == WHITE ? g.white_inc : g.black_inc, g.moves_to_go));
  if (g.depth > 0 || g.nodes > 0 || g.mate > 0) return UNLIMITED_BUDGET_MS;
  return DEFAULT_BUDGET_MS;
}

void allot_time(time_manager* t, const go_limits& g, int color, bool classic, int move_overhead) {
  t->budget = go_budget(g, color, move_overhead);
  t->soft_window = 0;
  t->ponderhit_soft = 0;
  const std::optional<int>& time = color == WHITE ? g.white_time : g.black_time;
  if (!classic && !g.infinite && !g.move_time && time) {
    const clock_limits limits = selective_clock_limits(less_overhead(*time, move_overhead),
                                                       color == WHITE ? g.white_inc : g.black_inc, g.moves_to_go);
    t->budget = at_least_hard_floor(limits.hard);
    t->ponderhit_soft = static_cast<uint64_t>(limits.soft) * PONDERHIT_SHARE_PERCENT / 100;
    // A ponder search has no soft window until "ponderhit": it thinks on the opponent's time.
    if (!g.ponder) t->soft_window = static_cast<uint64_t>(limits.soft);
  }
  t->ponderhit_budget = t->budget * PONDERHIT_SHARE_PERCENT / 100;
  t->node_limit = static_cast<uint64_t>(std::max(g.nodes, 0));
  t->start_time = now_ms();
  t->soft_start = t->start_time;
  t->deadline = t->start_time + t->budget;
}

void start_clock(time_manager* t, uint64_t budget_ms, uint64_t node_limit) {
  t->start_time = now_ms();
  t->budget = budget_ms;
  t->deadline = budget_ms >= UINT64_MAX - t->start_time ? UINT64_MAX : t->start_time + budget_ms;
  t->soft_start = t->start_time;
  t->soft_window = 0;
  t->ponderhit_soft = 0;
  t->ponderhit_budget = 0;
  t->node_limit = node_limit;
}

void grant_ponderhit(time_manager* t, uint64_t now) {
  t->deadline = now + t->ponderhit_budget;
  t->soft_start = now;
  t->soft_window = t->ponderhit_soft;
}

bool soft_limit_reached(const time_manager& t, uint64_t now, int root_moves, int depth, int stable, int falling) {
  if (t.soft_window == 0) return false;
  if (root_moves == 1 && depth >= SINGLE_REPLY_DEPTH) return true;
  const int stability = std::max(STABILITY_SCALE_MAX - STABILITY_SCALE_STEP * stable, STABILITY_SCALE_MIN);
  const int fall = 100 + FALLING_SCALE_PER_CP * std::clamp(falling, 0, FALLING_SCALE_CAP_CP);
  const uint64_t window = t.soft_window * static_cast<uint64_t>(stability) * static_cast<uint64_t>(fall) / 10000;
  return now >= t.soft_start + window;
}

bool hard_limit_reached(const time_manager& t, uint64_t now, int margin, uint64_t nodes) {
  const uint64_t budget = t.deadline > t.start_time ? t.deadline - t.start_time : 0;
  const uint64_t scaled_margin = std::min<uint64_t>(static_cast<uint64_t>(margin), budget / POLL_MARGIN_DIVISOR);
  return now + scaled_margin > t.deadline || (t.node_limit != 0 && nodes >= t.node_limit);
}
