// Fuzz target: the UCI driver, uci(), fed one input as a whole session, in-process.
//
// Before every input the settings an input may change are reset to their start-up values and a fresh protocol
// log is opened (logging is on by default); then the input becomes the driver's standard input and the driver
// runs until "quit" or the end of input, its replies going to /dev/null. Searches are capped at a small depth
// and node count whatever the "go" line asks ("go infinite", "go movetime 100000", huge clocks), so an input
// runs in milliseconds. No crash, no sanitizer report, no hang; afterwards the probe ("isready",
// "position startpos", "go depth 1") must still answer readyok and a legal best move of the start position.
#include <cstddef>
#include <cstdint>

#include "fuzz_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_session::start("uci");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_session::reset_settings();
  const int fd = fuzz_session::feed(data, size);
  uci(&fuzz_session::session_settings);
  fuzz_session::end_feed(fd);
  fuzz_session::probe();
  fuzz_session::close_log();
  return 0;
}
