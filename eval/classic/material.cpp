// The classic evaluation's material from scratch and the scoring a search chooses at its root.
#include "eval/classic/material.h"

classic_scoring scoring_for(const board_data* p, const piece_values& values) {
  int white_material = 0, black_material = 0;  // kings left out; black's sum is negative
  bool white_queen_on = false, black_queen_on = false;
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s];
    if (v == EMPTY || v == BORDER || v == KING || v == -KING) continue;
    if (v > 0) {
      white_material += values[v + 7];
      if (v == QUEEN) white_queen_on = true;
    } else {
      black_material += values[v + 7];
      if (v == -QUEEN) black_queen_on = true;
    }
  }
  classic_scoring sc;
  sc.values = values;
  sc.values[EMPTY + 7] = 0;
  sc.rows[0] = white_material < ENDGAME_MATERIAL || !white_queen_on ? ENDGAME : MIDDLE_GAME;
  sc.rows[1] = -black_material < ENDGAME_MATERIAL || !black_queen_on ? ENDGAME : MIDDLE_GAME;
  // Black rows hold positive values from black's side: they count against white.
  for (int code = -KING; code <= KING; ++code)
    for (int s = 0; s < BOARD_SIZE; ++s) {
      const int psq = piece_square[sc.rows[code > 0 ? 0 : 1]][code + 7][s];
      sc.squares[code + 7][s] = code > 0 ? psq : -psq;
    }
  return sc;
}

int material_from_scratch(const board_data* p, const classic_scoring& sc) {
  int material = 0;
  for (int s = A8; s <= H1; ++s) {
    const int v = p->board[s];
    if (v == EMPTY || v == BORDER) continue;
    material += sc.values[v + 7] + sc.squares[v + 7][s];
  }
  return material;
}

int classic_material(const board_data* p, const piece_values& values) {
  return material_from_scratch(p, scoring_for(p, values));
}
