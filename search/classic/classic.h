// The classic search: a full-width alpha-beta search with a full-window root, a verified null move, check and
// mate-threat extensions, killers and piece-square ordering, and a quiescence search over captures, node for
// node as the engine searched before the selective search. iterative_deepening picks it once per search (the
// request's `classic`); it always runs on one thread and reads the search state's `classic` tables.
#pragma once

#include "core/board.h"
#include "movegen/move.h"
#include "search/search.h"

// One iteration: a full-window root() call to `depth` (`previous` is not used: the classic search has no
// aspiration window).
int classic_iteration(search_state* s, board_data* p, int depth, int previous);
// One root iteration to `depth` (1..64) with the window (alpha, beta); leaves the best line in pv row 0.
int root(search_state* s, board_data* p, int alpha, int beta, int depth);
// Negamax alpha-beta below the root. `null_ok` is the null-move permission; `known_check` is 1 / 0 when the
// caller knows whether the side to move is in check, -1 otherwise.
int alphabeta(search_state* s, board_data* p, int alpha, int beta, int depth, int null_ok, int known_check);
// Quiescence search over captures and queen promotions (all evasions when in check).
int qsearch(search_state* s, board_data* p, int alpha, int beta, int known_check);
// The first move root() would search at `depth` without a table move: the highest rated of the root's moves (the
// legal moves, or those of the searchmoves filter); from == 0 when there is none.
move_entry classic_first_move(const search_state* s, board_data* p, int depth);
