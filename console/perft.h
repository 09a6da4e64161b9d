// Perft, divide and the perft test suite.
#pragma once

#include <cstdint>
#include <string>

#include "core/board.h"
#include "movegen/move.h"

// The running sums of one perft or divide command, made fresh (all 0) by each command.
struct perft_counters {
  uint64_t nodes = 0;             // perft's running sum of the counts below the root's children
  uint64_t upper = 0, lower = 0;  // bench: N(1) + ... + N(d + 1) and N(1) + ... + N(d); divide's totals
  uint64_t result[MAX_MOVES] = {}, result2[MAX_MOVES] = {};  // per root move: divide2's and divide3's counts
};

// Deepest count the console commands make, for test harnesses that must bound every command of an arbitrary
// session (the fuzz targets): "perft", "perft2", "divide" and "divide2" refuse a deeper depth as out of range,
// and "testmovegen" counts a suite line only up to this depth. 0 means no cap, the default: the program never
// sets it.
inline int harness_perft_depth_cap = 0;

// d = 0: the number of legal moves. d > 0: makes each legal move, adds perft(d - 1) to c->nodes, returns the
// number of legal moves.
uint64_t perft(board_data* p, int d, perft_counters* c);
uint64_t bench(board_data* p, int d, perft_counters* c);
uint64_t perft_total(board_data* p, int d);
int divide(board_data* p, int d, perft_counters* c);
int divide2(board_data* p, int d, perft_counters* c);
int divide3(board_data* p, int d, perft_counters* c);

// Console commands; `line` is the whole command line.
void cmd_perft(board_data* p, const std::string& line);
void cmd_perft2(board_data* p, const std::string& line);
void cmd_divide(board_data* p, const std::string& line);
void cmd_divide2(board_data* p, const std::string& line);
void cmd_testmovegen(board_data* p, const std::string& line);
