// The search: its request and its state, the selective search's nodes, draws and exchange estimate (the classic
// search's nodes and ordering are in search/classic/).
//
// Scores are signed centipawns from the view of the side to move. A side to move at search ply p that is mated
// scores p - MATE_VALUE; every score whose magnitude exceeds MATE_BOUND is a mate score; draws score 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/board.h"
#include "eval/nnue/accumulator.h"
#include "eval/tapered.h"
#include "movegen/move.h"
#include "search/classic/state.h"
#include "search/history.h"
#include "search/score.h"
#include "search/smp_tunables.h"
#include "search/strength.h"
#include "search/timeman.h"
#include "search/transposition.h"
#include "search/tunables.h"

// search_state::root_score while the root of the running search has no score yet (no root move scores this low).
constexpr int NO_ROOT_SCORE = -INF_SCORE;

struct search_state;

// How a search talks to its front end: callbacks that carry the front end's own context. Every pointer may be
// null: a search without them is silent and deaf. Only the main thread of a search calls them.
struct search_hooks {
  void* context = nullptr;
  // The periodic progress line (called every PROGRESS_INTERVAL alpha-beta nodes).
  void (*progress)(void* context, const search_state* s) = nullptr;
  // Reads what arrived on the input while the search runs; returns 1 when the search must stop now. It may move
  // the deadline (ponderhit) or stop the clock (stop).
  int (*poll_input)(void* context, search_state* s) = nullptr;
  // After every completed iteration with its depth and score (pv row 0 holds its line).
  void (*iteration_done)(void* context, search_state* s, const board_data* p, int depth, int score) = nullptr;
};

class search_pool;  // search/threads.h

// Lazy SMP: the threads of one search (the main thread, which owns the input, the clock and the answer, and its
// helpers) search the same root at once and share the transposition table. The most threads of a search, the
// main thread included:
constexpr int MAX_SEARCH_THREADS = 1024;
constexpr int MAX_HELPERS = MAX_SEARCH_THREADS - 1;

// MultiPV: the most root lines a search reports (the "MultiPV" option's maximum; no chess position has more than
// 218 legal moves).
constexpr int MAX_MULTIPV = 256;

// One root line of a completed iteration: its score, the deepest ply its search reached and its moves.
struct root_line {
  int score = 0;
  int sel_depth = 0;
  int length = 0;
  move_entry pv[MAX_PLY];
};

// What the threads of one search share besides the table and the request. The main thread raises `stop` and
// publishes its depths and score, the helpers the deepest iteration one of them completed, helper i its node count
// in helper_nodes[i - 1] at its polls. Relaxed accesses: nothing else is handed over through them. With
// search_request::answer_from_deepest_thread the helpers also publish their deepest completed line (see
// publish_helper_line): the line itself under line_mutex, once per completed iteration and never from a node.
struct shared_search {
  std::atomic<bool> stop{false};         // every helper leaves its search at its next poll
  std::atomic<int> main_depth{0};        // the main thread's iteration in progress
  std::atomic<int> main_completed{0};    // the main thread's deepest completed iteration (0: none yet)
  std::atomic<int> main_score{0};        // and its score
  std::atomic<int> helper_completed{0};  // the deepest iteration any helper completed (0: none yet)
  int helpers = 0;                       // helpers taking part in the search; set before they start
  int last_depth = 0;                    // the search's last depth; set before they start
  std::atomic<uint64_t> helper_nodes[MAX_HELPERS];
  // The deepest line a helper published: its depth (0: none), which the main thread's poll also reads without
  // the lock, and the line with its score and selective depth.
  std::mutex line_mutex;
  std::atomic<int> line_depth{0};
  root_line line;  // guarded by line_mutex
};

// What a search state keeps from the search before it (the console's answers keep their killers, histories and
// null-move flags from move to move; its analysis starts with fresh killers and null-move flags).
enum class search_carry {
  none,             // a fresh state: counters, statistics, killers, histories and flags cleared
  everything,       // killers, histories and null-move flags kept; node count and stop flag cleared
  all_but_killers,  // as `everything`, with the killers and the null-move flags cleared
  // As `none`, except that the selective search's quiet history, counter moves and evaluation correction are kept
  // (the UCI driver's moves of one game: the next move's search starts two plies further down the same game).
  histories,
};

// What a front end asks of a search: its settings, its limits besides the clock (the time manager holds the
// clock and the node limit), its MultiPV lines and root moves, what it searches with and whom it talks to. Made
// by the front end before the search; every thread of the search reads it, none writes it.
struct search_request {
  // Settings.
  int null_move_reduction = 1;  // null-move depth reduction
  int quiescence = 1;           // 1: quiescence search at the horizon, else the static evaluation
  // 1: the classic search (full-window root, alphabeta, qsearch), node for node as it always searched; 0: the
  // selective search (principal variation search with aspiration windows, pruning and reductions). Read once,
  // by iterative_deepening, which picks the iteration function.
  int classic = 0;
  // The classic evaluation's piece values, which only the classic search reads (at its root, into its tables).
  piece_values classic_values = default_piece_values;
  // Half-width of the selective search's first aspiration window (tests narrow it to force fails).
  int aspiration_delta = ASPIRATION_DELTA;
  // The neural network the selective search evaluates with; nullptr: the tapered evaluation. (The classic search
  // always has its own evaluation.)
  const nnue_network* net = nullptr;
  // Lazy SMP: the answer comes from the deepest completed iteration of any thread of the search (see
  // ANSWER_FROM_DEEPEST_THREAD in search/smp_tunables.h, its default); with MultiPV the main thread's lines stay
  // the answer.
  bool answer_from_deepest_thread = ANSWER_FROM_DEEPEST_THREAD;
  // Playing strength (search/strength.h): below MAX_STRENGTH_ELO the search is shallower and its answer is drawn
  // among several root lines, by strength_seed mixed with the position's key (the same seed, position and
  // limits give the same answer; a front end that wants its games to vary draws the seed once per process).
  int strength_elo = MAX_STRENGTH_ELO;
  uint64_t strength_seed = 0;

  // Limits. Iterative deepening runs first_depth .. last_depth. "go mate N": it ends after an iteration that
  // proves a mate in at most mate_moves moves for the side to move; 0 = no such limit.
  int first_depth = 1;
  int last_depth = MAX_PLY;
  int mate_moves = 0;
  // MultiPV: each iteration searches the root `multipv` times (or once per root move, when there are fewer; a
  // limited strength may search more lines than it reports).
  int multipv = 1;
  // "go searchmoves": when the count is above 0 the root searches only these moves.
  int root_move_filter_count = 0;
  move_entry root_move_filter[MAX_MOVES] = {};

  // What the state keeps from its last search, and whether the null-move flags are cleared before every
  // iteration.
  search_carry carry = search_carry::none;
  bool clear_null_cut = true;
  // Alpha-beta nodes to the first poll and to the first progress line.
  int first_poll = POLL_INTERVAL;
  int first_progress = PROGRESS_INTERVAL;

  // The transposition table, owned by the front end and kept from search to search (nullptr or a table of size 0
  // searches without one), and the helper threads that iterative_deepening starts beside the main thread (nullptr
  // or a pool of one thread: the search runs alone; the classic search always does).
  transposition_table* table = nullptr;
  search_pool* pool = nullptr;
  search_hooks hooks;
};

// What belongs to one search ply. The alpha-beta node and the quiescence node at a ply are never open at the
// same time (the alpha-beta node hands over to the quiescence search before it lists a move), so they share
// the move list and its order.
struct ply_data {
  move_entry moves[MAX_MOVES];
  // The selective search's scratch order of `moves` (indices into it) while it plans the moves still to come.
  uint16_t order[MAX_MOVES];
  // Triangular principal variation: row p holds the best line from ply p in entries p, p + 1, ...;
  // pv_length is one past its end.
  move_entry pv[MAX_PLY];
  int pv_length;

  // The selective search's own per-ply record (the classic search reads none of it).
  int move_score[MAX_MOVES];  // ordering score of each entry of `moves`; the highest is searched first
  int static_eval;            // the node's static evaluation, NO_STATIC_EVAL in check
  move_entry played;          // the move being searched from this ply (from == 0: a null move)
  int played_piece;           // the piece code that made it
  move_entry killer[2];       // the two quiet moves that last caused a cut-off at this ply
  // The move a singular-extension search leaves out of the node at this ply (from == 0: none), which then neither
  // takes a cut-off from the table, nor prunes the whole node, nor stores its result.
  move_entry excluded;
  // Double singular extensions on the line from the root to the move being searched from this ply.
  int double_extensions;
};

// ply_data::static_eval of a node in check, which has none.
constexpr int NO_STATIC_EVAL = -INF_SCORE;

// What one thread searches with: its counters, its results, its tables and per-ply records, and pointers to the
// request and the clock it shares with the other threads of its search. A front end keeps one for as long as it
// plays (the console's killers and null-move flags carry over from move to move); the bench and the tests make a
// fresh one; each helper thread has its own. About 1.9 MB: allocate it, do not put it on the stack.
struct search_state {
  // Node counters and poll countdowns, read and written at every node: kept together at the front.
  int search_ply = 0;     // plies below the root; the root is 0
  int checknodes = 0;     // alpha-beta nodes to the next poll
  int checknodes_qs = 0;  // quiescence nodes to the next poll
  int update_output = 0;  // alpha-beta nodes to the next progress line
  uint64_t nodes = 0;     // moves made in the search: the node count shown to the user
  uint64_t qnodes = 0;    // quiescence nodes since the last alpha-beta node
  int exit_search = 0;    // stop flag: set by a poll, read by every node
  int search_depth = 0;   // depth of the iteration in progress
  int sel_depth = 0;      // deepest ply reached by the iteration in progress, quiescence included

  // The search this state runs (set by start_search, or by the pool for a helper): the request every thread
  // reads, the clock of the main thread (nullptr for a helper, which only the stop flag ends), the table, and the
  // front end's callbacks (none for a helper).
  const search_request* request = nullptr;
  time_manager* clock = nullptr;
  transposition_table* table = nullptr;
  search_hooks hooks;

  // Results.
  int iterations_completed = 0;  // iterations of the running search that completed (the clock waits for one)
  // Score of the last root iteration (a stopped one included); the UCI progress line shows it once an iteration
  // has completed.
  int score = 0;
  // The root's own score of its best move so far: written by the root, and by no node below it, each time a move
  // searched to the end raises alpha there with a score inside the window. It is the current iteration's best
  // once the root has one, else the last completed iteration's; an aspiration fail-high or fail-low bound never
  // lands here. NO_ROOT_SCORE until the root of this search has one. The console status line shows it.
  int root_score = NO_ROOT_SCORE;

  // Statistics.
  // 64-bit: an analysis of hours counts past the 32-bit range.
  uint64_t null_move_calls = 0, null_move_cutoffs = 0, beta_one = 0, beta_not_one = 0;
  uint64_t hash_hit = 0;  // table probes that found their key (a long analysis makes billions)
  // Root searches of the selective search whose score fell outside the aspiration window, below and above it.
  uint64_t aspiration_fail_lows = 0, aspiration_fail_highs = 0;

  // Root bookkeeping, written by the root of either search: the move in progress for the progress line, the first
  // move of its search order, and the best root move whose search finished before a stop (from == 0 when there is
  // none). The last two give a legal answer when the first iteration is cut short.
  int currmove_number = 0, legal_moves = 0;
  move_entry current_move{};
  move_entry root_first_move{};
  move_entry root_best_complete{};

  // MultiPV (main thread): while the i-th line of an iteration is searched, the first moves of the lines before
  // it are root_excluded (their count root_excluded_count, 0 while the first line is searched). A root with moves
  // excluded is no result of the position, and only the first line's root writes root_score, root_first_move and
  // root_best_complete. After every completed iteration `lines` holds its pv_lines lines, best score first (line
  // 0 is also pv row 0 and the iteration's score). With one line the search is the ordinary one.
  int root_excluded_count = 0;
  move_entry root_excluded[MAX_MULTIPV];
  int pv_lines = 0;
  root_line lines[MAX_MULTIPV];

  // Lazy SMP. The main thread of a search (or a search on its own) is thread 0; helpers are 1, 2, ... Set by
  // iterative_deepening and the pool: `shared` while helpers run (nullptr otherwise), and helper_nodes, the main
  // thread's sum of the helpers' node counts at its last poll (0 when it searches alone): the user sees nodes +
  // helper_nodes.
  shared_search* shared = nullptr;
  int thread_index = 0;
  uint64_t helper_nodes = 0;

  // The neural evaluation (net: the request's, nullptr for the tapered evaluation): the accumulators of the
  // positions on the line, one per ply. An entry is `ready` once computed; a move made from ply k leaves in entry
  // k + 1 the pieces it changed, and the entry is computed from its parent only when that position is evaluated
  // (a pruned or cut-off child costs nothing). Entry 0 is the root's, computed from scratch at the start.
  const nnue_network* net = nullptr;
  struct nnue_entry {
    nnue_accumulator acc;
    nnue_delta delta;
    bool ready = false;
  };
  nnue_entry nnue[MAX_PLY + 2];

  // The classic search's killers and per-ply records.
  classic_tables classic;
  // The selective search's quiet history and counter moves, and its static-evaluation correction.
  history_tables history;
  correction_table correction;
  // Plies 0..63 are searched; a quiescence node at ply 64 only writes its pv length.
  ply_data plies[MAX_PLY + 1];
  // The selective search's pawn-structure cache (exact: kept from search to search).
  pawn_table pawns;
};

// The nodes of the whole search: the main thread's and, with helpers, theirs as summed at its last poll.
inline uint64_t total_nodes(const search_state* s) { return s->nodes + s->helper_nodes; }

// Makes the state ready for a new search: node counters, statistics, scores, killers, histories, null-move flags
// and the best line cleared, the stop flag lowered.
void reset_search(search_state* s);
// The same, but the selective search's history tables (search_state::history and ::correction) are kept.
void reset_search_keeping_history(search_state* s);

// Keeps in `list` (the root's legal moves) only the moves of the request's root_move_filter, in their order, and
// drops the MultiPV lines' moves of root_excluded; returns the new count. Without a filter, or when no listed move
// is legal here, the filter keeps the list whole.
int restrict_root_moves(const search_state* s, move_entry* list, int n);

// The selective search. One iteration to `depth` (1..64): an aspiration window around `previous` (the last
// iteration's score) from ASPIRATION_MIN_DEPTH on, widened and searched again until the score falls inside it
// or a stop cuts it short. Leaves the best line in pv row 0.
int selective_iteration(search_state* s, board_data* p, int depth, int previous);
// Its root: a principal variation search over the legal moves (or the searchmoves filter) with the window
// (alpha, beta), fail-soft, with the same root bookkeeping as the classic root (search/classic/classic.h).
int pvs_root(search_state* s, board_data* p, int alpha, int beta, int depth);
// The first move pvs_root would search in `p` (the first of its order: the table's move, good captures by
// MVV-LVA, ...; the legal moves, or those of the searchmoves filter), from == 0 when there is none. It orders
// them in ply 0's move list: for a state whose search is over, or not yet started.
move_entry pvs_root_first_move(search_state* s, board_data* p);
// Its node below the root; `null_ok` permits a null move; `known_check` is 1 / 0 when the caller knows whether the
// side to move is in check, -1 otherwise.
int pvs(search_state* s, board_data* p, int alpha, int beta, int depth, int null_ok, int known_check);
// Its quiescence search: captures that do not lose material and queen promotions (all evasions in check), with
// the transposition table.
int pvs_qsearch(search_state* s, board_data* p, int alpha, int beta, int known_check);
// Half-moves without a capture or a pawn move that draw the game (fifty moves by each side).
constexpr int FIFTY_MOVE_DRAW_PLIES = 100;
// 1 when the fifty-move counter ran out (and the side to move is not checkmated) or the position occurred
// before, else 0. `search_ply` is the number of moves made since the root: the history below them is the game's.
// The position is unchanged afterwards.
int check_draw(board_data* p, int search_ply);
// The game's draw rules beside the fifty moves: neither side can mate with any play (bare kings, a single minor
// piece, or bishops only, all on squares of one colour), and the position has occurred REPETITION_DRAW_COUNT
// times in the game with the same side to move (positions before the last capture or pawn move cannot recur).
constexpr int REPETITION_DRAW_COUNT = 3;
bool insufficient_material(const board_data* p);
bool third_repetition(const board_data* p);

// The selective search's selection order (search/pvs.cpp). select_best brings the first entry of the highest
// move_score among entries i..n-1 of the ply's list to index i, swapping it with the entry there; order_as_picked
// puts entries i..n-1 in the order that select_best for i, i + 1, ..., n - 1 leaves them in, at less cost.
void select_best(ply_data& here, int n, int i);
void order_as_picked(ply_data& here, int i, int n);

// Static exchange estimate on square s (console "se").
int see(const board_data* p, int s, int t);
// True when the exchange the move `m` starts on its destination (each side taking back with its least valuable
// piece, either side free to stop) gains at least `threshold` centipawns for the mover (SEE_VALUE piece values;
// pins are not seen).
bool see_ge(const board_data* p, const move_entry& m, int threshold);
