// Fuzz target: the console command loop, console_loop(), fed one input as a whole session, in-process.
//
// Before every input the settings are reset to their start-up values, a fresh protocol log is opened and the
// console position is set to the start position; then the input becomes standard input and the loop runs until
// "quit", the end of input or the hand-over to the UCI driver ("uci") returns, its replies going to /dev/null.
// The engine's answers and "analyze" are capped at a small depth and node count whatever "st" or "sd" set, and
// the counting commands (perft, perft2, divide, divide2, testmovegen) at a small depth. A small perft suite
// stands in the scratch directory under the default name, so "testmovegen" without a file name reads it; a
// file named on the line is looked up in the scratch directory. No crash, no sanitizer report, no hang; after
// every input the UCI probe must still answer readyok and a legal best move of the start position.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "fuzz_session.h"

namespace {

// Two short suite lines (start position, and a position with castling and en passant at hand) and one that
// the checked reader refuses.
constexpr std::string_view SUITE =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 400 ;D3 8902\n"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 ;D1 48 ;D2 2039\n"
    "8/8/8/8/8/8/8/8 w - - 0 1 ;D1 0\n";

board_data console_position;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_session::start("console");
  ::close(fuzz_session::file_with("perftsuite.epd", SUITE.data(), SUITE.size()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_session::reset_settings();
  // The console position as main() sets it up.
  init(&console_position, fuzz_history());
  fenread(&console_position, START_FEN);
  sethash(&console_position);
  reset_sort_ply(&console_position);
  const int fd = fuzz_session::feed(data, size);
  console_loop(&console_position, &fuzz_session::session_settings);
  fuzz_session::end_feed(fd);
  fuzz_session::probe();
  fuzz_session::close_log();
  return 0;
}
