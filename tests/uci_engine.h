// Driving the built program through a UCI session over pipes, and reading its replies: the engine in a scratch
// directory, its output taken line by line, and readers of the info, best-move and move-list lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/pipe_session.h"

namespace uci_test {

using mivo_test::GUARD_SECONDS;

// The engine in a scratch directory of its own, its replies read line by line.
class engine {
 public:
  bool started() const { return run_.started(); }
  void send(const std::string& text) { run_.send(text); }
  void close_input() { run_.close_input(); }
  int wait_exit(double seconds = GUARD_SECONDS) { return run_.wait_exit(seconds); }
  void close_output() { run_.close_output(); }
  int wait_status(double seconds = GUARD_SECONDS) { return run_.wait_status(seconds); }

  // The next whole output line, without its line feed. False when none comes within `seconds` or the output
  // ended.
  bool next_line(std::string* line, double seconds = GUARD_SECONDS) {
    const std::string& out = run_.output();
    if (!run_.read_until([&] { return out.find('\n', taken_) != std::string::npos; }, seconds)) return false;
    const std::size_t lf = out.find('\n', taken_);
    line->assign(out, taken_, lf - taken_);
    taken_ = lf + 1;
    return true;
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

  // The whole lines that arrive within `seconds` (the wait always lasts that long unless the output ends).
  std::vector<std::string> lines_for(double seconds) {
    std::vector<std::string> lines;
    read_until([](const std::string&) { return false; }, &lines, seconds);
    return lines;
  }

  // The engine's working directory (its log is written there).
  const mivo_test::scratch_dir& dir() const { return dir_; }

  // Output read but not yet taken as lines (an unterminated tail).
  std::string pending() const { return run_.output().substr(taken_); }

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

  mivo_test::scratch_dir dir_;  // declared first: removed only after the run has ended
  mivo_test::session run_{dir_.path()};
  std::size_t taken_ = 0;  // the output before this index has been taken as lines
};

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }


// The line cut at every single blank: a trailing blank gives a last empty word.
inline std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t i = 0;
  for (;;) {
    const std::size_t j = line.find(' ', i);
    if (j == std::string::npos) {
      w.push_back(line.substr(i));
      return w;
    }
    w.push_back(line.substr(i, j - i));
    i = j + 1;
  }
}

inline bool is_number(const std::string& s, bool sign = false) {
  std::size_t i = sign && !s.empty() && s[0] == '-' ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

inline bool is_move(const std::string& s) {
  if (s.size() != 4 && s.size() != 5) return false;
  if (s[0] < 'a' || s[0] > 'h' || s[1] < '1' || s[1] > '8' || s[2] < 'a' || s[2] > 'h' || s[3] < '1' || s[3] > '8')
    return false;
  return s.size() == 4 || std::string("qrbn").find(s[4]) != std::string::npos;
}

// An iteration line: "info depth D seldepth S nodes N nps R score (cp|mate) V time T [hashfull H] pv" and at least
// one move, every move followed by a blank. Returns its depth, or -1 for any other line.
inline int depth_of(const std::string& line) {
  std::vector<std::string> w = words(line);
  // The table's fill, when there is a table, stands between the time and the main line.
  if (w.size() > 16 && w[14] == "hashfull") {
    if (!is_number(w[15]) || std::stoi(w[15]) > 1000) return -1;
    w.erase(w.begin() + 14, w.begin() + 16);
  }
  const std::vector<std::string> keys = {"info", "depth", "", "seldepth", "", "nodes", "", "nps", "", "score"};
  if (w.size() < 16 || line.back() != ' ') return -1;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].empty() ? !is_number(w[i]) : w[i] != keys[i]) return -1;
  if ((w[10] != "cp" && w[10] != "mate") || !is_number(w[11], true) || w[12] != "time" || !is_number(w[13]) ||
      w[14] != "pv")
    return -1;
  for (std::size_t i = 15; i + 1 < w.size(); ++i)
    if (!is_move(w[i])) return -1;
  return w.size() >= 17 && w.back().empty() ? std::stoi(w[2]) : -1;
}
inline bool is_iteration_line(const std::string& line) { return depth_of(line) >= 0; }

// The periodic line naming the root move under search: "info depth D nodes N [score (cp|mate) V] nps R currmove M
// currmovenumber K", with the score once an iteration of the search has completed.
inline bool is_currmove_line(const std::string& line) {
  std::vector<std::string> w = words(line);
  if (w.size() == 14 && w[5] == "score" && (w[6] == "cp" || w[6] == "mate") && is_number(w[7], true))
    w.erase(w.begin() + 5, w.begin() + 8);
  return w.size() == 11 && w[0] == "info" && w[1] == "depth" && is_number(w[2]) && w[3] == "nodes" && is_number(w[4]) &&
         w[5] == "nps" && is_number(w[6]) && w[7] == "currmove" && is_move(w[8]) && w[9] == "currmovenumber" &&
         is_number(w[10]);
}

// The move of a "bestmove <move>" or "bestmove <move> ponder <reply>" line ("" for any other line); the reply
// goes to *ponder when given.
inline std::string bestmove_of(const std::string& line, std::string* ponder = nullptr) {
  const std::vector<std::string> w = words(line);
  if (w.empty() || w[0] != "bestmove") return "";
  if (w.size() == 4 && w[2] == "ponder" && is_move(w[1]) && is_move(w[3])) {
    if (ponder != nullptr) *ponder = w[3];
    return w[1];
  }
  if (w.size() != 2) return "";
  if (ponder != nullptr) ponder->clear();
  return is_move(w[1]) || w[1] == "(none)" ? w[1] : "";
}

// Sets up `position` (a "position" command) and returns the legal moves of the driver's position then, from the
// "moves" command (promotions without their letter).
inline std::vector<std::string> legal_moves(engine& e, const std::string& position) {
  e.send(position + "\nmoves\n");
  std::vector<std::string> lines;
  std::vector<std::string> moves;
  if (!e.read_until([](const std::string& l) { return l.find(" legal moves:") != std::string::npos; }, &lines))
    return moves;
  const int n = std::stoi(lines.back());
  std::string line;
  for (int i = 0; i < n && e.next_line(&line); ++i) moves.push_back(line);
  return moves;
}

// Reads one search's output up to its best-move line; checks the form of every line on the way.
struct search_result {
  std::vector<std::string> iterations;  // the iteration lines, in order
  std::string best;                     // the move of the best-move line, "(none)" or empty on a hang
  std::string ponder;                   // the reply sent with it ("" when none)
  std::vector<std::string> other;       // any other line (replies handled during the search)
};
inline search_result read_search(engine& e) {
  search_result r;
  std::string line;
  while (e.next_line(&line)) {
    const std::string best = bestmove_of(line, &r.ponder);
    if (!best.empty()) {
      r.best = best;
      return r;
    }
    if (is_iteration_line(line))
      r.iterations.push_back(line);
    else if (!is_currmove_line(line))
      r.other.push_back(line);
  }
  return r;
}

// Sends `commands`, which start a search that runs until a command ends it, and reads its output up to its
// first info line of `depth` or deeper (a search with helper threads may pass over depths): the search is under
// way. False when no such line comes.
inline bool search_under_way(engine& e, const std::string& commands, int depth) {
  e.send(commands);
  std::vector<std::string> lines;
  const std::string head = "info depth ";
  return e.read_until(
      [&](const std::string& l) {
        return l.rfind(head, 0) == 0 && std::isdigit(static_cast<unsigned char>(l[head.size()])) &&
               std::stoi(l.substr(head.size())) >= depth;
      },
      &lines);
}

inline std::string first_pv_move(const std::string& iteration_line) {
  const auto at = iteration_line.find(" pv ");
  if (at == std::string::npos) return "";
  const auto end = iteration_line.find(' ', at + 4);
  return iteration_line.substr(at + 4, end - at - 4);
}

inline bool any_bestmove(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return starts_with(l, "bestmove"); });
}

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// The value of the number after `key` in an info line, or -1.
inline long long info_field(const std::string& line, const std::string& key) {
  const std::vector<std::string> w = words(line);
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == key && is_number(w[i + 1])) return std::stoll(w[i + 1]);
  return -1;
}

}  // namespace uci_test
