// Preparing the classic search's tables for a search.
#include "search/classic/state.h"

#include <algorithm>

void prepare_classic(classic_tables* c, const board_data* p, const piece_values& values, int ply) {
  c->scoring = scoring_for(p, values);
  classic_ply& row = c->plies[std::clamp(ply, 0, MAX_PLY)];
  row.material = material_from_scratch(p, c->scoring);
  row.material_exact = 1;
}

void clear_killers(killer_table* k) {
  for (int i = 0; i < KILLER_SLOTS; ++i) {
    k->first[i].from = k->first[i].to = 0;
    k->second[i].from = k->second[i].to = 0;
    k->mate_first[i].from = k->mate_first[i].to = 0;
    k->mate_second[i].from = k->mate_second[i].to = 0;
  }
}
