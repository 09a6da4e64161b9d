// The win/draw/loss estimate of a score, which the UCI info lines carry with "UCI_ShowWDL": the chances of the
// side to move in per mille, from the score and the material on the board.
#pragma once

#include "core/board.h"

struct wdl_estimate {
  int win = 0, draw = 0, loss = 0;  // per mille, summing to 1000
};

// The material that sets the phase of the estimate: pawn 1, knight and bishop 3, rook 5, queen 9, both sides
// (78 at the start).
int wdl_material(const board_data* p);

// The estimate for `score` (centipawns, or a mate score, from the side to move's view) with `material` on the
// board: 1000 0 0 for a mate the side to move gives, 0 0 1000 for one it gets.
wdl_estimate wdl_of_score(int score, int material);
