// Files of training records: appending, whole writes, and the conversion of scored text lines.
#include "search/training_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/makemove.h"

namespace {

// Records converted before they are written in one go.
constexpr std::size_t CONVERT_BATCH = 4096;
// Bad lines reported one by one; the rest are only counted.
constexpr uint64_t REPORTED_BAD_LINES = 5;

// The result is a view into the caller's characters, so it lives no longer than they do; an
// all-blank field comes back empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The score field: a whole signed decimal number within the int range.
std::optional<int> read_score(std::string_view text) {
  // One sign is set aside for the check only, so "+-5" leaves "-5" and is refused for its second
  // sign.
  const std::string_view digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? text.substr(1) : text;
  // Nine digits at most keep the value below INT_MAX (999999999 < 2147483647); leading zeros count
  // as digits too.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return read_int(text);
}

// The result field: 1.0, 0.5 or 0.0 (any spelling strtod reads as exactly one of them).
std::optional<uint8_t> read_result(std::string_view text) {
  // strtod needs a terminated string, which a view into the middle of a line is not.
  const std::string copy(text);
  char* end = nullptr;
  const double r = copy.empty() ? -1.0 : std::strtod(copy.c_str(), &end);
  // The number must fill the field: "1.0x" stops strtod early and is refused.
  if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
  // Exact comparison works because 1, 0.5 and 0 have exact binary forms; "5e-1" is a draw, while
  // "0.51" and "nan" match nothing.
  if (r == 1.0) return TRAINING_WHITE_WON;
  if (r == 0.5) return TRAINING_DRAW;
  if (r == 0.0) return TRAINING_WHITE_LOST;
  return std::nullopt;
}

}  // namespace

std::string open_append_file(const std::string& path, int* fd) {
  // O_APPEND puts every write at the file's current end, and without O_TRUNC existing contents
  // survive.
  const int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (f < 0) return "cannot write " + path + ": " + std::strerror(errno);
  *fd = f;
  return {};
}

std::string open_record_file(const std::string& path, int* fd, uint64_t* records_before) {
  int f = -1;
  if (std::string refused = open_append_file(path, &f); !refused.empty()) return refused;
  struct stat st {};
  if (::fstat(f, &st) != 0) {
    ::close(f);
    return "cannot read the size of " + path;
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  // A partial record at the end would shift every record appended after it. A newly created file
  // has size 0 and passes with 0 records before.
  if (size % sizeof(training_record) != 0) {
    ::close(f);
    return path + " holds " + std::to_string(size) + " bytes, not a whole number of " +
           std::to_string(sizeof(training_record)) + "-byte records: not appending to it";
  }
  *fd = f;
  *records_before = size / sizeof(training_record);
  return {};
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, bytes, left);
    // Interrupted before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure, since retrying it could loop forever. Part of the data may
    // already be in the file by then.
    if (n <= 0) return false;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_records(int fd, const training_record* records, std::size_t count) {
  return write_all(fd, records, count * sizeof(training_record));
}

bool read_training_line(const std::string& line, board_data* scratch, training_record* out) {
  const std::size_t first = line.find('|');
  // Without the test, npos + 1 would wrap to 0 and the second search would start over at the
  // line's beginning.
  const std::size_t second = first == std::string::npos ? first : line.find('|', first + 1);
  if (second == std::string::npos || line.find('|', second + 1) != std::string::npos) return false;
  const std::string_view all = line;
  const std::string_view fen = trim(all.substr(0, first));
  // In "fen | 35 | 0.5" the bars stand at 4 and 9, so the score field is the 4 characters " 35 "
  // from index 5.
  const std::optional<int> score = read_score(trim(all.substr(first + 1, second - first - 1)));
  const std::optional<uint8_t> result = read_result(trim(all.substr(second + 1)));
  if (fen.empty() || !score || !result) return false;
  // The history pointer is read out before init and handed back to it, so one array serves every
  // line.
  history_entry* history = scratch->history;
  init(scratch, history);
  if (!fen_setup(scratch, fen).empty()) return false;
  *out = training_record_of(scratch, *score, *result, false);
  return true;
}

std::string convert_training_text(std::istream& in, const std::string& name, int fd, convert_counts* counts) {
  const std::unique_ptr<history_entry[]> history = new_history();
  board_data scratch{};
  init(&scratch, history.get());
  std::vector<training_record> batch;
  batch.reserve(CONVERT_BATCH);
  // A batch counts as written only when all of it was; it is emptied either way, and an empty one
  // succeeds without a write.
  const auto flush = [&] {
    const bool written = write_records(fd, batch.data(), batch.size());
    counts->records += written ? batch.size() : 0;
    batch.clear();
    return written;
  };
  // Blank lines count here, though not in counts->lines, so a reported number matches the line's
  // place in the input.
  uint64_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (trim(line).empty()) continue;
    ++counts->lines;
    training_record r;
    if (!read_training_line(line, &scratch, &r)) {
      if (++counts->malformed <= REPORTED_BAD_LINES)
        std::fprintf(stderr, "datagen-convert: %s line %" PRIu64 " skipped: %s\n", name.c_str(), number,
                     line.substr(0, 120).c_str());
      continue;
    }
    batch.push_back(r);
    // With 10000 good lines this flushes at 4096 and 8192, and the flush after the loop writes the
    // last 1808.
    if (batch.size() == CONVERT_BATCH && !flush()) return "writing the records failed";
  }
  // Flushed before the input is checked, so records converted ahead of a read error are still
  // kept.
  if (!flush()) return "writing the records failed";
  // getline ends the loop at the end of input and on a read error alike; only bad() tells them
  // apart.
  if (in.bad()) return "reading " + name + " failed";
  return {};
}

int run_datagen_convert(int count, const char* const* words) {
  if (count != 2 || words[0][0] == '\0' || words[1][0] == '\0') {
    std::fprintf(stderr, "usage: mivo datagen-convert <input file, or - for standard input> <output file>\n");
    return 1;
  }
  // The lines hold standard-chess FENs (castling letters KQkq).
  const std::string input = words[0], output = words[1];
  std::ifstream file;
  if (input != "-") {
    file.open(input);
    if (!file) {
      std::fprintf(stderr, "datagen-convert: cannot read %s\n", input.c_str());
      return 1;
    }
  } else {
    // This has to come before the first read from std::cin.
    std::ios::sync_with_stdio(false);
  }
  std::istream& in = input == "-" ? std::cin : file;
  int fd = -1;
  uint64_t before = 0;
  // The output is opened only after the input, so an unreadable input creates no output file.
  const std::string refused = open_record_file(output, &fd, &before);
  if (!refused.empty()) {
    std::fprintf(stderr, "datagen-convert: %s\n", refused.c_str());
    return 1;
  }
  convert_counts counts;
  const std::string failed = convert_training_text(in, input == "-" ? "standard input" : input, fd, &counts);
  // Some file systems report a delayed write error only at close, so its result decides the exit
  // status too.
  const bool closed = ::close(fd) == 0;
  std::fprintf(stderr,
               "datagen-convert: %" PRIu64 " lines, %" PRIu64 " records appended to %s (%" PRIu64 " before), %" PRIu64
               " bad lines skipped\n",
               counts.lines, counts.records, output.c_str(), before, counts.malformed);
  // Skipped lines alone do not fail the command; a conversion error is reported ahead of a failed
  // close.
  if (!failed.empty() || !closed) {
    std::fprintf(stderr, "datagen-convert: %s\n", failed.empty() ? "closing the output failed" : failed.c_str());
    return 1;
  }
  return 0;
}
