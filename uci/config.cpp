// Reading "Mivo.cfg": one "key = value" setting per line.
#include "uci/config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/text.h"
#include "search/search.h"
#include "uci/settings.h"

namespace {

// What the last config() reported about the file's lines, for the log.
std::vector<std::string> reports;
// Set as soon as the file is open, before any line is applied, so an empty file or one with only
// refused lines still counts as read.
bool file_read = false;

// The longest file name taken (the log's and the book's).
constexpr std::size_t FILE_NAME_LIMIT = 255;

// A switch: 1, true, 0, false (any case for the words); `bare_on`: the key alone, with no value, switches on.
std::optional<int> switch_value(std::string_view text, bool bare_on) {
  // An empty value is an answer only where the caller allows the bare key; for the other switches
  // "Logging =" is refused like a wrong word.
  if (text.empty()) return bare_on ? std::optional<int>(1) : std::nullopt;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "1" || lower == "true") return 1;
  if (lower == "0" || lower == "false") return 0;
  return std::nullopt;
}

// Decides how apply_value() parses a value and how current_text() shows it. The two switch kinds
// differ only when no value is given: switch_on_bare then means on, switch_off is refused.
enum class value_kind { number, piece_value, switch_off, switch_on_bare, file_name };

// One row of the key table. The kind decides which of the later members are used, so a new row
// must fill the one its kind reads.
struct config_key {
  const char* key;
  value_kind kind;
  int min, max;  // number, piece_value
  // Must be set for value_kind::number, which is stored through it unchecked. A switch may leave
  // it null: its value is then checked and dropped.
  int engine_settings::*number = nullptr;
  std::string engine_settings::*name = nullptr;
  int piece = 0;  // piece_value: the piece code (black negative, stored negated)
};

// Keys are compared exactly, case included. The rows are filled by position, so the order of
// config_key's members matters here.
constexpr config_key keys[] = {
    {"Nullmove", value_kind::number, 0, MAX_NULL_MOVE_REDUCTION, &engine_settings::null_move_reduction},
    {"WhitePawn", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, PAWN},
    {"WhiteKnight", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, KNIGHT},
    {"WhiteRook", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, ROOK},
    {"WhiteBishop", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, BISHOP},
    {"WhiteQueen", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, QUEEN},
    {"BlackQueen", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, -QUEEN},
    {"BlackBishop", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, -BISHOP},
    {"BlackRook", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, -ROOK},
    {"BlackKnight", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, -KNIGHT},
    {"BlackPawn", value_kind::piece_value, 0, MAX_CONFIG_PIECE_VALUE, nullptr, nullptr, -PAWN},
    {"Logging", value_kind::switch_off, 0, 1, &engine_settings::logging},
    {"ClassicMode", value_kind::switch_off, 0, 1, &engine_settings::classic},
    {"Logfile", value_kind::file_name, 0, 0, nullptr, &engine_settings::log_file},
    {"OwnBook", value_kind::switch_on_bare, 0, 1, &engine_settings::own_book},
    {"BookDepth", value_kind::number, 0, MAX_BOOK_DEPTH, &engine_settings::book_depth},
    {"BookFile", value_kind::file_name, 0, 0, nullptr, &engine_settings::book_file},
    {"Ponder", value_kind::switch_on_bare, 0, 1},  // accepted; it has no effect
    {"Hash", value_kind::number, 0, MAX_HASH_MB, &engine_settings::hash_mb},
    {"Threads", value_kind::number, 1, MAX_SEARCH_THREADS, &engine_settings::threads},
    {"MoveOverhead", value_kind::number, 0, MAX_MOVE_OVERHEAD_MS, &engine_settings::move_overhead},
    {"LimitStrength", value_kind::switch_off, 0, 1, &engine_settings::limit_strength},
    {"Elo", value_kind::number, MIN_STRENGTH_ELO, MAX_STRENGTH_ELO, &engine_settings::uci_elo},
    {"SkillLevel", value_kind::number, 0, MAX_SKILL_LEVEL, &engine_settings::skill_level},
};

// The value in effect for `k`, as the report shows it.
std::string current_text(const config_key& k, const engine_settings& s) {
  switch (k.kind) {
    case value_kind::piece_value:
      // Black values are stored negated, so the sign is taken off to show the number as the file
      // would give it. Adding 7 makes negative piece codes usable as indexes.
      return std::to_string(std::abs(s.classic_values[k.piece + 7]));
    case value_kind::file_name:
      return (s.*k.name).empty() ? "no name" : s.*k.name;
    default:
      return k.number != nullptr ? std::to_string(s.*k.number) : "-";
  }
}

// Reads the value of `k`; "" when it was taken, else what the value must be.
std::string apply_value(const config_key& k, std::string_view value, engine_settings* s) {
  switch (k.kind) {
    case value_kind::number:
    case value_kind::piece_value: {
      const std::optional<int64_t> n = read_whole_number(value);
      // The range is checked on the 64-bit number, before the casts to int below, so a huge value
      // is refused instead of being cut down to one that fits.
      if (!n || *n < k.min || *n > k.max)
        return "not a whole number from " + std::to_string(k.min) + " to " + std::to_string(k.max);
      // "BlackRook = 500" stores -500 at index 7 - ROOK, "WhiteRook = 500" stores 500 at 7 + ROOK.
      if (k.kind == value_kind::number)
        s->*k.number = static_cast<int>(*n);
      else
        s->classic_values[k.piece + 7] = k.piece > 0 ? static_cast<int>(*n) : -static_cast<int>(*n);
      return {};
    }
    case value_kind::switch_off:
    case value_kind::switch_on_bare: {
      const std::optional<int> on = switch_value(value, k.kind == value_kind::switch_on_bare);
      if (!on) return "not 1, 0, true or false";
      if (k.number != nullptr) s->*k.number = *on;
      return {};
    }
    case value_kind::file_name:
      if (value.empty()) return "no file name";
      if (value.size() > FILE_NAME_LIMIT) return "a file name longer than " + std::to_string(FILE_NAME_LIMIT);
      // The caller has trimmed both ends, so this finds blanks inside the name, as in "my
      // book.bin".
      if (std::any_of(value.begin(), value.end(), is_blank)) return "a file name with blanks";
      s->*k.name = std::string(value);
      return {};
  }
  return {};
}

// Keeps the text in `reports` even when `out` is null, so the log gets it either way.
void report(FILE* out, int line_number, std::string_view line, const std::string& what) {
  constexpr std::size_t shown = 80;  // a hostile line is shown only in part
  std::string text = "Mivo.cfg line " + std::to_string(line_number) + ": ";
  text.append(line.substr(0, shown));
  if (line.size() > shown) text += "...";
  text += ": " + what;
  reports.push_back(text);
  if (out != nullptr) std::fprintf(out, "%s\n", text.c_str());
}

// One line: blank lines and lines starting with '#' or ';' are comments; any other is "key = value" (or a key
// alone), blanks and tabs alike around both.
void apply_line(std::string_view raw, int line_number, engine_settings* settings, FILE* out) {
  // A NUL byte ends the line early; without one, find() returns npos and substr() keeps
  // everything.
  const std::string_view line = trim_blanks(raw.substr(0, raw.find('\0')));
  if (line.empty() || line.front() == '#' || line.front() == ';') return;
  // Only the first '=' separates, so "BookFile = a=b.bin" gives the name "a=b.bin".
  const std::size_t eq = line.find('=');
  std::string_view key, value;
  if (eq != std::string_view::npos) {
    key = trim_blanks(line.substr(0, eq));
    value = trim_blanks(line.substr(eq + 1));
  } else {
    std::string_view rest = line;
    // Takes the first word off `rest`; what remains is a value written without "=", which is
    // refused below.
    key = next_word(rest);
    value = trim_blanks(rest);
  }
  for (const config_key& k : keys) {
    if (key != k.key) continue;
    // Only a bare switch_on_bare key passes without "=": "OwnBook" switches on, while "OwnBook 1"
    // and "Hash 64" are reported and change nothing.
    if (eq == std::string_view::npos && (k.kind != value_kind::switch_on_bare || !value.empty())) {
      report(out, line_number, line, "no \"=\"; keeping " + current_text(k, *settings));
      return;
    }
    // apply_value() writes to the settings only when it accepts the value, so current_text()
    // afterwards shows the one still in effect. When a key is repeated, the last accepted line
    // wins.
    const std::string refused = apply_value(k, value, settings);
    if (!refused.empty()) report(out, line_number, line, refused + "; keeping " + current_text(k, *settings));
    return;
  }
  report(out, line_number, line, "unknown key, line ignored");
}

}  // namespace

// Applies each line to `settings` as it is read, so a refused line does not undo earlier ones, and
// the settings stay applied even when 1 is returned.
int config(engine_settings* settings, FILE* report_to) {
  // Cleared before the file is opened, so that a call that finds no file does not leave the
  // previous call's reports behind.
  reports.clear();
  file_read = false;
  FILE* f = std::fopen("Mivo.cfg", "r");
  struct stat st {};
  // fopen() can succeed on a directory in read mode, so the type is checked on the open stream.
  // errno is set after fclose(), which may change it, and to something other than ENOENT, so the
  // warning below is printed.
  if (f != nullptr && (::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(f);
    f = nullptr;
    errno = EISDIR;
  }
  if (f == nullptr) {
    // The file is optional: only one that exists but cannot be read is worth a warning.
    if (errno != ENOENT && report_to != nullptr) std::fprintf(report_to, "warning: couldn't open Mivo.cfg\n");
    // An unreadable file also returns 0: the warning is its only sign, and the settings stay as
    // they were.
    return 0;
  }
  std::printf("loading: Mivo.cfg\n");
  file_read = true;
  std::string line;
  int line_number = 0;
  // `c` stays an int so that a byte of value 255 is not mistaken for EOF.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    apply_line(line, ++line_number, settings, report_to);
    line.clear();
  }
  // A last line without a line feed still counts; after a final line feed `line` is empty and no
  // extra line is numbered.
  if (!line.empty()) apply_line(line, ++line_number, settings, report_to);
  if (std::fclose(f) != 0) {
    std::printf("warning while closing the file\n");
    return 1;
  }
  return 0;
}

// This refers to the live list, which the next config() clears; copy it to keep it longer.
const std::vector<std::string>& config_reports() { return reports; }

bool config_file_read() { return file_read; }
