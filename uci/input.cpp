// The one reader of standard input. Bytes come from read(2) on the descriptor into a buffer; lines are handed
// out from the buffer, so the command loops and the search's poll never lose a line to each other.
#include "uci/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>

namespace {

int input_fd = 0;
std::string buffer;                // bytes read but not yet handed out
std::deque<std::string> deferred;  // lines kept during a search
bool at_end = false;               // the descriptor reported the end of input (or failed for good)
// A line longer than the reader's limit is dropped as it arrives: `discarding` while its end has not come yet,
// `discarded` its length so far, and `reported` the length of the last one dropped whole, until taken.
bool discarding = false;
std::size_t discarded = 0;
std::size_t reported = 0;

// Reads once from the descriptor into the buffer, retrying when a signal interrupts the call. Returns false at
// the end of input, or (when `may_block` is false) when a non-blocking descriptor has nothing after all.
bool fill_buffer(bool may_block) {
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(input_fd, chunk, sizeof chunk);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!may_block) return false;
      // A non-blocking descriptor: wait until it has something, then read again.
      pollfd pfd{input_fd, POLLIN, 0};
      while (::poll(&pfd, 1, -1) < 0 && errno == EINTR) {
      }
      continue;
    }
    break;  // any other failure cannot be retried with success: treat it as the end of input
  }
  at_end = true;
  return false;
}

// True when the descriptor has data (or its end) to report right now.
bool ready_now() {
  pollfd pfd{input_fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&pfd, 1, 0);
    if (r >= 0) return r > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (errno != EINTR) return false;
  }
}

// Moves the next line out of the buffer when one is complete: up to the line feed, or (at the end of input) the
// last unterminated piece. A carriage return before the line feed is dropped with it. A line longer than max_len
// is dropped whole, however it arrives: its end is handed out as an empty line, with its length kept for
// take_discarded_length().
bool take_line(std::string& line, std::size_t max_len) {
  if (max_len == 0) max_len = 1;
  const std::size_t lf = buffer.find('\n');
  if (discarding || (lf != std::string::npos && lf > max_len && !(lf == max_len + 1 && buffer[max_len] == '\r')) ||
      (lf == std::string::npos && buffer.size() > max_len + 1)) {
    discarding = true;
    if (lf == std::string::npos && !at_end) {
      discarded += buffer.size();
      buffer.clear();
      return false;
    }
    const std::size_t end = lf == std::string::npos ? buffer.size() : lf;
    discarded += end;
    buffer.erase(0, lf == std::string::npos ? end : lf + 1);
    reported = discarded;
    discarding = false;
    discarded = 0;
    line.clear();
    return true;
  }
  if (lf != std::string::npos) {
    std::size_t len = lf;
    if (len > 0 && buffer[len - 1] == '\r') --len;
    line.assign(buffer, 0, len);
    buffer.erase(0, lf + 1);
    return true;
  }
  if (at_end && !buffer.empty()) {
    line.swap(buffer);
    buffer.clear();
    return true;
  }
  return false;
}

}  // namespace

bool read_line(std::string& line, std::size_t max_len) {
  if (!deferred.empty()) {
    line = deferred.front();
    deferred.pop_front();
    return true;
  }
  for (;;) {
    if (take_line(line, max_len)) return true;
    if (at_end || !fill_buffer(true)) {
      if (take_line(line, max_len)) return true;
      line.clear();
      return false;
    }
  }
}

bool poll_line(std::string& line, std::size_t max_len) {
  // Read whatever is there at once, until a line is complete or nothing more is ready (or the end is seen).
  for (;;) {
    if (take_line(line, max_len)) return true;
    if (at_end || !ready_now() || !fill_buffer(false)) return take_line(line, max_len);
  }
}

void defer_line(const std::string& line) { deferred.push_back(line); }

bool input_exhausted() { return at_end && buffer.empty() && !discarding; }

std::size_t take_discarded_length() {
  const std::size_t n = reported;
  reported = 0;
  return n;
}

void reset_input_for_tests(int fd) {
  input_fd = fd;
  buffer.clear();
  deferred.clear();
  at_end = false;
  discarding = false;
  discarded = reported = 0;
}
