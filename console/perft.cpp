// The console's perft and divide commands and the perft test suite: the move generator's self-test. The counting
// itself is in movegen/perft.cpp.
#include "console/perft.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "console/play.h"
#include "core/clock.h"
#include "core/text.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "uci/output.h"

namespace {

double seconds_since(uint64_t start_ms) { return static_cast<double>(now_ms() - start_ms) / 1000.0; }

// Refuses a depth beyond MAX_PERFT_DEPTH with a message; true when it did.
bool too_deep(const char* command, int n) {
  if (n <= MAX_PERFT_DEPTH) return false;
  std::printf("\n%s depth %d refused: the deepest count is %d\n", command, n, MAX_PERFT_DEPTH);
  return true;
}

// A root move as the UCI driver writes it: the squares, and a promotion's piece letter.
void print_move_text(const move_entry& m) {
  char text[8];
  move_text(m, false, text, sizeof text);
  std::fputs(text, stdout);
}

// Lists the legal moves each with the count 1 (depth 1 of "divide" and "divide2"); returns their number.
int list_depth_one(board_data* p) {
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i) {
    print_move_text(list[i]);
    std::printf(" %d\n", 1);
  }
  return n;
}

// Reads one piece of a suite line: up to and including its line feed, at most 249 characters. A longer line
// arrives as several pieces. False at the end of the file.
bool read_suite_piece(FILE* in, std::string& piece) {
  constexpr std::size_t limit = 249;
  piece.clear();
  int c = 0;
  while (piece.size() < limit && (c = std::fgetc(in)) != EOF) {
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !piece.empty();
}

// The file name after the command word, or the default suite.
std::string suite_name(const std::string& line) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  while (i < line.size() && !blank(line[i])) ++i;
  while (i < line.size() && blank(line[i])) ++i;
  std::size_t end = i;
  while (end < line.size() && !blank(line[end])) ++end;
  return end > i ? line.substr(i, end - i) : std::string("perftsuite.epd");
}

// Prints to the console and writes the same text to the result file.
__attribute__((format(printf, 2, 3))) void both(FILE* log, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list copy;
  va_copy(copy, args);
  std::vprintf(format, args);
  std::vfprintf(log, format, copy);
  va_end(copy);
  va_end(args);
}

}  // namespace

int divide(board_data* p, int d, perft_counters* c) {
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i) {
    print_move_text(list[i]);
    domove(list[i], p);
    const uint64_t t = perft(p, d - 1, c) + c->nodes;
    c->upper += t;
    std::printf(" %llu\n", static_cast<unsigned long long>(t));
    undomove(p);
    c->nodes = 0;
  }
  return n;
}

int divide2(board_data* p, int d, perft_counters* c) { return split_counts(p, d, c, c->result, &c->upper); }

int divide3(board_data* p, int d, perft_counters* c) {
  const int n = split_counts(p, d, c, c->result2, &c->lower);
  move_list list;
  makemovelist(p, list);
  std::printf("\n");
  for (int i = 0; i < n; ++i) {
    print_move_text(list[i]);
    std::printf(" %llu\n", static_cast<unsigned long long>(c->result[i] - c->result2[i]));
  }
  std::printf("\nMoves: %u", static_cast<unsigned>(n));
  std::printf("\nNodes: %llu", static_cast<unsigned long long>(c->upper - c->lower));
  return n;
}

void cmd_perft(board_data* p, const std::string& line) {
  int n = 0;
  if (!read_number_argument(line, &n)) n = 0;
  if (too_deep("perft", n)) return;
  perft_counters c;
  if (n == 1) {
    const uint64_t start = now_ms();
    const uint64_t count = perft_total(p, 1);
    std::printf("\nPerft (1): %d nodes", static_cast<int>(count));
    std::printf(", Time: %3.3f s", seconds_since(start));
  } else if (n > 1 && perft_depth_fits(p, n)) {
    const uint64_t start = now_ms();
    bench(p, n - 1, &c);
    std::printf("\nPerft (%d): %llu", n, static_cast<unsigned long long>(c.upper - c.lower));
    std::printf(", Time: %3.3f s", seconds_since(start));
  } else {
    std::printf("\nwrong input for perft\n");
  }
}

void cmd_perft2(board_data* p, const std::string& line) {
  int n = 0;
  if (!read_number_argument(line, &n)) n = 0;
  if (too_deep("perft2", n)) return;
  perft_counters c;
  if (n == 1) {
    cmd_perft(p, line);
  } else if (n > 1 && perft_depth_fits(p, n)) {
    const uint64_t start = now_ms();
    bench(p, n - 1, &c);
    std::printf("\nPerft (2): %d total nodes: %llu", n, static_cast<unsigned long long>(c.upper));
    std::printf(", Time: %3.3f s", seconds_since(start));
  } else {
    std::printf("\nwrong input for perft2\n");
  }
}

void cmd_divide(board_data* p, const std::string& line) {
  int n = 0;
  if (!read_number_argument(line, &n)) n = 0;
  if (too_deep("divide", n)) return;
  perft_counters c;
  if (n == 1) {
    std::printf("\n");
    const int moves = list_depth_one(p);
    std::printf("Moves: %d\n", moves);
  } else if (n == 2) {
    const int moves = divide(p, 1, &c);
    std::printf("Moves: %d\n", moves);
    std::printf("Nodes: %llu\n", static_cast<unsigned long long>(c.upper));
  } else if (n >= 3 && perft_depth_fits(p, n)) {
    divide2(p, n - 1, &c);
    c.nodes = 0;
    divide3(p, n - 2, &c);
  } else {
    std::printf("\nwrong input for divide\n");
  }
}

void cmd_divide2(board_data* p, const std::string& line) {
  int n = 0;
  if (!read_number_argument(line, &n)) n = 0;
  if (too_deep("divide2", n)) return;
  perft_counters c;
  std::printf("\n");
  if (n == 1) {
    const int moves = list_depth_one(p);
    std::printf("Nodes: %d\n", moves);
  } else if (n > 1 && perft_depth_fits(p, n)) {
    const int moves = divide(p, n - 1, &c);
    std::printf("Nodes: %llu\n", static_cast<unsigned long long>(static_cast<uint64_t>(moves) + c.upper));
  }
}

void cmd_testmovegen(board_data* p, const std::string& line) {
  // The suite is opened first, so that a missing one leaves the result file of the last run as it was; a
  // directory is no suite.
  FILE* in = std::fopen(suite_name(line).c_str(), "r");
  struct stat st {};
  if (in != nullptr && (::fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(in);
    in = nullptr;
  }
  if (in == nullptr) {
    std::printf("\nerror opening file\n");
    return;
  }
  FILE* log = std::fopen("log_epd.txt", "w");
  if (log == nullptr) {
    std::printf("\nerror writing to file");
    std::fclose(in);
    return;
  }

  int positions = 0, matches = 0, mismatches = 0;
  std::string text;
  while (read_suite_piece(in, text)) {
    uint64_t expected[10];
    for (uint64_t& e : expected) e = static_cast<uint64_t>(-100);
    ++positions;

    // The set-up goes through the checked reader (the FEN fields end at the first ";"): a line that names no
    // playable position is reported and not counted, and the console position keeps the last good one.
    board_data scratch = *p;
    init(&scratch, p->history);
    scratch.chess960 = p->chess960;
    const std::string refusal = fen_setup(&scratch, std::string_view(text).substr(0, text.find(';')));
    std::fprintf(log, "\n\nfen: %s", text.c_str());
    if (!refusal.empty()) {
      both(log, "\n%s", refusal.c_str());
      continue;
    }
    *p = scratch;
    reset_sort_ply(p);
    std::printf("\n\nfen: %s", fenwrite(p).c_str());
    std::printf("%d", p->fifty);

    // ";D<depth> <count>" entries; the last one read gives the test depth.
    int depth = 0;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
      if (text[i] != ';' || text[i + 1] != 'D') continue;
      const char digit = text[i + 2];
      if (digit < '0' || digit > '9') continue;
      uint64_t count = 0;
      for (std::size_t j = i + 4; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j)
        count = count * 10 + static_cast<uint64_t>(text[j] - '0');
      depth = digit - '0';
      expected[depth] = count;
    }
    if (harness_perft_depth_cap > 0) depth = std::min(depth, harness_perft_depth_cap);
    if (depth <= 1) continue;

    for (int k = 1; k <= depth; ++k) {
      perft_counters c;
      const uint64_t start = now_ms();
      uint64_t count;
      if (k == 1) {
        count = perft(p, 1, &c);
        const double secs = seconds_since(start);
        both(log, "\nPerft (1): %d nodes", static_cast<int>(count));
        both(log, ", Time: %2.3f s", secs);
      } else {
        bench(p, k - 1, &c);
        count = c.upper - c.lower;
        const double secs = seconds_since(start);
        both(log, "\nPerft (%d): %llu nodes", k, static_cast<unsigned long long>(count));
        both(log, ", Time %2.3f s", secs);
      }
      both(log, ", [%llu]", static_cast<unsigned long long>(expected[k]));
      if (count == expected[k]) {
        both(log, ", OK");
        ++matches;
      } else {
        both(log, ", FALSE");
        ++mismatches;
      }
    }
  }

  std::printf("\nlog written to log_epd.txt\n");
  std::printf("\nsummary:\n");
  std::printf("tested %d different position(s) and made %d perft call(s)\n", positions, matches);
  std::printf("%d position(s) failed\n", mismatches);
  std::fprintf(log, "\n\ntested %d different position(s) and made %d perft call(s)\n", positions, matches);
  std::fprintf(log, "%d position(s) failed", mismatches);
  if (std::fclose(in) != 0) std::printf("\nerror while closing the file\n");
  if (std::fclose(log) != 0) std::printf("\nerror while closing the file\n");
}
