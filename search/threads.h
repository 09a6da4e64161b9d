// Lazy SMP: the helper threads that search beside the main thread, kept in a pool from search to search.
//
// A front end owns one pool, sized by its Threads setting, and puts it into its search state (search_state::pool);
// iterative_deepening then starts the helpers on the root once it has prepared the search, and stops them and
// waits for every one of them before it returns, so that nothing of a helper runs once the answer is known. Each
// helper searches with a search state of its own (killers, history, ply records), on a copy of the root position
// with a copy of the game's move history, and reaches the main thread only through the shared table and the
// shared_search record: the stop flag, the main thread's depths and its own node count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "search/search.h"

class search_pool {
 public:
  search_pool();
  // Ends and joins every helper (they are idle: no search runs when the pool goes).
  ~search_pool();
  search_pool(const search_pool&) = delete;
  search_pool& operator=(const search_pool&) = delete;

  // Makes the pool hold threads - 1 helpers (threads 1..MAX_SEARCH_THREADS, the main thread counted), ending the
  // helpers beyond them or making new ones. Only between searches. A pool that cannot grow as far (the memory
  // available, or the system refusing a thread) keeps the helpers it could make and returns the reason; else "".
  std::string resize(int threads);
  // Threads of a search with this pool: the main thread and the helpers.
  int threads() const { return 1 + static_cast<int>(helpers_.size()); }

  // Starts every helper on a search of `root` (the main thread's position) with the main
  // thread's settings, table and root move filter (one line: MultiPV is the main thread's), up to `last_depth`;
  // points main->shared at the pool's record. The main thread may search as soon as this returns: the helpers'
  // copies are made.
  void start(search_state* main, const board_data* root, int last_depth);
  // Raises the stop flag, waits until every helper has left its search, and leaves the helpers' final node sum in
  // main->helper_nodes; main->shared is cleared.
  void finish(search_state* main);
  // After finish: the deepest line a helper of the last search published into *out (only with the main
  // thread's answer_from_deepest_thread); returns its depth, 0 when none was published.
  int deepest_helper_line(root_line* out);
  // Clears every helper's history tables and evaluation correction (a new game: each helper keeps its own from
  // search to search while the request's carry is not search_carry::none). Only between searches.
  void clear_histories();
  // The search state of helper i (0 .. threads() - 2), between searches.
  const search_state& helper_state(int i) const;

 private:
  struct helper;
  void run(helper* h);

  std::vector<std::unique_ptr<helper>> helpers_;
  shared_search shared_;
  std::mutex mutex_;
  std::condition_variable wake_;  // helpers wait here for a search (or the end)
  std::condition_variable idle_;  // the main thread waits here until no helper is busy
  uint64_t search_id_ = 0;        // counts the searches started; a helper runs each new one once
  int busy_ = 0;                  // helpers inside a search
};

// A helper's completed iteration to `depth`, with its score, selective depth and main line of `length` moves,
// becomes the line of `team` when it is deeper than the line published there so far: a shallower or equally deep
// line never replaces it, and a line without a move is never published. Returns true when it did. Any thread may
// publish at any time (once per completed iteration: it takes a lock).
bool publish_helper_line(shared_search* team, int depth, int score, int sel_depth, const move_entry* pv, int length);
// The line published in `team` into *out; returns its depth, 0 (and *out untouched) when none was.
int published_helper_line(shared_search* team, root_line* out);

// A helper's iterative deepening on its own state `s` (thread_index > 0, shared set) and position: depths chosen
// by the lead of search/smp_tunables.h, up to last_depth, until the stop flag. Results reach the main thread
// through the table and, with answer_from_deepest_thread, as the published line of its deepest iterations.
void helper_deepening(search_state* s, board_data* p, int last_depth);
