// Runs the built program as a person or an interface would: in a scratch directory of its own, standard input and
// output on pipes, lines sent one by one and the output read as it comes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mivo_test {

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

// One run of the program.
class session {
 public:
  explicit session(const std::string& dir) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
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
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~session() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  session(const session&) = delete;
  session& operator=(const session&) = delete;

  bool started() const { return pid_ > 0; }

  void send(const std::string& text) {
    std::size_t done = 0;
    while (to_ >= 0 && done < text.size()) {
      const ssize_t n = ::write(to_, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads until `needle` appears in the output after index `from` (or the program ends, or `seconds` pass, a
  // guard against a hung program, never a measure of speed). True when it appeared.
  bool wait_for(const std::string& needle, std::size_t from = 0, double seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (output_.find(needle, from) == std::string::npos) {
      if (eof_ || std::chrono::steady_clock::now() > end) return false;
      read_some(100);
    }
    return true;
  }

  // Reads until `needle` has appeared `count` times in the output (see wait_for).
  bool wait_for_count(const std::string& needle, int count, double seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (occurrences(needle) < count) {
      if (eof_ || std::chrono::steady_clock::now() > end) return false;
      read_some(100);
    }
    return true;
  }

  int occurrences(const std::string& needle) const {
    int n = 0;
    for (std::size_t i = output_.find(needle); i != std::string::npos; i = output_.find(needle, i + 1)) ++n;
    return n;
  }

  // Closes standard input and reads everything up to the program's end. Returns its exit status (-1 when it did
  // not end within `seconds` or ended by a signal).
  int finish(double seconds = 120) {
    if (to_ >= 0) {
      ::close(to_);
      to_ = -1;
    }
    return wait_exit(seconds);
  }

  // Reads until the program ends by itself (standard input left open).
  int wait_exit(double seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!eof_ && std::chrono::steady_clock::now() < end) read_some(100);
    if (!eof_) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return output_; }

 private:
  void read_some(int timeout_ms) {
    pollfd pfd{from_, POLLIN, 0};
    if (::poll(&pfd, 1, timeout_ms) <= 0) return;
    char buf[4096];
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

inline int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t i = text.find(needle); i != std::string::npos; i = text.find(needle, i + 1)) ++n;
  return n;
}

}  // namespace mivo_test
