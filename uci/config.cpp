// Reading "Mivo.cfg": one "key = value" setting per line, the key in the first column.
#include "uci/config.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/text.h"
#include "search/search.h"
#include "uci/settings.h"

namespace {

// Lines are taken in pieces of this many characters; the rest of a longer line is read as a line of its own.
constexpr std::size_t CONFIG_PIECE = 249;
// The "=" is looked for in the first 250 positions of a piece.
constexpr std::size_t EQUALS_SCAN = 250;

// Reads the next piece of at most CONFIG_PIECE characters, the line feed included when it falls within the
// piece. False at the end of the file.
bool read_piece(FILE* f, std::string* piece) {
  piece->clear();
  int c;
  while (piece->size() < CONFIG_PIECE && (c = std::fgetc(f)) != EOF) {
    piece->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !piece->empty();
}

bool begins_with(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }

// Index of the first character of the value after the "=" at index `eq`: blanks (code 32 only) are skipped.
std::size_t value_start(std::string_view line, std::size_t eq) {
  std::size_t i = eq + 1;
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

// Calls visit(start) for every "=" of the line with the index where its value starts.
template <typename Visit>
void for_each_value(std::string_view line, Visit visit) {
  const std::size_t end = std::min(line.size(), EQUALS_SCAN);
  for (std::size_t i = 0; i < end; ++i)
    if (line[i] == '=') visit(value_start(line, i));
}

struct number_value {
  int64_t value = 0;
  bool had_equals = false;
};

// The digit runs after every "=" appended to one number (no sign is read), saturated at the int range.
number_value read_number(std::string_view line) {
  number_value n;
  std::string digits;
  for_each_value(line, [&](std::size_t i) {
    n.had_equals = true;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) digits.push_back(line[i]);
  });
  n.value = parse_int(digits);
  return n;
}

// "1", "t" or "T" after the last "=" turns the switch on; anything else, or no "=", turns it off.
int read_switch(std::string_view line) {
  int on = 0;
  for_each_value(line, [&](std::size_t i) {
    on = i < line.size() && (line[i] == '1' || line[i] == 't' || line[i] == 'T') ? 1 : 0;
  });
  return on;
}

// The word after the last "=" (up to a blank or the line end, a CR LF end included); empty when nothing follows.
void read_file_name(std::string_view line, std::string* name) {
  for_each_value(line, [&](std::size_t i) {
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\n' && line[j] != '\r') ++j;
    name->assign(line.substr(i, j - i));
  });
}

void set_piece_value(int code, std::string_view line, engine_settings* settings) {
  const int v = static_cast<int>(std::clamp<int64_t>(read_number(line).value, 0, MAX_CONFIG_PIECE_VALUE));
  settings->classic_values[code + 7] = code > 0 ? v : -v;
}

struct piece_key {
  const char* key;
  int code;
};

// In the order in which every line is tested.
constexpr piece_key piece_keys[] = {
    {"WhitePawn", PAWN},      {"WhiteKnight", KNIGHT}, {"WhiteRook", ROOK},      {"WhiteBishop", BISHOP},
    {"WhiteQueen", QUEEN},    {"BlackQueen", -QUEEN},  {"BlackBishop", -BISHOP}, {"BlackRook", -ROOK},
    {"BlackKnight", -KNIGHT}, {"BlackPawn", -PAWN},
};

void apply_line(std::string_view line, engine_settings* settings) {
  if (begins_with(line, "Nullmove")) {
    const number_value n = read_number(line);
    if (n.had_equals && n.value <= MAX_NULL_MOVE_REDUCTION) settings->null_move_reduction = static_cast<int>(n.value);
  }
  for (const piece_key& k : piece_keys)
    if (begins_with(line, k.key)) set_piece_value(k.code, line, settings);
  if (begins_with(line, "Logging")) settings->logging = read_switch(line);
  if (begins_with(line, "ClassicMode")) settings->classic = read_switch(line);
  if (begins_with(line, "Logfile")) read_file_name(line, &settings->log_file);
  if (begins_with(line, "OwnBook")) settings->own_book = 1;
  if (begins_with(line, "BookDepth")) settings->book_depth = static_cast<int>(read_number(line).value);
  if (begins_with(line, "BookFile")) read_file_name(line, &settings->book_file);
  // "Ponder" is accepted and has no effect.
  if (begins_with(line, "Hash")) {
    // A size outside the option's range keeps the default.
    const number_value n = read_number(line);
    if (n.had_equals && n.value <= MAX_HASH_MB) settings->hash_mb = static_cast<int>(n.value);
  }
  if (begins_with(line, "Threads")) {
    // A count outside the option's range keeps the default.
    const number_value n = read_number(line);
    if (n.had_equals && n.value >= 1 && n.value <= MAX_SEARCH_THREADS) settings->threads = static_cast<int>(n.value);
  }
}

}  // namespace

int config(engine_settings* settings) {
  FILE* f = std::fopen("Mivo.cfg", "r");
  if (f == nullptr) {
    std::printf("warning: couldn't open Mivo.cfg");
    return 0;
  }
  std::printf("loading: Mivo.cfg");
  std::string piece;
  while (read_piece(f, &piece)) apply_line(piece, settings);
  if (std::fclose(f) != 0) {
    std::printf("\nwarning while closing the file");
    return 1;
  }
  return 0;
}
