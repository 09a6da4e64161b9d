// Search progress output: UCI info lines and the console status line.
#pragma once

#include <cstddef>

#include "movegen/move.h"
#include "search/search.h"

// A score as the info lines write it: "cp" and centipawns, or "mate" and the moves to mate, negative when the
// side to move is the one mated.
struct score_field {
  const char* unit;
  int value;
};
score_field score_of(int v);

// The output functions' `wdl_material`: the material on the board of the position searched (wdl_material of
// uci/wdl.h) when the score fields carry "wdl W D L" after them ("UCI_ShowWDL"), NO_WDL when they carry none.
constexpr int NO_WDL = -1;

// The periodic progress lines (the search's progress callbacks of the UCI driver and of the console). The UCI
// line carries the score of the last completed iteration, none before the first; the console line the root's
// own score (search_state::root_score) beside its best move, blank before the root of this search has one.
void uci_output(const search_state* s, int wdl_material = NO_WDL);
void console_output(const search_state* s);
// The line of a completed iteration: depth, selective depth, nodes, speed, score, time and main line.
// Every score field is "score cp V" or "score mate N", then "wdl W D L" unless wdl_material is NO_WDL.
void depth_output(const search_state* s, int depth, int wdl_material = NO_WDL);
// The lines of a completed MultiPV iteration (search_state::lines), best first, one per line: depth, the line's
// selective depth, "multipv" and its number from 1, its score, nodes, speed, table fill, time and its moves.
void multipv_output(const search_state* s, int depth, int wdl_material = NO_WDL);
void showtime(double seconds);

// Writes `m` in coordinate notation ("e2e4", "e7e8q") into `out` (NUL-terminated, at most 5 characters) and
// returns its length. With upper_white the promotion letter of a white move is upper case (console), otherwise
// lower case for both colours (UCI). A square that is not a playing square writes nothing.
int move_text(move_entry m, bool upper_white, char* out, std::size_t size);
// Milliseconds since the search started (0 if the clock reads earlier, or for a state without a clock).
double elapsed_ms(const search_state* s);
// Nodes per second of the search after `elapsed` milliseconds, as the info lines show it: 0 while no whole
// millisecond has passed.
double node_rate(const search_state* s, double elapsed);
