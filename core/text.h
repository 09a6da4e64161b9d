// Reading words and numbers from command lines, shared by the UCI driver, the console and the configuration.
#pragma once

#include <optional>
#include <string_view>

// True for the characters that separate words: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Returns the next word of `rest` and removes it (and the separators before it) from `rest`; empty at the end.
std::string_view next_word(std::string_view& rest);

// A decimal integer at the start of `text` with an optional sign; reading stops at the first non-digit. Values
// beyond the int range are clamped. Empty when no digit follows the sign.
std::optional<int> read_int(std::string_view text);

// read_int, with 0 for text without digits.
inline int parse_int(std::string_view text) { return read_int(text).value_or(0); }
