// Exchange estimates. `see`: a rough estimate on one square, both sides' pieces bearing on it valued small and
// combined into one number (the console's "se" command). `see_ge`: the selective search's threshold test of the
// exchange a move starts, played out on the square sets of the pieces.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "movegen/bitboard.h"
#include "movegen/move.h"
#include "search/search.h"

namespace {

// Exchange values by piece code + 6; the king's 6 sits between rook and queen.
constexpr std::array<int, 13> see_values = {-6, -9, -5, -3, -3, -1, 0, 1, 3, 3, 5, 9, 6};
static_assert(see_values[6 + PAWN] == 1 && see_values[6 - QUEEN] == -9 && see_values[6 + KING] == 6);

// Every piece of one side is found at most once (each stands on at most one line through the square), so a side
// of sixteen men fills at most sixteen entries; the list has room for twice that.
constexpr int SEE_LIST = 32;

struct attacker_list {
  int value[SEE_LIST] = {};
  int n = 0;
};

int sv(int code) { return code >= -KING && code <= KING ? see_values[code + 6] : 0; }

void append(attacker_list* l, int v) {
  if (l->n < SEE_LIST) l->value[l->n++] = v;
}

// Entries before the start and past the end of a list read as 0.
int at(const attacker_list& l, int i) { return i >= 0 && i < l.n ? l.value[i] : 0; }

// Walks every ray of `dirs` from s to the border and appends `v` for every piece `code` on the way; pieces in
// between do not stop the walk, so batteries count in full.
template <std::size_t N>
void add_sliders(const board_data* p, int s, const std::array<int, N>& dirs, int code, int v, attacker_list* l) {
  for (int d : dirs)
    for (int sq = s + d; sq >= 0 && sq < BOARD_SIZE && p->board[sq] != BORDER; sq += d)
      if (p->board[sq] == code) append(l, v);
}

// Fills the list of one side: colour +1 white, -1 black (codes and values carry the colour's sign).
void collect(const board_data* p, int s, int colour, attacker_list* l) {
  // Pawns attack from one rank behind: below the square for white (higher index), above it for black.
  const int pawn_steps[2] = {9 * colour, 11 * colour};
  for (int d : pawn_steps)
    if (p->board[s + d] == PAWN * colour) append(l, colour);
  for (int d : mv_s)
    if (p->board[s + d] == KNIGHT * colour) append(l, 3 * colour);
  add_sliders(p, s, mv_b, BISHOP * colour, 3 * colour, l);
  add_sliders(p, s, mv_r, ROOK * colour, 5 * colour, l);
  add_sliders(p, s, mv_q, QUEEN * colour, 9 * colour, l);
  for (int d : mv_k)
    if (p->board[s + d] == KING * colour) append(l, 6 * colour);
}

// V plus the first k pairs of both lists.
int partial_sum(int v, const attacker_list& w, const attacker_list& b, int k) {
  int sum = v;
  for (int i = 0; i < k; ++i) sum += at(w, i) + at(b, i);
  return sum;
}

}  // namespace

int see(const board_data* p, int s, int t) {
  if (!on_board(s) || !on_board(t)) return 1;
  const int v = sv(p->board[s]);
  if (v >= sv(p->board[t])) return 1;

  attacker_list w, b;
  collect(p, s, WHITE, &w);
  collect(p, s, BLACK, &b);

  if (v > 0) {
    if (v + at(b, 0) > 0) return 1;
    if (b.n > w.n) return partial_sum(v, w, b, w.n) - at(b, w.n - 1);
    return partial_sum(v, w, b, w.n) - at(w, w.n - 1);
  }
  if (v + at(w, 0) < 0) return 1;
  if (b.n < w.n) return -(partial_sum(v, w, b, b.n) - at(w, b.n - 1));
  return -(partial_sum(v, w, b, b.n) - at(b, b.n - 1));
}

namespace {

// The exchange on one square, seen on the square sets: `occupied` is the board with every piece that has taken
// part so far lifted (the capturer's origin, the pawn taken en passant, each recapturer), so that a slider behind
// a lifted piece now reaches the square (x-rays). The board itself is never copied or changed.
struct exchange_square {
  const board_data* p;
  int to;    // the square's mailbox index
  int to64;  // its bit index
  square_set occupied;
};

// The one piece of `candidates` (each the first piece on its own ray from the square) that stands on the first
// ray of `steps`, in their order: the mailbox walk over the rays in that order meets it first.
template <std::size_t N>
int first_on_rays(const exchange_square& x, square_set candidates, const std::array<int, N>& steps) {
  if ((candidates & (candidates - 1)) == 0) return std::countr_zero(candidates);
  for (int step : steps) {
    const square_set on_ray = candidates & ray[ray_of_step(step)][x.to64];
    if (on_ray != 0) return std::countr_zero(on_ray);
  }
  return std::countr_zero(candidates);  // not reached: every candidate lies on one of the rays
}

// The least valuable piece of colour `colour` (+1 / -1) attacking the square through the pieces still standing:
// its bit index in `*square` and its kind as the result, 0 when there is none. Between two pieces of one kind the
// choice is fixed (the pawn towards the higher file first; sliders in the ray order of mv_b and mv_r), since the
// piece lifted decides which slider behind it joins in.
int least_valuable_attacker(const exchange_square& x, int colour, int* square) {
  const auto& own = x.p->pieces[colour == WHITE ? 0 : 1];
  // Pawns attack from one rank behind: below the square for white (higher mailbox index), above it for black.
  for (int from : {x.to + 10 * colour + 1, x.to + 10 * colour - 1})
    if (bit_of[from] & own[PAWN] & x.occupied) {
      *square = index64[from];
      return PAWN;
    }
  if (const square_set knights = knight_attacks[x.to64] & own[KNIGHT] & x.occupied; knights != 0) {
    *square = std::countr_zero(knights);  // a knight stands on no ray of the square: which one goes is all one
    return KNIGHT;
  }
  const square_set diagonal = bishop_attacks(x.to64, x.occupied) & x.occupied;
  if (const square_set bishops = diagonal & own[BISHOP]; bishops != 0) {
    *square = first_on_rays(x, bishops, mv_b);
    return BISHOP;
  }
  const square_set straight = rook_attacks(x.to64, x.occupied) & x.occupied;
  if (const square_set rooks = straight & own[ROOK]; rooks != 0) {
    *square = first_on_rays(x, rooks, mv_r);
    return ROOK;
  }
  if (const square_set queens = diagonal & own[QUEEN]; queens != 0) {
    *square = first_on_rays(x, queens, mv_b);
    return QUEEN;
  }
  if (const square_set queens = straight & own[QUEEN]; queens != 0) {
    *square = first_on_rays(x, queens, mv_r);
    return QUEEN;
  }
  if (const square_set king = king_attacks[x.to64] & own[KING]; king != 0) {
    *square = std::countr_zero(king);
    return KING;
  }
  return 0;
}

}  // namespace

bool see_ge(const board_data* p, const move_entry& m, int threshold) {
  // Castling moves nothing into an exchange.
  if (is_castling(m.kind)) return threshold <= 0;
  const int mover = p->board[m.from];
  const int colour = mover > 0 ? WHITE : BLACK;
  const int victim = m.kind == KIND_EN_PASSANT ? PAWN : std::abs(p->board[m.to]);
  exchange_square x{p, m.to, index64[m.to], p->pieces[0][0] | p->pieces[1][0]};
  if (m.kind == KIND_EN_PASSANT) x.occupied &= ~bit_of[m.to + 10 * colour];  // the pawn behind the target

  // swap: what the side that moved last is ahead of the threshold if the exchange stops here, counted from the
  // side to move; `ahead` says whether that side is the mover.
  int swap = SEE_VALUE[victim] - threshold;
  if (swap < 0) return false;
  swap = SEE_VALUE[std::abs(mover)] - swap;
  if (swap <= 0) return true;
  x.occupied &= ~bit_of[m.from];

  int side = -colour;
  bool mover_wins = true;
  for (;;) {
    int from = 0;
    const int piece = least_valuable_attacker(x, side, &from);
    if (piece == 0) break;
    // A king may take only when the other side has nothing left to take back.
    if (piece == KING) return least_valuable_attacker(x, -side, &from) != 0 ? mover_wins : !mover_wins;
    mover_wins = !mover_wins;
    // The piece that captured now stands on the square and may be taken: if even losing it leaves this side
    // ahead of the threshold, the exchange ends in its favour.
    swap = SEE_VALUE[piece] - swap;
    if (swap < (mover_wins ? 1 : 0)) break;
    x.occupied &= ~(square_set{1} << from);
    side = -side;
  }
  return mover_wins;
}
