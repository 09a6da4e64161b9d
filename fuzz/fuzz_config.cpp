// Fuzz target: the configuration file reader, config(), on arbitrary bytes as "Mivo.cfg".
//
// The target works in a private temporary directory (made at start-up under $TMPDIR or /tmp, the current
// directory from then on) and writes every input there as Mivo.cfg. After reading, every setting must lie in its
// advertised range: piece values in 0..MAX_CONFIG_PIECE_VALUE with the colour's sign, the kings' and the border's
// values untouched, the null-move reduction 0..MAX_NULL_MOVE_REDUCTION, the switches 0 or 1, BookDepth
// 0..MAX_BOOK_DEPTH, Hash 0..MAX_HASH_MB, Threads 1..MAX_SEARCH_THREADS, the file names non-empty words of at most 255
// characters. The settings are reset before every read, and a second read of the same file must give the same settings
// and reports.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/board.h"
#include "fuzz_support.h"
#include "search/search.h"
#include "uci/config.h"

namespace {

// The longest file name the reader takes.
constexpr std::size_t LONGEST_FILE_NAME = 255;

struct settings {
  std::array<int, 15> values;
  int null_move, logging, own, depth, hash;
  std::string log_name;
  int threads, classic;
  std::string book_name;
  bool operator==(const settings&) const = default;
};

// The settings object config() writes.
engine_settings config_settings;

settings read_settings() {
  const engine_settings& e = config_settings;
  return {e.classic_values,  e.null_move_reduction,
          e.logging,    e.own_book,
          e.book_depth, e.hash_mb,
          e.log_file,   e.threads,
          e.classic,    e.book_file};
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
  require(s.classic == 0 || s.classic == 1, "ClassicMode is not a switch");
  require(s.depth >= 0 && s.depth <= MAX_BOOK_DEPTH, "BookDepth out of 0..MAX_BOOK_DEPTH");
  require(s.hash >= 0 && s.hash <= MAX_HASH_MB, "Hash out of 0..MAX_HASH_MB");
  require(s.threads >= 1 && s.threads <= MAX_SEARCH_THREADS, "Threads out of 1..MAX_SEARCH_THREADS");
  for (const std::string* name : {&s.log_name, &s.book_name}) {
    require(!name->empty() && name->size() <= LONGEST_FILE_NAME, "a file name empty or longer than 255");
    require(name->find_first_of(" \t\r\n") == std::string::npos, "a file name with a blank or a line end");
  }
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
  require(config(&config_settings, nullptr) == 0, "config() failed on a readable file");
  const settings first = read_settings();
  const std::vector<std::string> reports = config_reports();
  check_ranges(first);

  reset_settings();
  require(config(&config_settings, nullptr) == 0, "config() failed on the second read");
  require(read_settings() == first, "two reads of the same file gave different settings");
  require(config_reports() == reports, "two reads of the same file gave different reports");
  reset_settings();
  return 0;
}
