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
// white, [1] black), the phase of the piece-square rows its pieces score with (MIDDLE_GAME or ENDGAME).
struct classic_scoring {
  piece_values values = default_piece_values;
  int rows[2] = {MIDDLE_GAME, MIDDLE_GAME};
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

// What the legal move `m` of `p`, not yet made, adds to the running material.
inline int material_change(const board_data* p, const move_entry& m, const classic_scoring& sc) {
  const int* b = p->board;
  const int us = p->color;
  const int piece = b[m.from];
  const bool castling = is_castling(m.kind);
  const int to = castling ? castled_king_square[m.kind - KIND_WHITE_SHORT_CASTLE] : m.to;
  const piece_square_rows& rows = piece_square[sc.rows[us == WHITE ? 0 : 1]];
  int change = us * (rows[piece + 7][to] - rows[piece + 7][m.from]);
  if (castling) return change;
  const int on_to = b[m.to];
  if (on_to != EMPTY) change -= sc.values[on_to + 7];
  if (m.kind == KIND_EN_PASSANT)
    change -= sc.values[b[m.to + 10 * us] + 7];
  else if (is_promotion(m.kind))
    change += sc.values[promoted_piece[m.kind] + 7] - sc.values[piece + 7];
  return change;
}
