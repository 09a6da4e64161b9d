// The tapered evaluation of the selective search: every term has a middle-game and an endgame weight
// (eval/tuned_weights.h), blended by the game phase; pawn structure is cached in a pawn table.
#pragma once

#include <array>
#include <cstdint>

#include "core/board.h"

// The evaluation stays this far inside the mate scores and inside the transposition table's 16-bit field.
constexpr int TAPERED_EVAL_LIMIT = 20000;

// What the pawns alone decide, for both sides: the pawn-structure score and the square sets the rest of the
// evaluation reads. Keyed by the two pawn sets themselves, so a hit is exact.
struct pawn_entry {
  uint64_t pawns[2] = {};         // the key: white's and black's pawns
  bool used = false;              // false until the entry has been filled
  int mg = 0, eg = 0;             // pawn-structure score, white's view
  uint64_t passed[2] = {};        // passed pawns of each side
  uint64_t attacks[2] = {};       // squares each side's pawns attack
  uint64_t attack_span[2] = {};   // squares each side's pawns attack now or could after advancing
};

constexpr int PAWN_TABLE_BITS = 14;
constexpr int PAWN_TABLE_SIZE = 1 << PAWN_TABLE_BITS;

// The pawn table, one per search state. Its entries never go stale: a hit compares the whole pawn sets.
struct pawn_table {
  std::array<pawn_entry, PAWN_TABLE_SIZE> entries{};
};

// The slot of a pawn configuration: a multiply-xorshift of both pawn sets.
int pawn_slot(uint64_t white_pawns, uint64_t black_pawns);

// The pawn-structure entry of the position computed afresh (no table).
pawn_entry compute_pawn_entry(const board_data* p);

// The tapered evaluation from the side to move's view, within +-TAPERED_EVAL_LIMIT; `pawns` caches the pawn
// structure.
int evaluate_tapered(const board_data* p, pawn_table* pawns);
