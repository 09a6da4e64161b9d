// Preparing the classic search's tables for a search.
#include "search/classic/state.h"

#include <algorithm>

void prepare_classic(classic_tables* c, const board_data* p, const piece_values& values, int ply) {
  c->scoring = scoring_for(p, values);
  const int at = std::clamp(ply, 0, MAX_PLY);
  // Needs the scoring assigned above, so that step comes first; the clamped index stays inside the
  // MAX_PLY + 1 entries.
  c->material[at] = material_from_scratch(p, c->scoring);
  c->material_exact[at] = 1;
}

void clear_killers(killer_table* k) {
  for (int i = 0; i < KILLER_SLOTS; ++i) {
    // Move ordering compares killers by from and to alone, so zeroing these two empties a slot;
    // the entry's other fields keep their old values.
    k->first[i].from = k->first[i].to = 0;
    k->second[i].from = k->second[i].to = 0;
    k->mate_first[i].from = k->mate_first[i].to = 0;
    k->mate_second[i].from = k->mate_second[i].to = 0;
  }
}
