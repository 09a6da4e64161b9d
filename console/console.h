// The console front end: start-up, the command loop and its commands.
#pragma once

#include <string>

#include "core/board.h"
#include "uci/settings.h"

void help_info();
// Runs the command loop on the console position until "quit", "uci" or the end of input; returns main's status.
int console_loop(board_data* p, engine_settings* settings);
