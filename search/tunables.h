// Named constants shared by both searches: poll and progress cadence, the deepest ply with tables of its own.
#pragma once

// Alpha-beta nodes (and, separately, quiescence nodes) between two polls of the clock and of standard input.
constexpr int POLL_INTERVAL = 1024;
// Alpha-beta nodes between two periodic progress lines.
constexpr int PROGRESS_INTERVAL = 262144;

// Deepest search ply that keeps its own move list, pv row and null-move flag. An alpha-beta node at this ply
// or deeper is a horizon node; the quiescence search returns its static value beyond it.
constexpr int LAST_SEARCH_PLY = 63;
