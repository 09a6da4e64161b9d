// The UCI protocol driver.
#pragma once

#include <string>

#include "core/board.h"

inline board_data uci_position;  // the driver's position

// Runs the driver until "quit" or the end of input.
void uci();
// Handles one command line of the driver; returns false when the driver must end ("quit").
bool uci_command(const std::string& line);
