// The UCI protocol driver.
#pragma once

#include "core/board.h"

inline board_data p2;  // the driver's position

// Runs the driver until "quit" or the end of input.
void uci();
