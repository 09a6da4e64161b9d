// The configuration file "Mivo.cfg", read once at start-up.
#pragma once

#include "uci/settings.h"

// Configured piece values are clamped to 0..MAX_CONFIG_PIECE_VALUE: fifteen men of one side at most 300000,
// far below the mate scores and the 32-bit material fields.
constexpr int MAX_CONFIG_PIECE_VALUE = 20000;

// Reads "Mivo.cfg" from the current directory into `settings`. Returns 0, or 1 when closing the file failed.
int config(engine_settings* settings);
