// Standard input, read through one buffer shared by the command loops and the search's poll, so that no line
// is ever lost.
#pragma once

#include <cstddef>
#include <string>

// Longest input line taken: room for a move list as long as the longest game the history holds.
constexpr std::size_t INPUT_LINE_LIMIT = 1 << 18;
// A smaller limit for test harnesses that must reach it with short inputs (the fuzz targets); 0, the default, means
// INPUT_LINE_LIMIT. The program never sets it.
inline std::size_t harness_input_line_limit = 0;
// The longest line the UCI driver and the search's poll take.
inline std::size_t input_line_limit() {
  return harness_input_line_limit > 0 ? harness_input_line_limit : INPUT_LINE_LIMIT;
}

// Blocks until a line is available and stores it without its line feed. A line longer than max_len is discarded
// whole (none of it is ever read as a command): it arrives as an empty line, and take_discarded_length() then
// gives its length. Lines put back with defer_line() come first, in order. Returns false at the end of input when
// nothing is left.
bool read_line(std::string& line, std::size_t max_len);
// Never blocks: returns true and the next line when a whole line is already buffered or can be read at once
// (at the end of input, a last unterminated piece counts as a line). Deferred lines are not returned here.
bool poll_line(std::string& line, std::size_t max_len);
// The length of the line the reader last discarded as too long, once (0 when none was discarded since the last
// call): the front end says so when it meets the empty line that stands for it.
std::size_t take_discarded_length();
// Keeps a line read during a search to be handled, in order, after it.
void defer_line(const std::string& line);
// True once standard input has reached its end and every buffered byte has been handed out.
bool input_exhausted();
// Forgets buffered state (tests only).
void reset_input_for_tests(int fd);
