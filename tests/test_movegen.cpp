// Move generator, make/unmake, keys and attack tests: whole-tree consistency over the perft suites, and the
// edge cases that matter (generation order, en-passant pins, castling rules, Chess960 arrangements,
// promotions, lost castling rights).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/bitboard.h"
#include "movegen/board_ok.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "random_positions.h"
#include "test_perft_suite.h"

namespace {

using mivo_fixture::play;
using mivo_fixture::text_of;
using mivo_perft::setup;

// ---- Helpers ----

// The record without the per-ply search flags, which make/unmake never touch.
bool same_position(const board_data& a, const board_data& b) {
  constexpr std::size_t start = offsetof(board_data, board);
  return std::memcmp(reinterpret_cast<const char*>(&a) + start, reinterpret_cast<const char*>(&b) + start,
                     sizeof(board_data) - start) == 0;
}

std::vector<std::string> legal_moves(board_data* b) {
  move_list list;
  const int n = makemovelist(b, list);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(text_of(list[i]));
  return out;
}

bool has(const std::vector<std::string>& moves, const std::string& m) {
  return std::find(moves.begin(), moves.end(), m) != moves.end();
}

// ---- Whole-tree consistency ----

// Leaves within this budget per suite line for the node-by-node checks.
constexpr uint64_t TREE_BUDGET = 10000;

struct tree_stats {
  uint64_t nodes = 0;  // positions whose moves were generated
  uint64_t moves = 0;  // moves made and taken back
  uint64_t failures = 0;
};

// At every node: count_legal_moves equals the list length and leaves the record untouched; no listed move leaves
// its own king attacked (the perft counts show that none is missing); every capture the
// legal list holds is among the pseudo-legal captures, and every pseudo-legal capture that is not legal leaves
// its king attacked. After every make: key equals the key from scratch and the history's key, board_ok holds, and
// the quick check test agrees with the full one. After every unmake: the record is restored bit for bit.
void walk(board_data* p, int depth, tree_stats* st, const std::string& fen) {
  ++st->nodes;
  const board_data before = *p;
  move_list list;
  const int n = makemovelist(p, list);
  const int counted = count_legal_moves(p);
  if (counted != n || !same_position(*p, before)) {
    ADD_FAILURE() << fen << ": count " << counted << " vs list " << n << " at ply " << p->game_ply;
    ++st->failures;
    return;
  }

  move_list caps;
  const int nc = makepseudocaptures(p, caps);
  for (int i = 0; i < n; ++i) {
    const move_entry& m = list[i];
    const bool tactical = (m.kind == KIND_NORMAL && m.captured != 0) || m.kind == KIND_EN_PASSANT ||
                          m.kind == KIND_WHITE_PROMOTE_QUEEN || m.kind == KIND_BLACK_PROMOTE_QUEEN;
    if (!tactical) continue;
    bool found = false;
    for (int j = 0; j < nc && !found; ++j)
      found = caps[j].from == m.from && caps[j].to == m.to && caps[j].kind == m.kind;
    if (!found) {
      ADD_FAILURE() << fen << ": legal capture " << text_of(m) << " missing from the capture list";
      ++st->failures;
    }
  }
  // The legal captures come in the legal list's order (the search's order of equal ratings depends on it).
  int previous = -1;
  for (int j = 0; j < nc; ++j) {
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
      if (caps[j].from == list[i].from && caps[j].to == list[i].to && caps[j].kind == list[i].kind) at = i;
    if (at >= 0) {
      if (at < previous) {
        ADD_FAILURE() << fen << ": capture " << text_of(caps[j]) << " out of the legal list's order";
        ++st->failures;
      }
      previous = at;
      continue;
    }
    domove(caps[j], p);
    const int mover = -p->color;
    const int exposed = mover == WHITE ? attack_w(p, p->king_square[0]) : attack_b(p, p->king_square[1]);
    undomove(p);
    if (!exposed) {
      ADD_FAILURE() << fen << ": pseudo capture " << text_of(caps[j]) << " is legal but not listed";
      ++st->failures;
    }
  }

  // Out of a position without check, a capture that is not a king move or en passant exposes its own king exactly
  // when a slider of the other side stands first on the line from the king through the origin.
  if (in_check(p) == 0) {
    for (int j = 0; j < nc; ++j) {
      if (caps[j].kind == KIND_EN_PASSANT || caps[j].from == before.king_square[before.color == WHITE ? 0 : 1])
        continue;
      domove(caps[j], p);
      const int mover = -p->color;
      const int king = p->king_square[mover == WHITE ? 0 : 1];
      const int exposed = mover == WHITE ? attack_w(p, king) : attack_b(p, king);
      const int quick = slider_through(p, king, caps[j].from);
      undomove(p);
      if (exposed != quick) {
        ADD_FAILURE() << fen << ": line test disagrees after " << text_of(caps[j]) << " at ply " << p->game_ply;
        ++st->failures;
      }
    }
  }

  // The side that has just moved never stands in check; the search's check test for a move relies on it.
  const int their_king = p->king_square[p->color == WHITE ? 1 : 0];
  if ((p->color == WHITE ? attack_b(p, their_king) : attack_w(p, their_king)) != 0) {
    ADD_FAILURE() << fen << ": the side not to move stands in check at ply " << p->game_ply;
    ++st->failures;
  }
  for (int i = 0; i < n; ++i) {
    const int foreseen = move_gives_check(p, list[i]);
    domove(list[i], p);
    ++st->moves;
    if (gives_check(p, list[i].from, list[i].to, list[i].kind) != in_check(p) || foreseen != in_check(p)) {
      ADD_FAILURE() << fen << ": check test disagrees after " << text_of(list[i]) << " at ply " << p->game_ply;
      ++st->failures;
    }
    const int mover = -p->color;
    const bool legal = mover == WHITE ? !attack_w(p, p->king_square[0]) : !attack_b(p, p->king_square[1]);
    const bool ok =
        legal && p->hash_key == compute_hash(p) && p->history[p->game_ply].hash_key == p->hash_key && board_ok(p);
    if (!ok) {
      ADD_FAILURE() << fen << ": inconsistent after " << text_of(list[i]) << " at ply " << p->game_ply;
      ++st->failures;
    }
    if (ok && depth > 1) walk(p, depth - 1, st, fen);
    undomove(p);
    if (!same_position(*p, before)) {
      ADD_FAILURE() << fen << ": not restored after " << text_of(list[i]) << " at ply " << p->game_ply;
      ++st->failures;
      *p = before;
    }
    if (st->failures > 20) return;
  }
}

void walk_suite(const char* name, bool chess960) {
  const auto suite = mivo_perft::read_suite(mivo_perft::suite_path(name));
  ASSERT_GT(suite.size(), 0u);
  tree_stats st;
  for (const auto& pos : suite) {
    int depth = 1;
    while (depth < pos.deepest && pos.counts[depth + 1] <= TREE_BUDGET) ++depth;
    board_data b = setup(pos.fen, chess960);
    ASSERT_TRUE(board_ok(&b)) << pos.fen;
    walk(&b, depth, &st, pos.fen);
    ASSERT_EQ(st.failures, 0u);
  }
  EXPECT_GT(st.moves, 100000u);
}

TEST(MovegenTree, StandardSuite) { walk_suite("standard.epd", false); }
TEST(MovegenTree, Chess960Suite) { walk_suite("chess960.epd", true); }

// ---- Generation ----

TEST(Movegen, StartPositionOrder) {
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const std::vector<std::string> expected = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                             "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                             "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"};
  EXPECT_EQ(legal_moves(&b), expected);
  EXPECT_EQ(count_legal_moves(&b), 20);
}

// Order within one position: castling first, then king steps in the order +1, -1, +10, -10, +9, -9, +11, -11,
// then the pieces by number; black pawns capture towards +9 before +11.
TEST(Movegen, OrderOfKingAndCastlingAndBlackPawns) {
  board_data w = setup("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  const std::vector<std::string> white = {"e1g1", "e1f1", "e1d1", "e1e2", "e1f2", "e1d2", "h1g1", "h1f1",
                                          "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8"};
  EXPECT_EQ(legal_moves(&w), white);
  board_data b = setup("4k3/8/8/8/8/8/3p4/2N1NK2 b - - 0 1");
  const std::vector<std::string> black = {"e8f8",  "e8d8",  "e8e7",  "e8d7",  "e8f7",  "d2d1q",
                                          "d2d1r", "d2d1b", "d2d1n", "d2c1q", "d2c1r", "d2c1b",
                                          "d2c1n", "d2e1q", "d2e1r", "d2e1b", "d2e1n"};
  EXPECT_EQ(legal_moves(&b), black);
}

struct move_case {
  const char* fen;
  const char* move;
  bool listed;
  const char* why;
};

void check_cases(const std::vector<move_case>& cases, bool chess960) {
  for (const move_case& c : cases) {
    board_data b = setup(c.fen, chess960);
    move_list list;
    const int n = makemovelist(&b, list);
    EXPECT_EQ(has(legal_moves(&b), c.move), c.listed) << c.why << ": " << c.fen << " " << c.move;
    EXPECT_EQ(count_legal_moves(&b), n) << c.fen;
  }
}

TEST(Movegen, EnPassant) {
  check_cases(
      {
          {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5c6", false, "rank pin through both pawns"},
          {"8/8/8/KPp5/8/8/8/7k w - c6 0 1", "b5c6", true, "no rook on the rank"},
          {"7k/5b2/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5d6", false, "diagonal through the captured pawn"},
          {"7k/8/8/3pP3/8/1K6/8/8 w - d6 0 1", "e5d6", true, "no bishop behind"},
          {"8/8/8/8/3Pp3/8/8/k3K2R b - d3 0 1", "e4d3", true, "black captures"},
          {"8/8/8/8/k2Pp2Q/8/8/4K3 b - d3 0 1", "e4d3", false, "black rank pin"},
          {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", true, "the double-stepped pawn gives check: capture it"},
          {"8/8/4k3/8/2pP4/8/B7/4K3 b - d3 0 1", "c4d3", false, "capturing pawn pinned on a diagonal"},
          {"8/8/8/KPp4r/8/8/8/7k w - - 0 1", "b5c6", false, "no en-passant square"},
      },
      false);
}

TEST(Movegen, Evasions) {
  check_cases(
      {
          {"7k/8/8/8/K6r/8/5P2/8 w - - 0 1", "f2f4", true, "only a double push reaches the rank: it blocks"},
          {"7k/8/8/8/K6r/8/5P2/8 w - - 0 1", "f2f3", false, "the single push does not block"},
          {"8/5p2/8/k6R/8/8/8/7K b - - 0 1", "f7f5", true, "black blocks by a double push"},
          {"4k3/8/8/b7/8/8/1PP5/4K3 w - - 0 1", "c2c3", true, "a single push blocks the diagonal"},
          {"4k3/8/8/b7/8/8/1PP5/4K3 w - - 0 1", "c2c4", false, "a push that does not block"},
          {"4k3/8/8/8/8/5n2/8/4K1N1 w - - 0 1", "g1f3", true, "a knight takes the checking knight"},
          {"4k3/8/8/8/8/5n2/8/4K1N1 w - - 0 1", "g1h3", false, "a knight move that leaves the check"},
          {"4r2k/8/8/8/1b6/8/4R3/4K3 w - - 0 1", "e2d2", false, "a pinned rook may not block"},
          {"4k3/8/8/b7/8/8/8/Q3K3 w - - 0 1", "a1a5", true, "a queen takes the checking bishop"},
          {"4k3/8/8/b7/8/8/8/Q3K3 w - - 0 1", "a1c3", true, "a queen blocks on the diagonal"},
          {"4k3/8/8/b7/8/8/8/Q3K3 w - - 0 1", "a1b1", false, "a queen move that leaves the check"},
          {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", true, "the king takes the checking pawn"},
          {"4k3/8/8/8/8/8/3p4/R3K3 w - - 0 1", "a1d1", false, "a rook next to the checking pawn cannot answer"},
      },
      false);
}

TEST(Movegen, PromotionsFourEach) {
  board_data b = setup("1n1n3k/2P5/8/8/8/8/8/4K3 w - - 0 1");
  move_list list;
  const int n = makemovelist(&b, list);
  std::vector<std::string> pawn;
  for (int i = 0; i < n; ++i)
    if (list[i].from == C7) pawn.push_back(text_of(list[i]));
  const std::vector<std::string> expected = {"c7c8q", "c7c8r", "c7c8b", "c7c8n", "c7d8q", "c7d8r",
                                             "c7d8b", "c7d8n", "c7b8q", "c7b8r", "c7b8b", "c7b8n"};
  EXPECT_EQ(pawn, expected);
  for (int i = 0; i < n; ++i) {
    if (list[i].to == D8 || list[i].to == B8) {
      EXPECT_EQ(list[i].captured, -KNIGHT);
    }
  }
  EXPECT_EQ(count_legal_moves(&b), n);
}

TEST(Movegen, StandardCastlingRules) {
  check_cases(
      {
          {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, "free short"},
          {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, "free long"},
          {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1g1", false, "short right gone"},
          {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false, "king in check"},
          {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false, "king in check"},
          {"4k3/5r2/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false, "f1 attacked"},
          {"4k3/6r1/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false, "g1 attacked"},
          {"4k3/7r/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, "only the rook attacked"},
          {"4k3/3r4/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false, "d1 attacked"},
          {"4k3/2r5/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", false, "c1 attacked"},
          {"4k3/1r6/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, "b1 may be attacked"},
          {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "e1c1", false, "b1 occupied"},
          {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", "e1g1", false, "g1 occupied"},
          {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", true, "black short"},
          {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", true, "black long"},
          {"r3k2r/8/8/8/8/8/8/3RK3 b kq - 0 1", "e8c8", false, "black d8 attacked"},
          {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", "e8c8", true, "black b8 may be attacked"},
          {"r3k2r/8/8/8/8/8/6B1/4K3 b kq - 0 1", "e8c8", true, "bishop on the long diagonal hits a8 only"},
          {"r3k2r/8/8/8/8/8/8/5RK1 b kq - 0 1", "e8g8", false, "black f8 attacked"},
      },
      false);
}

TEST(Movegen, Chess960Castling) {
  check_cases(
      {
          {"4k3/8/8/8/8/8/8/4K2R w H - 0 1", "e1h1", true, "written king square then rook square"},
          {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", true, "king f1, rook g1"},
          {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", true, "king already on g1"},
          {"4k3/8/8/8/8/8/8/5NKR w H - 0 1", "g1h1", false, "f1 occupied"},
          {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", true, "king b1, rook a1"},
          {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", "b1a1", false, "d1 occupied"},
          {"4k3/8/8/8/8/8/8/RKN5 w A - 0 1", "b1a1", false, "c1 occupied"},
          {"4k3/8/8/8/8/8/2r5/RK6 w A - 0 1", "b1a1", false, "c1 attacked"},
          {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1b1", false, "rook on a1 sees c1 once the b1 rook has left"},
          {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", "c1b1", false, "queen on a1 sees c1 once the b1 rook has left"},
          {"4k3/8/8/8/8/8/8/nRK5 w B - 0 1", "c1b1", true, "a knight on a1 does not"},
          {"Rrk5/8/8/8/8/8/8/4K3 b b - 0 1", "c8b8", false, "black: rook on a8 sees c8"},
          {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", "d1b1", false, "king d1: a1 rook sees c1"},
          {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", true, "rook already on f1"},
          {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", true, "rook c1 to d1, king d1 to c1: a swap"},
          {"2r1k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", false, "king lands on c1, covered from c8"},
          {"4k3/8/8/8/8/8/5r2/1R3K2 w B - 0 1", "f1b1", false, "king in check"},
          {"4k3/8/8/8/8/8/8/1R3KR1 w GB - 0 1", "f1b1", true, "long over e1, d1, c1"},
          {"4k3/8/8/8/8/8/3r4/1R3KR1 w GB - 0 1", "f1b1", false, "d1 attacked"},
          {"4k3/8/8/8/8/8/3r4/1R3KR1 w GB - 0 1", "f1g1", true, "short unaffected"},
      },
      true);
}

// In Chess960 mode castling makes king and rook land on the fixed squares, and undo restores them.
TEST(Movegen, Chess960CastlingMoves) {
  struct castle_case {
    const char* fen;
    const char* move;
    int king_to, rook_to;
  };
  for (const castle_case& c : std::vector<castle_case>{{"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", G1, F1},
                                                       {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", C1, D1},
                                                       {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", C1, D1},
                                                       {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", G1, F1},
                                                       {"1r4k1/8/8/8/8/8/8/4K3 b b - 0 1", "g8b8", C8, D8}}) {
    board_data b = setup(c.fen, true);
    const board_data before = b;
    ASSERT_TRUE(play(&b, c.move)) << c.fen;
    const int sign = b.color == BLACK ? 1 : -1;  // the side that castled
    EXPECT_EQ(b.board[c.king_to], sign * KING) << c.fen;
    EXPECT_EQ(b.board[c.rook_to], sign * ROOK) << c.fen;
    EXPECT_EQ(b.king_square[sign == 1 ? 0 : 1], c.king_to) << c.fen;
    EXPECT_EQ(b.moved[sign == 1 ? MOVED_WHITE_KING : MOVED_BLACK_KING], 1) << c.fen;
    EXPECT_EQ(b.fifty, before.fifty + 1) << c.fen;
    EXPECT_TRUE(board_ok(&b)) << c.fen;
    undomove(&b);
    EXPECT_TRUE(same_position(b, before)) << c.fen;
  }
}

// A rook captured on its start square takes its castling right with it: another rook reaching the square
// later must not castle.
TEST(Movegen, CapturedRookLosesItsRight) {
  board_data b = setup("b3k3/7R/8/8/8/8/8/4K2R b K - 0 1");
  ASSERT_TRUE(play(&b, "a8h1"));
  EXPECT_EQ(b.moved[MOVED_WHITE_SHORT_ROOK], 1);
  ASSERT_TRUE(play(&b, "h7h1"));
  ASSERT_TRUE(play(&b, "e8d8"));
  EXPECT_FALSE(has(legal_moves(&b), "e1g1"));
  undomove(&b);
  undomove(&b);
  undomove(&b);
  EXPECT_EQ(b.moved[MOVED_WHITE_SHORT_ROOK], 0);

  // The same in Chess960, where the rook stands on g1: a knight takes it, the g7 rook takes the knight there.
  board_data c = setup("4k3/6R1/8/8/8/7n/8/4K1R1 b G - 0 1", true);
  ASSERT_TRUE(play(&c, "h3g1"));
  ASSERT_TRUE(play(&c, "g7g1"));
  ASSERT_TRUE(play(&c, "e8d8"));
  EXPECT_FALSE(has(legal_moves(&c), "e1g1"));
  // A castling rook that leaves and comes back has lost its right as well.
  board_data d = setup("3bk3/6R1/8/8/8/8/8/4K1R1 b G - 0 1", true);
  ASSERT_TRUE(play(&d, "d8g5"));
  ASSERT_TRUE(play(&d, "g1g5"));  // the castling rook leaves: right gone
  ASSERT_TRUE(play(&d, "e8d8"));
  ASSERT_TRUE(play(&d, "g5g1"));
  ASSERT_TRUE(play(&d, "d8e8"));
  EXPECT_FALSE(has(legal_moves(&d), "e1g1"));
  board_data e = setup("4k3/6R1/8/8/8/8/6q1/4K1R1 b G - 0 1", true);
  ASSERT_TRUE(play(&e, "g2g1"));  // queen takes the castling rook on its square (check)
  EXPECT_EQ(e.moved[MOVED_WHITE_SHORT_ROOK], 1);
}

// ---- Capture generator ----

TEST(Captures, Cases) {
  struct capture_case {
    const char* fen;
    std::vector<std::string> moves;
  };
  for (const capture_case& c : std::vector<capture_case>{
           {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}},
           {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", {"b7b8q", "b7a8q"}},
           {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", {"e1d2"}},             // defended or not
           {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", {"e2e7"}},           // pinned piece, legal
           {"4k3/8/8/b7/8/8/3R4/4K3 w - - 0 1", {}},                  // pinned, nothing to take
           {"4k3/8/8/bp6/8/2N5/8/4K3 w - - 0 1", {"c3b5"}},           // pinned knight's capture listed
           {"4k3/8/8/KPp5/8/8/8/8 w - c6 0 1", {"b5c6"}},             // en passant
           {"4k3/8/8/KPp5/8/8/8/8 w - - 0 1", {}},                    // no e.p. square
           {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", {"a2a1q", "a2b1q"}},  // black promotions
           {"4k3/8/8/8/1pP5/8/8/4K3 b - c3 0 1", {"b4c3"}},           // black en passant
       }) {
    board_data b = setup(c.fen);
    move_list list;
    const int n = makepseudocaptures(&b, list);
    std::vector<std::string> got;
    for (int i = 0; i < n; ++i) got.push_back(text_of(list[i]));
    EXPECT_EQ(got, c.moves) << c.fen;
  }
}

// ---- Attack tests ----

TEST(Attack, Squares) {
  struct attack_case {
    const char* fen;
    int square;
    int by_black, by_white;  // attack_w, attack_b
  };
  for (const attack_case& c : std::vector<attack_case>{
           {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", D5, 0, 1},  // pawn e4 attacks d5
           {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", F5, 0, 1},
           {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", E5, 0, 0},  // not straight ahead
           {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", D4, 1, 0},  // black pawn e5 attacks d4
           {"4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", E4, 0, 0},
           {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", A1, 1, 0},   // open file
           {"r3k3/8/8/8/P7/8/8/4K3 w - - 0 1", A1, 0, 0},  // blocked by a white piece
           {"r3k3/8/8/8/n7/8/8/4K3 w - - 0 1", A1, 0, 0},  // blocked by a black non-slider
           {"4k3/8/8/8/8/8/8/b3K3 w - - 0 1", H8, 1, 0},   // long diagonal
           {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", H8, 1, 0},
           {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", A8, 1, 0},
           {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", B2, 1, 0},
           {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", B3, 0, 0},   // a knight's step away
           {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", B2, 0, 0},   // rook does not hit diagonally; king e1 does not reach
           {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", D2, 0, 1},   // white king e1 attacks d2
           {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", D7, 1, 0},   // black king e8 attacks d7
           {"4k3/8/8/8/8/2n5/8/4K3 w - - 0 1", B1, 1, 0},  // knight
           {"4k3/8/8/8/8/2n5/8/4K3 w - - 0 1", C1, 0, 0},
       }) {
    board_data b = setup(c.fen);
    EXPECT_EQ(attack_w(&b, c.square), c.by_black) << c.fen << " square " << c.square;
    EXPECT_EQ(attack_b(&b, c.square), c.by_white) << c.fen << " square " << c.square;
  }
}

TEST(Attack, TrialMovesAndCheck) {
  // En-passant rank pin: the trial plays the capture out, lifting both pawns off the fifth rank.
  board_data b = setup("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
  const board_data before = b;
  EXPECT_EQ(move_exposes_king_w(&b, B5, C6), 1);
  EXPECT_EQ(move_exposes_king_w(&b, B5, B6), 0);
  EXPECT_TRUE(same_position(b, before));
  // A king capturing a defended piece stands attacked.
  board_data k = setup("4k3/8/8/8/8/2n5/4p3/4K3 w - - 0 1");
  const board_data k_before = k;
  EXPECT_EQ(king_move_exposed_w(&k, E1, E2), 1);  // the pawn is covered by the c3 knight
  EXPECT_EQ(king_move_exposed_w(&k, E1, F1), 1);  // the e2 pawn attacks d1 and f1
  EXPECT_EQ(king_move_exposed_w(&k, E1, D2), 0);
  EXPECT_TRUE(same_position(k, k_before));
  // in_check looks at the side to move only.
  board_data c = setup("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
  EXPECT_EQ(in_check(&c), 1);
  c.color = BLACK;
  EXPECT_EQ(in_check(&c), 0);
  board_data d = setup("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
  EXPECT_EQ(in_check(&d), 0);
  board_data e = setup("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1");
  EXPECT_EQ(in_check(&e), 1);
}

// The check test before a move against the full test after it, for every legal move of positions from random
// games and of positions chosen for the kinds of check that are easy to get wrong; each kind must turn up.
TEST(Attack, CheckBeforeTheMoveAgreesWithTheTestAfterIt) {
  enum { DIRECT, DISCOVERED, CAPTURE, EN_PASSANT, PROMOTION, CASTLING, KINDS };
  int checks[KINDS] = {};
  const auto compare = [&](const std::string& fen, bool chess960) {
    board_data b = setup(fen, chess960);
    move_list list;
    const int n = makemovelist(&b, list);
    for (int i = 0; i < n; ++i) {
      const move_entry& m = list[i];
      const int foreseen = move_gives_check(&b, m);
      domove(m, &b);
      const int after = in_check(&b);
      const int king = b.king_square[b.color == WHITE ? 0 : 1];
      // The move may uncover a line: it leaves a ray from the king for a square off that ray.
      const bool uncovers = on_line(king, m.from) && line_step[king][m.from] != line_step[king][m.to];
      undomove(&b);
      ASSERT_EQ(foreseen, after) << fen << " " << text_of(m);
      if (after == 0) continue;
      if (is_castling(m.kind))
        ++checks[CASTLING];
      else if (m.kind == KIND_EN_PASSANT)
        ++checks[EN_PASSANT];
      else if (is_promotion(m.kind))
        ++checks[PROMOTION];
      else if (m.captured != 0)
        ++checks[CAPTURE];
      else
        ++checks[uncovers ? DISCOVERED : DIRECT];
    }
  };
  const char* chosen[] = {
      "4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1",  // the knight uncovers the rook
      "5k2/8/8/2pP4/8/B7/8/7K w - c6 0 1",  // en passant opens the diagonal through c5
      "k7/8/8/KPp4r/8/8/8/8 b - - 0 1",     // a black move with the rank through both pawns
      "2k5/8/8/8/8/8/8/R3K3 w Q - 0 1",     // long castling checks along the d-file
      "5k2/8/8/8/8/8/8/4K2R w K - 0 1",     // short castling checks along the f-file
      "3n4/2P2k2/8/8/8/8/8/4K3 w - - 0 1",  // promotions, the knight's checks
      "r3k2r/1P4P1/8/8/8/8/6p1/R3K2R w KQkq - 0 1",
  };
  for (const char* fen : chosen) compare(fen, false);
  compare("1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true);  // Chess960 castling, rooks beside the king's file
  compare("3k4/8/8/8/8/8/8/RK6 w A - 0 1", true);             // the king castles long onto c1, the rook to d1
  for (const auto& pos : mivo_random::random_game_positions(16)) compare(pos.fen, pos.chess960);
  for (int kind = 0; kind < KINDS; ++kind) EXPECT_GT(checks[kind], 0) << "no check of kind " << kind;
}

TEST(Attack, LineTable) {
  // Both ways round: the table is symmetric.
  struct line_case {
    int a, b;
    bool line;
  };
  const line_case cases[] = {
      {F3, E1, false}, {A5, E1, true},  {E8, E1, true},  {H8, A1, true}, {E2, E1, true},
      {D2, E1, true},  {E1, E1, false}, {20, E1, false}, {B4, E1, true}, {B3, E1, false},
  };
  for (const line_case& c : cases) {
    EXPECT_EQ(on_line(c.a, c.b), c.line) << c.a << " " << c.b;
    EXPECT_EQ(on_line(c.b, c.a), c.line) << c.b << " " << c.a;
  }
}

// ---- Square sets of the leaf counter ----

// Slider attacks from the line tables agree with a walk on the mailbox board, and the bit-parallel population
// count (used where the processor has no instruction for it) with the library's.
TEST(SquareSets, SliderAttacksAndPopulationCount) {
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  auto walk = [](int sq, square_set occupied, std::initializer_list<int> steps) {
    square_set reach = 0;
    for (int step : steps) {
      for (int t = sq + step; on_board(t); t += step) {
        reach |= bit_of[t];
        if (occupied & bit_of[t]) break;
      }
    }
    return reach;
  };
  for (int i = 0; i < 4000; ++i) {
    const square_set occupied = next() & next();
    for (int sq = A8; sq <= H1; ++sq) {
      if (!on_board(sq) || i % 64 != sq % 64) continue;
      const int s = index64[sq];
      ASSERT_EQ(rook_attacks(s, occupied), walk(sq, occupied, {1, -1, 10, -10})) << sq << " " << occupied;
      ASSERT_EQ(bishop_attacks(s, occupied), walk(sq, occupied, {9, -9, 11, -11})) << sq << " " << occupied;
    }
    ASSERT_EQ(popcount64<false>(occupied), std::popcount(occupied));
  }
  EXPECT_EQ(popcount64<false>(~square_set{0}), 64);
  EXPECT_EQ(popcount64<false>(0), 0);
  EXPECT_EQ(knight_attacks[index64[G1]], bit_of[E2] | bit_of[F3] | bit_of[H3]);
  EXPECT_EQ(king_attacks[index64[A8]], bit_of[B8] | bit_of[A7] | bit_of[B7]);
  EXPECT_EQ(between[index64[A1]][index64[D4]], bit_of[B2] | bit_of[C3]);
  EXPECT_EQ(between[index64[A1]][index64[B3]], 0u);
}

// ---- Keys ----

// Each part of the key, pinned by positions that differ in that part alone.
TEST(Hash, Composition) {
  mivo_fixture::startup();  // the key tables are read before the first set-up
  const char* base = "4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1";
  struct key_case {
    const char* other;
    uint64_t difference;  // base key XOR the other position's key
  } cases[] = {
      // The pawn on e5 can take on d6: the square is part of the key.
      {"4k3/8/8/3pP3/8/8/8/4K2R w K - 0 1", ephashkey[D6]},
      // The same position without the castling right.
      {"4k3/8/8/3pP3/8/8/8/4K2R w - d6 0 1", castle_hash[CASTLE_WHITE_SHORT]},
      {"4k3/8/8/3pP3/8/8/8/4K2R b K - 0 1", ephashkey[D6] ^ hash_side},
      // Fifty-move counter and move number are no part of it.
      {"4k3/8/8/3pP3/8/8/8/4K2R w K d6 40 60", 0},
  };
  const uint64_t key = setup(base).hash_key;
  EXPECT_NE(key, 0u);
  for (const key_case& c : cases) EXPECT_EQ(key ^ setup(c.other).hash_key, c.difference) << c.other;
  // Four rights, four different keys, combined by XOR.
  EXPECT_EQ(setup(START_FEN).hash_key ^ setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1").hash_key,
            castle_hash[CASTLE_WHITE_SHORT | CASTLE_WHITE_LONG | CASTLE_BLACK_SHORT | CASTLE_BLACK_LONG]);
  for (int right = 1; right < CASTLE_RIGHT_SETS; right <<= 1) {
    EXPECT_NE(castle_hash[right], 0u);
    for (int other = right << 1; other < CASTLE_RIGHT_SETS; other <<= 1)
      EXPECT_NE(castle_hash[right], castle_hash[other]);
  }
}

// Positions that are the same by the rules of chess have one key, and positions that differ in their castling
// rights or in a possible capture en passant have two, whether set up or reached by moves.
TEST(Hash, SamePositionSameKey) {
  struct sequence_case {
    const char* fen;
    std::vector<std::string> moves;
    const char* same_as;  // a position with the same key
    const char* differs;  // a position that differs only in castling rights or en passant (nullptr: none)
  } cases[] = {
      // No black pawn beside e4: the e3 square left by the double step changes nothing.
      {START_FEN, {"e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", nullptr},
      {START_FEN, {"e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", nullptr},
      // Knights out and back after 1. e4: the same position as after 1. e4, though that one had a double step.
      {START_FEN,
       {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1"},
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       nullptr},
      // The pawn on e5 can take on d6: the square belongs to the position.
      {START_FEN,
       {"e2e4", "g8f6", "e4e5", "d7d5"},
       "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
       "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"},
      // Kings out and back: the rights are gone, and the position is no repetition of the one before.
      {"rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3",
       {"e1e2", "e8e7", "e2e1", "e7e8"},
       "rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 4 5",
       "rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3"},
      // A rook out and back loses one right only.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
       {"h1h2", "a8a7", "h2h1", "a7a8"},
       "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 4 3",
       "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      // A rook taken on its start square takes its right along.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"a1a8"}, "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1", nullptr},
  };
  for (const sequence_case& c : cases) {
    board_data b = setup(c.fen);
    for (const std::string& m : c.moves) ASSERT_TRUE(play(&b, m)) << m;
    EXPECT_EQ(b.hash_key, compute_hash(&b)) << c.same_as;
    EXPECT_EQ(b.hash_key, setup(c.same_as).hash_key) << c.same_as;
    if (c.differs != nullptr) {
      EXPECT_NE(b.hash_key, setup(c.differs).hash_key) << c.differs;
    }
  }
}

// Every key the start-up draws: pieces, en-passant squares, side, and the four castling rights alone.
std::vector<uint64_t> drawn_keys() {
  std::vector<uint64_t> keys;
  for (const auto& colour : hashkeys)
    for (const auto& type : colour) keys.insert(keys.end(), std::begin(type), std::end(type));
  keys.insert(keys.end(), std::begin(ephashkey), std::end(ephashkey));
  keys.push_back(hash_side);
  for (const int right : {CASTLE_WHITE_SHORT, CASTLE_WHITE_LONG, CASTLE_BLACK_SHORT, CASTLE_BLACK_LONG})
    keys.push_back(castle_hash[right]);
  return keys;
}

// The keys come from a fixed stream: a second start-up draws the same ones (several test suites call it
// again), and no key is 0 or repeats another.
TEST(Hash, KeysAreTheSameAtEveryStartUpAndAllDistinct) {
  mivo_fixture::startup();
  const std::vector<uint64_t> first = drawn_keys();
  init_hash();
  EXPECT_EQ(drawn_keys(), first);
  std::vector<uint64_t> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NE(sorted.front(), 0u);
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// The null move: its record carries the key of the position after the pass, so that moves made below it and
// taken back restore that key, and taking it back restores the key and the record before it.
TEST(Hash, NullMoveKeepsTheKeyOfItsSubtree) {
  board_data b = setup("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
  const board_data before = b;
  make_null_move(&b);
  EXPECT_EQ(b.color, WHITE);
  EXPECT_EQ(b.ep_field, 0);
  EXPECT_EQ(b.hash_key, compute_hash(&b));
  EXPECT_EQ(b.hash_key, before.hash_key ^ hash_side ^ ephashkey[E3]);
  const uint64_t passed = b.hash_key;
  for (const char* m : {"g1f3", "b1c3", "c2c4"}) {
    ASSERT_TRUE(play(&b, m)) << m;
    EXPECT_EQ(b.hash_key, compute_hash(&b)) << m;
    undomove(&b);
    EXPECT_EQ(b.hash_key, passed) << m;
  }
  unmake_null_move(&b);
  EXPECT_EQ(b.hash_key, before.hash_key);
  EXPECT_EQ(b.color, before.color);
  EXPECT_EQ(b.ep_field, before.ep_field);
  EXPECT_EQ(b.fifty, before.fifty);
  EXPECT_EQ(b.game_ply, before.game_ply);
  EXPECT_EQ(b.null_floor, before.null_floor);
  EXPECT_TRUE(board_ok(&b));
}

// ---- Make and unmake ----

TEST(MakeMove, EachGameWritesItsOwnHistory) {
  // Two records of the same position with histories of their own make different first moves (both write record
  // 1) and take them back: each must find its own record.
  const board_data start = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const std::unique_ptr<history_entry[]> own = new_history();
  board_data a = start;
  board_data b = start;
  b.history = own.get();
  ASSERT_TRUE(play(&a, "e2e4"));
  ASSERT_TRUE(play(&b, "g1f3"));
  EXPECT_EQ(a.history[1].from, E2);
  EXPECT_EQ(b.history[1].from, G1);
  undomove(&a);
  undomove(&b);
  for (const board_data* p : {&a, &b}) {
    EXPECT_EQ(std::memcmp(p->board, start.board, sizeof start.board), 0);
    EXPECT_EQ(p->hash_key, start.hash_key);
    EXPECT_TRUE(board_ok(p));
  }
}

TEST(MakeMove, CountersAndEnPassantSquare) {
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const board_data start = b;
  ASSERT_TRUE(play(&b, "e2e4"));
  EXPECT_EQ(b.ep_field, E3);
  EXPECT_EQ(b.color, BLACK);
  EXPECT_EQ(b.halfmove_nr, start.halfmove_nr + 1);
  EXPECT_EQ(b.game_ply, 1);
  EXPECT_EQ(b.history[0].hash_key, start.hash_key);
  ASSERT_TRUE(play(&b, "g8f6"));
  EXPECT_EQ(b.ep_field, 0);
  EXPECT_EQ(b.fifty, 1);
  ASSERT_TRUE(play(&b, "e4e5"));
  EXPECT_EQ(b.fifty, 0);
  ASSERT_TRUE(play(&b, "d7d5"));
  EXPECT_EQ(b.ep_field, D6);
  ASSERT_TRUE(play(&b, "e5d6"));
  EXPECT_EQ(b.ep_field, 0);
  EXPECT_EQ(b.board[D5], EMPTY);
  EXPECT_EQ(b.piece_count[-PAWN + 5], 7);
  EXPECT_TRUE(board_ok(&b));
  for (int i = 0; i < 5; ++i) undomove(&b);
  EXPECT_TRUE(same_position(b, start));
}

TEST(MakeMove, CastlingFlagsAndUndoCodes) {
  board_data b = setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const board_data start = b;
  ASSERT_TRUE(play(&b, "e1g1"));
  EXPECT_EQ(b.board[G1], KING);
  EXPECT_EQ(b.board[F1], ROOK);
  EXPECT_EQ(b.moved[MOVED_WHITE_KING], 1);
  EXPECT_EQ(b.moved[MOVED_WHITE_SHORT_ROOK], 0);
  EXPECT_EQ(b.history[b.game_ply].undo_code, KIND_WHITE_SHORT_CASTLE);
  EXPECT_EQ(b.history[b.game_ply].from, E1);
  EXPECT_EQ(b.history[b.game_ply].to, G1);
  EXPECT_EQ(b.fifty, 1);
  undomove(&b);
  EXPECT_TRUE(same_position(b, start));

  ASSERT_TRUE(play(&b, "h1h2"));
  EXPECT_EQ(b.moved[MOVED_WHITE_SHORT_ROOK], 1);
  EXPECT_EQ(b.history[b.game_ply].undo_code, -2);
  ASSERT_TRUE(play(&b, "a8a7"));
  EXPECT_EQ(b.history[b.game_ply].undo_code, -6);
  ASSERT_TRUE(play(&b, "h2h1"));
  EXPECT_EQ(b.history[b.game_ply].undo_code, 0);
  ASSERT_TRUE(play(&b, "e8d8"));
  EXPECT_EQ(b.history[b.game_ply].undo_code, -5);  // black king: only the short right was left
  for (int i = 0; i < 4; ++i) undomove(&b);
  EXPECT_TRUE(same_position(b, start));

  ASSERT_TRUE(play(&b, "e1d1"));
  EXPECT_EQ(b.history[b.game_ply].undo_code, -1);
  ASSERT_TRUE(play(&b, "a8a1"));  // takes the a1 rook on its square
  EXPECT_EQ(b.moved[MOVED_WHITE_LONG_ROOK], 1);
  EXPECT_EQ(b.moved[MOVED_BLACK_LONG_ROOK], 1);
  undomove(&b);
  undomove(&b);
  EXPECT_TRUE(same_position(b, start));
}

TEST(MakeMove, PromotionWithCapture) {
  board_data b = setup("1n2k3/P7/8/8/8/8/8/4K3 w - - 3 1");
  const board_data start = b;
  move_list list;
  const int n = makemovelist(&b, list);
  int found = -1;
  for (int i = 0; i < n; ++i)
    if (list[i].from == A7 && list[i].to == B8 && list[i].kind == KIND_WHITE_PROMOTE_KNIGHT) found = i;
  ASSERT_GE(found, 0);
  domove(list[found], &b);
  EXPECT_EQ(b.board[B8], KNIGHT);
  EXPECT_EQ(b.board[A7], EMPTY);
  EXPECT_EQ(b.piece_count[PAWN + 5], 0);
  EXPECT_EQ(b.piece_count[KNIGHT + 5], 1);
  EXPECT_EQ(b.piece_count[-KNIGHT + 5], 0);
  EXPECT_EQ(b.fifty, 0);
  EXPECT_TRUE(board_ok(&b));
  undomove(&b);
  EXPECT_TRUE(same_position(b, start));
}

// The history is sized for the longest game plus a search line; the front ends ask before every game move.
TEST(MakeMove, HistoryRoom) {
  board_data b = setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(history_has_room(&b));
  b.game_ply = MAX_GAME_PLIES;
  EXPECT_FALSE(history_has_room(&b));
  EXPECT_GE(MAX_HISTORY, MAX_GAME_PLIES + 2 * MAX_PLY);
}

}  // namespace
