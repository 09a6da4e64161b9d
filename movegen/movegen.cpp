// The legal move generator with standard and Chess960 castling, the legal move counter and the capture
// generator.
//
// Legality is decided while generating, from what the king's eight rays show once per position: the checkers
// and the pinned pieces. A piece that is not pinned, with the king not in check, moves freely; no move is made
// and taken back to test it.
#include "movegen/movegen.h"

#include <array>

#include "movegen/attack.h"
#include "movegen/bitboard.h"
#include "movegen/castling.h"

namespace {

// Square codes seen from the side Us: an enemy piece, or a square a piece of Us may move to.
template <int Us>
constexpr bool is_enemy(int code) {
  return Us == WHITE ? code < 0 : (code > 0 && code < BORDER);
}
template <int Us>
constexpr bool is_target(int code) {
  return Us == WHITE ? code <= 0 : (code >= 0 && code < BORDER);
}

inline move_entry* put(move_entry* list, int from, int to, int captured, int kind) {
  list->from = static_cast<int16_t>(from);
  list->to = static_cast<int16_t>(to);
  list->captured = static_cast<int16_t>(captured);
  list->kind = static_cast<int16_t>(kind);
  return list + 1;
}

template <int Us>
inline int trial_pawn(board_data* p, int from, int to) {
  return Us == WHITE ? move_exposes_king_w(p, from, to) : move_exposes_king_b(p, from, to);
}

// Rank of a square as seen from the side to move (1 = own back rank); 0 off the board.
template <int Us>
constexpr std::array<int8_t, BOARD_SIZE> relative_rank = [] {
  std::array<int8_t, BOARD_SIZE> r{};
  for (int sq = 0; sq < BOARD_SIZE; ++sq)
    if (on_board(sq)) r[sq] = static_cast<int8_t>(Us == WHITE ? rank_of(sq) : 9 - rank_of(sq));
  return r;
}();
static_assert(relative_rank<WHITE>[E2] == 2 && relative_rank<BLACK>[E2] == 7 && relative_rank<BLACK>[E8] == 1);

// Where the generator's moves go: written to a list, or only counted.
template <bool Count>
struct move_sink {
  move_entry* list;
  int n = 0;
  void add(int from, int to, int captured, int kind) {
    if constexpr (Count) {
      ++n;
    } else {
      list = put(list, from, to, captured, kind);
    }
  }
};

// What decides legality in one position, found once from the king's eight rays and its contact squares.
struct king_safety {
  int checkers = 0;  // 0, 1 or 2
  int pins = 0;
  int pin_square[8];
  int pin_step[8];        // step from the king through the pinned piece towards the pinner
  square_set pinned = 0;  // the pinned pieces' squares
  // In single check: the checker's square and the squares between a sliding checker and the king, the only
  // destinations of a move by any piece but the king. Filled only when in check.
  square_set evasion = 0;
};

// The square sets the generator reads, seen from the side to move (taken from the record's sets).
struct piece_sets {
  square_set occupied = 0;  // every piece, both kings included
  square_set own = 0;       // the side to move's pawns and officers (not its king)
  square_set their_pawns = 0, their_knights = 0, their_diagonal = 0, their_straight = 0, their_king = 0;
};

template <int Us>
inline piece_sets sets_of(const board_data* p) {
  const auto& own = p->pieces[Us == WHITE ? 0 : 1];
  const auto& their = p->pieces[Us == WHITE ? 1 : 0];
  piece_sets ps;
  ps.own = own[0] & ~own[KING];
  ps.their_pawns = their[PAWN];
  ps.their_knights = their[KNIGHT];
  ps.their_diagonal = their[BISHOP] | their[QUEEN];
  ps.their_straight = their[ROOK] | their[QUEEN];
  ps.their_king = their[KING];
  ps.occupied = own[0] | their[0];
  return ps;
}

// True when the other side attacks square t (bit index) with the pieces of `ps` standing on `occupied`.
template <int Us>
inline bool attacked_in(const piece_sets& ps, int t, square_set occupied) {
  const square_set bit = square_set{1} << t;
  // Enemy pawns attack t from the rank in front of t as seen from Us.
  const square_set pawn_sources =
      Us == WHITE ? ((bit & ~FILE_A) << 7) | ((bit & ~FILE_H) << 9) : ((bit & ~FILE_A) >> 9) | ((bit & ~FILE_H) >> 7);
  if ((knight_attacks[t] & ps.their_knights) | (pawn_sources & ps.their_pawns) | (king_attacks[t] & ps.their_king))
    return true;
  if ((diagonal_lines[t] & ps.their_diagonal) && (bishop_attacks(t, occupied) & ps.their_diagonal)) return true;
  return (straight_lines[t] & ps.their_straight) && (rook_attacks(t, occupied) & ps.their_straight);
}

// The king's eight rays: on each, a checker when the nearest piece is an enemy slider of the ray's kind, a pin
// when it is an own piece with such a slider next behind it. A ray without an enemy slider of its kind is not
// looked at further.
template <int Us>
inline void find_pins_and_checks(const int* b, int ksq, const piece_sets& ps, king_safety* ks) {
  constexpr int Them = -Us;
  constexpr int up = -10 * Us;
  const int k = index64[ksq];
  int checker = 0;
  auto scan = [&](int step, square_set sliders) {
    const ray_direction d = ray_of_step(step);
    const square_set line = ray[d][k];
    if ((line & sliders) == 0) return;
    const square_set on_line = line & ps.occupied;
    const int first = nearest(d, on_line);
    if ((sliders >> first) & 1) {
      ++ks->checkers;
      checker = mailbox_of[first];
    } else if ((ps.own >> first) & 1) {
      const int second = nearest(d, on_line & ~(square_set{1} << first));
      if ((sliders >> second) & 1) {
        ks->pin_square[ks->pins] = mailbox_of[first];
        ks->pin_step[ks->pins] = step;
        ks->pinned |= square_set{1} << first;
        ++ks->pins;
      }
    }
  };
  for (int step : mv_r) scan(step, ps.their_straight);
  for (int step : mv_b) scan(step, ps.their_diagonal);
  for (square_set x = knight_attacks[k] & ps.their_knights; x;) {
    ++ks->checkers;
    checker = mailbox_of[pop_lowest(&x)];
  }
  for (int side : {1, -1}) {
    if (b[ksq + up + side] == Them * PAWN) {
      ++ks->checkers;
      checker = ksq + up + side;
    }
  }
  // A knight or pawn checker is never on a line with the king: nothing lies between.
  if (ks->checkers == 1) ks->evasion = bit_of[checker] | between[k][index64[checker]];
}

// Castling, short before long. `safe(square)`: the king, lifted, would be unattacked on that square.
template <int Us, bool Count, typename Safe>
void castling_moves(board_data* p, int ksq, Safe safe, move_sink<Count>* out) {
  constexpr int c = Us == WHITE ? 0 : 1;
  if (p->chess960) {
    if (ksq != p->castle_kings[c]) return;
    if (castle_right<Us, true>(p) && castle_960_ok<Us, true>(p))
      out->add(ksq, p->castle_rooks[castle_rook_slot<Us, true>()], 0, castle_kind<Us, true>());
    if (castle_right<Us, false>(p) && castle_960_ok<Us, false>(p))
      out->add(ksq, p->castle_rooks[castle_rook_slot<Us, false>()], 0, castle_kind<Us, false>());
  } else {
    constexpr int e = Us == WHITE ? E1 : E8;
    if (ksq != e) return;
    if (castle_right<Us, true>(p) && castle_standard_ok<Us, true>(p, safe))
      out->add(e, e + 2, 0, castle_kind<Us, true>());
    if (castle_right<Us, false>(p) && castle_standard_ok<Us, false>(p, safe))
      out->add(e, e - 2, 0, castle_kind<Us, false>());
  }
}

// The moves of the pawns and officers, by piece number. InCheck: only destinations that answer the check;
// Pins: some piece is pinned and keeps to its pin line. Without either, no destination needs a second look.
template <int Us, bool Count, bool InCheck, bool Pins>
void piece_moves(board_data* p, const king_safety& ks, move_sink<Count>* out) {
  constexpr int Them = -Us;
  constexpr int up = -10 * Us;  // one rank forward for Us
  constexpr int first_number = Us == WHITE ? FIRST_WHITE_NUMBER : FIRST_BLACK_NUMBER;
  constexpr int last_number = Us == WHITE ? LAST_WHITE_NUMBER : LAST_BLACK_NUMBER;
  constexpr int promote_kind = Us == WHITE ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN;
  int* b = p->board;
  const int ep = p->ep_field;
  constexpr bool evading = InCheck;

  for (int num = first_number; num <= last_number; ++num) {
    const int s = p->field[num];
    const int piece = b[s] * Us;
    if (piece < PAWN || piece > QUEEN) continue;
    int pin = 0;  // the pin line's step, 0 when free
    if (Pins && (ks.pinned & bit_of[s]) != 0) {
      for (int i = 0; i < ks.pins; ++i)
        if (ks.pin_square[i] == s) pin = ks.pin_step[i];
    }
    // A destination is allowed when it keeps the pin line (if pinned) and answers the check (if in check).
    auto along = [&](int step) { return !Pins || pin == 0 || step == pin || step == -pin; };
    auto answers = [&](int t) { return !InCheck || (ks.evasion & bit_of[t]) != 0; };
    // In check, a piece that reaches none of the squares that answer the check has no move: most have none.
    if constexpr (InCheck) {
      if (piece == PAWN) {
        // The squares a pawn may step or capture to (the en-passant square counts: taking the checking pawn
        // that way answers the check too).
        const square_set from = bit_of[s];
        const square_set reach = Us == WHITE
                                     ? (from << 8) | (from << 16) | ((from & ~FILE_A) << 7) | ((from & ~FILE_H) << 9)
                                     : (from >> 8) | (from >> 16) | ((from & ~FILE_A) >> 9) | ((from & ~FILE_H) >> 7);
        if ((reach & (ks.evasion | bit_of[ep])) == 0) continue;
      } else {
        const int s64 = index64[s];
        const square_set occupied = p->pieces[0][0] | p->pieces[1][0];
        const square_set reach = piece == KNIGHT   ? knight_attacks[s64]
                                 : piece == BISHOP ? bishop_attacks(s64, occupied)
                                 : piece == ROOK   ? rook_attacks(s64, occupied)
                                                   : bishop_attacks(s64, occupied) | rook_attacks(s64, occupied);
        if ((reach & ks.evasion) == 0) continue;
      }
    }

    if (piece == PAWN) {
      const int rank = relative_rank<Us>[s];
      if (rank == 7) {
        const int targets[3] = {s + up, s + up + Us, s + up - Us};
        for (int i = 0; i < 3; ++i) {
          const int t = targets[i];
          if (i == 0 ? b[t] != EMPTY : !is_enemy<Us>(b[t])) continue;
          if (!along(t - s) || !answers(t)) continue;
          for (int k = 0; k < 4; ++k) out->add(s, t, b[t], promote_kind + k);
        }
      } else if (rank >= 2) {
        if (b[s + up] == EMPTY && along(up)) {
          if (answers(s + up)) out->add(s, s + up, 0, KIND_NORMAL);
          if (rank == 2 && b[s + 2 * up] == EMPTY && answers(s + 2 * up)) out->add(s, s + 2 * up, 0, KIND_NORMAL);
        }
        for (int side : {Us, -Us}) {  // white: s - 9 then s - 11; black: s + 9 then s + 11
          const int t = s + up + side;
          if (is_enemy<Us>(b[t])) {
            if (along(t - s) && answers(t)) out->add(s, t, b[t], KIND_NORMAL);
          } else if (t == ep && rank == 5 && b[t] == EMPTY && b[t - up] == Them * PAWN) {
            // En passant is tried on the board: lifting the captured pawn can open a line to the king.
            if (!trial_pawn<Us>(p, s, t)) out->add(s, t, Them * PAWN, KIND_EN_PASSANT);
          }
        }
      }
    } else if (piece == KNIGHT) {
      if (pin != 0) continue;
      for (int step : mv_s) {
        const int t = s + step;
        if (is_target<Us>(b[t]) && answers(t)) out->add(s, t, b[t], KIND_NORMAL);
      }
    } else {
      const int* steps = piece == QUEEN ? mv_q.data() : piece == ROOK ? mv_r.data() : mv_b.data();
      const int count = piece == QUEEN ? 8 : 4;
      for (int d = 0; d < count; ++d) {
        const int step = steps[d];
        if (!along(step)) continue;
        int t = s + step;
        if (Count && !evading) {
          int run = 0;
          for (; b[t] == EMPTY; t += step) ++run;
          out->n += run + (is_enemy<Us>(b[t]) ? 1 : 0);
          continue;
        }
        for (; b[t] == EMPTY; t += step)
          if (answers(t)) out->add(s, t, 0, KIND_NORMAL);
        if (is_enemy<Us>(b[t]) && answers(t)) out->add(s, t, b[t], KIND_NORMAL);
      }
    }
  }
}

// The generator in two modes: Count = false writes the moves, Count = true only counts them (and counts the
// squares of an unhindered slider ray at once). Both modes decide legality the same way and visit the moves in
// the same order: castling (short, then long); king steps in mv_k order; then the pieces by number: a pawn's
// push, double push, then its two captures (each followed by en passant onto that square), white towards
// s - 9 before s - 11 and black towards s + 9 before s + 11, promotions as four records (queen, rook, bishop,
// knight); knights in mv_s order; sliders ray by ray in mv_b / mv_r / mv_q order.
// Legality without trial moves: a pinned piece moves only along its pin line; in check, only the king moves, or
// another piece captures the checker or steps between; king steps are tested with the king lifted. Only en
// passant is still tried on the board, since lifting the captured pawn can open a line to the king.
template <int Us, bool Count>
int generate(board_data* p, move_entry* const first) {
  int* b = p->board;
  const int ksq = p->king_square[Us == WHITE ? 0 : 1];
  move_sink<Count> out{first};

  const piece_sets ps = sets_of<Us>(p);
  king_safety ks;
  find_pins_and_checks<Us>(b, ksq, ps, &ks);

  // King steps, decided first (castling reuses the first two) and written after castling. The king is lifted,
  // so that a slider's ray through its square counts.
  bool king_step_ok[8];
  const square_set without_king = ps.occupied & ~bit_of[ksq];
  for (int d = 0; d < 8; ++d) {
    const int t = ksq + mv_k[d];
    king_step_ok[d] = is_target<Us>(b[t]) && !attacked_in<Us>(ps, index64[t], without_king);
  }

  if (ks.checkers == 0 && p->moved[Us == WHITE ? MOVED_WHITE_KING : MOVED_BLACK_KING] == 0) {
    // The king's first square (f1 / d1) was tested as a king step already: mv_k starts with +1, -1.
    auto safe = [&](int sq) {
      if (sq == ksq + 1) return king_step_ok[0];
      if (sq == ksq - 1) return king_step_ok[1];
      return Us == WHITE ? king_move_exposed_w(p, ksq, sq) == 0 : king_move_exposed_b(p, ksq, sq) == 0;
    };
    castling_moves<Us, Count>(p, ksq, safe, &out);
  }
  for (int d = 0; d < 8; ++d)
    if (king_step_ok[d]) out.add(ksq, ksq + mv_k[d], b[ksq + mv_k[d]], KIND_NORMAL);

  if (ks.checkers == 0 && ks.pins == 0)
    piece_moves<Us, Count, false, false>(p, ks, &out);
  else if (ks.checkers == 0)
    piece_moves<Us, Count, false, true>(p, ks, &out);
  else if (ks.checkers == 1)
    piece_moves<Us, Count, true, true>(p, ks, &out);
  return Count ? out.n : static_cast<int>(out.list - first);
}

// The ray directions of the sliders' steps, in the order of mv_q, mv_r and mv_b.
template <std::size_t N>
constexpr std::array<ray_direction, N> rays_of(const std::array<int, N>& steps) {
  std::array<ray_direction, N> t{};
  for (std::size_t i = 0; i < N; ++i) t[i] = ray_of_step(steps[i]);
  return t;
}
constexpr std::array<ray_direction, 8> queen_rays = rays_of(mv_q);
constexpr std::array<ray_direction, 4> rook_rays = rays_of(mv_r);
constexpr std::array<ray_direction, 4> bishop_rays = rays_of(mv_b);

template <int Us>
int pseudo_captures(const board_data* p, move_entry* const first) {
  constexpr int Them = -Us;
  constexpr int c = Us == WHITE ? 0 : 1;
  constexpr int up = -10 * Us;
  constexpr int promote_queen = Us == WHITE ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN;
  constexpr int first_own = Us == WHITE ? FIRST_WHITE_NUMBER : FIRST_BLACK_NUMBER;

  constexpr square_set seventh = Us == WHITE ? RANK_1 << 48 : RANK_1 << 8;
  const int* b = p->board;
  move_entry* list = first;
  const int ksq = p->king_square[c];

  // The pieces as square sets.
  const auto& own = p->pieces[c];
  const square_set enemies = p->pieces[1 - c][0];
  const square_set occupied = own[0] | enemies;

  if (king_attacks[index64[ksq]] & enemies) {
    for (int step : mv_k) {
      const int t = ksq + step;
      if (is_enemy<Us>(b[t])) list = put(list, ksq, t, b[t], KIND_NORMAL);
    }
  }

  // The pieces that have a capture or a promotion, found on the sets; they are then written by number. Pawns:
  // every one on the seventh rank, and those with an enemy piece or the en-passant square diagonally ahead.
  const square_set pawn_targets = enemies | bit_of[p->ep_field];
  square_set capturers = own[PAWN] & seventh;
  if constexpr (Us == WHITE)
    capturers |= own[PAWN] & (((pawn_targets & ~FILE_H) >> 7) | ((pawn_targets & ~FILE_A) >> 9));
  else
    capturers |= own[PAWN] & (((pawn_targets & ~FILE_A) << 7) | ((pawn_targets & ~FILE_H) << 9));
  for (square_set x = own[KNIGHT]; x;) {
    const int s64 = pop_lowest(&x);
    if (knight_attacks[s64] & enemies) capturers |= square_set{1} << s64;
  }
  for (square_set x = own[BISHOP] | own[QUEEN]; x;) {
    const int s64 = pop_lowest(&x);
    if ((diagonal_lines[s64] & enemies) && (bishop_attacks(s64, occupied) & enemies)) capturers |= square_set{1} << s64;
  }
  for (square_set x = (own[ROOK] | own[QUEEN]) & ~capturers; x;) {
    const int s64 = pop_lowest(&x);
    if ((straight_lines[s64] & enemies) && (rook_attacks(s64, occupied) & enemies)) capturers |= square_set{1} << s64;
  }
  uint32_t by_number = 0;
  for (square_set x = capturers; x;) by_number |= uint32_t{1} << (p->slot[mailbox_of[pop_lowest(&x)]] - first_own);

  while (by_number != 0) {
    const int n = first_own + std::countr_zero(by_number);
    by_number &= by_number - 1;
    const int s = p->field[n];
    const int piece = b[s] * Us;
    if (piece == PAWN) {
      const int rank = relative_rank<Us>[s];
      if (rank == 7) {
        if (b[s + up] == EMPTY) list = put(list, s, s + up, 0, promote_queen);
        if (is_enemy<Us>(b[s + up + Us])) list = put(list, s, s + up + Us, b[s + up + Us], promote_queen);
        if (is_enemy<Us>(b[s + up - Us])) list = put(list, s, s + up - Us, b[s + up - Us], promote_queen);
      } else if (rank >= 2 && rank <= 6) {
        for (int side : {Us, -Us}) {
          const int t = s + up + side;
          if (is_enemy<Us>(b[t]))
            list = put(list, s, t, b[t], KIND_NORMAL);
          else if (t == p->ep_field && rank == 5 && b[t] == EMPTY && b[t - up] == Them * PAWN)
            list = put(list, s, t, Them * PAWN, KIND_EN_PASSANT);
        }
      }
    } else if (piece == KNIGHT) {
      for (int step : mv_s) {
        const int t = s + step;
        if (is_enemy<Us>(b[t])) list = put(list, s, t, b[t], KIND_NORMAL);
      }
    } else {
      const int s64 = index64[s];
      const ray_direction* rays = piece == QUEEN  ? queen_rays.data()
                                  : piece == ROOK ? rook_rays.data()
                                                  : bishop_rays.data();
      const int count = piece == QUEEN ? 8 : 4;
      for (int d = 0; d < count; ++d) {
        const square_set on_ray = ray[rays[d]][s64] & occupied;
        if ((on_ray & enemies) == 0) continue;
        const int blocker = nearest(rays[d], on_ray);
        if ((enemies >> blocker) & 1) {
          const int t = mailbox_of[blocker];
          list = put(list, s, t, b[t], KIND_NORMAL);
        }
      }
    }
  }
  return static_cast<int>(list - first);
}

// ---- The legal move counter ----
//
// It gives the same number as makemovelist, but counts whole destination sets at once on the 64-bit square sets
// that make and unmake keep in board_data::pieces: the squares the enemy attacks (with the own king lifted) settle the
// king's steps and castling squares, pinned pieces are counted along their pin lines, the rest by their plain
// destination sets. In check it hands over to the generator in counting mode; en passant is still tried on the board.

// Destinations of the pawns in `pawns` (none on the first or last rank): pushes, double pushes and captures;
// a promotion counts four times.
template <int Us, bool Hw>
[[gnu::always_inline]] inline int count_pawn_moves(square_set pawns, square_set empty, square_set enemies,
                                                   square_set mask) {
  square_set single, twice, left, right;
  if constexpr (Us == WHITE) {
    single = (pawns << 8) & empty;
    twice = ((single & RANK_3) << 8) & empty;
    left = ((pawns & ~FILE_A) << 7) & enemies;
    right = ((pawns & ~FILE_H) << 9) & enemies;
  } else {
    single = (pawns >> 8) & empty;
    twice = ((single & RANK_6) >> 8) & empty;
    left = ((pawns & ~FILE_A) >> 9) & enemies;
    right = ((pawns & ~FILE_H) >> 7) & enemies;
  }
  constexpr square_set last = Us == WHITE ? RANK_8 : RANK_1;
  single &= mask;
  left &= mask;
  right &= mask;
  return popcount64<Hw>(single & ~last) + popcount64<Hw>(twice & mask) + popcount64<Hw>(left & ~last) +
         popcount64<Hw>(right & ~last) +
         4 * (popcount64<Hw>(single & last) + popcount64<Hw>(left & last) + popcount64<Hw>(right & last));
}

template <int Us, bool Hw>
[[gnu::always_inline]] inline int count_moves(board_data* p) {
  constexpr int Them = -Us;
  constexpr int up = -10 * Us;
  constexpr square_set edge_ranks = RANK_1 | RANK_8;
  const int* b = p->board;
  const int ksq = p->king_square[Us == WHITE ? 0 : 1];
  const int k = index64[ksq];

  // The sets by kind (index 0: all pieces of the side, king included).
  const auto& own = p->pieces[Us == WHITE ? 0 : 1];
  const auto& their = p->pieces[Us == WHITE ? 1 : 0];
  const square_set king = bit_of[ksq];
  const square_set own_all = own[0];
  const int their_king = p->king_square[Us == WHITE ? 1 : 0];
  const square_set their_all = their[0];
  const square_set occupied = own_all | their_all;

  // Squares the enemy attacks, with the own king lifted so that a slider's ray through it counts.
  const square_set without_king = occupied ^ king;
  square_set attacked = king_attacks[index64[their_king]];
  if constexpr (Us == WHITE)
    attacked |= ((their[PAWN] & ~FILE_A) >> 9) | ((their[PAWN] & ~FILE_H) >> 7);
  else
    attacked |= ((their[PAWN] & ~FILE_A) << 7) | ((their[PAWN] & ~FILE_H) << 9);
  for (square_set x = their[KNIGHT]; x;) attacked |= knight_attacks[pop_lowest(&x)];
  for (square_set x = their[BISHOP] | their[QUEEN]; x;) attacked |= bishop_attacks(pop_lowest(&x), without_king);
  for (square_set x = their[ROOK] | their[QUEEN]; x;) attacked |= rook_attacks(pop_lowest(&x), without_king);
  if (attacked & king) return generate<Us, true>(p, nullptr);

  // King steps and castling.
  int n = popcount64<Hw>(king_attacks[k] & ~own_all & ~attacked);
  if (p->moved[Us == WHITE ? MOVED_WHITE_KING : MOVED_BLACK_KING] == 0) {
    move_sink<true> castles{nullptr};
    castling_moves<Us, true>(
        p, ksq, [&](int sq) { return (attacked & bit_of[sq]) == 0; }, &castles);
    n += castles.n;
  }

  // Pinned pieces move only between their king and the pinner, the pinner's square included.
  const square_set empty = ~occupied;
  square_set pinned = 0;
  const square_set straight = ray[NORTH][k] | ray[EAST][k] | ray[SOUTH][k] | ray[WEST][k];
  const square_set diagonal = ray[NORTH_EAST][k] | ray[NORTH_WEST][k] | ray[SOUTH_WEST][k] | ray[SOUTH_EAST][k];
  square_set snipers = (straight & (their[ROOK] | their[QUEEN])) | (diagonal & (their[BISHOP] | their[QUEEN]));
  while (snipers) {
    const int sniper = pop_lowest(&snipers);
    const square_set blockers = between[k][sniper] & occupied;
    if (blockers == 0 || (blockers & (blockers - 1)) != 0 || (blockers & own_all) == 0) continue;
    pinned |= blockers;
    const square_set line = between[k][sniper] | (square_set{1} << sniper);
    const int s = std::countr_zero(blockers);
    if (blockers & own[PAWN] & ~edge_ranks) {
      n += count_pawn_moves<Us, Hw>(blockers, empty, their_all, line);
    } else {
      square_set reach = 0;
      if (blockers & (own[BISHOP] | own[QUEEN])) reach |= bishop_attacks(s, occupied);
      if (blockers & (own[ROOK] | own[QUEEN])) reach |= rook_attacks(s, occupied);
      n += popcount64<Hw>(reach & line & ~own_all);
    }
  }

  // The free pieces.
  n += count_pawn_moves<Us, Hw>(own[PAWN] & ~pinned & ~edge_ranks, empty, their_all, ~square_set{0});
  for (square_set x = own[KNIGHT] & ~pinned; x;) n += popcount64<Hw>(knight_attacks[pop_lowest(&x)] & ~own_all);
  for (square_set x = (own[BISHOP] | own[QUEEN]) & ~pinned; x;)
    n += popcount64<Hw>(bishop_attacks(pop_lowest(&x), occupied) & ~own_all);
  for (square_set x = (own[ROOK] | own[QUEEN]) & ~pinned; x;)
    n += popcount64<Hw>(rook_attacks(pop_lowest(&x), occupied) & ~own_all);

  // En passant, tried on the board for both possible capturers.
  const int ep = p->ep_field;
  if (ep != 0 && b[ep] == EMPTY && b[ep - up] == Them * PAWN) {
    for (int side : {Us, -Us}) {
      const int s = ep - up - side;
      if (b[s] == Us * PAWN && relative_rank<Us>[s] == 5 && !trial_pawn<Us>(p, s, ep)) ++n;
    }
  }
  return n;
}

}  // namespace

int makemovelist(board_data* p, move_entry* list) {
  return p->color == WHITE ? generate<WHITE, false>(p, list) : generate<BLACK, false>(p, list);
}

// x86 processors have counted bits in one instruction for many years, but the baseline instruction set the
// program is built for lacks it: a second copy of the counter is compiled for processors that have it and chosen
// at run time.
#if defined(__x86_64__) || defined(__i386__)
namespace {
__attribute__((target("popcnt"))) int count_with_popcnt(board_data* p) {
  return p->color == WHITE ? count_moves<WHITE, true>(p) : count_moves<BLACK, true>(p);
}
}  // namespace
#endif

int count_legal_moves(board_data* p) {
#if defined(__x86_64__) || defined(__i386__)
  if (processor_counts_bits()) return count_with_popcnt(p);
#endif
  return p->color == WHITE ? count_moves<WHITE, false>(p) : count_moves<BLACK, false>(p);
}

int makepseudocaptures(const board_data* p, move_entry* list) {
  return p->color == WHITE ? pseudo_captures<WHITE>(p, list) : pseudo_captures<BLACK>(p, list);
}
