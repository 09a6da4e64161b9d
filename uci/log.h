// The protocol log.
#pragma once

#include <cstdio>
#include <string>

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"
#include "uci/settings.h"

// The log is one file of the process, opened once at start-up. Its writes pass two gates: the protocol gate
// (received lines, positions, stack dumps, book answers and end-of-search blocks; the UCI driver opens it and the
// "Logging" option switches it) and the logging switch (console commands and iteration records; the "Logging"
// setting at start-up and the option).

// Opens settings->log_file and writes its header when settings->logging is 1: a new file, or one that holds a Mivo
// log already (the new session is appended). Any other existing file is never written (a warning on standard
// error), nor a symbolic link followed. When the log cannot be opened it stays closed and settings->logging is
// switched off.
void open_log(engine_settings* settings, int day, int month, int year, int hour, int minute, int second);
// The ten lines of the classic evaluation's piece values, each after a line feed, as the log header and the
// console's "values" show them ("white pawn: 100" ... "black pawn: 100", black's as positive numbers).
void write_piece_values(FILE* out, const piece_values& values);
// True while the log is open.
bool log_is_open();
void set_log_protocol(bool on);
void set_logging(bool on);
// Writes out what the log holds in its buffer.
void flush_log();
// Closes the log (harnesses that run many sessions in one process).
void close_log();
// A line of its own about the start-up (the configuration file's reports), under the logging switch.
void log_note(const std::string& text);
void log_console_command(const std::string& word);
// Text the UCI driver keeps off standard output (the acknowledgements of "setoption"), as it stands, under the
// protocol gate. Between hold_protocol_text() and release_protocol_text() the text is kept back and written at
// the release, if the gates are still open then: an option that switches the log off leaves no trace of itself.
void log_protocol_text(const std::string& text);
void hold_protocol_text();
void release_protocol_text();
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
