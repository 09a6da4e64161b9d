// Draw detection inside the search: the fifty-move rule and repetition by Zobrist key.
#include <algorithm>

#include "movegen/makemove.h"
#include "search/search.h"

int check_draw(const board_data* p, int search_ply) {
  // A counter of exactly 100 is not yet a draw: the move that completes the fifty moves may still mate.
  if (p->fifty > 100) return 1;
  const int limit = p->fifty + search_ply;
  if (limit < 5) return 0;
  // History record (game_ply - i) holds the key of the position i half-moves back. Only even distances of
  // four or more can repeat a position with the same side to move; never read below record 0. A position from
  // before the last capture or pawn move (more than `fifty` half-moves back) has other pieces or pawns and
  // cannot recur, so the scan stops there.
  const int last = std::min({limit - 1, p->game_ply, p->fifty});
  for (int i = 4; i <= last; i += 2)
    if (p->history[p->game_ply - i].hash_key == p->hash_key) return 1;
  return 0;
}
