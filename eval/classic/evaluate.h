// Static evaluation.
#pragma once

#include "core/board.h"

// (T + material) * color: the position's running material and piece-square balance plus king shelter and the
// pawn race in pure pawn endings, from the view of the side to move.
int evaluate(const board_data* p);
