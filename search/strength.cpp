/*
 * Turns the strength options into one Elo, that Elo into search limits, and the sorted root scores
 * into the index of the answer. strength_limits_for interpolates between the anchors, and its
 * temperature and loss bound then steer draw_strength_line. The draw keeps no state of its own:
 * its randomness comes wholly from the seed passed in.
 */
#include "search/strength.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

#include "core/clock.h"
#include "core/random.h"
#include "search/score.h"

int skill_level_elo(int level) {
  const int l = std::clamp(level, 0, MAX_SKILL_LEVEL);
  // Multiplied before dividing, as l / MAX_SKILL_LEVEL alone is 0 below the top level; level 10
  // gives 1350 + 1500 * 10 / 20 = 2100.
  return MIN_STRENGTH_ELO + (MAX_STRENGTH_ELO - MIN_STRENGTH_ELO) * l / MAX_SKILL_LEVEL;
}

int strength_elo(bool limit_strength, int uci_elo, int skill_level) {
  int elo = MAX_STRENGTH_ELO;
  if (limit_strength) elo = std::clamp(uci_elo, MIN_STRENGTH_ELO, MAX_STRENGTH_ELO);
  if (skill_level < MAX_SKILL_LEVEL) elo = std::min(elo, skill_level_elo(skill_level));
  return elo;
}

strength_limits strength_limits_for(int elo) {
  strength_limits l;
  if (!strength_limited(elo)) return l;
  const int e = std::max(elo, MIN_STRENGTH_ELO);
  constexpr int last = static_cast<int>(std::size(STRENGTH_ANCHORS)) - 1;
  int i = 0;
  while (i < last && STRENGTH_ANCHORS[i + 1].elo <= e) ++i;
  const strength_anchor& low = STRENGTH_ANCHORS[i];
  const strength_anchor& high = STRENGTH_ANCHORS[std::min(i + 1, last)];
  // The share of the way from the lower anchor to the higher one (0 above the last anchor).
  const double t = high.elo > low.elo ? static_cast<double>(e - low.elo) / (high.elo - low.elo) : 0.0;
  const auto between = [t](double a, double b) { return a + (b - a) * t; };
  // Interpolating the logarithms makes the growth geometric: 1850, halfway between 5000 and 47000
  // nodes, gets about 15330.
  l.nodes = static_cast<uint64_t>(std::llround(std::exp2(
      between(std::log2(static_cast<double>(low.nodes)), std::log2(static_cast<double>(high.nodes))))));
  l.depth = static_cast<int>(std::lround(between(low.depth, high.depth)));
  l.lines = low.lines;
  l.temperature = static_cast<int>(std::lround(between(low.temperature, high.temperature)));
  l.max_loss = static_cast<int>(std::lround(between(low.max_loss, high.max_loss)));
  // From 2288 to 2299 the temperature rounds to 0 while the lower anchor still asks for 3 lines,
  // which the draw would ignore.
  if (l.temperature == 0) l.lines = 1;
  return l;
}

uint64_t process_strength_seed() {
  // The multiplication copies the 32-bit random value into both halves.
  static const uint64_t seed = (std::random_device{}() * 0x100000001ULL) ^ now_ms();
  return seed;
}

int draw_strength_line(const int* scores, int count, const strength_limits& limits, uint64_t seed) {
  if (count <= 1 || limits.temperature <= 0 || scores[0] > MATE_BOUND) return 0;
  // The lines within the loss bound (the scores are sorted: the first line past it ends them) and their weights.
  const auto weight = [&](int i) { return std::exp(-(static_cast<double>(scores[0]) - scores[i]) / limits.temperature); };
  int drawable = 1;
  while (drawable < count && static_cast<double>(scores[0]) - scores[drawable] <= limits.max_loss) ++drawable;
  double total = 0;
  for (int i = 0; i < drawable; ++i) total += weight(i);
  // A number in [0, total): 53 random bits as a fraction of it.
  uint64_t state = seed;
  const double u = static_cast<double>(splitmix64(&state) >> 11) * 0x1p-53 * total;
  double sum = 0;
  // With losses 0 and 65 at temperature 65 the weights are 1 and 0.37, so the best line is drawn
  // about 73 % of the time.
  for (int i = 0; i < drawable; ++i) {
    sum += weight(i);
    if (u < sum) return i;
  }
  return drawable - 1;
}
