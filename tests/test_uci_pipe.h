// A small UCI interface for scripted sessions: runs the built engine in a scratch directory with standard input
// and output on pipes and reads its replies line by line. Every read has a guard time, so a hung engine fails
// the test instead of blocking it; the guard is never used to measure speed.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace uci_test {

// Generous enough for the sanitizer build; a reply that takes longer is a hang.
constexpr double GUARD_SECONDS = 60.0;

class engine {
 public:
  engine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mivo-uci-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;
    dir_ = tmpl;
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    ::signal(SIGPIPE, SIG_IGN);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execl(MIVO_BINARY, MIVO_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~engine() {
    close_input();
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  engine(const engine&) = delete;
  engine& operator=(const engine&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& dir() const { return dir_; }

  // Writes `text` as it is (one write call as far as the pipe allows).
  void send(const std::string& text) {
    std::size_t done = 0;
    while (to_ >= 0 && done < text.size()) {
      const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

  // The next whole output line, without its line feed. False when none comes within `seconds` or the output
  // ended.
  bool next_line(std::string* line, double seconds = GUARD_SECONDS) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const std::size_t lf = pending_.find('\n');
      if (lf != std::string::npos) {
        line->assign(pending_, 0, lf);
        pending_.erase(0, lf + 1);
        return true;
      }
      if (eof_) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
      if (left <= 0) return false;
      read_some(static_cast<int>(left));
    }
  }

  // Reads lines up to and including the first one for which `stop` holds; all of them go to *lines. False when
  // no such line comes within `seconds`.
  bool read_until(const std::function<bool(const std::string&)>& stop, std::vector<std::string>* lines,
                  double seconds = GUARD_SECONDS) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
      const double left = std::chrono::duration<double>(end - clock::now()).count();
      if (left <= 0 || !next_line(&line, left)) return false;
      lines->push_back(line);
      if (stop(line)) return true;
    }
  }
  bool read_until_prefix(const std::string& prefix, std::vector<std::string>* lines, double seconds = GUARD_SECONDS) {
    return read_until([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, lines, seconds);
  }
  // Reads up to the line that is exactly `text`; the lines before it go to *before (when given).
  bool expect_line(const std::string& text, std::vector<std::string>* before = nullptr,
                   double seconds = GUARD_SECONDS) {
    std::vector<std::string> lines;
    const bool ok = read_until([&](const std::string& l) { return l == text; }, &lines, seconds);
    if (ok) lines.pop_back();
    if (before != nullptr) *before = lines;
    return ok;
  }

  // True when no whole line arrives within `seconds` (the engine holds back its answer).
  bool quiet_for(double seconds) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    while (pending_.find('\n') == std::string::npos && !eof_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
      if (left <= 0) return true;
      read_some(static_cast<int>(left));
    }
    return false;
  }

  // The whole lines that arrive within `seconds` (the wait always lasts that long unless the output ends).
  std::vector<std::string> lines_for(double seconds) {
    std::vector<std::string> lines;
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    std::string line;
    for (;;) {
      const double left = std::chrono::duration<double>(end - clock::now()).count();
      if (left <= 0 || !next_line(&line, left)) return lines;
      lines.push_back(line);
    }
  }

  // Waits for the program to end by itself; its exit status, or -1 when it did not end in time or crashed.
  int wait_exit(double seconds = GUARD_SECONDS) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    while (!eof_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
      if (left <= 0) return -1;
      read_some(static_cast<int>(left));
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Output read but not yet taken as lines (an unterminated tail).
  const std::string& pending() const { return pending_; }

  // Sends "uci" and reads the handshake; the lines from the banner of the driver to "uciok" go to *lines.
  bool handshake(std::vector<std::string>* lines = nullptr) {
    send("uci\n");
    std::vector<std::string> all;
    if (!read_until([](const std::string& l) { return l == "uciok"; }, &all)) return false;
    if (lines != nullptr) {
      std::size_t first = 0;
      for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == "MIVO-Zentrik") first = i;
      lines->assign(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    }
    return true;
  }

 private:
  using clock = std::chrono::steady_clock;

  void read_some(int timeout_ms) {
    pollfd pfd{from_, POLLIN, 0};
    if (::poll(&pfd, 1, timeout_ms) <= 0) return;
    char buf[65536];
    const ssize_t n = ::read(from_, buf, sizeof buf);
    if (n <= 0)
      eof_ = true;
    else
      pending_.append(buf, static_cast<std::size_t>(n));
  }

  std::string dir_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool eof_ = false, reaped_ = false;
  std::string pending_;
};

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace uci_test
