// Attack tests, the line table and the trial-move tests.
//
// All tests read the mailbox board only; the border of BORDER squares ends every ray and keeps every contact
// step (knight jump at most 21, king step at most 11) inside the 120 entries.
#include "movegen/attack.h"

#include "movegen/attacked_by.h"
#include "movegen/move.h"

namespace {

// Trial move of the king of colour Us from f to t: a piece on t is covered for the test.
template <int Us>
inline int trial_king(board_data* p, int from, int to) {
  constexpr int k = Us == WHITE ? 0 : 1;
  int* b = p->board;
  const int saved_to = b[to];
  const int saved_from = b[from];
  const int saved_king = p->king_square[k];
  b[to] = Us * KING;
  b[from] = EMPTY;
  p->king_square[k] = to;
  const int hit = attacked_by<-Us>(b, to);
  b[from] = saved_from;
  b[to] = saved_to;
  p->king_square[k] = saved_king;
  return hit;
}

// Trial move of any other piece of colour Us from f to t.
template <int Us>
inline int trial_piece(board_data* p, int from, int to) {
  int* b = p->board;
  const int saved_to = b[to];
  const int piece = b[from];
  b[to] = piece;
  b[from] = EMPTY;
  const int hit = attacked_by<-Us>(b, p->king_square[Us == WHITE ? 0 : 1]);
  b[from] = piece;
  b[to] = saved_to;
  return hit;
}

// As trial_piece, but a pawn capturing diagonally onto an empty square is an en-passant capture: the enemy pawn
// behind `to` is lifted as well, which is what uncovers a rank pin through both pawns.
template <int Us>
inline int trial_pawn(board_data* p, int from, int to) {
  int* b = p->board;
  const int diff = to - from;
  if (b[from] == Us * PAWN && b[to] == EMPTY && (diff == -10 * Us + 1 || diff == -10 * Us - 1)) {
    const int victim = to + 10 * Us;  // the pawn that made the double step
    const int saved_victim = b[victim];
    b[to] = Us * PAWN;
    b[from] = EMPTY;
    b[victim] = EMPTY;
    const int hit = attacked_by<-Us>(b, p->king_square[Us == WHITE ? 0 : 1]);
    b[from] = Us * PAWN;
    b[to] = EMPTY;
    b[victim] = saved_victim;
    return hit;
  }
  return trial_piece<Us>(p, from, to);
}

}  // namespace

void init_d_table() {
  for (auto& row : direction)
    for (auto& entry : row) entry = 0;
  for (int k = 0; k < 99; ++k) {
    if (!on_board(k)) continue;
    for (int step : mv_q) {
      for (int s = k + step; on_board(s); s += step) direction[s][k] = 11;
    }
  }
}

int attack_w(const board_data* p, int square) { return attacked_by<BLACK>(p->board, square); }
int attack_b(const board_data* p, int square) { return attacked_by<WHITE>(p->board, square); }

int imschach(const board_data* p) {
  return p->color == WHITE ? attack_w(p, p->king_square[0]) : attack_b(p, p->king_square[1]);
}

int t_mv_k_w(board_data* p, int from, int to) { return trial_king<WHITE>(p, from, to); }
int t_mv_k_b(board_data* p, int from, int to) { return trial_king<BLACK>(p, from, to); }
int t_mv_p_w(board_data* p, int from, int to) { return trial_piece<WHITE>(p, from, to); }
int t_mv_p_b(board_data* p, int from, int to) { return trial_piece<BLACK>(p, from, to); }
int t_mv_B_w(board_data* p, int from, int to) { return trial_pawn<WHITE>(p, from, to); }
int t_mv_B_b(board_data* p, int from, int to) { return trial_pawn<BLACK>(p, from, to); }
