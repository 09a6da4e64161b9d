// Draw detection inside the search (the fifty-move rule and repetition by Zobrist key), and the game's own draw
// rules for the front ends and the data generator.
#include <algorithm>

#include "movegen/attack.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "search/search.h"

int check_draw(board_data* p, int search_ply) {
  // Fifty moves by each side without a capture or a pawn move (a counter of 100 or more) end the game in a draw,
  // unless the move that completed them gave mate: a side to move that is checkmated here has lost. The
  // counter reaches 100 seldom enough that generating the moves costs nothing worth counting.
  if (p->fifty >= FIFTY_MOVE_DRAW_PLIES) return !(in_check(p) && count_legal_moves(p) == 0);
  const int limit = p->fifty + search_ply;
  if (limit < 5) return 0;
  // History record (game_ply - i) holds the key of the position i half-moves back. Only even distances of
  // four or more can repeat a position with the same side to move; never read below record 0. A position from
  // before the last capture or pawn move (more than `fifty` half-moves back) has other pieces or pawns and
  // cannot recur, so the scan stops there; it stops too at the search's newest null move, since a pass is no
  // move of the game.
  const int last = std::min({limit - 1, p->game_ply, p->fifty, p->game_ply - p->null_floor});
  for (int i = 4; i <= last; i += 2)
    if (p->history[p->game_ply - i].hash_key == p->hash_key) return 1;
  return 0;
}

namespace {

// Light squares (b1, a2, ...) as a square set with bit 0 = a1.
constexpr uint64_t LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;

int count_code(const board_data* p, int code) { return p->piece_count[code + 5]; }

}  // namespace

bool insufficient_material(const board_data* p) {
  for (const int code : {PAWN, ROOK, QUEEN})
    if (count_code(p, code) != 0 || count_code(p, -code) != 0) return false;
  const int knights = count_code(p, KNIGHT) + count_code(p, -KNIGHT);
  const int bishops = count_code(p, BISHOP) + count_code(p, -BISHOP);
  if (knights + bishops <= 1) return true;
  if (knights != 0) return false;
  const uint64_t all_bishops = p->pieces[0][BISHOP] | p->pieces[1][BISHOP];
  return (all_bishops & LIGHT_SQUARES) == 0 || (all_bishops & ~LIGHT_SQUARES) == 0;
}

bool third_repetition(const board_data* p) {
  int seen = 1;
  const int back = std::min(p->fifty, p->game_ply);
  for (int i = 4; i <= back; i += 2)
    if (p->history[p->game_ply - i].hash_key == p->hash_key && ++seen >= REPETITION_DRAW_COUNT) return true;
  return false;
}
