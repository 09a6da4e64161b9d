// Named search constants: poll and progress cadence, null-move verification, quiescence futility margin.
#pragma once

#include <cstdint>

// Alpha-beta nodes (and, separately, quiescence nodes) between two polls of the clock and of standard input.
constexpr int POLL_INTERVAL = 1024;
// Alpha-beta nodes between two periodic progress lines.
constexpr int PROGRESS_INTERVAL = 262144;

// After a null move fails high, the same position is searched again this much shallower, without a null move,
// and only a second fail-high returns beta.
constexpr int NULL_VERIFY_REDUCTION = 5;

// A quiescence node whose static value is more than this below alpha returns at once.
constexpr int FUTILITY_MARGIN = 700;

// Deepest search ply that keeps its own move list, pv row and null-move flag. An alpha-beta node at this ply
// or deeper is a horizon node; the quiescence search returns its static value beyond it.
constexpr int LAST_SEARCH_PLY = 63;

// Move-ordering rating of the transposition table's move: above every rating the ordering gives (those stay far
// below 16-bit range), so it is searched first and is the list's unique top.
constexpr int16_t TABLE_MOVE_RATING = 32767;
