// Search progress output: UCI info lines and the console status line.
#pragma once

#include <cstddef>

#include "movegen/move.h"

inline int UCI_mode = 0;
inline int CONSOLE = 1;

void uci_output();
void depth_output(int depth);
void console_output();
void showtime(double seconds);
// Periodic progress line of the active front end (called by the search when update_output runs out).
void progress_output();

// Writes `m` in coordinate notation ("e2e4", "e7e8q") into `out` (NUL-terminated, at most 5 characters) and
// returns its length. With upper_white the promotion letter of a white move is upper case (console), otherwise
// lower case for both colours (UCI). A square that is not a playing square writes nothing.
int move_text(move_entry m, bool upper_white, char* out, std::size_t size);
// Milliseconds since start_search (0 if the clock reads earlier).
double elapsed_ms();
// Nodes per second of the search after `elapsed` milliseconds, as the info lines show it: 0 while no whole
// millisecond has passed.
double node_rate(double elapsed);
