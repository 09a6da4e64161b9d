// Position set-up shared by the tests: the start-up tables once per process, and a FEN set up through the checked
// reader, ready to search or count.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/board.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"

namespace mivo_fixture {

// Line table and Zobrist numbers, once per process.
inline void startup() {
  static bool done = false;
  if (done) return;
  init_hash();
  done = true;
}

// The move history of the test process's positions: records set up for one test share it, as copies of one
// front end's record do.
inline history_entry* test_history() {
  static const std::unique_ptr<history_entry[]> h = new_history();
  return h.get();
}

// Sets up `fen` (Chess960 castling letters when `chess960`) through the checked reader; a refusal fails the test.
// The move history is rewound.
inline board_data setup(const std::string& fen, bool chess960 = false) {
  startup();
  board_data b{};
  init(&b, test_history());
  b.chess960 = chess960 ? 1 : 0;
  const std::string refusal = fen_setup(&b, fen);
  EXPECT_EQ(refusal, "") << fen;
  return b;
}

// Coordinate text of a generated move, read straight from its squares and kind ("e2e4", "e7e8q"; castling as the
// generator writes it: the king's two-square step in standard chess). Independent of the engine's own notation.
inline std::string text_of(const move_entry& m) {
  std::string s;
  for (int sq : {static_cast<int>(m.from), static_cast<int>(m.to)}) {
    s += static_cast<char>('a' + file_of(sq) - 1);
    s += static_cast<char>('0' + rank_of(sq));
  }
  static constexpr char letter[KIND_COUNT] = {0, 0, 0, 0, 0, 0,   0,   'q', 'r', 'b', 'n', 0,
                                              0, 0, 0, 0, 0, 'q', 'r', 'b', 'n', 0,   0,   0};
  if (letter[m.kind]) s += letter[m.kind];
  return s;
}

// Plays the legal move with this text (as text_of writes it); false when there is none.
inline bool play(board_data* b, const std::string& text) {
  move_list list;
  const int n = makemovelist(b, list);
  for (int i = 0; i < n; ++i) {
    if (text_of(list[i]) == text) {
      domove(list[i], b);
      return true;
    }
  }
  return false;
}

}  // namespace mivo_fixture
