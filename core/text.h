// Reading words and numbers from command lines, shared by the UCI driver, the console and the configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// True for the characters that separate words: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Returns the next word of `rest` and removes it (and the separators before it) from `rest`; empty at the end.
std::string_view next_word(std::string_view& rest);

// A decimal integer at the start of `text` with an optional sign; reading stops at the first non-digit. Values
// beyond the int range are clamped. Empty when no digit follows the sign.
std::optional<int> read_int(std::string_view text);

// `text` without the blanks (is_blank) at its start and end.
std::string_view trim_blanks(std::string_view text);

// A whole number written as all of `text`: an optional sign, then decimal digits, nothing else. Values beyond
// +-2^40 are saturated there (far outside every range the readers check). Empty for any other text.
std::optional<int64_t> read_whole_number(std::string_view text);

// read_int, with 0 for text without digits.
inline int parse_int(std::string_view text) { return read_int(text).value_or(0); }

// A count written as all of `text` (decimal digits only, no sign) within [low, high]; empty otherwise, also when
// the value does not fit in 64 bits.
std::optional<uint64_t> read_count(std::string_view text, uint64_t low, uint64_t high);

// read_count stored into *field (an integer type that holds [low, high]); false, leaving *field, when `text` is no
// such count.
template <typename Number>
bool read_count_into(std::string_view text, uint64_t low, uint64_t high, Number* field) {
  const std::optional<uint64_t> v = read_count(text, low, high);
  if (v) *field = static_cast<Number>(*v);
  return v.has_value();
}

// The complaint about a command-line option that could not be read: `cannot read "<name> <value>"` (the value
// left out when there is none).
std::string unreadable_option(std::string_view name, const char* value);

// Reads the number after the command word of `line` ("%*s %d"); false when there is none. Numbers too large for
// an int are clamped.
bool read_number_argument(std::string_view line, int* number);
