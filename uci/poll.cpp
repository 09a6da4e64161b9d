#include "uci/poll.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "core/clock.h"
#include "core/text.h"
#include "uci/input.h"
#include "uci/log.h"

namespace {

// Ends the search at once, as "stop" does: no time left, no answer held back, no pondering.
void end_search(search_poll* poll, search_state* s) {
  stop_clock(s->clock);
  poll->hold_answer = false;
  poll->pondering = false;
}

// Acts on one line read while a search runs (or while a held answer waits). Returns 1 when it stops the search.
int take_search_line(search_poll* poll, search_state* s, const std::string& line) {
  std::string_view rest = line;
  const std::string_view word = next_word(rest);
  if (word == "stop" || word == "top") {
    log_received_in_search(line);
    if (poll->ponder_option) poll->ponder_stop = true;
    end_search(poll, s);
    return 1;
  }
  if (word == "quit") {
    // The front end still handles the lines kept before "quit" (typed ahead on a pipe, say) and then reads "quit"
    // itself.
    defer_line(line);
    end_search(poll, s);
    poll->quit_requested = true;
    return 1;
  }
  if (word == "ponderhit") {
    log_received_in_search(line);
    // Only a ponder search that has not been hit yet takes it: anywhere else it would move the deadline of a
    // search that has its own (a timed search, a second "ponderhit") or release an infinite one.
    if (!poll->pondering) return 0;
    grant_ponderhit(s->clock, now_ms());
    log_ponderhit(s->clock->deadline, s->clock->ponderhit_budget);
    s->checknodes = 256;
    poll->hold_answer = false;
    // From here on it is an ordinary timed search: the end of input no longer cuts it short.
    poll->pondering = false;
    poll->stop_at_end_of_input = false;
    return 0;
  }
  if (poll->uci && word == "isready") {
    // Interfaces wait for this reply before they go on, so it cannot wait for the end of the search.
    log_received_in_search(line);
    printf("readyok\n");
    return 0;
  }
  if (word.empty() && poll->uci) report_discarded_line();
  // Everything else is handled, in order, once the search is over (and logged then).
  if (!word.empty()) defer_line(line);
  if (poll->uci && word == "go") {
    poll->go_deferred = true;
    // A search that only a command ends would keep the new one waiting for ever: the new "go" ends it.
    if (poll->stop_at_end_of_input) {
      end_search(poll, s);
      return 1;
    }
  }
  return 0;
}

}  // namespace

void reset_poll(search_poll* poll) {
  poll->hold_answer = false;
  poll->pondering = false;
  poll->stop_at_end_of_input = false;
  poll->go_deferred = false;
  poll->quit_requested = false;
  poll->ponder_stop = false;
}

void report_discarded_line() {
  if (const std::size_t n = take_discarded_length(); n > 0)
    printf("info string line of %zu bytes discarded: longer than %zu\n", n, input_line_limit());
}

void end_if_output_lost() {
  if (!std::ferror(stdout)) return;
  std::clearerr(stdout);
  // A pipe whose reader has gone reports an error on its write end; a write that only could not be taken at
  // once (a non-blocking descriptor) does not, and the program goes on.
  pollfd out{1, POLLOUT, 0};
  if (::poll(&out, 1, 0) > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) return;
  flush_log();
  std::_Exit(0);
}

int check_input(void* context, search_state* s) {
  end_if_output_lost();
  search_poll* poll = static_cast<search_poll*>(context);
  // Once a stop has been taken the tree is unwinding: leave the following lines for after the search.
  if (clock_stopped(*s->clock)) return 1;
  // The lines after a postponed "go" belong to that later search: they stay in the reader until it runs.
  if (poll->go_deferred) return 0;
  while (poll_line(poll->buffer, input_line_limit())) {
    if (take_search_line(poll, s, poll->buffer)) return 1;
    if (poll->go_deferred) return 0;
  }
  if (poll->stop_at_end_of_input && input_exhausted()) {
    // Nobody is left to send "stop": end the search as "stop" would.
    end_search(poll, s);
    return 1;
  }
  return 0;
}

void wait_for_release(search_poll* poll, search_state* s) {
  while (poll->hold_answer) {
    check_input(poll, s);
    if (!poll->hold_answer) break;
    if (input_exhausted()) {
      poll->hold_answer = false;
      break;
    }
    // Sleep until more input arrives; the timeout only bounds the wait should the reader hold a partial line.
    pollfd in{0, POLLIN, 0};
    ::poll(&in, 1, 10);
  }
}
