// Perft, divide and the perft test suite.
#pragma once

#include <cstdint>
#include <string>

#include "core/board.h"
#include "movegen/move.h"

inline uint64_t nodes = 0, upper = 0, lower = 0;
inline uint64_t result[MAX_MOVES], result2[MAX_MOVES];

// Deepest count the console commands make, for test harnesses that must bound every command of an arbitrary
// session (the fuzz targets): "perft", "perft2", "divide" and "divide2" refuse a deeper depth as out of range,
// and "testmovegen" counts a suite line only up to this depth. 0 means no cap, the default: the program never
// sets it.
inline int harness_perft_depth_cap = 0;

// d = 0: the number of legal moves. d > 0: makes each legal move, adds perft(d - 1) to `nodes`, returns the
// number of legal moves.
uint64_t perft(board_data* p, int d);
uint64_t bench(board_data* p, int d);
uint64_t perft_total(board_data* p, int d);
int divide(board_data* p, int d);
int divide2(board_data* p, int d);
int divide3(board_data* p, int d);

// Console commands; `line` is the whole command line.
void cmd_perft(board_data* p, const std::string& line);
void cmd_perft2(board_data* p, const std::string& line);
void cmd_divide(board_data* p, const std::string& line);
void cmd_divide2(board_data* p, const std::string& line);
void cmd_testmovegen(board_data* p, const std::string& line);
