// A rough static exchange estimate on one square: both sides' pieces bearing on it, valued small, combined into
// one number. Move ordering does not use it (it relies on the capture table); the console's "se" command does.
#include <algorithm>
#include <array>
#include <cstdlib>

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

// The square of the least valuable piece of colour `colour` (+1 / -1) attacking `to` on board `b`, 0 when there
// is none. Sliders are found by the first piece on each ray, so a piece taken off the board uncovers the one
// behind it.
int least_valuable_attacker(const int* b, int to, int colour) {
  const int pawn_from[2] = {to + 10 * colour + 1, to + 10 * colour - 1};
  for (int sq : pawn_from)
    if (b[sq] == PAWN * colour) return sq;
  for (int d : mv_s)
    if (b[to + d] == KNIGHT * colour) return to + d;
  int diagonal_first[4], straight_first[4];
  for (int i = 0; i < 4; ++i) {
    int sq = to + mv_b[i];
    while (b[sq] == EMPTY) sq += mv_b[i];
    diagonal_first[i] = sq;
    sq = to + mv_r[i];
    while (b[sq] == EMPTY) sq += mv_r[i];
    straight_first[i] = sq;
  }
  for (int sq : diagonal_first)
    if (b[sq] == BISHOP * colour) return sq;
  for (int sq : straight_first)
    if (b[sq] == ROOK * colour) return sq;
  for (int sq : diagonal_first)
    if (b[sq] == QUEEN * colour) return sq;
  for (int sq : straight_first)
    if (b[sq] == QUEEN * colour) return sq;
  for (int d : mv_k)
    if (b[to + d] == KING * colour) return to + d;
  return 0;
}

}  // namespace

bool see_ge(const board_data* p, const move_entry& m, int threshold) {
  // Castling moves nothing into an exchange.
  if (is_castling(m.kind)) return threshold <= 0;
  int b[BOARD_SIZE];
  std::copy(p->board, p->board + BOARD_SIZE, b);
  const int mover = b[m.from];
  const int colour = mover > 0 ? WHITE : BLACK;
  const int victim = m.kind == KIND_EN_PASSANT ? PAWN : std::abs(b[m.to]);
  if (m.kind == KIND_EN_PASSANT) b[m.to + 10 * colour] = EMPTY;  // the captured pawn stands behind the target

  // swap: what the side that moved last is ahead of the threshold if the exchange stops here, counted from the
  // side to move; `ahead` says whether that side is the mover.
  int swap = SEE_VALUE[victim] - threshold;
  if (swap < 0) return false;
  swap = SEE_VALUE[std::abs(mover)] - swap;
  if (swap <= 0) return true;
  b[m.from] = EMPTY;

  int side = -colour;
  bool mover_wins = true;
  for (;;) {
    const int from = least_valuable_attacker(b, m.to, side);
    if (from == 0) break;
    const int piece = std::abs(b[from]);
    // A king may take only when the other side has nothing left to take back.
    if (piece == KING) return least_valuable_attacker(b, m.to, -side) != 0 ? mover_wins : !mover_wins;
    mover_wins = !mover_wins;
    // The piece that captured now stands on the square and may be taken: if even losing it leaves this side
    // ahead of the threshold, the exchange ends in its favour.
    swap = SEE_VALUE[piece] - swap;
    if (swap < (mover_wins ? 1 : 0)) break;
    b[from] = EMPTY;
    side = -side;
  }
  return mover_wins;
}
