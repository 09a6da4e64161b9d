#include "uci/timectl.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/clock.h"
#include "core/text.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "uci/input.h"
#include "uci/log.h"
#include "uci/output.h"

namespace {

constexpr std::size_t GO_WORD_LIMIT = 31;  // the part of a "go" word that is used

// The line buffer of the poll keeps its capacity from poll to poll, so a poll allocates nothing once it has
// seen a line of that length.
std::string poll_buffer;

// Ends the search at once, as "stop" does: no time left, no answer held back, no pondering.
void end_search(search_state* s) {
  s->deadline = 0;
  s->hold_answer = 0;
  s->pondering = 0;
}

// Acts on one line read while a search runs (or while a held answer waits). Returns 1 when it stops the search.
int take_search_line(search_state* s, const std::string& line) {
  std::string_view rest = line;
  const std::string_view word = next_word(rest);
  if (word == "stop" || word == "top") {
    log_received_in_search(line);
    if (ponder_mode == 1) s->ponder_stop = 1;
    end_search(s);
    return 1;
  }
  if (word == "quit") {
    // Under UCI the driver still handles the lines kept before "quit" and then reads "quit" itself.
    if (uci_mode)
      defer_line(line);
    else
      log_received_in_search(line);
    end_search(s);
    s->quit_requested = 1;
    return 1;
  }
  if (word == "ponderhit") {
    log_received_in_search(line);
    const uint64_t now = now_ms();
    s->deadline = now + s->ponderhit_budget;
    s->soft_start = now;
    s->soft_window = s->ponderhit_soft;
    log_ponderhit(s->deadline, s->ponderhit_budget);
    s->checknodes = 256;
    s->hold_answer = 0;
    if (s->pondering) {
      // From here on it is an ordinary timed search: the end of input no longer cuts it short.
      s->pondering = 0;
      s->stop_at_end_of_input = 0;
    }
    return 0;
  }
  if (uci_mode && word == "isready") {
    // Interfaces wait for this reply before they go on, so it cannot wait for the end of the search.
    log_received_in_search(line);
    printf("readyok\n");
    return 0;
  }
  // Everything else is handled, in order, once the search is over (and logged then).
  if (!word.empty()) defer_line(line);
  if (uci_mode && word == "go") {
    s->go_deferred = 1;
    // A search that only a command ends would keep the new one waiting for ever: the new "go" ends it.
    if (s->stop_at_end_of_input) {
      end_search(s);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int check_input(search_state* s) {
  // Once a stop has been taken the tree is unwinding: leave the following lines for after the search.
  if (s->deadline == 0) return 1;
  // The lines after a postponed "go" belong to that later search: they stay in the reader until it runs.
  if (s->go_deferred) return 0;
  while (poll_line(poll_buffer, INPUT_LINE_LIMIT)) {
    if (take_search_line(s, poll_buffer)) return 1;
    if (s->go_deferred) return 0;
  }
  if (s->stop_at_end_of_input && input_exhausted()) {
    // Nobody is left to send "stop": end the search as "stop" would.
    end_search(s);
    return 1;
  }
  return 0;
}

void wait_for_release(search_state* s) {
  while (s->hold_answer) {
    check_input(s);
    if (!s->hold_answer) break;
    if (input_exhausted()) {
      s->hold_answer = 0;
      break;
    }
    // Sleep until more input arrives; the timeout only bounds the wait should the reader hold a partial line.
    pollfd in{0, POLLIN, 0};
    poll(&in, 1, 10);
  }
}

int scan_input(std::string_view text, board_data position, move_entry* list) {
  const int n = makemovelist(&position, list);
  if (n <= 0) return -1;
  if (text.size() < 4) return -1;
  const auto file_ok = [](char c) { return c >= 'a' && c <= 'h'; };
  const auto rank_ok = [](char c) { return c >= '1' && c <= '8'; };
  if (!file_ok(text[0]) || !rank_ok(text[1]) || !file_ok(text[2]) || !rank_ok(text[3])) return -1;
  const int from = 21 + (text[0] - 'a') + 10 * ('8' - text[1]);
  const int to = 21 + (text[2] - 'a') + 10 * ('8' - text[3]);
  // The fifth character chooses the promotion piece: 0 queen (also for no letter), 1 rook, 2 bishop, 3 knight.
  int piece = 0;
  bool letter = false;
  if (text.size() >= 5) {
    switch (text[4]) {
      case 'Q':
      case 'q':
        letter = true;
        break;
      case 'R':
      case 'r':
        piece = 1;
        letter = true;
        break;
      case 'B':
      case 'b':
        piece = 2;
        letter = true;
        break;
      case 'N':
      case 'n':
        piece = 3;
        letter = true;
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < n; ++i) {
    const move_entry& m = list[i];
    if (m.from != from || m.to != to) continue;
    if (!is_promotion(m.kind)) return letter ? -1 : i;
    const int wanted =
        (m.kind >= KIND_BLACK_PROMOTE_QUEEN ? KIND_BLACK_PROMOTE_QUEEN : KIND_WHITE_PROMOTE_QUEEN) + piece;
    if (m.kind == wanted) return i;
  }
  return -1;
}

namespace {

// The most a move may take: the clock less max(TIME_RESERVE_MS, 5 %), never below 0.
int64_t clock_cap(int64_t time) { return std::max<int64_t>(time - std::max<int64_t>(TIME_RESERVE_MS, time / 20), 0); }

int to_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max())); }

}  // namespace

int clock_budget(int time, int inc, int moves_left) {
  const int64_t t = time;
  int64_t budget = inc != 0 ? inc + t / 40 : t / 30;
  // A control that repeats after `moves_left` moves: share the clock among them and a few spare moves.
  if (moves_left > 0) budget = inc + t / (std::min(moves_left, MAX_MOVES_TO_GO) + MOVES_TO_GO_SPARE);
  // The move must arrive inside the remaining time, with room for the poll interval and the overhead; the
  // floor applies only below that cap, so that an almost empty clock is not overstepped.
  const int64_t cap = clock_cap(t);
  return to_int(std::min(std::max<int64_t>(budget, MIN_BUDGET_MS), cap));
}

clock_limits selective_clock_limits(int time, int inc, int moves_left) {
  const int64_t t = time;
  const int horizon = moves_left > 0 ? std::min(moves_left, MAX_MOVES_TO_GO) + MOVES_TO_GO_SPARE : SUDDEN_DEATH_HORIZON;
  const int64_t soft = t / horizon + static_cast<int64_t>(std::max(inc, 0)) * INCREMENT_SHARE_PERCENT / 100;
  const int64_t cap = clock_cap(t);
  const int64_t hard = std::min(soft * HARD_LIMIT_SCALE, std::max<int64_t>(t, 0) * HARD_LIMIT_SHARE / 100);
  clock_limits limits;
  limits.hard = to_int(std::min(std::max<int64_t>(hard, MIN_BUDGET_MS), cap));
  limits.soft = to_int(std::min<int64_t>(std::max<int64_t>(soft, MIN_BUDGET_MS), limits.hard));
  return limits;
}

go_limits read_go_limits(std::string_view line) {
  go_limits g;
  std::string_view rest = line;
  // The number after a limit word; the word after it is left for the next turn when it is not a number.
  const auto number = [&rest]() -> std::optional<int> {
    std::string_view peek = rest;
    const std::optional<int> n = read_int(next_word(peek).substr(0, GO_WORD_LIMIT));
    if (n) rest = peek;
    return n;
  };
  const auto positive = [](std::optional<int> n) { return n && *n > 0 ? *n : 0; };
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    word = word.substr(0, GO_WORD_LIMIT);
    if (word == "wtime")
      g.white_time = number();
    else if (word == "btime")
      g.black_time = number();
    else if (word == "winc")
      g.white_inc = number().value_or(0);
    else if (word == "binc")
      g.black_inc = number().value_or(0);
    else if (word == "movestogo")
      g.moves_to_go = number().value_or(0);
    else if (word == "movetime")
      g.move_time = number();
    else if (word == "depth")
      g.depth = positive(number());
    else if (word == "nodes")
      g.nodes = positive(number());
    else if (word == "mate")
      g.mate = positive(number());
    else if (word == "infinite")
      g.infinite = true;
    else if (word == "ponder")
      g.ponder = true;
  }
  return g;
}

uint64_t go_budget(const go_limits& g, int color) {
  if (g.infinite) return UNLIMITED_BUDGET_MS;
  if (g.move_time) return static_cast<uint64_t>(std::max(*g.move_time, 0));
  const std::optional<int>& time = color == WHITE ? g.white_time : g.black_time;
  if (time)
    return static_cast<uint64_t>(clock_budget(*time, color == WHITE ? g.white_inc : g.black_inc, g.moves_to_go));
  if (g.depth > 0 || g.nodes > 0 || g.mate > 0) return UNLIMITED_BUDGET_MS;
  return DEFAULT_BUDGET_MS;
}

void allot_time(search_state* s, const board_data* p, const go_limits& g) {
  s->budget = go_budget(g, p->color);
  s->soft_window = 0;
  s->ponderhit_soft = 0;
  const std::optional<int>& time = p->color == WHITE ? g.white_time : g.black_time;
  if (!s->classic && !g.infinite && !g.move_time && time) {
    const clock_limits limits =
        selective_clock_limits(*time, p->color == WHITE ? g.white_inc : g.black_inc, g.moves_to_go);
    s->budget = static_cast<uint64_t>(limits.hard);
    s->ponderhit_soft = static_cast<uint64_t>(limits.soft) * PONDERHIT_SHARE_PERCENT / 100;
    // A ponder search has no soft window until "ponderhit": it thinks on the opponent's time.
    if (!g.ponder) s->soft_window = static_cast<uint64_t>(limits.soft);
  }
  s->ponderhit_budget = s->budget * PONDERHIT_SHARE_PERCENT / 100;
  s->start_time = now_ms();
  s->soft_start = s->start_time;
  s->deadline = s->start_time + s->budget;
}
