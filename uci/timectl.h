// Time allocation, the input poll of a running search, pondering, and the move-text reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

inline int ponder_mode = 0;  // the "ponder" option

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

// Longest input line taken in one piece: room for a move list as long as the longest game the history holds.
constexpr std::size_t INPUT_LINE_LIMIT = 1 << 18;
// The clock budget keeps at least max(TIME_RESERVE_MS, 5 %) of the remaining time in hand for the poll interval,
// the unwinding of the search and the process overhead. Within that it is never set below MIN_BUDGET_MS; a
// clock that holds no more than its reserve gets a budget of 0, which still completes the first iteration.
constexpr int MIN_BUDGET_MS = 5;
constexpr int TIME_RESERVE_MS = 50;
// With "movestogo" the clock is shared among the moves to go plus this many spare moves; larger counts are read
// as this cap, which is the no-"movestogo" share.
constexpr int MOVES_TO_GO_SPARE = 2;
constexpr int MAX_MOVES_TO_GO = 38;
// At "ponderhit" a ponder search is granted this share of its budget (and of its soft window) again, from then on.
constexpr uint64_t PONDERHIT_SHARE_PERCENT = 70;
// The budget of a "go" line that names no limit at all, and the budget that stands for none.
constexpr uint64_t DEFAULT_BUDGET_MS = 6000;
constexpr uint64_t UNLIMITED_BUDGET_MS = 99999999;

// Polls standard input without blocking; returns 1 when the search must stop now. Under UCI "isready" is
// answered at once; other lines are kept (defer_line) and handled in order after the search. "stop" clears the
// deadline of `s`, "ponderhit" moves it. The search's input callback.
int check_input(search_state* s);
// Index of the move `text` (coordinate notation, at most five characters read) in the legal move list of the
// position, which is written into `list` (room for MAX_MOVES), or -1. A promotion letter picks that promotion;
// after a move that is not a promotion it makes the text illegal.
int scan_input(std::string_view text, board_data position, move_entry* list);

// The budget (ms) for a side with `time` ms on its clock and `inc` ms increment: inc + time / 40 with an
// increment, time / 30 without; with moves_left > 0, inc + time / (moves_left + MOVES_TO_GO_SPARE). Capped so
// that the move arrives inside the remaining time (0 when the clock holds no more than the reserve).
int clock_budget(int time, int inc, int moves_left = 0);
// The selective search's clock limits (ms) for a side with `time` ms on its clock, `inc` ms increment and
// `moves_left` moves to the next control (0: none). The soft limit is the time one move is expected to take:
// time / horizon + 3/4 of the increment, the horizon being SUDDEN_DEATH_HORIZON moves without "movestogo" and the
// moves to go plus MOVES_TO_GO_SPARE with it; the search starts no iteration after it (scaled by how stable the
// best move is). The hard limit, HARD_LIMIT_SCALE soft limits but at most HARD_LIMIT_SHARE per cent of the clock,
// stops the search. Both stay within the cap of clock_budget, so the move arrives inside the remaining time.
struct clock_limits {
  int soft = 0, hard = 0;
};
constexpr int SUDDEN_DEATH_HORIZON = 25;
constexpr int INCREMENT_SHARE_PERCENT = 75;
constexpr int HARD_LIMIT_SCALE = 4;
constexpr int HARD_LIMIT_SHARE = 40;
clock_limits selective_clock_limits(int time, int inc, int moves_left = 0);
// Reads the limit words of a "go" line (the words after "go"); other words, "searchmoves" and its moves
// among them, are passed over.
go_limits read_go_limits(std::string_view line);
// The budget in ms of a search with the limits `g` and `color` to move: none for "infinite"; "movetime" when
// given, whatever the clocks say; else the budget of the side to move's clock when given; else none when the
// search has a limit of another kind (depth, nodes, mate), and DEFAULT_BUDGET_MS when it has no limit at all.
uint64_t go_budget(const go_limits& g, int color);
// Sets the budget of `s` from `g` (go_budget for the side to move of `p`), the ponderhit budget, the start time
// and the deadline. The selective search on a clock gets selective_clock_limits instead: the hard limit as its
// budget and deadline, the soft limit as its soft window (granted at "ponderhit" when pondering, 70 per cent of
// each then); the classic search keeps the single budget.
void allot_time(search_state* s, const board_data* p, const go_limits& g);
// Blocks until a held answer may be given ("stop", "ponderhit", "quit" or the end of input).
void wait_for_release(search_state* s);
