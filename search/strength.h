// Playing strength below full strength, for people: an Elo figure that makes the search shallower (a node limit
// that grows with the Elo, and a depth limit) and the choice of the answer noisier (several root lines searched,
// one drawn among them with a weight that falls with its score loss, the temperature rising as the Elo falls).
// No line that loses more than the level's bound against the best one is ever drawn, so a weak level gives away a
// pawn or a position, never a piece by design.
#pragma once

#include <cstdint>

// The Elo scale of the options: MAX_STRENGTH_ELO is full strength, where nothing is limited.
constexpr int MIN_STRENGTH_ELO = 1350;
constexpr int MAX_STRENGTH_ELO = 2850;
// "Skill Level" 0..MAX_SKILL_LEVEL maps linearly onto MIN_STRENGTH_ELO..MAX_STRENGTH_ELO.
constexpr int MAX_SKILL_LEVEL = 20;

// The limits of a level are set at a few anchor Elos, measured in games against an engine whose levels are
// known (see the README's table, measured with the shipped net); between two anchors the node limit grows
// geometrically, the others linearly, and the lines are those of the lower anchor. 1350 to 2300 measured within
// 100 Elo of their names; 2600 and 2850 play at nearly full strength, which at the calibration's time control is
// below both names, so those two cannot reach their Elos.
struct strength_anchor {
  int elo;
  uint64_t nodes;   // the node limit
  int depth;        // the depth limit
  int lines;        // root lines searched
  int temperature;  // centipawns
  int max_loss;     // centipawns
};
constexpr strength_anchor STRENGTH_ANCHORS[] = {
    {1350, 2800, 6, 6, 65, 150},
    {1700, 5000, 8, 5, 35, 110},
    {2000, 47000, 12, 3, 12, 60},
    {2300, 350000, 24, 1, 0, 0},
    {2600, 4000000, 32, 1, 0, 0},
    {MAX_STRENGTH_ELO, 8000000, 40, 1, 0, 0},  // approached from below: full strength itself is not limited
};
static_assert(STRENGTH_ANCHORS[0].elo == MIN_STRENGTH_ELO);

// What a search at a given Elo may do.
struct strength_limits {
  int depth = 0;       // the last iteration
  uint64_t nodes = 0;  // the node limit
  int lines = 1;       // root lines searched each iteration (the answer is drawn among them)
  int temperature = 0; // centipawns: a line's weight is exp(-loss / temperature); 0 always takes the best
  int max_loss = 0;    // centipawns: lines that lose more than this against the best are never drawn
};

// The Elo a search plays at, from the options: `uci_elo` when `limit_strength` is on, the Elo of `skill_level`
// when it is below MAX_SKILL_LEVEL, the lower of the two when both limit; MAX_STRENGTH_ELO when neither does.
// Out-of-range values are clamped to the scale.
int strength_elo(bool limit_strength, int uci_elo, int skill_level);
// The Elo of a skill level (0..MAX_SKILL_LEVEL, clamped).
int skill_level_elo(int level);
// True below full strength: the search is limited and its answer drawn.
inline bool strength_limited(int elo) { return elo < MAX_STRENGTH_ELO; }
// The limits of `elo` (clamped to the scale). At MAX_STRENGTH_ELO: no limit (depth and nodes 0), one line.
strength_limits strength_limits_for(int elo);

// The seed of a process's draws (mixed with each position's key): taken once, at the first call, from the
// system's random source and the clock, so that games vary from one run to the next.
uint64_t process_strength_seed();

// Draws the answer among `count` root lines whose scores `scores` are sorted best first: the index of the drawn
// line. A line is drawn with weight exp(-(scores[0] - scores[i]) / temperature) if it loses no more than
// max_loss; the best line is taken when the temperature is 0, when there is one line, or when the best line
// mates. The same scores, limits and seed give the same index.
int draw_strength_line(const int* scores, int count, const strength_limits& limits, uint64_t seed);
