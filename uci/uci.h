// The UCI protocol driver.
#pragma once

#include <string>

#include "core/board.h"

inline board_data p2;  // the driver's position

// Depth range of the iterative deepening of "go": M_DEPTH (first) to S_DEPTH (last), both within 1..MAX_PLY.
inline int M_DEPTH = 1;
inline int S_DEPTH = MAX_PLY;

// Runs the driver until "quit" or the end of input.
void uci();
// Handles one command line of the driver; returns false when the driver must end ("quit").
bool uci_command(const std::string& line);
