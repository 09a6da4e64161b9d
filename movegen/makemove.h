// Making and taking back moves, with the move history.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/board.h"
#include "movegen/move.h"

// One record per move made: what unmake restores, and the key of the position after the move.
struct history_entry {
  int16_t from;           // origin; for castling the king's start square
  int16_t to;             // destination; for castling the king's destination
  int16_t captured;       // code that stood on `to`; -1 / 1 for en passant; 0 for castling
  int16_t undo_code;      // castling kind 2..5, 6 en passant, promotion kind, or a castling-rights code -1..-6, or 0
  int16_t captured_slot;  // piece number of the captured piece (0 when none)
  int16_t ep_field;       // en-passant square before the move
  int32_t fifty;          // fifty-move counter before the move
  uint64_t hash_key;      // key of the position after the move
  int32_t moved[6];       // the six castling flags before the move; undo restores them all (a capture on a
                          // rook's start square can change a flag of each side in one move)
  int32_t null_floor;     // the record's null_floor before a null move (null-move records only)
};
// undo_code of the record a null move writes.
constexpr int16_t UNDO_NULL_MOVE = 100;

// The history has room for the longest game that can be played (a game ends by the 75-move rule after at most
// 17697 half-moves) plus a full search line; moves beyond MAX_GAME_PLIES are refused by the front ends.
constexpr int MAX_GAME_PLIES = 17800;
constexpr int MAX_HISTORY = MAX_GAME_PLIES + 2 * MAX_PLY + 8;

// A game's history is MAX_HISTORY records, reached through board_data::history: record n + 1 belongs to the
// move made when the record's game_ply is n; record 0 holds the key of the position in which the first move was
// made. About 1 MB: new_history() allocates it (cleared) for whoever owns a position, once, outside the search.
std::unique_ptr<history_entry[]> new_history();

// Plays a move taken from a generator's list for this very position. Validates nothing.
void domove(move_entry m, board_data* p);
// Takes back the last move made on the position (not a null move).
void undomove(board_data* p);
// The search's null move: the side to move passes. It writes a history record like a move, with the key of the
// position after the pass (the other side to move, no en-passant square), so that the moves made below it and
// taken back restore that key; it counts as a half-move for the fifty-move counter and raises null_floor, so
// that no position before the pass is taken for a repetition of one after it. Only for a side not in check.
void make_null_move(board_data* p);
// Takes back the null move make_null_move made last.
void unmake_null_move(board_data* p);
// Sets the square sets of the pieces (board_data::pieces) from the board.
void set_piece_sets(board_data* p);

// True when another game move may be made on the position without outgrowing the history.
inline bool history_has_room(const board_data* p) { return p->game_ply < MAX_GAME_PLIES; }
