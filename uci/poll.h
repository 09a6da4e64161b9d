// The front ends' poll of a running search: what arrived on standard input while the engine thinks ("stop",
// "ponderhit", "quit", "isready", and the lines kept for after the search), and what the poll must remember for
// the driver that started the search. Each front end keeps one search_poll beside its search state and hands it
// to the search as the context of its input callback.
#pragma once

#include <string>

#include "search/search.h"

struct search_poll {
  // Under the UCI driver: "isready" is answered at once, "quit" is put back for the driver, and a "go" read
  // during the search is deferred. The console's searches read "stop" and "quit" only.
  bool uci = false;
  // The "ponder" option: a "stop" while it is on marks the search as a stopped ponder search (its log block is
  // left out).
  bool ponder_option = false;
  // hold_answer: the search must not answer on its own ("go infinite", "go ponder"): a search that finishes
  // early waits for "stop", "ponderhit" or "quit" before its best move is printed.
  bool hold_answer = false;
  // pondering: a "go ponder" search that has not seen "ponderhit" yet.
  bool pondering = false;
  // stop_at_end_of_input: only a command would end this search (infinite, ponder, mate, console analysis), so
  // the end of input stops it as "stop" would. Other searches run to their limit when the input ends.
  bool stop_at_end_of_input = false;
  // go_deferred: a "go" read during this search was put back for later. The lines after it ("stop", "quit",
  // "isready" included) belong to that later search, so the poll reads no further until it runs. A "go" that
  // arrives during a search only a command would end (infinite, ponder, mate) ends it as "stop" would.
  bool go_deferred = false;
  // quit_requested: "quit" arrived during the search: it ends and answers, then the program ends once the front
  // end has handled the lines kept before "quit" (the poll puts "quit" back behind them, for the loop to read).
  bool quit_requested = false;
  // ponder_stop: a search ended by "stop" while the ponder option was on.
  bool ponder_stop = false;
  // The line buffer keeps its capacity from poll to poll, so a poll allocates nothing once it has seen a line of
  // that length.
  std::string buffer;
};

// Clears what a poll remembers of the last search, before a new one (the mode words stay).
void reset_poll(search_poll* poll);
// The search's input callback (search_hooks::poll_input, with a search_poll as its context): polls standard input
// without blocking; returns 1 when the search must stop now. "stop" stops the search's clock, "ponderhit" moves
// its deadline.
int check_input(void* poll, search_state* s);
// Blocks until a held answer may be given ("stop", "ponderhit", "quit" or the end of input).
void wait_for_release(search_poll* poll, search_state* s);
// Ends the program at once (status 0, the log flushed) when a write to standard output has failed because
// nobody reads it any more (the interface is gone): a search would otherwise run on with no one to answer.
// Called by the command loops after every command and by check_input.
void end_if_output_lost();
// Under UCI: says "info string line of N bytes discarded: longer than <limit>" when the reader has just discarded
// a line as too long (the empty line that stands for it was read).
void report_discarded_line();
