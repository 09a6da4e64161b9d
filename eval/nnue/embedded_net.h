// The net file built into the program: CMake turns the file named by MIVO_EMBEDDED_NET (by default the shipped
// net of eval/nnue/net/) into a generated source holding its bytes (scripts/embed_file.cmake), made again
// whenever the file changes.
#pragma once

#include <cstddef>
#include <string>

#include "eval/nnue/network.h"

// Whether the engine evaluates with the embedded network unless told otherwise: the "Use NNUE" option's default,
// and the evaluation of `mivo bench` and `mivo datagen` when they are given none.
constexpr int NNUE_BY_DEFAULT = 1;

extern const unsigned char mivo_embedded_net[];
extern const std::size_t mivo_embedded_net_size;

// Reads the embedded net into `out`, with nnue_read's checks. Returns an empty text or why it was refused.
std::string nnue_load_embedded(nnue_network* out);

// The embedded net, read once on first use and shared by every thread (nullptr if the build's net were refused,
// which the tests rule out).
const nnue_network* embedded_network();
