// The transposition table on its own: storing and finding, mate distances, replacement, sizes and clearing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "search/search.h"
#include "search/transposition.h"

namespace {

move_entry move_of(int from, int to, int kind = KIND_NORMAL) {
  return move_entry{static_cast<int16_t>(from), static_cast<int16_t>(to), 0, 0, static_cast<int16_t>(kind)};
}

// Keys that differ only in their low bits share a bucket (the bucket comes from the high bits).
constexpr uint64_t BASE_KEY = 0x9E3779B97F4A7C15ULL & ~0xFFFFULL;

TEST(TranspositionTable, StoresAndFindsByKey) {
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  EXPECT_EQ(t.bucket_count, (1u << 20) / 64);
  tt_new_search(&t);
  tt_store(&t, BASE_KEY + 1, 3, 7, BOUND_LOWER, 125, move_of(E2, E4));
  const tt_hit hit = tt_probe(&t, BASE_KEY + 1, 3);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.score, 125);
  EXPECT_EQ(hit.depth, 7);
  EXPECT_EQ(hit.bound, BOUND_LOWER);
  EXPECT_EQ(hit.move.from, E2);
  EXPECT_EQ(hit.move.to, E4);
  EXPECT_EQ(hit.move.kind, KIND_NORMAL);
  // Another key of the same bucket, and a key of another bucket, find nothing.
  EXPECT_FALSE(tt_probe(&t, BASE_KEY + 2, 3).found);
  EXPECT_FALSE(tt_probe(&t, ~BASE_KEY, 3).found);
  // Castling and promotion kinds survive the narrow fields.
  tt_store(&t, BASE_KEY + 3, 0, 2, BOUND_EXACT, -40, move_of(A2, A1, KIND_BLACK_PROMOTE_KNIGHT));
  EXPECT_EQ(tt_probe(&t, BASE_KEY + 3, 0).move.kind, KIND_BLACK_PROMOTE_KNIGHT);
}

// A mate stored at one ply is found at another with the distance it has from the probing node.
TEST(TranspositionTable, MateScoresKeepTheirDistance) {
  struct mate_case {
    int score, store_ply, probe_ply, found;
  };
  const std::vector<mate_case> cases = {
      // The side to move at ply 3 mates at ply 6: three plies from that node.
      {MATE_VALUE - 6, 3, 3, MATE_VALUE - 6},
      {MATE_VALUE - 6, 3, 1, MATE_VALUE - 4},
      {MATE_VALUE - 6, 3, 7, MATE_VALUE - 10},
      // Being mated keeps its distance the same way.
      {5 - MATE_VALUE, 2, 4, 7 - MATE_VALUE},
      // Ordinary scores are kept as they are.
      {MATE_BOUND, 2, 9, MATE_BOUND},
      {-317, 2, 9, -317},
  };
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  for (const auto& c : cases) {
    tt_store(&t, BASE_KEY + 9, c.store_ply, 4, BOUND_EXACT, c.score, move_of(A1, A8));
    EXPECT_EQ(tt_probe(&t, BASE_KEY + 9, c.probe_ply).score, c.found) << c.score << " at " << c.store_ply;
    EXPECT_EQ(score_from_table(score_to_table(c.score, c.store_ply), c.store_ply), c.score);
  }
}

// A mate further from the probing node than the score's range can tell would come back as an ordinary (and
// huge) score: the probe gives the move but no score to cut off with.
TEST(TranspositionTable, MateBeyondTheRangeIsNoScore) {
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  struct far_case {
    int score, store_ply, probe_ply;
    bool usable;
  } cases[] = {
      {MATE_VALUE - 60, 0, 3, true},    // mate 60 plies from the node, probed at ply 3: 63 from the root
      {MATE_VALUE - 60, 0, 10, false},  // 70 from the root: beyond the range
      {40 - MATE_VALUE, 0, 30, false}, {MATE_VALUE - 3, 1, 61, true},  // two plies from the node, 63 from the root
      {MATE_VALUE - 3, 1, 62, false},
  };
  for (const far_case& c : cases) {
    tt_store(&t, BASE_KEY + 40, c.store_ply, 6, BOUND_LOWER, c.score, move_of(H1, H8));
    const tt_hit hit = tt_probe(&t, BASE_KEY + 40, c.probe_ply);
    SCOPED_TRACE(c.probe_ply);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.move.from, H1);
    if (c.usable) {
      EXPECT_EQ(hit.bound, BOUND_LOWER);
      EXPECT_GT(std::abs(hit.score), MATE_BOUND);
    } else {
      EXPECT_EQ(hit.bound, BOUND_NONE);
    }
  }
}

// A result of a key that the current search stored deeper, or exact where the new one is a bound, stays; a result
// from an earlier search gives way to any new one.
TEST(TranspositionTable, SameKeyKeepsTheDeeperOrExactResult) {
  struct store {
    int depth;
    tt_bound bound;
    int score;
  };
  struct replace_case {
    store first, second;
    bool new_search_between;
    int kept_score;
  } cases[] = {
      {{9, BOUND_EXACT, 10}, {3, BOUND_LOWER, 20}, false, 10},  // a shallow bound does not displace a deep exact
      {{9, BOUND_LOWER, 10}, {3, BOUND_LOWER, 20}, false, 10},  // nor a deep bound
      {{9, BOUND_EXACT, 10}, {9, BOUND_UPPER, 20}, false, 20},  // equal depth: the newer result
      {{3, BOUND_EXACT, 10}, {9, BOUND_UPPER, 20}, false, 20},  // deeper wins
      {{9, BOUND_LOWER, 10}, {3, BOUND_EXACT, 20}, false, 20},  // exact wins over a bound
      {{9, BOUND_EXACT, 10}, {3, BOUND_LOWER, 20}, true, 20},   // an older search's result gives way
  };
  for (const replace_case& c : cases) {
    transposition_table t;
    ASSERT_EQ(tt_resize(&t, 1), "");
    tt_new_search(&t);
    tt_store(&t, BASE_KEY + 50, 0, c.first.depth, c.first.bound, c.first.score, move_of(E2, E4));
    if (c.new_search_between) tt_new_search(&t);
    tt_store(&t, BASE_KEY + 50, 0, c.second.depth, c.second.bound, c.second.score, move_of(D2, D4));
    const tt_hit hit = tt_probe(&t, BASE_KEY + 50, 0);
    EXPECT_EQ(hit.score, c.kept_score) << c.first.depth << "/" << c.second.depth;
    EXPECT_EQ(hit.move.from, c.kept_score == c.first.score ? E2 : D2);
  }
  // A kept result without a move takes the move of the result that could not displace it.
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  tt_store(&t, BASE_KEY + 51, 0, 9, BOUND_UPPER, -5, move_entry{});
  tt_store(&t, BASE_KEY + 51, 0, 2, BOUND_LOWER, 30, move_of(G1, F3));
  const tt_hit hit = tt_probe(&t, BASE_KEY + 51, 0);
  EXPECT_EQ(hit.depth, 9);
  EXPECT_EQ(hit.move.from, G1);
}

// Probe and store agree on the entry of a key, even when it stands in two entries of its bucket (as a copy
// from before a resize, or a torn write, could leave it): the store writes the entry that the probe reads.
TEST(TranspositionTable, ProbeReadsWhatStoreWrote) {
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  tt_store(&t, BASE_KEY + 60, 0, 4, BOUND_EXACT, 1, move_of(E2, E4));
  tt_store(&t, BASE_KEY + 61, 0, 4, BOUND_EXACT, 2, move_of(E2, E4));
  // Copy the first key's entry into an empty entry of the bucket: the key now sits in two entries.
  tt_bucket* bucket = nullptr;
  for (std::size_t i = 0; i < t.bucket_count && bucket == nullptr; ++i)
    if (tt_load_slot(t.buckets[i].entry[0]).bound != BOUND_NONE) bucket = &t.buckets[i];
  ASSERT_NE(bucket, nullptr);
  ASSERT_EQ(tt_load_slot(bucket->entry[0]).score, 1);
  ASSERT_EQ(tt_load_slot(bucket->entry[2]).bound, BOUND_NONE);
  bucket->entry[2] = bucket->entry[0];
  tt_store(&t, BASE_KEY + 60, 0, 6, BOUND_LOWER, 77, move_of(D2, D4));
  const tt_hit hit = tt_probe(&t, BASE_KEY + 60, 0);
  EXPECT_EQ(hit.score, 77);
  EXPECT_EQ(hit.depth, 6);
  EXPECT_EQ(hit.move.from, D2);
}

// A full bucket gives up its least worth entry: shallow and old before deep and recent.
TEST(TranspositionTable, ReplacementKeepsDeepAndRecentEntries) {
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  tt_new_search(&t);
  const int depths[BUCKET_ENTRIES] = {9, 2, 12, 6};
  for (int i = 0; i < BUCKET_ENTRIES; ++i)
    tt_store(&t, BASE_KEY + 10 + i, 0, depths[i], BOUND_EXACT, i, move_of(G1, F3));
  // A fifth key of the bucket replaces the shallowest.
  tt_store(&t, BASE_KEY + 20, 0, 1, BOUND_UPPER, 0, move_entry{});
  EXPECT_FALSE(tt_probe(&t, BASE_KEY + 11, 0).found);
  for (const int i : {0, 2, 3}) EXPECT_TRUE(tt_probe(&t, BASE_KEY + 10 + i, 0).found) << i;
  EXPECT_TRUE(tt_probe(&t, BASE_KEY + 20, 0).found);

  // Two searches later every old entry has lost 16 of its worth: the old depth-1 entry goes first, then even
  // a fresh depth-0 result displaces the old depth-6 one; the deepest old entries stay longest.
  tt_new_search(&t);
  tt_new_search(&t);
  tt_store(&t, BASE_KEY + 30, 0, 5, BOUND_EXACT, 0, move_of(B1, C3));
  EXPECT_FALSE(tt_probe(&t, BASE_KEY + 20, 0).found);
  tt_store(&t, BASE_KEY + 31, 0, 0, BOUND_EXACT, 0, move_of(B1, C3));
  EXPECT_FALSE(tt_probe(&t, BASE_KEY + 13, 0).found);
  for (const int k : {10, 12, 30, 31}) EXPECT_TRUE(tt_probe(&t, BASE_KEY + k, 0).found) << k;
}

// An upper bound brings no move: the key's earlier move stays, so the next visit still searches it first.
TEST(TranspositionTable, ResultWithoutMoveKeepsTheStoredMove) {
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  tt_store(&t, BASE_KEY + 5, 0, 3, BOUND_LOWER, 50, move_of(D2, D4));
  tt_store(&t, BASE_KEY + 5, 0, 5, BOUND_UPPER, -20, move_entry{});
  const tt_hit hit = tt_probe(&t, BASE_KEY + 5, 0);
  EXPECT_EQ(hit.bound, BOUND_UPPER);
  EXPECT_EQ(hit.depth, 5);
  EXPECT_EQ(hit.score, -20);
  EXPECT_EQ(hit.move.from, D2);
  EXPECT_EQ(hit.move.to, D4);
}

TEST(TranspositionTable, SizesClearingAndFullness) {
  transposition_table t;
  // No table: nothing is kept, nothing is found.
  ASSERT_EQ(tt_resize(&t, 0), "");
  tt_store(&t, BASE_KEY, 0, 3, BOUND_EXACT, 1, move_of(E2, E4));
  EXPECT_FALSE(tt_probe(&t, BASE_KEY, 0).found);
  EXPECT_EQ(tt_hashfull(&t), 0);

  for (const int mb : {1, 0, 1024, 1, 16}) {
    SCOPED_TRACE(mb);
    ASSERT_EQ(tt_resize(&t, mb), "");
    EXPECT_EQ(t.size_mb, mb);
    EXPECT_EQ(t.bucket_count, static_cast<std::size_t>(mb) * (1u << 20) / sizeof(tt_bucket));
    if (mb > 0) {
      tt_store(&t, BASE_KEY, 0, 3, BOUND_EXACT, 1, move_of(E2, E4));
      EXPECT_TRUE(tt_probe(&t, BASE_KEY, 0).found);
    }
  }
  // A size beyond the machine's memory, or beyond the range, is refused and the table stays as it was.
  EXPECT_NE(tt_resize(&t, MAX_HASH_MB + 1), "");
  EXPECT_NE(tt_resize(&t, -1), "");
  EXPECT_EQ(t.size_mb, 16);
  EXPECT_TRUE(tt_probe(&t, BASE_KEY, 0).found);

  // A size that fits the machine but not the memory it has available now is refused too.
  constexpr std::size_t available = std::size_t{512} << 20;
  EXPECT_NE(tt_resize(&t, 1024, available), "");
  EXPECT_EQ(t.size_mb, 16);
  EXPECT_EQ(tt_resize(&t, 256, available), "");
  EXPECT_EQ(t.size_mb, 256);
  ASSERT_EQ(tt_resize(&t, 16), "");
  tt_store(&t, BASE_KEY, 0, 3, BOUND_EXACT, 1, move_of(E2, E4));

  // Fullness counts the current search's entries in the sampled buckets.
  tt_new_search(&t);
  EXPECT_EQ(tt_hashfull(&t), 0);
  for (std::size_t b = 0; b < HASHFULL_SAMPLE_BUCKETS; ++b)
    for (int i = 0; i < BUCKET_ENTRIES; ++i)
      tt_save_slot(&t.buckets[b].entry[i], tt_entry{1, 0, 0, 0, 0, 1, BOUND_EXACT, t.generation, TT_NO_EVAL});
  EXPECT_EQ(tt_hashfull(&t), 1000);
  tt_new_search(&t);
  EXPECT_EQ(tt_hashfull(&t), 0);

  tt_clear(&t);
  EXPECT_FALSE(tt_probe(&t, BASE_KEY, 0).found);
}

// Clearing empties every bucket of a table, small (written over) or large (its pages handed back), and a table
// made again after being cleared is empty too; the table works as before afterwards.
TEST(TranspositionTable, ClearingEmptiesSmallAndLargeTables) {
  for (const int mb : {1, 64, 256}) {
    SCOPED_TRACE(mb);
    transposition_table t;
    ASSERT_EQ(tt_resize(&t, mb), "");
    const std::size_t step = t.bucket_count / 97 + 1;
    for (std::size_t b = 0; b < t.bucket_count; b += step)
      tt_save_slot(&t.buckets[b].entry[b % BUCKET_ENTRIES], tt_entry{7, 5, E2, E4, 0, 3, BOUND_EXACT, 0, TT_NO_EVAL});
    tt_store(&t, BASE_KEY, 0, 3, BOUND_EXACT, 1, move_of(E2, E4));
    tt_clear(&t);
    EXPECT_FALSE(tt_probe(&t, BASE_KEY, 0).found);
    for (std::size_t b = 0; b < t.bucket_count; b += step)
      for (const tt_slot& slot : t.buckets[b].entry) EXPECT_EQ(slot.key_word | slot.data_word, 0u) << b;
    tt_store(&t, BASE_KEY, 0, 3, BOUND_EXACT, 1, move_of(E2, E4));
    EXPECT_TRUE(tt_probe(&t, BASE_KEY, 0).found);
    ASSERT_EQ(tt_resize(&t, mb == 1 ? 2 : 1), "");
    EXPECT_FALSE(tt_probe(&t, BASE_KEY, 0).found);
  }
}

// Two threads may write the same slot at once, or one may write while another reads, so that a probe can see the
// key word of one write with the data word of another. Such a crossed pair must never be taken for an entry:
// for two writes of one key that differ in any field of the data word (the worst case: the key check alone
// cannot tell them apart), either crossing is rejected; where the data words are equal, the crossing is one of
// the two writes, whole.
TEST(TranspositionTable, CrossedWordsOfTwoWritesAreRejected) {
  const tt_entry written{static_cast<uint32_t>(BASE_KEY + 70), 120, E2, E4, KIND_NORMAL, 6, BOUND_LOWER, 3, 35};
  struct cross_case {
    const char* what;
    tt_entry other;
  };
  const auto with = [&](auto change) {
    tt_entry e = written;
    change(e);
    return e;
  };
  const cross_case cases[] = {
      {"bound", with([](tt_entry& e) { e.bound = BOUND_UPPER; })},
      {"bound and score", with([](tt_entry& e) {
         e.bound = BOUND_EXACT;
         e.score = -450;
       })},
      {"depth", with([](tt_entry& e) { e.depth = 7; })},
      {"move", with([](tt_entry& e) {
         e.from = D2;
         e.to = D4;
       })},
      {"move kind", with([](tt_entry& e) { e.kind = KIND_WHITE_PROMOTE_QUEEN; })},
      {"generation", with([](tt_entry& e) { e.generation = 4; })},
      {"static evaluation", with([](tt_entry& e) { e.static_eval = TT_NO_EVAL; })},
      {"mate score and depth", with([](tt_entry& e) {
         e.score = MATE_VALUE - 3;
         e.depth = 1;
       })},
      {"score only", with([](tt_entry& e) { e.score = 121; })},
  };
  for (const cross_case& c : cases) {
    SCOPED_TRACE(c.what);
    tt_slot a{}, b{};
    tt_save_slot(&a, written);
    tt_save_slot(&b, c.other);
    const bool same_data = a.data_word == b.data_word;
    for (const tt_slot& crossed : {tt_slot{a.key_word, b.data_word}, tt_slot{b.key_word, a.data_word}}) {
      const tt_entry e = tt_load_slot(crossed);
      const bool taken = e.bound != BOUND_NONE && e.check == written.check;
      if (!same_data) {
        EXPECT_FALSE(taken);
        continue;
      }
      // The data word is the same: the key word decides, and it is one write's whole.
      ASSERT_TRUE(taken);
      EXPECT_TRUE(e.score == written.score || e.score == c.other.score);
    }
    // Each write alone comes back whole.
    for (const tt_entry* w : {&written, &c.other}) {
      tt_slot s{};
      tt_save_slot(&s, *w);
      const tt_entry e = tt_load_slot(s);
      EXPECT_EQ(e.check, w->check);
      EXPECT_EQ(e.score, w->score);
      EXPECT_EQ(e.depth, w->depth);
      EXPECT_EQ(e.bound, w->bound);
      EXPECT_EQ(e.from, w->from);
      EXPECT_EQ(e.kind, w->kind);
      EXPECT_EQ(e.static_eval, w->static_eval);
    }
  }
}

// A bucket slot whose data word was overwritten by another write is not found by the probe, and the store then
// treats the slot as free for its key (the probe finds what the store wrote afterwards).
TEST(TranspositionTable, ProbeRejectsASlotWithAForeignDataWord) {
  transposition_table t;
  ASSERT_EQ(tt_resize(&t, 1), "");
  tt_store(&t, BASE_KEY + 80, 0, 5, BOUND_LOWER, 60, move_of(G1, F3));
  tt_store(&t, BASE_KEY + 81, 0, 9, BOUND_EXACT, -10, move_of(B1, C3));
  tt_bucket* bucket = nullptr;
  for (std::size_t i = 0; i < t.bucket_count && bucket == nullptr; ++i)
    if (tt_load_slot(t.buckets[i].entry[0]).bound != BOUND_NONE) bucket = &t.buckets[i];
  ASSERT_NE(bucket, nullptr);
  ASSERT_TRUE(tt_probe(&t, BASE_KEY + 80, 0).found);
  // The first key's slot gets the second key's data word, as a crossing write would leave it.
  bucket->entry[0].data_word = bucket->entry[1].data_word;
  EXPECT_FALSE(tt_probe(&t, BASE_KEY + 80, 0).found);
  EXPECT_TRUE(tt_probe(&t, BASE_KEY + 81, 0).found);
  tt_store(&t, BASE_KEY + 80, 0, 3, BOUND_UPPER, 15, move_of(E2, E4));
  const tt_hit hit = tt_probe(&t, BASE_KEY + 80, 0);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.score, 15);
  EXPECT_EQ(hit.bound, BOUND_UPPER);
}

}  // namespace
