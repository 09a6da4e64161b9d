// Time allocation, the input poll of a running search, pondering, and the move-text reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

inline int ponder_mode = 0;  // the "ponder" option

// The clock words of a "go" line.
struct go_clock {
  int white_time = 0, black_time = 0, white_inc = 0, black_inc = 0;
  int moves_to_go = 0;  // "movestogo", 0 when absent
};

// Longest input line taken in one piece: room for a move list as long as the longest game the history holds.
constexpr std::size_t INPUT_LINE_LIMIT = 1 << 18;
// The clock budget is never set below this many ms, and keeps at least max(TIME_RESERVE_MS, 5 %) of the
// remaining time in hand for the poll interval, the unwinding of the search and the process overhead.
constexpr int MIN_BUDGET_MS = 5;
constexpr int TIME_RESERVE_MS = 50;
// With "movestogo" the clock is shared among the moves to go plus this many spare moves; larger counts are read
// as this cap, which is the no-"movestogo" share.
constexpr int MOVES_TO_GO_SPARE = 2;
constexpr int MAX_MOVES_TO_GO = 38;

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
// that the move arrives inside the remaining time.
int clock_budget(int time, int inc, int moves_left = 0);
// Reads the clock words (wtime, btime, winc, binc, movestogo) anywhere in a "go" line.
go_clock read_clock_words(std::string_view line);
// Turns the clock figures into budgets, lets the budget of the side to move replace s->budget, and sets the
// ponderhit budget, the start time and the deadline of `s`.
void allot_time(search_state* s, const board_data* p, const go_clock& c);
// Blocks until a held answer may be given ("stop", "ponderhit", "quit" or the end of input).
void wait_for_release(search_state* s);
