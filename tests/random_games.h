// Random legal games for the neural evaluation's tests: from a few start positions (the standard one, positions
// rich in castling, en passant and promotions, and Chess960 set-ups whose castling moves king and rook across
// each other), picking a special move (castling, en passant, promotion, capture) half of the time it has one.
#pragma once

#include <cstdint>

#include "movegen/movegen.h"
#include "position_fixture.h"

namespace mivo_games {

struct game_start {
  const char* fen;
  bool chess960;
};
inline constexpr game_start GAME_STARTS[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true},
    {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", true},
    {"r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR b HAha - 0 1", true},
    {"bnrknbqr/pppppppp/8/8/8/8/PPPPPPPP/BNRKNBQR w HChc - 0 1", true},
};

struct rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

inline bool special(const move_entry& m) {
  return is_castling(m.kind) || m.kind == KIND_EN_PASSANT || is_promotion(m.kind) || m.captured != EMPTY;
}

// Plays up to `plies` random moves from `start`: before(board, move) just before each move is made, after(board)
// just after. Stops at mate or stalemate.
template <typename Before, typename After>
void random_game(const game_start& start, int plies, rng* r, Before before, After after) {
  board_data b = mivo_fixture::setup(start.fen, start.chess960);
  after(&b);
  for (int ply = 0; ply < plies; ++ply) {
    move_list list;
    const int n = makemovelist(&b, list);
    if (n == 0) break;
    move_entry chosen = list[r->below(n)];
    if (r->below(2) == 0) {
      int specials[MAX_MOVES];
      int count = 0;
      for (int i = 0; i < n; ++i)
        if (special(list[i])) specials[count++] = i;
      if (count > 0) chosen = list[specials[r->below(count)]];
    }
    before(&b, chosen);
    domove(chosen, &b);
    after(&b);
  }
}

}  // namespace mivo_games
