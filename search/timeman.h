// The time manager: how long a search may think, when it may start another iteration, and when it must stop.
//
// A front end reads the limits of a search (a "go" line's clock words, or its own move time), lets the time
// manager allot the move's time once, and hands the manager to the search. The main thread's iterative deepening
// asks it after each completed iteration whether another may start (the soft limit); the main thread's polls ask
// whether the search must stop now (the hard deadline, the node limit). The front end's input poll stops the clock
// ("stop") or grants the rest of a ponder search's time ("ponderhit"). Helper threads never read it.
#pragma once

#include <cstdint>
#include <optional>

// ---- Constants ----

// The clock budget keeps at least max(TIME_RESERVE_MS, 5 %) of the remaining time in hand for the poll interval,
// the unwinding of the search and the process overhead. Within that it is never set below MIN_BUDGET_MS; a
// clock that holds no more than its reserve gets a budget of 0, which still completes the first iteration.
constexpr int MIN_BUDGET_MS = 5;
constexpr int TIME_RESERVE_MS = 50;
// The time kept in hand on every move for what the search cannot see (the interface's and the operating
// system's delays between the clock and the engine): "Move Overhead" in ms, taken off the remaining time before
// the budget is allotted, and off a fixed move time. A timed search is never given less than MIN_HARD_LIMIT_MS
// (its first iteration completes in any case, so that a searched answer still comes).
constexpr int DEFAULT_MOVE_OVERHEAD_MS = 10;
constexpr int MAX_MOVE_OVERHEAD_MS = 5000;
constexpr int MIN_HARD_LIMIT_MS = 1;
// With "movestogo" the clock is shared among the moves to go plus this many spare moves; larger counts are read
// as this cap, which is the no-"movestogo" share.
constexpr int MOVES_TO_GO_SPARE = 2;
constexpr int MAX_MOVES_TO_GO = 38;
// At "ponderhit" a ponder search is granted this share of its budget (and of its soft window) again, from then on.
constexpr uint64_t PONDERHIT_SHARE_PERCENT = 70;
// The budget of a "go" line that names no limit at all, and the budget that stands for none.
constexpr uint64_t DEFAULT_BUDGET_MS = 6000;
constexpr uint64_t UNLIMITED_BUDGET_MS = 99999999;
// The selective search's clock limits: the soft limit is time / horizon + INCREMENT_SHARE_PERCENT of the
// increment, the horizon being SUDDEN_DEATH_HORIZON moves without "movestogo"; the hard limit HARD_LIMIT_SCALE
// soft limits, at most HARD_LIMIT_SHARE per cent of the clock.
constexpr int SUDDEN_DEATH_HORIZON = 25;
constexpr int INCREMENT_SHARE_PERCENT = 75;
constexpr int HARD_LIMIT_SCALE = 4;
constexpr int HARD_LIMIT_SHARE = 40;
// A poll stops the search when the clock plus this margin (ms) has passed the deadline (an alpha-beta poll, a
// quiescence poll). The margin never exceeds 1 / POLL_MARGIN_DIVISOR of the move's budget (a 10 ms budget polls
// with a 1 ms margin).
constexpr int POLL_MARGIN = 20;
constexpr int POLL_MARGIN_QS = 10;
constexpr int POLL_MARGIN_DIVISOR = 8;
// The soft limit's scale after each completed iteration (per cent of the soft window): a best move that just
// changed gets STABILITY_SCALE_MAX; every further iteration that keeps it takes STABILITY_SCALE_STEP off, down to
// STABILITY_SCALE_MIN. A score that fell from the iteration before adds FALLING_SCALE_PER_CP per cent per
// centipawn of the fall, counted up to FALLING_SCALE_CAP_CP centipawns.
constexpr int STABILITY_SCALE_MAX = 140;
constexpr int STABILITY_SCALE_STEP = 15;
constexpr int STABILITY_SCALE_MIN = 55;
constexpr int FALLING_SCALE_PER_CP = 1;
constexpr int FALLING_SCALE_CAP_CP = 60;
// With a single move to search the search stops after this depth, whatever the soft window left.
constexpr int SINGLE_REPLY_DEPTH = 4;

// ---- The limits a front end read ----

// The limit words of a "go" line, read wherever they stand on it. A clock word counts as given when a number
// follows it, whatever the number: a clock that reads 0 is an empty clock, not a missing one.
struct go_limits {
  std::optional<int> white_time, black_time;  // "wtime", "btime"
  int white_inc = 0, black_inc = 0;           // "winc", "binc", 0 when absent
  int moves_to_go = 0;                        // "movestogo", 0 when absent
  std::optional<int> move_time;               // "movetime": the time for this move
  int depth = 0, nodes = 0, mate = 0;         // "depth", "nodes", "mate"; 0 when absent or not positive
  bool infinite = false, ponder = false;
};

// The budget (ms) for a side with `time` ms on its clock and `inc` ms increment: inc + time / 40 with an
// increment, time / 30 without; with moves_left > 0, inc + time / (moves_left + MOVES_TO_GO_SPARE). Capped so
// that the move arrives inside the remaining time (0 when the clock holds no more than the reserve).
int clock_budget(int time, int inc, int moves_left = 0);
// The selective search's clock limits (ms) for a side with `time` ms on its clock, `inc` ms increment and
// `moves_left` moves to the next control (0: none). The soft limit is the time one move is expected to take; the
// search starts no iteration after it (scaled by how stable the best move is). The hard limit stops the search.
// Both stay within the cap of clock_budget, so the move arrives inside the remaining time.
struct clock_limits {
  int soft = 0, hard = 0;
};
clock_limits selective_clock_limits(int time, int inc, int moves_left = 0);
// The budget in ms of a search with the limits `g` and `color` (WHITE or BLACK) to move: none for "infinite";
// "movetime" less the overhead when given, whatever the clocks say; else the budget of the side to move's clock,
// less the overhead, when given; else none when the search has a limit of another kind (depth, nodes, mate), and
// DEFAULT_BUDGET_MS when it has no limit at all. A timed budget is at least MIN_HARD_LIMIT_MS.
uint64_t go_budget(const go_limits& g, int color, int move_overhead);

// ---- The clock of one search ----

struct time_manager {
  uint64_t start_time = 0;        // clock when the search started (ms)
  uint64_t deadline = 0;          // the hard deadline (ms); 0 means a stop was taken
  uint64_t budget = 15000;        // budget of this move in ms
  uint64_t ponderhit_budget = 0;  // PONDERHIT_SHARE_PERCENT of the budget, granted again at "ponderhit"
  // The selective search's soft limit: once an iteration completes after soft_start + soft_window (ms, scaled
  // by how stable the best move and its score are), no further iteration starts. soft_window 0 means none (fixed
  // move times, depth, node and mate searches, pondering before "ponderhit", the classic search).
  uint64_t soft_start = 0;
  uint64_t soft_window = 0;
  uint64_t ponderhit_soft = 0;          // the soft window granted at "ponderhit"
  uint64_t node_limit = 0;              // the search stops after about this many nodes (all threads); 0 = no limit
  int poll_margin = POLL_MARGIN;        // ms kept in hand at an alpha-beta poll
  int poll_margin_qs = POLL_MARGIN_QS;  // ms kept in hand at a quiescence poll
};

// Starts the clock of a search with the limits `g` for `color` to move: the budget of go_budget, the ponderhit
// budget, the start time and the deadline. The selective search on a clock gets selective_clock_limits instead:
// the hard limit as its budget and deadline, the soft limit as its soft window (granted at "ponderhit" when
// pondering, PONDERHIT_SHARE_PERCENT of each then); the classic search keeps the single budget. Both are
// allotted from the clock less `move_overhead` ms (0 .. MAX_MOVE_OVERHEAD_MS), and the hard limit is never below
// MIN_HARD_LIMIT_MS. Also takes the node limit of `g`.
void allot_time(time_manager* t, const go_limits& g, int color, bool classic, int move_overhead);
// Starts the clock of a search with a fixed budget of `budget_ms` (UINT64_MAX - start for none) and no soft
// window: the console's, the bench's, the data generator's and the tests' searches.
void start_clock(time_manager* t, uint64_t budget_ms, uint64_t node_limit = 0);
// "stop": the search ends at its next poll.
inline void stop_clock(time_manager* t) { t->deadline = 0; }
inline bool clock_stopped(const time_manager& t) { return t.deadline == 0; }
// "ponderhit" at `now`: the ponder search becomes a timed search with the granted budget and soft window.
void grant_ponderhit(time_manager* t, uint64_t now);
// After a completed iteration: true when no further iteration may start: the time since the soft window opened
// has passed the window scaled by the best move's stability (`stable`: completed iterations in a row that kept the
// best move) and by how far the score fell (`falling` centipawns below the iteration before). A single move to
// search (`root_moves`) ends the search at SINGLE_REPLY_DEPTH.
bool soft_limit_reached(const time_manager& t, uint64_t now, int root_moves, int depth, int stable, int falling);
// At a poll: true when the deadline less the margin (scaled down for small budgets, so that a short search still
// uses most of its time) has passed, or `nodes` reached the node limit.
bool hard_limit_reached(const time_manager& t, uint64_t now, int margin, uint64_t nodes);
