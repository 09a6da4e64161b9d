/*
 * Reads the system's time of day, which jumps when the clock is set.
 */
#include "core/clock.h"

#include <sys/time.h>

uint64_t now_ms() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<uint64_t>(tv.tv_sec) * 1000 + static_cast<uint64_t>(tv.tv_usec) / 1000;
}
