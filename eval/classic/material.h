// The classic evaluation's material: piece values plus piece-square balance, in white's view. A search computes
// it from scratch at its root and then follows it move by move (material_change), the way the classic search
// always counted it: a move shifts only the mover's piece-square entry (the king's for castling) and takes the
// value, but not the square entry, of a captured piece; a promotion swaps the pawn's value for the new piece's.
// So the running sum equals the from-scratch sum only while quiet moves alone were made.
#pragma once

#include "core/board.h"
#include "eval/classic/piece_square.h"
#include "eval/classic/piece_values.h"
#include "movegen/makemove.h"
#include "movegen/move.h"

// What a classic search scores material with, fixed for the whole search: the piece values and, per side ([0]
// white, [1] black), the phase of the piece-square rows its pieces score with (MIDDLE_GAME or ENDGAME), and those
// rows in white's view (`squares[code + 7][square]`: white's entries as they are, black's negated), so that a
// move's change needs no test of its side. The empty square's value is 0.
struct classic_scoring {
  piece_values values = default_piece_values;
  int rows[2] = {MIDDLE_GAME, MIDDLE_GAME};
  piece_square_rows squares = {};
};

// A side with less than this much material besides its king scores with the endgame king and pawn rows.
constexpr int ENDGAME_MATERIAL = 1500;

// The scoring of a search from `p`: the endgame rows for a side with less than ENDGAME_MATERIAL besides its king
// (by `values`) or without a queen, the middle-game rows otherwise.
classic_scoring scoring_for(const board_data* p, const piece_values& values);

// The material of `p`, summed square by square.
int material_from_scratch(const board_data* p, const classic_scoring& sc);

// The material of `p` as a search from it starts: scoring_for(p, values), then the sum.
int classic_material(const board_data* p, const piece_values& values);

// What the move `m`, taken from a generator's list for `p` and not yet made, adds to the running material. Its
// `captured` is the code it takes (the pawn for en passant, 0 for castling), so the board is read only for the
// mover.
inline int material_change(const board_data* p, const move_entry& m, const classic_scoring& sc) {
  const std::array<int, BOARD_SIZE>& squares = sc.squares[p->board[m.from] + 7];
  const int captured = sc.values[m.captured + 7];  // 0 for nothing taken: the empty square is worth nothing
  if (m.kind == KIND_NORMAL) return squares[m.to] - squares[m.from] - captured;
  if (is_castling(m.kind)) return squares[CASTLING_KING_TO[m.kind - KIND_WHITE_SHORT_CASTLE]] - squares[m.from];
  // En passant, or a promotion: the pawn's value becomes the new piece's.
  int change = squares[m.to] - squares[m.from] - captured;
  if (const int promoted = PROMOTION_PIECE[m.kind]; promoted != EMPTY)
    change += sc.values[promoted + 7] - sc.values[p->board[m.from] + 7];
  return change;
}
