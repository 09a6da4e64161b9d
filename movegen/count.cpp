// Legal move counting.
#include "movegen/movegen.h"

int count_legal_moves(board_data* p) {
  move_list list;
  return makemovelist(p, list);
}
