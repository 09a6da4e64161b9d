// The configuration file "Mivo.cfg", read once at start-up.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "uci/settings.h"

// Configured piece values must lie in 0..MAX_CONFIG_PIECE_VALUE: fifteen men of one side at most 300000, far below
// the mate scores and the 32-bit material fields.
constexpr int MAX_CONFIG_PIECE_VALUE = 20000;

// Reads "Mivo.cfg" from the current directory into `settings`, if there is one ("loading: Mivo.cfg" on standard
// output). Each line is "key = value" with blanks or tabs around key and value, the key one of the names below
// as a whole word; blank lines and lines starting with "#" or ";" are comments. A value that is not of its key's
// kind or outside its range, a key without "=" and an unknown key are reported, one line each
// ("Mivo.cfg line N: <line>: <what>"), to `report_to` (when not null) and kept for the log (config_reports()),
// and the setting keeps its value. Keys: Nullmove (0..9), WhitePawn .. BlackPawn (0..MAX_CONFIG_PIECE_VALUE,
// black values stored negated), Logging, ClassicMode (1, 0, true, false), Logfile, BookFile (a file name without
// blanks), OwnBook, Ponder (as Logging, or the key alone for on; Ponder has no effect), BookDepth (0..999), Hash
// (0..65536), Threads (1..1024). A missing file is no warning; one that exists but cannot be read is
// ("warning: couldn't open Mivo.cfg" to `report_to`). Returns 0, or 1 when closing the file failed.
int config(engine_settings* settings, FILE* report_to = stderr);

// The reports of the last config(), in order.
const std::vector<std::string>& config_reports();
// True when the last config() read a file.
bool config_file_read();
