// The millisecond wall clock: seconds * 1000 + microseconds / 1000.
#pragma once

#include <cstdint>

uint64_t now_ms();
