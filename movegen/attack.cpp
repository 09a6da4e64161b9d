// Attack tests, the check tests after a move and the trial-move tests.
//
// All tests read the mailbox board only; the border of BORDER squares ends every ray and keeps every contact
// step (knight jump at most 21, king step at most 11) inside the 120 entries.
#include "movegen/attack.h"

#include <array>

#include "movegen/attacked_by.h"
#include "movegen/bitboard.h"
#include "movegen/castling.h"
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

// Knight jumps and king steps by offset + 21 (offsets -21..21).
constexpr std::array<uint8_t, 43> knight_offset = [] {
  std::array<uint8_t, 43> t{};
  for (int s : mv_s) t[s + 21] = 1;
  return t;
}();
constexpr std::array<uint8_t, 43> king_offset = [] {
  std::array<uint8_t, 43> t{};
  for (int s : mv_k) t[s + 21] = 1;
  return t;
}();

// The first piece from k along step is a slider of colour Us that moves along lines of that step. Read from the
// square sets of the pieces.
template <int Us>
inline int slider_on_line(const board_data* p, int k, int step) {
  const ray_direction d = ray_of_step(step);
  const square_set on_ray = ray[d][index64[k]] & (p->pieces[0][0] | p->pieces[1][0]);
  if (on_ray == 0) return 0;
  const auto& own = p->pieces[Us == WHITE ? 0 : 1];
  const square_set sliders = own[QUEEN] | (is_diagonal(d) ? own[BISHOP] : own[ROOK]);
  return static_cast<int>((sliders >> nearest(d, on_ray)) & 1);
}

// Us has just moved from -> to; the king of -Us stands on k and was not attacked before.
template <int Us>
inline int moved_gives_check(const board_data* p, int k, int from, int to) {
  const int piece = p->board[to] * Us;
  const int d = to - k;
  if (piece == PAWN) {
    if (d == 10 * Us + 1 || d == 10 * Us - 1) return 1;
  } else if (piece == KNIGHT) {
    if (d >= -21 && d <= 21 && knight_offset[d + 21]) return 1;
  } else if (piece == KING) {
    if (d >= -21 && d <= 21 && king_offset[d + 21]) return 1;
  } else {
    const int step = line_step[k][to];
    if (step != 0) {
      const bool diagonal = step == 9 || step == -9 || step == 11 || step == -11;
      const square_set occupied = p->pieces[0][0] | p->pieces[1][0];
      if ((piece == QUEEN || piece == (diagonal ? BISHOP : ROOK)) && (between[index64[k]][index64[to]] & occupied) == 0)
        return 1;
    }
  }
  const int open = line_step[k][from];
  return open != 0 && slider_on_line<Us>(p, k, open);
}

// Us is to move and plays the normal move from -> to (no castling, en passant or promotion); the other side's king
// stands on k. The moved piece checks from `to`, or the move opens a line from the king through `from`.
template <int Us>
inline int normal_move_checks(const board_data* p, int k, int from, int to) {
  const int piece = p->board[from] * Us;
  const square_set occupied = (p->pieces[0][0] | p->pieces[1][0]) & ~bit_of[from];
  const int d = k - to;
  if (piece == PAWN) {
    if (d == -10 * Us + 1 || d == -10 * Us - 1) return 1;
  } else if (piece == KNIGHT) {
    if (knight_attacks[index64[to]] & bit_of[k]) return 1;
  } else if (piece != KING) {
    const int step = line_step[to][k];
    if (step != 0 && (between[index64[to]][index64[k]] & occupied) == 0) {
      const bool diagonal = step == 9 || step == -9 || step == 11 || step == -11;
      if (piece == QUEEN || piece == (diagonal ? BISHOP : ROOK)) return 1;
    }
  }
  // A line through `from` opens unless the piece stays on it.
  const int open = line_step[k][from];
  if (open == 0 || line_step[k][to] == open) return 0;
  const ray_direction dir = ray_of_step(open);
  const square_set on_ray = ray[dir][index64[k]] & occupied;
  if (on_ray == 0) return 0;
  const auto& own = p->pieces[Us == WHITE ? 0 : 1];
  const square_set sliders = own[QUEEN] | (is_diagonal(dir) ? own[BISHOP] : own[ROOK]);
  return static_cast<int>((sliders >> nearest(dir, on_ray)) & 1);
}

// Us is to move and plays m: the position after it is built on copies of the square sets (occupancy and Us's
// pieces by the lines they attack along), and the other side's king is tested in it.
template <int Us>
inline int check_after(const board_data* p, const move_entry& m) {
  if (m.kind == KIND_NORMAL) return normal_move_checks<Us>(p, p->king_square[Us == WHITE ? 1 : 0], m.from, m.to);
  const auto& own = p->pieces[Us == WHITE ? 0 : 1];
  const int k = index64[p->king_square[Us == WHITE ? 1 : 0]];
  square_set occupied = p->pieces[0][0] | p->pieces[1][0];
  square_set pawns = own[PAWN], knights = own[KNIGHT], king = own[KING];
  square_set diagonal = own[BISHOP] | own[QUEEN], straight = own[ROOK] | own[QUEEN];
  const square_set from = bit_of[m.from], to = bit_of[m.to];
  if (is_castling(m.kind)) {
    // Both start squares are emptied before king and rook land (in Chess960 they may swap squares).
    const int i = m.kind - KIND_WHITE_SHORT_CASTLE;
    const square_set rook_from = bit_of[p->castle_rooks[castling_rook_index[i]]];
    const square_set king_to = bit_of[castling_king_to[i]], rook_to = bit_of[castling_rook_to[i]];
    occupied = (occupied & ~(from | rook_from)) | king_to | rook_to;
    king = king_to;
    straight = (straight & ~rook_from) | rook_to;
  } else {
    occupied = (occupied & ~from) | to;
    if (m.kind == KIND_EN_PASSANT) occupied &= ~bit_of[m.to + 10 * Us];  // the pawn taken stands behind `to`
    // The piece that lands: the promoted one, else the mover.
    int lands = p->board[m.from] * Us;
    if (is_promotion(m.kind))  // queen, rook, bishop, knight in the order of the kinds
      lands = QUEEN - (m.kind - (Us == WHITE ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN));
    pawns &= ~from;
    knights &= ~from;
    king &= ~from;
    diagonal &= ~from;
    straight &= ~from;
    if (lands == PAWN) pawns |= to;
    if (lands == KNIGHT) knights |= to;
    if (lands == KING) king = to;
    if (lands == BISHOP || lands == QUEEN) diagonal |= to;
    if (lands == ROOK || lands == QUEEN) straight |= to;
  }
  const square_set target = square_set{1} << k;
  // Squares from which a pawn of Us attacks the king: one rank behind it as seen from Us.
  const square_set pawn_sources = Us == WHITE ? ((target & ~FILE_A) >> 9) | ((target & ~FILE_H) >> 7)
                                              : ((target & ~FILE_A) << 7) | ((target & ~FILE_H) << 9);
  if ((knight_attacks[k] & knights) | (pawn_sources & pawns) | (king_attacks[k] & king)) return 1;
  if ((diagonal_lines[k] & diagonal) && (bishop_attacks(k, occupied) & diagonal)) return 1;
  return (straight_lines[k] & straight) && (rook_attacks(k, occupied) & straight) ? 1 : 0;
}

}  // namespace

int move_gives_check(const board_data* p, const move_entry& m) {
  return p->color == WHITE ? check_after<WHITE>(p, m) : check_after<BLACK>(p, m);
}

int attack_w(const board_data* p, int square) { return attacked_by<BLACK>(p->board, square); }
int attack_b(const board_data* p, int square) { return attacked_by<WHITE>(p->board, square); }

int in_check(const board_data* p) {
  return p->color == WHITE ? attack_w(p, p->king_square[0]) : attack_b(p, p->king_square[1]);
}

int gives_check(const board_data* p, int from, int to, int kind) {
  if (kind != KIND_NORMAL) return in_check(p);
  return p->color == WHITE ? moved_gives_check<BLACK>(p, p->king_square[0], from, to)
                           : moved_gives_check<WHITE>(p, p->king_square[1], from, to);
}

int slider_through(const board_data* p, int king, int from) {
  const int step = line_step[king][from];
  if (step == 0) return 0;
  return p->color == WHITE ? slider_on_line<WHITE>(p, king, step) : slider_on_line<BLACK>(p, king, step);
}

int king_move_exposed_w(board_data* p, int from, int to) { return trial_king<WHITE>(p, from, to); }
int king_move_exposed_b(board_data* p, int from, int to) { return trial_king<BLACK>(p, from, to); }
int move_exposes_king_w(board_data* p, int from, int to) { return trial_pawn<WHITE>(p, from, to); }
int move_exposes_king_b(board_data* p, int from, int to) { return trial_pawn<BLACK>(p, from, to); }
