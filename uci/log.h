// The protocol log.
#pragma once

#include <cstdio>
#include <string>

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

inline FILE* log_out = nullptr;  // the open log, or none
inline int log_protocol =
    0;  // gate of received lines, positions, stack dumps and end-of-search blocks; the UCI driver sets it

// Creates log_file and writes its header when logging is 1; switches logging off silently when that fails.
void open_log(int day, int month, int year, int hour, int minute, int second);
void log_console_command(const std::string& word);
void log_received(const std::string& line);  // between searches
void log_received_in_search(const std::string& text);
void log_ponderhit(uint64_t deadline, uint64_t granted);
void log_position(const board_data* p);
void log_stack(const board_data* p);
void log_iteration(const search_state* s, int depth);
// `ponder`: the expected reply sent with the best move, or nullptr.
// A move answered from the book: the lines sent.
void log_book_move(const char* move, const char* ponder);
void log_end_of_search(const search_state* s, int depth_counter, move_entry best, const char* ponder = nullptr);
