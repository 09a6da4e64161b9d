// Position set-up and fixed-depth searches for the evaluation, ordering and search tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "position_fixture.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/tunables.h"
#include "uci/output.h"

namespace mivo_test {

inline void engine_startup() { mivo_fixture::startup(); }

// A position ready to search (standard castling letters).
inline board_data setup(const std::string& fen) { return mivo_fixture::setup(fen); }

// Plays the legal move `from`-`to` (the first one listed for a promotion); fails the test when there is none.
inline bool play(board_data* b, int from, int to) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(b, list);
  for (int i = 0; i < n; ++i)
    if (list[i].from == from && list[i].to == to) {
      domove(list[i], b);
      return true;
    }
  ADD_FAILURE() << "no legal move " << from << "-" << to;
  return false;
}

inline bool is_legal(board_data* b, const move_entry& m) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(b, list);
  return std::any_of(list, list + n,
                     [&](const move_entry& e) { return e.from == m.from && e.to == m.to && e.kind == m.kind; });
}

// Prepares a search as the front ends do, silenced and deaf to standard input, with no deadline.
inline void prepare_search(board_data* b) {
  state(b);
  inc_totalmoves = 0;
  inc_qnodes = 0;
  exit_search = 0;
  search_time = UINT64_MAX;
  checknodes = POLL_INTERVAL;
  checknodes_qs = POLL_INTERVAL;
  update_output = PROGRESS_INTERVAL;
  CONSOLE = 0;
  UCI_mode = 0;
  search_reads_input = 0;
  clear_killers();
  std::fill(std::begin(b->null_cut), std::end(b->null_cut), 0);
  pv[0][0] = move_entry{};
  pv_length[0] = 0;
  null_move_calls = null_move_cutoffs = beta_one = beta_not_one = 0;
}

struct search_result {
  move_entry best;
  int score;  // score of the last completed iteration
  int depth;  // last completed depth (0: none)
  uint64_t nodes;
};

inline int last_score = 0, last_depth = 0;
inline void remember_iteration(const board_data*, int depth, int score) {
  last_depth = depth;
  last_score = score;
}

inline search_result search_to_depth(board_data* b, int depth) {
  prepare_search(b);
  last_score = 0;
  last_depth = 0;
  const move_entry best = iterative_deepening(b, 1, depth, true, remember_iteration);
  return {best, last_score, last_depth, inc_totalmoves};
}

}  // namespace mivo_test
