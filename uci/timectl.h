// Time allocation, the input poll of a running search, pondering, and the move-text reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

inline int w_time = 0, b_time = 0, w_inc = 0, b_inc = 0;
inline int moves_to_go = 0;  // "movestogo" of the last "go", 0 when absent
inline int ponder_mode = 0;
inline int ponder_stop = 0;
// "quit" arrived during a search: the search ends and answers, then the program ends (the UCI driver first
// handles the lines kept before "quit", which the poll puts back behind them).
inline int quit_requested = 0;
inline move_entry input_moves[MAX_MOVES];    // scan_input's move list
inline move_entry console_moves[MAX_MOVES];  // the console's move list

// Set by the front end before a search; the poll clears them.
// hold_answer: the search must not answer on its own ("go infinite", "go ponder"): a search that finishes
// early waits for "stop", "ponderhit" or "quit" before its best move is printed.
inline int hold_answer = 0;
// pondering: a "go ponder" search that has not seen "ponderhit" yet.
inline int pondering = 0;
// stop_at_end_of_input: only a command would end this search (infinite, ponder, mate, console analysis), so
// the end of input stops it as "stop" would. Other searches run to their limit when the input ends.
inline int stop_at_end_of_input = 0;

// go_deferred: a "go" read during this search was put back for later. The lines after it ("stop", "quit",
// "isready" included) belong to that later search, so the poll reads no further until it runs. A "go" that
// arrives during a search only a command would end (infinite, ponder, mate) ends it as "stop" would.
// Cleared by every "go".
inline int go_deferred = 0;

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
// position (left in input_moves), or -1. A promotion letter picks that promotion; after a move that is not a
// promotion it makes the text illegal.
int scan_input(std::string_view text, board_data position);

// The budget (ms) for a side with `time` ms on its clock and `inc` ms increment: inc + time / 40 with an
// increment, time / 30 without; with moves_left > 0, inc + time / (moves_left + MOVES_TO_GO_SPARE). Capped so
// that the move arrives inside the remaining time.
int clock_budget(int time, int inc, int moves_left = 0);
// Reads the clock words (wtime, btime, winc, binc, movestogo) anywhere in a "go" line into w_time, b_time, w_inc,
// b_inc and moves_to_go.
void read_clock_words(std::string_view line);
// Turns the clock figures into budgets, lets the budget of the side to move replace s->budget, and sets the
// ponderhit budget, the start time and the deadline of `s`.
void allot_time(search_state* s, const board_data* p);
// Blocks until a held answer may be given ("stop", "ponderhit", "quit" or the end of input).
void wait_for_release(search_state* s);
