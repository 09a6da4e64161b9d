// Counting the move tree: perft, its cumulative runs and the per-root-move split, the move generator's self-test
// (the console's commands and the UCI driver's "go perft" count with these).
//
// Notation: N(k) is the number of positions k plies below the position (N(1) = the number of legal moves).
#pragma once

#include <cstdint>

#include "core/board.h"
#include "movegen/move.h"

// The deepest count: each ply of the recursion keeps a move list on the stack, and far deeper counts (about 1600
// plies) would overflow it. No count of that depth could finish anyway.
constexpr int MAX_PERFT_DEPTH = 64;

// Deepest count the front ends make, for test harnesses that must bound every command of an arbitrary session
// (the fuzz targets): the console's counting commands and "go perft" refuse a deeper depth, and "testmovegen"
// counts a suite line only up to this depth. 0 means no cap, the default: the program never sets it.
inline int harness_perft_depth_cap = 0;

// The running sums of one counting command, made fresh (all 0) by each command.
struct perft_counters {
  uint64_t nodes = 0;             // perft's running sum of the counts below the root's children
  uint64_t upper = 0, lower = 0;  // bench: N(1) + ... + N(d + 1) and N(1) + ... + N(d); divide's totals
  uint64_t result[MAX_MOVES] = {}, result2[MAX_MOVES] = {};  // per root move: divide2's and divide3's counts
};

// d = 0: the number of legal moves. d > 0: makes each legal move, adds perft(d - 1) to c->nodes, returns the
// number of legal moves. So one call returns N(1) and adds N(2) + ... + N(d + 1) to c->nodes.
uint64_t perft(board_data* p, int d, perft_counters* c);
// upper = N(1) + ... + N(d + 1), lower = N(1) + ... + N(d), so upper - lower = N(d + 1). Returns N(1).
uint64_t bench(board_data* p, int d, perft_counters* c);
// The number of legal moves.
uint64_t perft_total(board_data* p, int d);
// The nodes 1 to d plies below the child of every root move (in the generator's order), stored in `out` and added
// to `total`; returns the number of root moves.
int split_counts(board_data* p, int d, perft_counters* c, uint64_t* out, uint64_t* total);

// True when a count to depth n fits: 1 <= n <= MAX_PERFT_DEPTH, the moves it makes (n - 1 plies deep) fit in the
// history after the moves already made on the position, and a harness's cap allows it.
bool perft_depth_fits(const board_data* p, int n);
// Each root move's share of N(n) (n >= 1, perft_depth_fits): the root moves in `moves`, in the generator's order,
// and the number of positions n - 1 plies below each in `counts`. Returns the number of root moves; their counts
// sum to N(n).
int divide_counts(board_data* p, int n, move_entry* moves, uint64_t* counts);
