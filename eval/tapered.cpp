// The tapered evaluation. One body of code, eval_white<Mode>, serves both the engine (the pawn table, no
// bookkeeping) and the tuner's trace (Mode::trace: every term also counts its weight's coefficient), so that the
// two cannot drift apart.
//
// Sides are indexed 0 (white) and 1 (black) as in board_data::pieces; "relative rank" is the rank seen from a
// side's own end of the board, 0 for its first rank.
#include "eval/tapered.h"

#include <algorithm>
#include <cstdlib>

#include "eval/trace.h"
#include "eval/tuned_weights.h"
#include "movegen/bitboard.h"

namespace {

constexpr int WHITE_SIDE = 0, BLACK_SIDE = 1;

// How an evaluation runs: with the trace's bookkeeping or not, and counting bits with the processor's
// instruction or without it (the baseline target has none; see evaluate_tapered).
template <bool Trace, bool Hw>
struct eval_mode {
  static constexpr bool trace = Trace;
  static constexpr bool hw = Hw;
};
using engine_mode = eval_mode<false, false>;
using engine_popcnt_mode = eval_mode<false, true>;
using trace_mode = eval_mode<true, false>;

template <class Mode>
int count(square_set x) {
  return popcount64<Mode::hw>(x);
}
int lowest(square_set x) { return std::countr_zero(x); }

// The square seen from a side: unchanged for white, mirrored top to bottom for black.
constexpr int relative_square(int side, int s) { return side == WHITE_SIDE ? s : s ^ 56; }
constexpr int relative_rank(int side, int s) { return relative_square(side, s) >> 3; }
// The half-board index of a piece-square table (files e..h read the mirror files d..a).
constexpr int half_board(int s) {
  const int f = s & 7;
  return (s >> 3) * 4 + (f < 4 ? f : 7 - f);
}
static_assert(half_board(0) == 0 && half_board(7) == 0 && half_board(63) == 28 && half_board(27) == 15);

// One step towards the enemy's end of the board.
constexpr int forward(int side) { return side == WHITE_SIDE ? 8 : -8; }

// Files, and the files beside each one.
inline constexpr std::array<square_set, 8> file_mask = [] {
  std::array<square_set, 8> t{};
  for (int f = 0; f < 8; ++f) t[f] = FILE_A << f;
  return t;
}();
inline constexpr std::array<square_set, 8> adjacent_files = [] {
  std::array<square_set, 8> t{};
  for (int f = 0; f < 8; ++f) t[f] = (f > 0 ? FILE_A << (f - 1) : 0) | (f < 7 ? FILE_A << (f + 1) : 0);
  return t;
}();
// ranks_ahead[side][r]: the ranks strictly in front of rank r (0..7, absolute) from the side's view;
// ranks_level_or_behind is the rest.
inline constexpr std::array<std::array<square_set, 8>, 2> ranks_ahead = [] {
  std::array<std::array<square_set, 8>, 2> t{};
  for (int r = 0; r < 8; ++r)
    for (int q = 0; q < 8; ++q) {
      if (q > r) t[WHITE_SIDE][r] |= RANK_1 << (8 * q);
      if (q < r) t[BLACK_SIDE][r] |= RANK_1 << (8 * q);
    }
  return t;
}();
// The squares in front of a square on its file, and on the files beside it: where enemy pawns stop a passer.
inline constexpr std::array<std::array<square_set, 64>, 2> front_file = [] {
  std::array<std::array<square_set, 64>, 2> t{};
  for (int s = 0; s < 64; ++s) {
    t[WHITE_SIDE][s] = ray[NORTH][s];
    t[BLACK_SIDE][s] = ray[SOUTH][s];
  }
  return t;
}();
inline constexpr std::array<std::array<square_set, 64>, 2> passed_mask = [] {
  std::array<std::array<square_set, 64>, 2> t{};
  for (int side = 0; side < 2; ++side)
    for (int s = 0; s < 64; ++s) t[side][s] = (file_mask[s & 7] | adjacent_files[s & 7]) & ranks_ahead[side][s >> 3];
  return t;
}();
// Chebyshev distance of two squares: the king moves from one to the other.
inline constexpr std::array<std::array<int8_t, 64>, 64> distance = [] {
  std::array<std::array<int8_t, 64>, 64> t{};
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
      t[a][b] = static_cast<int8_t>(std::max(df < 0 ? -df : df, dr < 0 ? -dr : dr));
    }
  return t;
}();
inline constexpr square_set DARK_SQUARES = 0xAA55AA55AA55AA55ULL;
static_assert((DARK_SQUARES & 1) == 1);  // a1 is dark

// The squares attacked by a side's pawns.
constexpr square_set pawn_attacks(int side, square_set pawns) {
  return side == WHITE_SIDE ? ((pawns << 7) & ~FILE_H) | ((pawns << 9) & ~FILE_A)
                            : ((pawns >> 9) & ~FILE_H) | ((pawns >> 7) & ~FILE_A);
}
// Every square on the same file in front of a set, from the side's view.
constexpr square_set fill_forward(int side, square_set x) {
  if (side == WHITE_SIDE) {
    x |= x << 8;
    x |= x << 16;
    x |= x << 32;
  } else {
    x |= x >> 8;
    x |= x >> 16;
    x |= x >> 32;
  }
  return x;
}
static_assert(pawn_attacks(WHITE_SIDE, square_set{1} << 8) == square_set{1} << 17);   // a2 attacks b3
static_assert(pawn_attacks(BLACK_SIDE, square_set{1} << 55) == square_set{1} << 46);  // h7 attacks g6

constexpr int PHASE_OF_MINOR = 1, PHASE_OF_ROOK = 2, PHASE_OF_QUEEN = 4;
// King safety counts zone attacks only from this many attacking pieces on.
constexpr int KING_ATTACKERS_NEEDED = 2;
// Outposts: relative ranks 4..6 (index 3..5), the enemy's half of the board.
constexpr int OUTPOST_FIRST_RANK = 3, OUTPOST_LAST_RANK = 5;
constexpr int SEVENTH_RANK = 6, EIGHTH_RANK = 7;
// Moves a pawn on its second rank needs to promote (its first move is a double step).
constexpr int DOUBLE_STEP_MOVES = 5;

// Endgame scaling. Material counted in pawns (independent of the weights), so that the scale a position gets
// does not move while the weights are tuned.
constexpr int MINOR_UNITS = 3, ROOK_UNITS = 5, QUEEN_UNITS = 9;
// Opposite-coloured bishops alone with pawns: the base scale and the scale added per pawn of difference.
constexpr int OPPOSITE_BISHOPS_SCALE = 16, OPPOSITE_BISHOPS_SCALE_PER_PAWN = 8;
// The side ahead has no pawns and less than a rook more in pieces: hard to win.
constexpr int PAWNLESS_SMALL_EDGE_SCALE = 16;

// Against a bare king, the side with mating material drives the king to the edge and brings its own king close:
// per step of the bare king from the centre, and per step the kings are closer than the most they can be apart.
// Not a weight (the tuner sees too few such positions): it goes into the trace's fixed endgame part.
constexpr int MOP_UP_EDGE = 20, MOP_UP_CLOSE = 8;
constexpr int FARTHEST_KINGS = 7;

// The king steps from a square to the four centre squares (0 in the centre, 6 in a corner).
inline constexpr std::array<int8_t, 64> centre_distance = [] {
  std::array<int8_t, 64> t{};
  for (int s = 0; s < 64; ++s) {
    const int f = s & 7, r = s >> 3;
    t[s] = static_cast<int8_t>(std::max(3 - f, f - 4) + std::max(3 - r, r - 4));
  }
  return t;
}();
static_assert(centre_distance[0] == 6 && centre_distance[27] == 0 && centre_distance[63] == 6);

// The running sums of one evaluation, white's view. add() scores a feature n times for one side; with Trace it
// also counts the weight's coefficient.
template <class Mode>
struct score_sum {
  int mg = 0, eg = 0;
  eval_trace* trace = nullptr;

  void add(int id, int side, int n) {
    const int signed_n = side == WHITE_SIDE ? n : -n;
    mg += signed_n * TUNED_WEIGHTS[id].mg;
    eg += signed_n * TUNED_WEIGHTS[id].eg;
    if constexpr (Mode::trace) trace->coeff[id] = static_cast<int16_t>(trace->coeff[id] + signed_n);
  }
};

// The pawn structure of both sides (everything here depends on the pawns alone): fills `e` and its score.
template <class Mode>
void fill_pawn_entry(const board_data* p, pawn_entry* e, eval_trace* trace) {
  score_sum<Mode> sum;
  sum.trace = trace;
  for (int us = WHITE_SIDE; us <= BLACK_SIDE; ++us) {
    const square_set own = p->pieces[us][PAWN];
    e->pawns[us] = own;
    e->attacks[us] = pawn_attacks(us, own);
    e->attack_span[us] = fill_forward(us, e->attacks[us]);
    e->passed[us] = 0;
  }
  for (int us = WHITE_SIDE; us <= BLACK_SIDE; ++us) {
    const int them = 1 - us;
    const square_set own = p->pieces[us][PAWN], enemy = p->pieces[them][PAWN];
    for (square_set x = own; x;) {
      const int s = pop_lowest(&x);
      const int f = s & 7, rr = relative_rank(us, s);
      const square_set here = square_set{1} << s;
      const bool isolated = (adjacent_files[f] & own) == 0;
      const bool behind_own = (front_file[us][s] & own) != 0;
      const bool supported = (pawn_attacks(them, here) & own) != 0;
      const bool phalanx = (adjacent_files[f] & (RANK_1 << (s & 56)) & own) != 0;
      // Backward: no own pawn beside or behind on the next files can ever defend it, and an enemy pawn holds the
      // square in front.
      const square_set stop = us == WHITE_SIDE ? here << 8 : here >> 8;
      const bool backward =
          !isolated && (adjacent_files[f] & own & ~ranks_ahead[us][s >> 3]) == 0 && (stop & e->attacks[them]) != 0;
      const bool passed = !behind_own && (passed_mask[us][s] & enemy) == 0;
      if (isolated) sum.add(PAWN_ISOLATED, us, 1);
      if (behind_own) sum.add(PAWN_DOUBLED, us, 1);
      if (backward) sum.add(PAWN_BACKWARD, us, 1);
      if (supported) sum.add(PAWN_SUPPORTED + rr, us, 1);
      if (phalanx) sum.add(PAWN_PHALANX + rr, us, 1);
      if (passed) {
        e->passed[us] |= here;
        sum.add(PASSED_PAWN + rr, us, 1);
        if (supported) sum.add(PASSED_SUPPORTED + rr, us, 1);
      }
    }
  }
  e->mg = sum.mg;
  e->eg = sum.eg;
  e->used = true;
}

// Material and piece-square rows of one side.
template <class Mode>
void material_and_squares(const board_data* p, int side, score_sum<Mode>* sum) {
  for (int kind = PAWN; kind <= QUEEN; ++kind) {
    const int value = PAWN_VALUE + kind - PAWN;
    const int row = PSQT_PAWN + (kind - PAWN) * PSQT_SQUARES;
    for (square_set x = p->pieces[side][kind]; x;) {
      const int s = pop_lowest(&x);
      sum->add(value, side, 1);
      sum->add(row + half_board(relative_square(side, s)), side, 1);
    }
  }
  sum->add(PSQT_KING + half_board(relative_square(side, lowest(p->pieces[side][KING]))), side, 1);
}

// Squares each side attacks, by piece kind, and what the king-safety count needs; filled by piece_kind_terms.
struct attack_map {
  square_set by[2][KING + 1] = {};  // [side][kind], index 0 every kind
  square_set zone[2] = {};          // the king's square and its neighbours
  int zone_attackers[2] = {};       // pieces of a side that attack the enemy king's zone
  int zone_hits[2][KING + 1] = {};  // [side][kind]: zone squares attacked, summed over the side's pieces
};

// Mobility, outposts, files and ranks of one kind of piece; records its attacks.
template <class Mode, int Kind>
void piece_kind_terms(const board_data* p, int us, const pawn_entry& pe, attack_map* am, score_sum<Mode>* sum) {
  const int them = 1 - us;
  const square_set occupied = p->pieces[0][0] | p->pieces[1][0];
  const square_set area = ~p->pieces[us][0] & ~pe.attacks[them];
  const square_set all_pawns = p->pieces[0][PAWN] | p->pieces[1][PAWN];
  constexpr int mobility = Kind == KNIGHT   ? MOBILITY_KNIGHT
                           : Kind == BISHOP ? MOBILITY_BISHOP
                           : Kind == ROOK   ? MOBILITY_ROOK
                                            : MOBILITY_QUEEN;
  for (square_set x = p->pieces[us][Kind]; x;) {
    const int s = pop_lowest(&x);
    square_set a;
    if constexpr (Kind == KNIGHT)
      a = knight_attacks[s];
    else if constexpr (Kind == BISHOP)
      a = bishop_attacks(s, occupied);
    else if constexpr (Kind == ROOK)
      a = rook_attacks(s, occupied);
    else
      a = bishop_attacks(s, occupied) | rook_attacks(s, occupied);
    am->by[us][Kind] |= a;
    sum->add(mobility + count<Mode>(a & area), us, 1);
    const int hits = count<Mode>(a & am->zone[them]);
    if (hits != 0) {
      ++am->zone_attackers[us];
      am->zone_hits[us][Kind] += hits;
    }
    const int rr = relative_rank(us, s);
    const square_set here = square_set{1} << s;
    if constexpr (Kind == KNIGHT || Kind == BISHOP) {
      if (rr >= OUTPOST_FIRST_RANK && rr <= OUTPOST_LAST_RANK && (here & pe.attacks[us]) != 0 &&
          (here & pe.attack_span[them]) == 0)
        sum->add(Kind == KNIGHT ? KNIGHT_OUTPOST : BISHOP_OUTPOST, us, 1);
    }
    if constexpr (Kind == ROOK) {
      const square_set file = file_mask[s & 7];
      if ((file & all_pawns) == 0)
        sum->add(ROOK_OPEN_FILE, us, 1);
      else if ((file & p->pieces[us][PAWN]) == 0)
        sum->add(ROOK_HALF_OPEN_FILE, us, 1);
    }
    if constexpr (Kind == ROOK || Kind == QUEEN) {
      // On the seventh while enemy pawns stand there or the enemy king is cut off on its first rank.
      const square_set seventh = RANK_1 << (8 * (us == WHITE_SIDE ? SEVENTH_RANK : 7 - SEVENTH_RANK));
      if (rr == SEVENTH_RANK &&
          ((seventh & p->pieces[them][PAWN]) != 0 || relative_rank(us, lowest(p->pieces[them][KING])) == EIGHTH_RANK))
        sum->add(Kind == ROOK ? ROOK_SEVENTH : QUEEN_SEVENTH, us, 1);
    }
  }
}

// Pawn shelter and storm on the three files around the king of side `us`, and open files there.
template <class Mode>
void king_shelter(const board_data* p, int us, score_sum<Mode>* sum) {
  const int them = 1 - us;
  const int k = lowest(p->pieces[us][KING]);
  const int centre = std::clamp(k & 7, 1, 6);
  const square_set in_front = ~ranks_ahead[them][k >> 3];  // the king's rank and the ranks ahead of it
  for (int f = centre - 1; f <= centre + 1; ++f) {
    const square_set own = p->pieces[us][PAWN] & file_mask[f], enemy = p->pieces[them][PAWN] & file_mask[f];
    const square_set own_front = own & in_front, enemy_front = enemy & in_front;
    // The pawn nearest the king on the file: the lowest square for white, the highest for black.
    const auto nearest = [us](square_set x) { return us == WHITE_SIDE ? lowest(x) : 63 - std::countl_zero(x); };
    sum->add(KING_SHELTER + (own_front != 0 ? relative_rank(us, nearest(own_front)) : 0), us, 1);
    sum->add(KING_STORM + (enemy_front != 0 ? relative_rank(us, nearest(enemy_front)) : 0), us, 1);
    if (own == 0) sum->add(enemy == 0 ? KING_OPEN_FILE : KING_HALF_OPEN_FILE, us, 1);
  }
}

// Attacks on the enemy king (side `us` attacking): zone attacks from the second attacker on, and safe checks.
template <class Mode>
void king_attack(const board_data* p, int us, const attack_map& am, score_sum<Mode>* sum) {
  const int them = 1 - us;
  if (am.zone_attackers[us] >= KING_ATTACKERS_NEEDED) {
    sum->add(KING_ZONE_ATTACK_KNIGHT, us, am.zone_hits[us][KNIGHT]);
    sum->add(KING_ZONE_ATTACK_BISHOP, us, am.zone_hits[us][BISHOP]);
    sum->add(KING_ZONE_ATTACK_ROOK, us, am.zone_hits[us][ROOK]);
    sum->add(KING_ZONE_ATTACK_QUEEN, us, am.zone_hits[us][QUEEN]);
  }
  const int k = lowest(p->pieces[them][KING]);
  const square_set occupied = p->pieces[0][0] | p->pieces[1][0];
  const square_set safe = ~p->pieces[us][0] & ~am.by[them][0];
  const square_set diagonal = bishop_attacks(k, occupied), straight = rook_attacks(k, occupied);
  sum->add(SAFE_CHECK_KNIGHT, us, count<Mode>(knight_attacks[k] & am.by[us][KNIGHT] & safe));
  sum->add(SAFE_CHECK_BISHOP, us, count<Mode>(diagonal & am.by[us][BISHOP] & safe));
  sum->add(SAFE_CHECK_ROOK, us, count<Mode>(straight & am.by[us][ROOK] & safe));
  sum->add(SAFE_CHECK_QUEEN, us, count<Mode>((diagonal | straight) & am.by[us][QUEEN] & safe));
}

// Threats of side `us` against the enemy's pieces.
template <class Mode>
void threats(const board_data* p, int us, const attack_map& am, score_sum<Mode>* sum) {
  const int them = 1 - us;
  const square_set minors = p->pieces[them][KNIGHT] | p->pieces[them][BISHOP];
  const square_set pieces = minors | p->pieces[them][ROOK] | p->pieces[them][QUEEN];
  const square_set by_minor = am.by[us][KNIGHT] | am.by[us][BISHOP];
  sum->add(THREAT_PAWN_ON_PIECE, us, count<Mode>(am.by[us][PAWN] & pieces));
  sum->add(THREAT_MINOR_ON_MINOR, us, count<Mode>(by_minor & minors));
  sum->add(THREAT_MINOR_ON_ROOK, us, count<Mode>(by_minor & p->pieces[them][ROOK]));
  sum->add(THREAT_ON_QUEEN, us, count<Mode>((am.by[us][PAWN] | by_minor | am.by[us][ROOK]) & p->pieces[them][QUEEN]));
  sum->add(HANGING_PIECE, us, count<Mode>(am.by[us][0] & ~am.by[them][0] & pieces));
}

// Passed-pawn terms that depend on more than the pawns: a free path, the kings' distances, and a pawn the enemy
// king cannot catch when the enemy has no piece to stop it.
template <class Mode>
void passed_pawns(const board_data* p, int us, const pawn_entry& pe, score_sum<Mode>* sum) {
  const int them = 1 - us;
  const square_set occupied = p->pieces[0][0] | p->pieces[1][0];
  const int own_king = lowest(p->pieces[us][KING]), enemy_king = lowest(p->pieces[them][KING]);
  const bool enemy_has_pieces = (p->pieces[them][0] & ~p->pieces[them][PAWN] & ~p->pieces[them][KING]) != 0;
  const bool enemy_to_move = (p->color == WHITE) != (us == WHITE_SIDE);
  for (square_set x = pe.passed[us]; x;) {
    const int s = pop_lowest(&x);
    const int rr = relative_rank(us, s);
    const int stop = std::clamp(s + forward(us), 0, 63);  // the square in front (a pawn never stands on rank 8)
    const bool free_path = (front_file[us][s] & occupied) == 0;
    if (free_path) sum->add(PASSED_FREE_PATH + rr, us, 1);
    if (free_path && !enemy_has_pieces) {
      // Rule of the square: the pawn needs `moves` moves (a double step from its second rank), the king its
      // distance to the promotion square, one fewer with the move.
      const int moves = std::min(DOUBLE_STEP_MOVES, EIGHTH_RANK - rr);
      const int promotion = (s & 7) + (us == WHITE_SIDE ? 56 : 0);
      if (moves < distance[enemy_king][promotion] - (enemy_to_move ? 1 : 0)) sum->add(PASSED_UNSTOPPABLE, us, 1);
    }
    sum->add(PASSED_OWN_KING_DISTANCE + rr, us, distance[own_king][stop]);
    sum->add(PASSED_ENEMY_KING_DISTANCE + rr, us, distance[enemy_king][stop]);
  }
}

template <class Mode>
int game_phase(const board_data* p) {
  const int minors =
      count<Mode>(p->pieces[0][KNIGHT] | p->pieces[0][BISHOP] | p->pieces[1][KNIGHT] | p->pieces[1][BISHOP]);
  const int rooks = count<Mode>(p->pieces[0][ROOK] | p->pieces[1][ROOK]);
  const int queens = count<Mode>(p->pieces[0][QUEEN] | p->pieces[1][QUEEN]);
  return std::min(PHASE_MAX, PHASE_OF_MINOR * minors + PHASE_OF_ROOK * rooks + PHASE_OF_QUEEN * queens);
}

// Neither side can mate: no pawns, no rook or queen, and at most one minor piece each, or two knights against a
// bare king.
template <class Mode>
bool insufficient_material(const board_data* p) {
  for (int side = 0; side < 2; ++side)
    if ((p->pieces[side][PAWN] | p->pieces[side][ROOK] | p->pieces[side][QUEEN]) != 0) return false;
  const int knights[2] = {count<Mode>(p->pieces[0][KNIGHT]), count<Mode>(p->pieces[1][KNIGHT])};
  const int minors[2] = {knights[0] + count<Mode>(p->pieces[0][BISHOP]),
                         knights[1] + count<Mode>(p->pieces[1][BISHOP])};
  if (minors[0] <= 1 && minors[1] <= 1) return true;
  for (int side = 0; side < 2; ++side)
    if (minors[side] == 2 && knights[side] == 2 && minors[1 - side] == 0) return true;
  return false;
}

template <class Mode>
int piece_units(const board_data* p, int side) {
  return MINOR_UNITS * count<Mode>(p->pieces[side][KNIGHT] | p->pieces[side][BISHOP]) +
         ROOK_UNITS * count<Mode>(p->pieces[side][ROOK]) + QUEEN_UNITS * count<Mode>(p->pieces[side][QUEEN]);
}

// The mop-up bonus in white's view: non-zero only when one side has a bare king and the other can force mate.
template <class Mode>
int mop_up(const board_data* p) {
  for (int side = 0; side < 2; ++side) {
    const int other = 1 - side;
    if (p->pieces[other][0] != p->pieces[other][KING]) continue;
    const int minors = count<Mode>(p->pieces[side][KNIGHT] | p->pieces[side][BISHOP]);
    const bool mating =
        (p->pieces[side][ROOK] | p->pieces[side][QUEEN]) != 0 || (minors >= 2 && p->pieces[side][BISHOP] != 0);
    if (!mating) continue;
    const int winner = lowest(p->pieces[side][KING]), loser = lowest(p->pieces[other][KING]);
    const int bonus = MOP_UP_EDGE * centre_distance[loser] + MOP_UP_CLOSE * (FARTHEST_KINGS - distance[winner][loser]);
    return side == WHITE_SIDE ? bonus : -bonus;
  }
  return 0;
}

// The endgame scale: opposite-coloured bishops alone with pawns, and pawnless endings with a small edge.
template <class Mode>
int endgame_scale(const board_data* p) {
  const int pawns[2] = {count<Mode>(p->pieces[0][PAWN]), count<Mode>(p->pieces[1][PAWN])};
  const int pieces[2] = {piece_units<Mode>(p, 0), piece_units<Mode>(p, 1)};
  const square_set bishops[2] = {p->pieces[0][BISHOP], p->pieces[1][BISHOP]};
  const bool bishops_only = pieces[0] == MINOR_UNITS && pieces[1] == MINOR_UNITS && count<Mode>(bishops[0]) == 1 &&
                            count<Mode>(bishops[1]) == 1;
  if (bishops_only && ((bishops[0] & DARK_SQUARES) != 0) != ((bishops[1] & DARK_SQUARES) != 0))
    return std::min(SCALE_NORMAL,
                    OPPOSITE_BISHOPS_SCALE + OPPOSITE_BISHOPS_SCALE_PER_PAWN * std::abs(pawns[0] - pawns[1]));
  const int total[2] = {pieces[0] + pawns[0], pieces[1] + pawns[1]};
  for (int side = 0; side < 2; ++side) {
    const int other = 1 - side;
    if (total[side] >= total[other] && pawns[side] == 0 && pieces[side] - pieces[other] < ROOK_UNITS &&
        (total[side] > total[other] || pawns[other] == 0))
      return PAWNLESS_SMALL_EDGE_SCALE;
  }
  return SCALE_NORMAL;
}

// The blend of contract form: (mg * phase + eg * (PHASE_MAX - phase) * scale / SCALE_NORMAL) / PHASE_MAX.
int blend(int mg, int eg, int phase, int scale) {
  return (mg * phase * SCALE_NORMAL + eg * (PHASE_MAX - phase) * scale) / (PHASE_MAX * SCALE_NORMAL);
}

// The pawn entry of the position: from the table when it holds these pawns, else computed and stored.
template <class Mode>
const pawn_entry& probe_pawns(const board_data* p, pawn_table* table) {
  const square_set w = p->pieces[0][PAWN], b = p->pieces[1][PAWN];
  pawn_entry& e = table->entries[pawn_slot(w, b)];
  if (!e.used || e.pawns[0] != w || e.pawns[1] != b) fill_pawn_entry<engine_mode>(p, &e, nullptr);
  return e;
}

template <class Mode>
int eval_white(const board_data* p, const pawn_entry& pe, eval_trace* trace) {
  const int phase = game_phase<Mode>(p);
  if constexpr (Mode::trace) trace->phase = phase;
  if (insufficient_material<Mode>(p)) {
    if constexpr (Mode::trace) trace->scale = 0;
    return 0;
  }
  score_sum<Mode> sum;
  sum.trace = trace;
  sum.mg = pe.mg;
  sum.eg = pe.eg;

  attack_map am;
  for (int us = WHITE_SIDE; us <= BLACK_SIDE; ++us) {
    const int k = lowest(p->pieces[us][KING]);
    am.zone[us] = king_attacks[k] | (square_set{1} << k);
    am.by[us][PAWN] = pe.attacks[us];
    am.by[us][KING] = king_attacks[k];
  }
  for (int us = WHITE_SIDE; us <= BLACK_SIDE; ++us) {
    material_and_squares(p, us, &sum);
    piece_kind_terms<Mode, KNIGHT>(p, us, pe, &am, &sum);
    piece_kind_terms<Mode, BISHOP>(p, us, pe, &am, &sum);
    piece_kind_terms<Mode, ROOK>(p, us, pe, &am, &sum);
    piece_kind_terms<Mode, QUEEN>(p, us, pe, &am, &sum);
    if (count<Mode>(p->pieces[us][BISHOP]) >= 2) sum.add(BISHOP_PAIR, us, 1);
    for (int kind = PAWN; kind <= KING; ++kind) am.by[us][0] |= am.by[us][kind];
  }
  for (int us = WHITE_SIDE; us <= BLACK_SIDE; ++us) {
    king_shelter(p, us, &sum);
    king_attack(p, us, am, &sum);
    threats(p, us, am, &sum);
    passed_pawns(p, us, pe, &sum);
  }
  sum.add(TEMPO, p->color == WHITE ? WHITE_SIDE : BLACK_SIDE, 1);
  const int fixed_eg = mop_up<Mode>(p);
  sum.eg += fixed_eg;
  if constexpr (Mode::trace) trace->fixed_eg = fixed_eg;

  const int scale = endgame_scale<Mode>(p);
  if constexpr (Mode::trace) trace->scale = scale;
  return std::clamp(blend(sum.mg, sum.eg, phase, scale), -TAPERED_EVAL_LIMIT, TAPERED_EVAL_LIMIT);
}

}  // namespace

int pawn_slot(uint64_t white_pawns, uint64_t black_pawns) {
  uint64_t h = white_pawns * 0x9E3779B97F4A7C15ULL ^ black_pawns * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 29;
  return static_cast<int>(h >> (64 - PAWN_TABLE_BITS));
}

pawn_entry compute_pawn_entry(const board_data* p) {
  pawn_entry e;
  fill_pawn_entry<engine_mode>(p, &e, nullptr);
  return e;
}

namespace {
template <class Mode>
int evaluate_in_mode(const board_data* p, pawn_table* pawns) {
  return eval_white<Mode>(p, probe_pawns<Mode>(p, pawns), nullptr) * p->color;
}

// The processor's bit-counting instruction: the whole evaluation is inlined into a copy compiled for processors
// that have it, chosen at run time.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("popcnt"), gnu::flatten]] int evaluate_with_popcnt(const board_data* p, pawn_table* pawns) {
  return evaluate_in_mode<engine_popcnt_mode>(p, pawns);
}
#endif
}  // namespace

int evaluate_tapered(const board_data* p, pawn_table* pawns) {
#if defined(__x86_64__) || defined(__i386__)
  if (processor_counts_bits()) return evaluate_with_popcnt(p, pawns);
#endif
  return evaluate_in_mode<engine_mode>(p, pawns);
}

int evaluate_traced(const board_data* p, eval_trace* t) {
  *t = eval_trace{};
  pawn_entry pe;
  fill_pawn_entry<trace_mode>(p, &pe, t);
  const int v = eval_white<trace_mode>(p, pe, t);
  if (t->scale == 0) {
    // A settled draw: the pawn terms counted above do not take part.
    t->coeff.fill(0);
  }
  return v;
}

const std::array<const char*, EVAL_TERM_COUNT> eval_term_names = {
    "material", "piece squares", "mobility", "pawn structure", "passed pawns",
    "pieces",   "king safety",   "threats",  "tempo",          "mop-up"};

int blend_phases(int mg, int eg, int phase, int scale) { return blend(mg, eg, phase, scale); }

eval_breakdown explain_evaluation(const board_data* p) {
  eval_trace t;
  eval_breakdown b;
  b.white_view = evaluate_traced(p, &t);
  b.phase = t.phase;
  b.scale = t.scale;
  for (int id = 0; id < WEIGHT_COUNT; ++id) {
    b.mg[term_of(id)] += t.coeff[id] * TUNED_WEIGHTS[id].mg;
    b.eg[term_of(id)] += t.coeff[id] * TUNED_WEIGHTS[id].eg;
  }
  b.mg[TERM_MOP_UP] += t.fixed_mg;
  b.eg[TERM_MOP_UP] += t.fixed_eg;
  for (int term = 0; term < EVAL_TERM_COUNT; ++term) {
    b.total_mg += b.mg[term];
    b.total_eg += b.eg[term];
  }
  return b;
}
