// Shared pieces of the session targets (fuzz_uci, fuzz_console): a front end's command loop fed one input as
// its whole standard input, in-process, then a fixed probe of the UCI driver.
//
// Everything happens in a private scratch directory (made at start-up under $TMPDIR or /tmp, the current
// directory from then on), so that the protocol log, the perft suite's result file and any file a command names
// stay there. Standard output goes to /dev/null, except during the probe, whose output goes to a file that is
// read back and checked. Every search is capped (harness_search_caps) and so is every perft count
// (harness_perft_depth_cap), so that one input runs in milliseconds whatever limits it asks for; UCI lines are
// limited to INPUT_LINE_CAP characters (harness_input_line_limit), so that inputs reach the limit.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/perft.h"
#include "console/play.h"
#include "core/board.h"
#include "eval/position.h"
#include "fuzz_support.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/movegen.h"
#include "search/iterate.h"
#include "search/search.h"
#include "uci/config.h"
#include "uci/engine_book.h"
#include "uci/input.h"
#include "uci/log.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/poll.h"
#include "uci/uci.h"

namespace fuzz_session {

// Caps of every search and count: depth 3 and 2048 nodes keep a search of the sanitizer build within a
// few milliseconds, and still run iterative deepening, the quiescence search and the polls of the input.
constexpr int SEARCH_DEPTH_CAP = 3;
constexpr uint64_t SEARCH_NODE_CAP = 2048;
constexpr int PERFT_DEPTH_CAP = 3;
// The longest UCI line taken: short enough that the inputs reach it (the console's own limit is 249).
constexpr std::size_t INPUT_LINE_CAP = 600;
// One search thread: an input runs the same way every time it is replayed.
constexpr int SEARCH_THREAD_CAP = 1;

// What the probe sends after every input (probe() checks the replies).
constexpr std::string_view PROBE = "isready\nposition startpos\ngo depth 1\n";

inline int null_output = -1;                  // /dev/null, standard output between probes
inline std::vector<std::string> start_moves;  // the legal moves of the start position, as UCI writes them
inline engine_settings session_settings;      // the settings of the session under test

// Writes `size` bytes as the file `name` in the scratch directory and opens it for reading.
inline int file_with(const char* name, const void* data, std::size_t size) {
  const int out = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  require(out >= 0, "cannot create an input file in the scratch directory");
  const char* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(out, bytes + done, size - done);
    require(n > 0, "cannot write an input file");
    done += static_cast<std::size_t>(n);
  }
  require(::close(out) == 0, "cannot close an input file");
  const int in = ::open(name, O_RDONLY);
  require(in >= 0, "cannot open an input file");
  return in;
}

// The start-up of a session target: scratch directory, silent standard output, the engine's tables, the caps.
inline void start(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mivo-fuzz-" + tag + "-XXXXXX";
  require(mkdtemp(scratch.data()) != nullptr, "cannot make the scratch directory");
  require(chdir(scratch.c_str()) == 0, "cannot enter the scratch directory");

  // The program's replies leave unbuffered (as main() and the driver set it), so that switching descriptor 1
  // between /dev/null and the probe's file takes effect at once. The fuzzer reports on stderr.
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  null_output = ::open("/dev/null", O_WRONLY);
  require(null_output >= 0 && ::dup2(null_output, 1) == 1, "cannot silence stdout");
  // Nothing may read the fuzzer's own standard input ("testmovegen /dev/stdin").
  const int null_input = ::open("/dev/null", O_RDONLY);
  require(null_input >= 0 && ::dup2(null_input, 0) == 0, "cannot detach stdin");
  ::close(null_input);

  board_data position{};
  start_engine(&position);
  move_list list;
  const int n = makemovelist(&position, list);
  for (int i = 0; i < n; ++i) {
    char text[8];
    move_text(list[i], false, text, sizeof text);
    start_moves.emplace_back(text);
  }

  harness_search_caps = {SEARCH_DEPTH_CAP, SEARCH_NODE_CAP, SEARCH_THREAD_CAP};
  harness_perft_depth_cap = PERFT_DEPTH_CAP;
  harness_input_line_limit = INPUT_LINE_CAP;
}

// The settings an input may change, back to the program's start-up values (console/main.cpp, the option table),
// and a fresh protocol log in the scratch directory: inputs stay independent of each other.
inline void reset_settings() {
  session_settings = engine_settings{};
  load_engine_book(session_settings);  // off: drops a book an earlier session loaded
  // A small table, emptied, so that every session starts alike and quickly.
  session_settings.hash_mb = 1;
  resize_engine_table(session_settings.hash_mb);
  tt_clear(&engine_table());
  resize_engine_pool(session_settings.threads);
  set_log_protocol(false);
  // The console's limits and its poll's flags of a search that saw "quit" (the program would have ended).
  reset_console_limits();
  reset_search(&console_search());
  open_log(&session_settings, 15, 12, 2026, 12, 0, 0);
}

inline void close_log() { ::close_log(); }

// The reader's next bytes are `data`: the input of one session. Returns the descriptor for end_feed().
inline int feed(const void* data, std::size_t size) {
  const int fd = file_with("session.in", data, size);
  reset_input_for_tests(fd);
  return fd;
}

inline void end_feed(int fd) {
  reset_input_for_tests(0);
  ::close(fd);
}

// Runs the probe through the UCI driver's command handler, as its loop would, on whatever state the input left,
// and checks the replies: "readyok", then a "bestmove" with a legal move of the start position.
inline void probe() {
  const int in = file_with("probe.in", PROBE.data(), PROBE.size());
  reset_input_for_tests(in);
  const int out = ::open("probe.out", O_RDWR | O_CREAT | O_TRUNC, 0600);
  require(out >= 0 && ::dup2(out, 1) == 1, "cannot capture the probe's output");
  std::string line;
  while (read_line(line, INPUT_LINE_LIMIT))
    if (!line.empty() && !uci_command(&session_settings, line)) break;
  std::fflush(stdout);
  require(::dup2(null_output, 1) == 1, "cannot silence stdout again");
  reset_input_for_tests(0);
  ::close(in);

  std::string text;
  char chunk[4096];
  require(::lseek(out, 0, SEEK_SET) == 0, "cannot rewind the probe's output");
  for (ssize_t n; (n = ::read(out, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(out);

  const std::size_t ready = text.find("readyok\n");
  require(ready != std::string::npos && (ready == 0 || text[ready - 1] == '\n'), "the probe got no readyok");
  const std::size_t best = text.find("\nbestmove ", ready);
  require(best != std::string::npos, "the probe got no bestmove after readyok");
  std::string_view rest = std::string_view(text).substr(best + 10);
  const std::string_view move = rest.substr(0, rest.find_first_of(" \n"));
  bool legal = false;
  for (const std::string& m : start_moves) legal = legal || move == m;
  require(legal, "the probe's bestmove is not a legal move of the start position");
}

}  // namespace fuzz_session
