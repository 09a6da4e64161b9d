// The classic evaluation's piece values. The configurable ones (Mivo.cfg's WhitePawn = ... keys) live in the
// engine's settings (engine_settings::classic_values), go into each search's request and from there into the
// classic search's tables; nothing else reads them.
#pragma once

#include <array>

#include "core/board.h"

// Piece values by code + 7 (index 0 and 14 are the border codes, 7 is the empty square); black's are negative.
using piece_values = std::array<int, 15>;
constexpr int KING_VALUE = 9999999;
inline constexpr piece_values default_piece_values = {0,   -KING_VALUE, -900, -500, -325, -300,       -100, 0,
                                                      100, 300,         325,  500,  900,  KING_VALUE, 0};
