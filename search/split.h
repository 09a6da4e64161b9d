// Work splitting: several threads search the moves of one node at once (young brothers wait: a node is split
// only after its first move was searched without a cut-off, so that the split is seldom wasted).
//
// The thread that splits a node (its master) puts the node's remaining moves, in search order, into a split point
// on its stack and registers it in the threads' shared record; idle threads join it, each taking the next move,
// searching it with a zero window at the node's current alpha (again with the full window when it lands inside)
// and merging its result under the record's split mutex. A cut-off at the split point ends every thread's work
// there and below it. The master searches moves like any other thread, then waits until the others have left,
// helping meanwhile at split points below its own; then it carries on with the merged result as if it had
// searched every move itself.
#pragma once

#include <atomic>

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

// The quiet moves of a node (split or not) that were searched without causing a cut-off; they lose history when a
// later quiet move refutes the position. Quiet moves beyond this many keep their history.
constexpr int QUIETS_KEPT = 64;

struct split_point {
  split_point* parent = nullptr;  // the split point the master was searching for when it split (nullptr: none)

  // The node as the master left it, and what its moves' searches need to know of it; set before it is shared.
  board_data position{};
  const history_entry* records = nullptr;  // the master's game history (records up to position.game_ply)
  int ply = 0, depth = 0, beta = 0, search_depth = 0;
  bool pv_node = false, checked = false, improving = false;
  int eval = 0, eval_two_plies_back = 0;
  // The master's killers for plies ply + 1 .. killer_end, handed to the threads that join: a helper's own killers
  // there come from some other part of the tree.
  int killer_end = 0;
  move_entry killers[MAX_PLY + 1][2];

  // Shared: guarded by the split mutex.
  int alpha = 0, best = 0, searched = 0, quiets_searched = 0;
  int in_flight = 0, quiets_in_flight = 0;  // moves handed out whose search has not returned yet
  move_entry best_move{};
  int pv_length = 0;  // the best line from this node: pv[0] is the node's move
  move_entry pv[MAX_PLY];
  int n = 0, next = 0;  // moves[next..n) are still to search
  move_entry moves[MAX_MOVES];
  int scores[MAX_MOVES];
  int n_tried = 0;
  move_entry quiets_tried[QUIETS_KEPT];
  int workers = 0;  // threads searching here, the master included

  // Raised by the thread whose move cut the node off.
  std::atomic<bool> cut{false};
};

// True when the split point, or one it descends from, was cut off.
inline bool split_cut_off(const split_point* sp) {
  for (; sp != nullptr; sp = sp->parent)
    if (sp->cut.load(std::memory_order_relaxed)) return true;
  return false;
}

// A helper's life during a search with work splitting: it waits for split points and searches their moves until
// the stop flag.
void helper_split_loop(search_state* s);
