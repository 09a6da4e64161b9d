// Reading the limit words of a "go" line.
#pragma once

#include <string_view>

#include "search/timeman.h"

// Reads the limit words of a "go" line (the words after "go"), wherever they stand; other words, "searchmoves"
// and its moves among them, are passed over.
go_limits read_go_limits(std::string_view line);
