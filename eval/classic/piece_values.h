// The classic evaluation's piece values.
#pragma once

#include <array>

#include "core/board.h"

// Piece values by code + 7 (index 0 and 14 are the border codes, 7 is the empty square); black's are negative.
using piece_values = std::array<int, 15>;
constexpr int KING_VALUE = 9999999;
inline constexpr piece_values default_value_piece = {0,   -KING_VALUE, -900, -500, -325, -300,       -100, 0,
                                                     100, 300,         325,  500,  900,  KING_VALUE, 0};
inline piece_values value_piece = default_value_piece;
