// Runs the built program as a person or an interface would: in a scratch directory of its own, standard input and
// output on pipes, the input sent as the test goes and the output read as it comes. Every wait has a guard time,
// so a hung program fails the test instead of blocking it; the guard is never used to measure speed.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace mivo_test {

// Generous enough for the sanitizer build; a program that takes longer is hung.
constexpr double GUARD_SECONDS = 120.0;

// How often `needle` stands in `text` (overlapping places counted).
inline int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t i = text.find(needle); i != std::string::npos; i = text.find(needle, i + 1)) ++n;
  return n;
}

// A fresh, empty directory under the system's temporary directory, removed again with the object.
class scratch_dir {
 public:
  scratch_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mivo-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~scratch_dir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path_;
};

// One run of the program in the directory `dir`: standard input on one pipe, standard output and error together
// on another. All output read so far is kept.
class session {
 public:
  explicit session(const std::string& dir) {
    if (dir.empty()) return;
    int in[2], out[2];
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execl(MIVO_BINARY, MIVO_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);  // a program that has ended makes send() fail instead of ending the test
  }
  ~session() {
    close_input();
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  session(const session&) = delete;
  session& operator=(const session&) = delete;

  bool started() const { return pid_ > 0; }

  // Writes `text` as it is (one write call as far as the pipe allows).
  void send(const std::string& text) {
    std::size_t done = 0;
    while (to_ >= 0 && done < text.size()) {
      const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  // Closes standard input: the program reads the end of its input.
  void close_input() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
  }

  // Reads output until `done` holds. False when the output ends first or `seconds` pass.
  bool read_until(const std::function<bool()>& done, double seconds = GUARD_SECONDS) {
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (eof_) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
      if (left <= 0) return false;
      read_some(static_cast<int>(left));
    }
    return true;
  }

  // Reads until `needle` appears in the output after index `from`. True when it appeared.
  bool wait_for(const std::string& needle, std::size_t from = 0, double seconds = GUARD_SECONDS) {
    return read_until([&] { return output_.find(needle, from) != std::string::npos; }, seconds);
  }

  // Reads until `needle` has appeared `count` times in the output.
  bool wait_for_count(const std::string& needle, int count, double seconds = GUARD_SECONDS) {
    return read_until([&] { return occurrences(needle) >= count; }, seconds);
  }

  int occurrences(const std::string& needle) const { return count_of(output_, needle); }

  // Closes standard input and reads everything up to the program's end; its exit status as wait_exit gives it.
  int finish(double seconds = GUARD_SECONDS) {
    close_input();
    return wait_exit(seconds);
  }

  // Reads until the program ends by itself (standard input left as it is). Its exit status, or -1 when it did
  // not end within `seconds` or ended by a signal.
  int wait_exit(double seconds = GUARD_SECONDS) {
    if (!started()) return -1;
    read_until([] { return false; }, seconds);
    if (!eof_) return -1;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Closes the reading end of the program's output without a word, as a vanished interface does: its next write
  // finds no reader.
  void close_output() {
    if (from_ >= 0) ::close(from_);
    from_ = -1;
    eof_ = true;
  }

  // Waits for the program to end (nothing is read). Its raw wait status, or -1 when it is still running after
  // `seconds`.
  int wait_status(double seconds = GUARD_SECONDS) {
    if (!started() || reaped_) return -1;
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        return status;
      }
      if (r < 0 || clock::now() >= end) return -1;
      ::usleep(2000);
    }
  }

  // Everything the program has printed so far.
  const std::string& output() const { return output_; }

 private:
  using clock = std::chrono::steady_clock;

  void read_some(int timeout_ms) {
    if (from_ < 0) {
      eof_ = true;  // the program never started
      return;
    }
    pollfd pfd{from_, POLLIN, 0};
    if (::poll(&pfd, 1, timeout_ms) <= 0) return;
    char buf[65536];
    const ssize_t n = ::read(from_, buf, sizeof buf);
    if (n <= 0)
      eof_ = true;
    else
      output_.append(buf, static_cast<std::size_t>(n));
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool eof_ = false, reaped_ = false;
  std::string output_;
};

// Runs the program on `input` (sent at once, then standard input closed) and returns everything it printed.
inline std::string run_script(const std::string& dir, const std::string& input, int* status = nullptr) {
  session s(dir);
  s.send(input);
  const int st = s.finish();
  if (status != nullptr) *status = st;
  return s.output();
}

}  // namespace mivo_test
