// The UCI protocol driver.
#pragma once

#include <string>

#include "core/board.h"
#include "search/search.h"
#include "uci/settings.h"

// Runs the driver until "quit" or the end of input, with the engine's settings (the options write them).
void uci(engine_settings* settings);
// Handles one command line of the driver; returns false when the driver must end ("quit").
bool uci_command(engine_settings* settings, const std::string& line);
// The driver's position (its start position until uci() or a "position" command sets another).
const board_data& uci_driver_position();
// The driver's search state: its selective histories are kept from one "go" to the next and cleared by
// "ucinewgame" (its helpers' likewise, each their own).
const search_state& uci_driver_search();
