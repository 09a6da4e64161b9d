// The classic evaluation: the running material and piece-square balance plus king shelter and the pawn race of
// pure pawn endings.
#include "eval/classic/evaluate.h"

#include <cstdlib>

namespace {

constexpr int SHELTER_BONUS = 80;
constexpr int ROOK_BESIDE_SHORT_CASTLED_KING = 30;  // king g1, rook f1 (g8, f8)
constexpr int ROOK_BESIDE_LONG_CASTLED_KING = 20;   // king c1, rook d1 (c8, d8)
constexpr int UNSTOPPABLE_PAWN = 900;
// Shelter terms count only while the opponent has this much attack material (pawn units) or more.
constexpr int ATTACK_MATERIAL_THRESHOLD = 15;

int count(const board_data* p, int code) { return p->piece_count[code + 5]; }

// Queens 9, rooks 5, minor pieces 3, pawns 1, by piece counts (independent of configured piece values).
int attack_material(const board_data* p, int side) {
  return 9 * count(p, side * QUEEN) + 5 * count(p, side * ROOK) +
         3 * (count(p, side * BISHOP) + count(p, side * KNIGHT)) + count(p, side * PAWN);
}

bool pure_pawn_ending(const board_data* p) {
  for (int code = KNIGHT; code <= QUEEN; ++code)
    if (count(p, code) != 0 || count(p, -code) != 0) return false;
  return true;
}

// Shelter and rook bonus of the white king, in white's favour.
int white_king_safety(const board_data* p) {
  const int* b = p->board;
  const int k = p->king_square[0];
  bool shelter = false;
  if (k == G1 || k == H1)
    shelter = (b[G2] == PAWN && (b[H2] == PAWN || b[H3] == PAWN)) || (b[F2] == PAWN && b[G3] == PAWN && b[H2] == PAWN);
  else if (k == A1 || k == B1)
    shelter = (b[B2] == PAWN && (b[A2] == PAWN || b[A3] == PAWN)) || (b[C2] == PAWN && b[B3] == PAWN && b[A2] == PAWN);
  int t = 0;
  if (k == G1 && b[F1] == ROOK)
    t += ROOK_BESIDE_SHORT_CASTLED_KING;
  else if (k == C1 && b[D1] == ROOK)
    t += ROOK_BESIDE_LONG_CASTLED_KING;
  if (shelter) t += SHELTER_BONUS;
  return t;
}

// The mirror image for the black king, in black's favour (a positive number).
int black_king_safety(const board_data* p) {
  const int* b = p->board;
  const int k = p->king_square[1];
  bool shelter = false;
  if (k == G8 || k == H8)
    shelter =
        (b[G7] == -PAWN && (b[H7] == -PAWN || b[H6] == -PAWN)) || (b[F7] == -PAWN && b[G6] == -PAWN && b[H7] == -PAWN);
  else if (k == A8 || k == B8)
    shelter =
        (b[B7] == -PAWN && (b[A7] == -PAWN || b[A6] == -PAWN)) || (b[C7] == -PAWN && b[B6] == -PAWN && b[A7] == -PAWN);
  int t = 0;
  if (k == G8 && b[F8] == -ROOK)
    t += ROOK_BESIDE_SHORT_CASTLED_KING;
  else if (k == C8 && b[D8] == -ROOK)
    t += ROOK_BESIDE_LONG_CASTLED_KING;
  if (shelter) t += SHELTER_BONUS;
  return t;
}

// Rule of the square: a pawn that needs `moves` moves to promote is caught when the defending king is at most
// that many ranks from the promotion rank and that many files from the pawn.
bool king_catches(int king_ranks_to_go, int king_sq, int pawn_sq, int moves) {
  return king_ranks_to_go <= moves && std::abs(file_of(king_sq) - file_of(pawn_sq)) <= moves;
}

// Unstoppable white pawns against a bare black king (positive), or black pawns against a bare white king.
int pawn_race(const board_data* p) {
  int t = 0;
  if (count(p, -PAWN) == 0) {
    const int k = p->king_square[1];
    for (int n = FIRST_WHITE_NUMBER; n <= LAST_WHITE_NUMBER; ++n) {
      const int sq = p->field[n];
      if (sq == 0 || p->board[sq] != PAWN) continue;
      const int r = rank_of(sq);
      int moves = r == 2 ? 5 : 8 - r;
      if (p->color == BLACK) ++moves;
      if (!king_catches(8 - rank_of(k), k, sq, moves)) t += UNSTOPPABLE_PAWN;
    }
  }
  if (count(p, PAWN) == 0) {
    const int k = p->king_square[0];
    for (int n = FIRST_BLACK_NUMBER; n <= LAST_BLACK_NUMBER; ++n) {
      const int sq = p->field[n];
      if (sq == 0 || p->board[sq] != -PAWN) continue;
      const int r = rank_of(sq);
      int moves = r == 7 ? 5 : r - 1;
      if (p->color == WHITE) ++moves;
      if (!king_catches(rank_of(k) - 1, k, sq, moves)) t -= UNSTOPPABLE_PAWN;
    }
  }
  return t;
}

}  // namespace

int evaluate_classic(const board_data* p, int material) {
  int t = 0;
  if (attack_material(p, BLACK) >= ATTACK_MATERIAL_THRESHOLD) t += white_king_safety(p);
  if (attack_material(p, WHITE) >= ATTACK_MATERIAL_THRESHOLD) t -= black_king_safety(p);
  if (pure_pawn_ending(p)) t += pawn_race(p);
  return (t + material) * p->color;
}
