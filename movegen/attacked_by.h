// The attack test as an inline template, for the files of movegen/ that call it in their inner loops.
#pragma once

#include "core/board.h"

// 1 when a piece of colour `Them` (WHITE or BLACK) attacks square s. Contact attackers (knights, pawns, king)
// first, since they cost one load each, then the four diagonal and the four straight rays.
template <int Them>
inline int attacked_by(const int* b, int s) {
  constexpr int pawn = Them * PAWN, knight = Them * KNIGHT, bishop = Them * BISHOP;
  constexpr int rook = Them * ROOK, queen = Them * QUEEN, king = Them * KING;

  if (b[s - 12] == knight || b[s - 19] == knight || b[s - 21] == knight || b[s - 8] == knight || b[s + 12] == knight ||
      b[s + 19] == knight || b[s + 21] == knight || b[s + 8] == knight)
    return 1;
  // A pawn of `Them` attacks s from the rank behind s as seen from Them: black pawns stand on s - 9 / s - 11,
  // white pawns on s + 9 / s + 11.
  if (b[s + 10 * Them + 1] == pawn || b[s + 10 * Them - 1] == pawn) return 1;
  if (b[s - 11] == king || b[s - 10] == king || b[s - 9] == king || b[s - 1] == king || b[s + 1] == king ||
      b[s + 9] == king || b[s + 10] == king || b[s + 11] == king)
    return 1;

  // Diagonal rays: the first occupied square decides.
  for (int step : {-11, -9, 9, 11}) {
    int t = s + step;
    while (b[t] == EMPTY) t += step;
    if (b[t] == bishop || b[t] == queen) return 1;
  }
  // Straight rays.
  for (int step : {10, -10, 1, -1}) {
    int t = s + step;
    while (b[t] == EMPTY) t += step;
    if (b[t] == rook || b[t] == queen) return 1;
  }
  return 0;
}
