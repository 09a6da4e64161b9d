// Zobrist keys.
#include "movegen/hash.h"

#include "core/random.h"

namespace {

// Type index 0 (pawn) .. 5 (king) of a piece code.
inline int type_of(int code) { return (code < 0 ? -code : code) - 1; }

// The seed of the keys' stream: any fixed number would do; this one is "Mivo" in ASCII.
constexpr uint64_t ZOBRIST_SEED = 0x4D69766FULL;

}  // namespace

void init_hash() {
  uint64_t state = ZOBRIST_SEED;
  for (auto& colour : hashkeys)
    for (auto& type : colour)
      for (auto& key : type) key = splitmix64(&state);
  for (auto& key : ephashkey) key = splitmix64(&state);
  hash_side = splitmix64(&state);
  uint64_t right_keys[4];
  for (uint64_t& key : right_keys) key = splitmix64(&state);
  for (int set = 0; set < CASTLE_RIGHT_SETS; ++set) {
    castle_hash[set] = 0;
    for (int right = 0; right < 4; ++right)
      if ((set >> right) & 1) castle_hash[set] ^= right_keys[right];
  }
}

// Walks the piece list: white numbers 1..15, black 16..30. A captured piece's number holds square 0, a border
// square, so it adds nothing. The kings come from king_square.
uint64_t compute_hash(const board_data* p) {
  uint64_t key = 0;
  for (int n = FIRST_WHITE_NUMBER; n <= LAST_WHITE_NUMBER; ++n) {
    const int sq = p->field[n];
    const int code = p->board[sq];
    if (code >= PAWN && code <= QUEEN) key ^= hashkeys[1][type_of(code)][sq];
  }
  for (int n = FIRST_BLACK_NUMBER; n <= LAST_BLACK_NUMBER; ++n) {
    const int sq = p->field[n];
    const int code = p->board[sq];
    if (code <= -PAWN && code >= -QUEEN) key ^= hashkeys[0][type_of(code)][sq];
  }
  key ^= hashkeys[0][KING - 1][p->king_square[1]];
  key ^= hashkeys[1][KING - 1][p->king_square[0]];
  if (p->color == WHITE) key ^= hash_side;
  if (ep_in_key(p)) key ^= ephashkey[p->ep_field];
  key ^= castle_hash[castling_rights(p)];
  return key;
}

void sethash(board_data* p) { p->hash_key = compute_hash(p); }
