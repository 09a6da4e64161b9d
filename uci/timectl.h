// Time allocation, the input poll of a running search, pondering, and the move-text reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/board.h"
#include "movegen/move.h"

inline int w_time = 0, b_time = 0, w_inc = 0, b_inc = 0;
inline uint64_t calctime = 15000;  // budget of this move in ms
inline uint64_t bkup_time = 0;     // 70 per cent of the budget, granted again at "ponderhit"
inline int ponder_mode = 0;
inline int PONDER_STOP = 0;
inline int quit_requested = 0;     // "quit" (or the end of input) arrived during a search
inline move_entry list2[MAX_MOVES];   // scan_input's move list
inline move_entry list22[MAX_MOVES];  // the console's move list

// Polls standard input without blocking; returns 1 when the search must stop now.
int check_input();
// Index of the move `text` (coordinate notation, at most five characters read) in the legal move list of the
// position (left in list2), or -1.
int scan_input(std::string_view text, board_data position);
