// Fuzz target: the configuration file reader, config(), on arbitrary bytes as "Mivo.cfg".
//
// The target works in a private temporary directory (made at start-up under $TMPDIR or /tmp, the current
// directory from then on) and writes every input there as Mivo.cfg. After reading, every setting must lie in its
// range: piece values clamped to 0..MAX_CONFIG_PIECE_VALUE with the colour's sign, the kings' and the border's
// values untouched, the null-move reduction 0..MAX_NULL_MOVE_REDUCTION, the switches 0 or 1, the counts not negative,
// the log file name one word of a line piece. The settings are reset before every read, and a second read of the same
// file must give the same settings.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/board.h"
#include "fuzz_support.h"
#include "search/search.h"
#include "uci/config.h"

namespace {

// The longest piece of a line the reader takes at once; a file name is a part of one.
constexpr std::size_t LONGEST_LINE_PIECE = 249;

struct settings {
  std::array<int, 15> values;
  int null_move, logging, own, depth, hash;
  std::string log_name;
  int threads;
  bool operator==(const settings&) const = default;
};

// The settings object config() writes.
engine_settings config_settings;

settings read_settings() {
  const engine_settings& e = config_settings;
  return {e.classic_values, e.null_move_reduction, e.logging, e.own_book, e.book_depth, e.hash_mb, e.log_file,
          e.threads};
}

// The values main() sets before it reads the configuration.
void reset_settings() {
  config_settings = engine_settings{};
  config_settings.hash_mb = 0;
}

void write_config_file(const uint8_t* data, size_t size) {
  FILE* f = std::fopen("Mivo.cfg", "wb");
  require(f != nullptr, "cannot create Mivo.cfg in the scratch directory");
  require(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write Mivo.cfg");
  require(std::fclose(f) == 0, "cannot close Mivo.cfg");
}

void check_ranges(const settings& s) {
  static constexpr int officers_and_pawns[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
  for (int code : officers_and_pawns) {
    const int white = s.values[code + 7], black = s.values[-code + 7];
    require(white >= 0 && white <= MAX_CONFIG_PIECE_VALUE, "a white piece value out of 0..MAX_CONFIG_PIECE_VALUE");
    require(black <= 0 && black >= -MAX_CONFIG_PIECE_VALUE, "a black piece value out of -MAX_CONFIG_PIECE_VALUE..0");
  }
  for (int index : {0, 7, 14}) require(s.values[index] == 0, "the value of the empty square or the border changed");
  require(s.values[KING + 7] == KING_VALUE && s.values[-KING + 7] == -KING_VALUE, "a king value changed");
  require(s.null_move >= 0 && s.null_move <= MAX_NULL_MOVE_REDUCTION, "the null-move reduction out of range");
  require(s.logging == 0 || s.logging == 1, "Logging is not a switch");
  require(s.own == 0 || s.own == 1, "OwnBook is not a switch");
  require(s.depth >= 0 && s.hash >= 0, "a negative BookDepth or Hash");
  require(s.threads >= 1 && s.threads <= MAX_SEARCH_THREADS, "Threads out of 1..MAX_SEARCH_THREADS");
  require(s.log_name.size() < LONGEST_LINE_PIECE, "a log file name longer than a line piece");
  require(s.log_name.find_first_of(" \r\n") == std::string::npos, "a log file name with a blank or a line end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mivo-fuzz-config-XXXXXX";
  require(mkdtemp(scratch.data()) != nullptr, "cannot make the scratch directory");
  require(chdir(scratch.c_str()) == 0, "cannot enter the scratch directory");
  // config() reports on stdout; the fuzzer's own output is on stderr.
  require(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence stdout");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_config_file(data, size);
  reset_settings();
  require(config(&config_settings) == 0, "config() failed on a readable file");
  const settings first = read_settings();
  check_ranges(first);

  reset_settings();
  require(config(&config_settings) == 0, "config() failed on the second read");
  require(read_settings() == first, "two reads of the same file gave different settings");
  reset_settings();
  return 0;
}
