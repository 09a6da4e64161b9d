// The search: root iteration, alpha-beta, quiescence, move ordering, draws, exchange estimate, and the state the
// front ends share with it.
//
// Scores are signed centipawns from the view of the side to move. A side to move at search ply p that is mated
// scores p - MATE_VALUE; every score whose magnitude exceeds MATE_BOUND is a mate score; draws score 0.
#pragma once

#include <cstdint>

#include "core/board.h"
#include "movegen/move.h"

constexpr int MATE_VALUE = 9999999;
constexpr int MATE_BOUND = 9999935;
constexpr int INF_SCORE = 9999999;

// Move lists, one per ply. Plies 0..63 are searched; the quiescence search stops at ply 64.
inline move_entry list_test[MAX_PLY][MAX_MOVES];
inline move_entry list_qs[MAX_PLY][MAX_MOVES];
// The search order of each list, as indices into it.
inline uint16_t order_test[MAX_PLY][MAX_MOVES];
inline uint16_t order_qs[MAX_PLY][MAX_MOVES];
// Triangular principal-variation table: row p holds the best line from ply p in entries p, p + 1, ...
// pv_length[p] is one past the end of row p's line; entry 64 is written by a quiescence node at ply 64.
inline move_entry pv[MAX_PLY][MAX_PLY];
inline int pv_length[MAX_PLY + 1];
// Killer tables, indexed by remaining depth (0..65 after the mate-threat extension) or, in the quiescence
// search, by ply (0..64).
constexpr int KILLER_SLOTS = MAX_PLY + 2;
inline move_entry killer[KILLER_SLOTS], killer2[KILLER_SLOTS], mate_killer1[KILLER_SLOTS], mate_killer2[KILLER_SLOTS];

// Settings.
inline int Null_move = 1;    // null-move depth reduction
inline int QS_SEARCH = 1;    // 1: quiescence search at the horizon, else the static evaluation
inline int RESEARCH_VALUE = 50;

// Limits and state of the running search.
inline int search_depth = 0;       // depth of the iteration in progress
inline int sel_depth = 0;
inline int exit_search = 0;        // stop flag
inline uint64_t search_time = 0;   // deadline (ms); 0 means a stop was taken
inline uint64_t node_limit = 0;    // "go nodes": the search stops after about this many nodes; 0 = no limit
inline int iterations_completed = 0;  // iterations of the running search that completed (the clock waits for one)
inline uint64_t start_search = 0;  // clock when the search started (ms)
inline int checknodes = 0;         // alpha-beta nodes to the next poll
inline int checknodes_qs = 0;      // quiescence nodes to the next poll
// Set right before a child search is called: 1 / 0 when the caller already knows whether the side to move in
// the child is in check, -1 otherwise. Each node takes it on entry and clears it.
inline int check_note = -1;
inline int update_output = 0;      // alpha-beta nodes to the next progress line
inline uint64_t inc_totalmoves = 0;  // moves made in the search: the node count shown to the user
inline uint64_t inc_qnodes = 0;
inline int ALPHA_VAL = 0;          // the last score that raised alpha anywhere in the search
inline int alpha_value = 0;        // score of the last completed iteration (UCI)
inline int value = 0;              // score of the last completed iteration (console)
inline move_entry bkup{};          // best move of the last completed iteration
inline int currmove_number = 0, legal_moves = 0;
inline move_entry current_move_show{};
// Statistics.
inline int null_move_calls = 0, null_move_cutoffs = 0, beta_one = 0, beta_not_one = 0;
// 1: the polls read standard input through check_input(); 0: they only watch the clock (bench, tests), so
// that nothing typed or piped in can change a fixed-depth search.
inline int search_reads_input = 1;
// Written by root(): the first move of its search order, and the best root move whose search finished before
// a stop (from == 0 when there is none). They give a legal answer when the first iteration is cut short.
inline move_entry root_first_move{};
// "go searchmoves": when the count is above 0 the root searches only these moves.
inline move_entry root_move_filter[MAX_MOVES];
inline int root_move_filter_count = 0;
inline move_entry root_best_complete{};

// One root iteration to `depth` (1..64) with the window (alpha, beta); leaves the best line in pv row 0.
int root(board_data* p, int alpha, int beta, int depth);
// Keeps in `list` (the root's legal moves) only the moves of root_move_filter, in their order; returns the new
// count. Without a filter, or when no listed move is legal here, the list stays whole.
int restrict_root_moves(move_entry* list, int n);
// Negamax alpha-beta below the root. `null_ok` is the null-move permission.
int alphabeta2(board_data* p, int alpha, int beta, int depth, int null_ok);
// Quiescence search over captures and queen promotions (all evasions when in check).
int qsearch(board_data* p, int alpha, int beta);
// 1 when the fifty-move counter ran out or the position occurred before, else 0.
int check_draw(const board_data* p);

// Move ordering.
void rate_moves(const board_data* p, move_entry* list, int n, int depth);
void rate_moves_qs(const board_data* p, move_entry* list, int n, int search_ply);
// The same, returning the entry whose rating is strictly higher than every other's, or -1 when the highest
// rating is shared. Such an entry ends last in any ascending sort, shellsort included, so a node may search it
// before sorting and sort only when it has to go on.
int rate_moves_top(const board_data* p, move_entry* list, int n, int depth);
int rate_moves_qs_top(const board_data* p, move_entry* list, int n, int search_ply);
void shellsort(move_entry* list, int n);
// The order shellsort would put the list in, without moving it: order[i] is the index of the entry that
// shellsort leaves at i.
void shellsort_order(const move_entry* list, int n, uint16_t* order);
void clear_killers();

// Static exchange estimate on square s (console "se").
int see(const board_data* p, int s, int t);
