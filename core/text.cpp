// Reading words and numbers from command lines.
#include "core/text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Splits command text into words and turns words into numbers. Words are views into the caller's
// buffer, so that buffer must outlive them. read_int accepts trailing text and clamps, while
// read_whole_number and read_count insist on digits to the end; of those two the first saturates
// and the second refuses overflow.
std::string_view next_word(std::string_view& rest) {
  std::size_t i = 0;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  std::size_t j = i;
  while (j < rest.size() && !is_blank(rest[j])) ++j;
  const std::string_view word = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return word;
}

std::optional<int> read_int(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  int64_t v = 0;
  // One above the int maximum, so "-2147483648" survives negation exactly while "2147483648" is
  // clamped to 2147483647. Capping at every digit keeps v * 10 within int64 however long the
  // number is.
  constexpr int64_t limit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > limit) v = limit;
  }
  if (negative) v = -v;
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int64_t> read_whole_number(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // A lone sign leaves nothing and is refused here, as is a second sign in "+-5".
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  constexpr int64_t saturated = INT64_C(1) << 40;
  int64_t magnitude = 0;
  for (const char c : text) magnitude = std::min(saturated, magnitude * 10 + (c - '0'));
  return negative ? -magnitude : magnitude;
}

std::optional<uint64_t> read_count(std::string_view text, uint64_t low, uint64_t high) {
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed: with v =
    // 1844674407370955161 a digit 5 still fits, a 6 does not.
    if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  if (v < low || v > high) return std::nullopt;
  return v;
}

std::string unreadable_option(std::string_view name, const char* value) {
  std::string shown(name);
  if (value != nullptr) shown.append(1, ' ').append(value);
  return "cannot read \"" + shown + "\"";
}

bool read_number_argument(std::string_view line, int* number) {
  std::string_view rest = line;
  if (next_word(rest).empty()) return false;  // no word to skip
  // A missing second word arrives as empty text, so it fails like a non-number and *number keeps
  // its value; "12x" reads as 12.
  const std::optional<int> n = read_int(next_word(rest));
  if (!n) return false;
  *number = *n;
  return true;
}
