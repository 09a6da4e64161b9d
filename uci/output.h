// Search progress output: UCI info lines and the console status line.
#pragma once

inline int UCI_mode = 0;
inline int CONSOLE = 1;

void uci_output();
void depth_output(int depth);
void console_output();
void showtime(double seconds);
// Periodic progress line of the active front end (called by the search when update_output runs out).
void progress_output();
