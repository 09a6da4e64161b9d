// The console's perft and divide commands and the perft test suite (the counting itself: movegen/perft.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/board.h"
#include "movegen/move.h"
#include "movegen/perft.h"

int divide(board_data* p, int d, perft_counters* c);
int divide2(board_data* p, int d, perft_counters* c);
int divide3(board_data* p, int d, perft_counters* c);

// Console commands; `line` is the whole command line.
void cmd_perft(board_data* p, const std::string& line);
void cmd_perft2(board_data* p, const std::string& line);
void cmd_divide(board_data* p, const std::string& line);
void cmd_divide2(board_data* p, const std::string& line);
void cmd_testmovegen(board_data* p, const std::string& line);
