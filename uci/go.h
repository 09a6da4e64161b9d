// Reading the limit words of a "go" line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/timeman.h"

// Reads the limit words of a "go" line (the words after "go"), wherever they stand; other words, "searchmoves"
// and its moves among them, are passed over. A limit word without a number after it is ignored, and so is a mate
// count below 1; a depth or node count below 1 is read as 1 (the nearest sound limit: every answer comes from a
// completed depth-1 search). Each such word adds a line to *notes (when given), for the driver's "info string".
go_limits read_go_limits(std::string_view line, std::vector<std::string>* notes = nullptr);
