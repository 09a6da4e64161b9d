// Named constants of the classic search: null-move verification, quiescence futility margin, the table move's
// rating.
#pragma once

#include <cstdint>

// After a null move fails high, the same position is searched again this much shallower, without a null move,
// and only a second fail-high returns beta.
constexpr int NULL_VERIFY_REDUCTION = 5;

// A quiescence node whose static value is more than this below alpha returns at once.
constexpr int FUTILITY_MARGIN = 700;

// Move-ordering rating of the transposition table's move: above every rating the ordering gives (those stay far
// below 16-bit range), so it is searched first and is the list's unique top.
constexpr int16_t TABLE_MOVE_RATING = 32767;
