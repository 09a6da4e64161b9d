// From-scratch consistency check of a position record.
#include "movegen/board_ok.h"

#include "movegen/hash.h"
#include "movegen/makemove.h"

// Walks the squares once, tying each board code to its piece number, then goes back from the
// numbers to the squares, and last rebuilds the square sets and the key. It stops at the first
// mismatch and leaves the record unchanged. Values are range-checked before they serve as an
// index, so the order of tests matters.
bool board_ok(const board_data* p, bool check_key) {
  int counts[11] = {};
  int white_kings = 0, black_kings = 0;
  for (int s = 0; s < BOARD_SIZE; ++s) {
    const int v = p->board[s];
    if (!on_board(s)) {
      if (v != BORDER || p->slot[s] != 0) return false;
      continue;
    }
    if (v < -KING || v > KING) return false;
    if (v == KING) {
      ++white_kings;
      if (p->king_square[0] != s) return false;
    }
    if (v == -KING) {
      ++black_kings;
      if (p->king_square[1] != s) return false;
    }
    const bool numbered = v != EMPTY && v != KING && v != -KING;
    const int n = p->slot[s];
    if (!numbered) {
      if (n != 0) return false;
      continue;
    }
    // Codes -5..5 map to 0..10; a king's 6 or -6 would fall outside the array, hence its exclusion
    // above.
    ++counts[v + 5];
    const bool white_number = n >= FIRST_WHITE_NUMBER && n <= LAST_WHITE_NUMBER;
    const bool black_number = n >= FIRST_BLACK_NUMBER && n <= LAST_BLACK_NUMBER;
    // Two squares sharing a number fail here, since field[n] can match only one of them.
    if ((v > 0 && !white_number) || (v < 0 && !black_number) || p->field[n] != s) return false;
  }
  if (white_kings != 1 || black_kings != 1) return false;
  for (int i = 0; i < 11; ++i)
    if (counts[i] != p->piece_count[i]) return false;
  // Every number in use points at a square that carries it; unused numbers (and entry 0) hold 0.
  if (p->field[0] != 0) return false;
  // Catches what the square loop cannot: a number still naming a square its piece has left.
  for (int n = 1; n <= LAST_BLACK_NUMBER; ++n) {
    const int s = p->field[n];
    if (s == 0) continue;
    if (s < 0 || s >= BOARD_SIZE || !on_board(s) || p->slot[s] != n) return false;
  }
  if (p->color != WHITE && p->color != BLACK) return false;
  for (int flag : p->moved)
    if (flag != 0 && flag != 1) return false;
  if (p->ep_field != 0) {
    if (p->ep_field < 0 || p->ep_field >= BOARD_SIZE || !on_board(p->ep_field)) return false;
    const int rank = rank_of(p->ep_field);
    if (rank != 3 && rank != 6) return false;
  }
  // Rebuilt in a copy because set_piece_sets writes into its argument.
  board_data sets = *p;
  set_piece_sets(&sets);
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind <= KING; ++kind)
      if (sets.pieces[side][kind] != p->pieces[side][kind]) return false;
  if (check_key && p->hash_key != compute_hash(p)) return false;
  return true;
}
