// The net file built into the program: CMake turns the file named by MIVO_EMBEDDED_NET (by default the shipped
// net of eval/nnue/net/) into a generated source holding its bytes (scripts/embed_file.cmake), made again
// whenever the file changes.
#pragma once

#include <cstddef>
#include <string>

#include "eval/nnue/network.h"

extern const unsigned char mivo_embedded_net[];
extern const std::size_t mivo_embedded_net_size;

// Reads the embedded net into `out`, with nnue_read's checks. Returns an empty text or why it was refused.
std::string nnue_load_embedded(nnue_network* out);
