// Move ordering: base ratings (piece-square gain, capture table, kind bonus), killer bonuses and the Shell
// sort's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "search/classic/ordering.h"
#include "test_search_util.h"

using mivo_test::setup;

namespace {

// Rating of the legal move from-to (of the given kind, -1: any) after rate_moves at `depth` with the killers `k`.
int rating_of(const killer_table* k, board_data* b, int from, int to, int depth, int kind = -1) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(b, list);
  rate_moves(k, b, list, n, depth);
  for (int i = 0; i < n; ++i)
    if (list[i].from == from && list[i].to == to && (kind < 0 || list[i].kind == kind)) return list[i].rating;
  ADD_FAILURE() << "no move " << from << "-" << to;
  return -99999;
}

// The reference rule: the entry rated strictly above every other, -1 when the highest rating is shared.
int unique_top(const move_entry* list, int n) {
  int best = -1;
  for (int i = 0; i < n; ++i) {
    int higher_or_equal = 0;
    for (int j = 0; j < n; ++j) higher_or_equal += j != i && list[j].rating >= list[i].rating ? 1 : 0;
    if (higher_or_equal == 0) best = i;
  }
  return best;
}

move_entry quiet(int from, int to) {
  move_entry m{};
  m.from = static_cast<int16_t>(from);
  m.to = static_cast<int16_t>(to);
  return m;
}

TEST(Ordering, StartPositionQuietMoves) {
  const killer_table none{};
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(rating_of(&none, &b, E2, E4, 0), 28);
  EXPECT_EQ(rating_of(&none, &b, D2, D4, 0), 26);
  EXPECT_EQ(rating_of(&none, &b, G1, F3, 0), 16);
  EXPECT_EQ(rating_of(&none, &b, B1, A3, 0), 4);
  EXPECT_EQ(rating_of(&none, &b, A2, A3, 0), -2);
  // The search takes the list from the end: e2-e4 comes first.
  move_entry list[MAX_MOVES];
  const int n = makemovelist(&b, list);
  rate_moves(&none, &b, list, n, 0);
  shellsort(list, n);
  EXPECT_EQ(list[n - 1].from, E2);
  EXPECT_EQ(list[n - 1].to, E4);
}

TEST(Ordering, CapturesPromotionsCastlingAndEnPassant) {
  const killer_table none{};
  struct rating_case {
    const char* fen;
    int from, to, kind, rating;
  };
  const rating_case cases[] = {
      {"3k4/8/8/3q4/4P3/8/8/4K3 w - - 0 1", E4, D5, KIND_NORMAL, 600 + 29 - 28},  // pawn takes queen
      {"3k4/3p4/8/8/8/8/8/3QK3 w - - 0 1", D1, D7, KIND_NORMAL, 310},             // queen takes pawn
      {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", E3, D5, KIND_NORMAL, 450 + 32 - 24},  // knight takes bishop
      {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", E1, E2, KIND_NORMAL, 530 - 14 + 8},     // king takes rook
      {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", E8, E7, KIND_NORMAL, 530 - 14 + 8},     // black king takes rook
      {"4k3/8/8/4p3/3Q4/8/8/4K3 b - - 0 1", E5, D4, KIND_NORMAL, 600 + 29 - 28},  // black pawn takes queen
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, KIND_EN_PASSANT, 350 + 32 - 29},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, KIND_WHITE_PROMOTE_QUEEN, 300 - 10},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, A8, KIND_WHITE_PROMOTE_KNIGHT, 50 - 10},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, B8, KIND_WHITE_PROMOTE_QUEEN, 300 + 540 - 10},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", A2, A1, KIND_BLACK_PROMOTE_QUEEN, 300 - 10},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, G1, KIND_WHITE_SHORT_CASTLE, 50 + 16 + 8},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", E1, C1, KIND_WHITE_LONG_CASTLE, 40 + 14 + 8},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", E8, G8, KIND_BLACK_SHORT_CASTLE, 50 + 16 + 8},
  };
  for (const auto& c : cases) {
    board_data b = setup(c.fen);
    EXPECT_EQ(rating_of(&none, &b, c.from, c.to, 0, c.kind), c.rating) << c.fen;
  }
}

TEST(Ordering, QuiescenceRatingHasNoKillerBonus) {
  killer_table k{};
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  k.first[3] = k.mate_first[3] = quiet(G1, F3);
  move_entry list[MAX_MOVES];
  const int n = makemovelist(&b, list);
  rate_moves_qs(&b, list, n);
  for (int i = 0; i < n; ++i)
    if (list[i].from == G1 && list[i].to == F3) {
      EXPECT_EQ(list[i].rating, 16);
    }
  EXPECT_EQ(rating_of(&k, &b, G1, F3, 3), 16 + 90 + 670);
}

TEST(Ordering, KillerBonuses) {
  board_data b = setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const move_entry m = quiet(G1, F3);  // base rating 16
  const move_entry other = quiet(B1, C3);
  killer_table k{};
  move_entry* const k1 = k.first;
  move_entry* const k2 = k.second;
  move_entry* const mk1 = k.mate_first;
  move_entry* const mk2 = k.mate_second;
  struct slot {
    move_entry* table;
    int index;
  };
  struct killer_case {
    int depth;
    std::vector<slot> holding_m;
    int rating;
  };
  const killer_case cases[] = {
      {5, {}, 16},
      {5, {{k1, 5}}, 16 + 90},
      {5, {{k2, 5}}, 16 + 80},
      {5, {{k1, 5}, {k2, 5}}, 16 + 90},
      {5, {{k1, 5}, {mk1, 5}}, 16 + 90 + 670},
      {5, {{mk1, 5}, {mk2, 5}}, 16 + 670 + 570},
      {5, {{mk2, 5}}, 16 + 570},
      {5, {{k1, 3}}, 16 + 340},
      {5, {{k2, 3}}, 16 + 345},
      {5, {{mk1, 3}}, 16 + 650},
      {5, {{mk2, 3}}, 16 + 550},
      {5, {{k1, 3}, {k2, 3}, {mk1, 3}}, 16 + 340},  // only the first match two plies shallower counts
      {5, {{k1, 5}, {k1, 3}}, 16 + 90 + 340},       // 106 is at most 359
      {5, {{mk1, 5}, {k1, 3}}, 16 + 670},           // 686 is above 359
      {5, {{k1, 4}, {k1, 6}, {k1, 2}}, 16},         // other depths do not count
      {2, {{k1, 0}}, 16},                           // no lookup two plies shallower at depth 2
      {3, {{k1, 1}}, 16 + 340},                     // at depth 3 it is index 1
      {65, {{k1, 65}, {mk2, 63}}, 16 + 90 + 550},   // the mate-threat extension reaches index 65
  };
  for (const auto& c : cases) {
    clear_killers(&k);
    for (int i = 0; i < KILLER_SLOTS; ++i) k.first[i] = k.second[i] = k.mate_first[i] = k.mate_second[i] = other;
    for (const slot& s : c.holding_m) s.table[s.index] = m;
    EXPECT_EQ(rating_of(&k, &b, G1, F3, c.depth), c.rating) << "case rated " << c.rating;
  }
}

// The sort steps written out once more, on plain numbers: gaps n/2, n/4, ..., 1; for every start index a
// backwards run of swaps while the left rating is strictly greater.
std::vector<int> reference_order(std::vector<int> ratings) {
  std::vector<int> id(ratings.size());
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<int>(i);
  const int n = static_cast<int>(ratings.size());
  int gap = n / 2;
  while (gap >= 1) {
    for (int i = 0; i + gap < n; ++i) {
      int j = i;
      while (j >= 0 && ratings[j] > ratings[j + gap]) {
        std::swap(ratings[j], ratings[j + gap]);
        std::swap(id[j], id[j + gap]);
        j -= gap;
      }
    }
    gap /= 2;
  }
  return id;
}

TEST(Ordering, ShellsortAndItsOrderMatchTheReferenceSteps) {
  std::mt19937 rng(20240607);
  for (int trial = 0; trial < 400; ++trial) {
    const int n = trial % 61;
    const int spread = 1 + trial % 7;  // few distinct values: many equal ratings
    std::vector<int> ratings(n);
    move_entry list[MAX_MOVES];
    for (int i = 0; i < n; ++i) {
      ratings[i] = static_cast<int>(rng() % spread) - spread / 2 + (trial % 3 == 0 ? -30000 : 0);
      list[i] = quiet(i, 0);  // from carries the original index
      list[i].rating = static_cast<int16_t>(ratings[i]);
    }
    uint16_t order[MAX_MOVES];
    shellsort_order(list, n, order);
    shellsort(list, n);
    const std::vector<int> expected = reference_order(ratings);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(list[i].from, expected[i]) << "trial " << trial << " entry " << i;
      ASSERT_EQ(order[i], expected[i]) << "trial " << trial << " entry " << i;
      if (i + 1 < n) {
        ASSERT_LE(list[i].rating, list[i + 1].rating);
      }
    }
  }
}

// A node searches the unique top entry before sorting: it must be the entry the sort puts last, and with a
// shared top rating the sort's last entry shares it.
TEST(Ordering, AUniqueTopRatingEndsLastInTheSort) {
  std::mt19937 rng(20261215);
  for (int trial = 0; trial < 500; ++trial) {
    const int n = 1 + trial % 60;
    const int spread = 2 + trial % 9;
    move_entry list[MAX_MOVES];
    for (int i = 0; i < n; ++i) {
      list[i] = quiet(i, 0);
      list[i].rating = static_cast<int16_t>(static_cast<int>(rng() % spread) - spread / 2);
    }
    const int top = unique_top(list, n);
    int shared = 0;
    shellsort(list, n);
    for (int i = 0; i + 1 < n; ++i) shared += list[i].rating == list[n - 1].rating ? 1 : 0;
    if (top >= 0) {
      EXPECT_EQ(list[n - 1].from, top) << "trial " << trial;
      EXPECT_EQ(shared, 0) << "trial " << trial;
    } else {
      EXPECT_GT(shared, 0) << "trial " << trial;
    }
  }
}

TEST(Ordering, ShellsortOfAllEqualRatingsKeepsWholeEntries) {
  move_entry list[MAX_MOVES];
  for (int i = 0; i < 9; ++i) {
    list[i] = quiet(21 + i, 41 + i);
    list[i].captured = static_cast<int16_t>(i);
    list[i].kind = static_cast<int16_t>(i % 3);
    list[i].rating = 7;
  }
  shellsort(list, 9);
  for (int i = 0; i < 9; ++i) {  // equal ratings are never swapped
    EXPECT_EQ(list[i].from, 21 + i);
    EXPECT_EQ(list[i].to, 41 + i);
    EXPECT_EQ(list[i].captured, i);
  }
  move_entry one = quiet(E2, E4);
  one.rating = 5;
  shellsort(&one, 1);
  shellsort(&one, 0);
  EXPECT_EQ(one.from, E2);
  EXPECT_EQ(one.rating, 5);
}

TEST(Ordering, SortedListsOfRealPositions) {
  const killer_table none{};
  struct top_case {
    const char* fen;
    bool shared_top;  // the highest rating is shared (here by the mirror-image knight moves)
  };
  const top_case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
      {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", true},
  };
  for (const top_case& c : cases) {
    board_data b = setup(c.fen);
    move_entry list[MAX_MOVES];
    const int n = makemovelist(&b, list);
    rate_moves(&none, &b, list, n, 4);
    EXPECT_EQ(unique_top(list, n) < 0, c.shared_top) << c.fen;
    // The search's rating passes report the same unique top as a separate look at the rated list.
    move_entry again[MAX_MOVES];
    std::copy(list, list + n, again);
    EXPECT_EQ(rate_moves_top(&none, &b, again, n, 4), unique_top(list, n)) << c.fen;
    const int qs_top = rate_moves_qs_top(&b, again, n);
    EXPECT_EQ(qs_top, unique_top(again, n)) << c.fen;
    shellsort(list, n);
    for (int i = 0; i + 1 < n; ++i) EXPECT_LE(list[i].rating, list[i + 1].rating) << c.fen;
  }
}

}  // namespace
