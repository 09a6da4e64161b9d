// Lazy SMP: how the helper threads spread over the depths. Named here so that variants can be tried and measured.
//
// The main thread runs the ordinary iterative deepening (see MAIN_SKIPS_HELPER_DEPTHS). A helper picks the depth
// of its next iteration as
//   max(its last completed depth + 1, the main thread's depth in progress + its lead, main's completed depth + 1)
// (at most the search's last depth: in a fixed-depth search the helpers join the last iteration) so that it keeps
// to the front of the main thread's search instead of repeating the shallow iterations, and the entries it stores
// in the shared table are ready when the main thread gets there. Helpers with different leads search different
// trees at the same time; helpers with the same lead still differ, because each finds the other's entries in the
// table at other moments. A helper that is behind the main thread's completed iterations centres its aspiration
// window on the main thread's score.
#pragma once

#include <cstddef>

// Lead of helper i (1, 2, ...) over the main thread's depth: HELPER_LEADS[(i - 1) % size]. With two threads the
// one helper searches one ply ahead of the main thread.
inline constexpr int HELPER_LEADS[] = {1, 0, 2, 1, 0, 1, 2, 0};
constexpr std::size_t HELPER_LEAD_COUNT = sizeof HELPER_LEADS / sizeof HELPER_LEADS[0];

constexpr int helper_lead(int thread_index) {
  return HELPER_LEADS[static_cast<std::size_t>(thread_index - 1) % HELPER_LEAD_COUNT];
}

// true: a helper leaves an iteration at its next poll once the main thread has completed that depth (its result
// there would come too late to help), and goes on at the front.
constexpr bool HELPERS_ABANDON_COMPLETED_DEPTHS = true;

// true: the main thread's next iteration is at least one deeper than the deepest iteration a helper completed (a
// depth whose results the table already holds is not searched again by the main thread; its answer still comes
// from its own completed iterations, so it may report fewer depths). false: it searches every depth.
constexpr bool MAIN_SKIPS_HELPER_DEPTHS = false;

// true: each helper publishes the line of every iteration it completes deeper than any helper line so far, and
// the answer comes from the deepest completed iteration of any thread: once the helpers have stopped, a helper
// line deeper than the main thread's last completed iteration is the answer (with one line: the MultiPV lines
// stay the main thread's), and in a fixed-depth search the main thread stops at its next poll once a helper has
// completed the last depth. false: the answer is always the main thread's own. The search state's
// answer_from_deepest_thread starts from this value.
constexpr bool ANSWER_FROM_DEEPEST_THREAD = false;
