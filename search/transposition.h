// The transposition table: results of earlier alpha-beta nodes, found again by the position's Zobrist key.
//
// The table is one allocation of buckets, each one cache line of BUCKET_ENTRIES entries. A key picks its bucket
// by its high bits (a multiply-shift over the bucket count, so any size works) and is verified by its low 32
// bits, which the bucket index does not use. An entry keeps the score as the node saw it (mate scores counted
// from the node, see score_to_table), the remaining depth, the bound kind, the generation of the search that
// wrote it, the best move (or the move that caused the cut-off) and, when the search that wrote it had one, the
// node's static evaluation (TT_NO_EVAL otherwise), so that a node met again need not evaluate.
//
// Replacement: a key already in its bucket is overwritten in place, unless the current search stored it deeper
// (or exact where the new result is a bound), which then stays; otherwise the entry worth least is replaced,
// worth being its depth minus AGE_WEIGHT for every generation it is older than the current search. Deep and
// recent results stay; stale ones from earlier searches go first.
//
// Several search threads share one table without locks. An entry lies in the table as two 64-bit words, each read
// and written whole with a relaxed atomic access: the data word (move, depth, bound, generation, static
// evaluation) as it is, and the key word (key check and score) XOR a mix of the data word. A probe takes the key
// word apart with the data word it read; when the two words come from different writes (a write of another
// thread fell between the two reads or two writes crossed), the mix of the wrong data word garbles the key
// check, and the entry is not taken, just as an entry of another key is not. An entry whose bound or score is
// out of range is not taken either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "movegen/move.h"

enum tt_bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// The static evaluation an entry keeps: a 16-bit number, this value when there is none (also for an evaluation
// too large for the field).
constexpr int TT_NO_EVAL = -32768;

// One entry, taken apart: what a store writes and a probe reads.
struct tt_entry {
  uint32_t check;  // low 32 bits of the key
  int32_t score;   // from the node's view; mate scores relative to the node
  uint8_t from;    // best move: squares (mailbox indices) and kind; from == 0 when there is none
  uint8_t to;
  uint8_t kind;
  int8_t depth;   // remaining depth of the search that produced the entry
  uint8_t bound;  // tt_bound
  uint8_t generation;
  int16_t static_eval;  // TT_NO_EVAL when none was stored
};

// One entry as it lies in the table (see above): touched only through tt_load_slot and tt_save_slot.
struct tt_slot {
  uint64_t key_word;   // (check << 32 | score) XOR tt_mix(data_word)
  uint64_t data_word;  // from, to, kind, depth, bound, generation, static evaluation, low byte first
};
static_assert(sizeof(tt_slot) == 16);

constexpr int BUCKET_ENTRIES = 4;
struct alignas(64) tt_bucket {
  tt_slot entry[BUCKET_ENTRIES];
};
static_assert(sizeof(tt_bucket) == 64);

// The option's range in megabytes; 0 means no table.
constexpr int DEFAULT_HASH_MB = 16;
constexpr int MAX_HASH_MB = 65536;
// An entry loses this much of its depth's worth for every search generation it is older than the current one.
constexpr int AGE_WEIGHT = 8;
// hashfull is estimated from this many buckets at the start of the table.
constexpr std::size_t HASHFULL_SAMPLE_BUCKETS = 250;

// The buckets are mapped from the system as whole pages: they arrive zero-filled and take memory only when first
// written, so a table of any size is ready at once, and clearing a large one hands its pages back (tt_clear).
struct mapped_buckets_release {
  std::size_t bytes = 0;
  void operator()(tt_bucket* buckets) const;
};

struct transposition_table {
  std::unique_ptr<tt_bucket[], mapped_buckets_release> buckets;
  std::size_t bucket_count = 0;
  int size_mb = 0;
  uint8_t generation = 0;
};

// What a probe found.
struct tt_hit {
  bool found = false;
  int score = 0;  // converted to the probing node's ply
  int depth = 0;
  tt_bound bound = BOUND_NONE;
  move_entry move{};  // from == 0: no move stored
  int static_eval = TT_NO_EVAL;
};

// Allocates a table of `megabytes` (0: none) and clears it. On failure the table is left as it was and the
// reason is returned; on success the result is empty.
std::string tt_resize(transposition_table* table, int megabytes);
// The same with the memory the machine has available given (0: unknown, nothing refused for it). A table that
// does not fit in it is refused: even where the system would promise the memory, clearing the table would then
// exhaust it and get the process killed.
std::string tt_resize(transposition_table* table, int megabytes, std::size_t available_bytes);
// Empties every entry and restarts the generations.
void tt_clear(transposition_table* table);
// A new search: entries written from now on are the newest.
void tt_new_search(transposition_table* table);
// The bucket of a key: the high bits of key * bucket_count, so every bucket count spreads the keys evenly.
inline std::size_t tt_bucket_index(const transposition_table* table, uint64_t key) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(key) * table->bucket_count) >> 64);
}
// Asks the processor to bring the key's bucket into the cache, as soon as a move has made the key known: the probe
// of the node below then does not wait for memory. Changes nothing (a null table or one of size 0 does nothing).
inline void tt_prefetch(const transposition_table* table, uint64_t key) {
  if (table != nullptr && table->bucket_count > 0) __builtin_prefetch(&table->buckets[tt_bucket_index(table, key)]);
}
// Looks the key up (a null table or one of size 0 finds nothing); the score comes back relative to the root for a node
// at `search_ply`.
tt_hit tt_probe(const transposition_table* table, uint64_t key, int search_ply);
// Stores a node's result (a null table or one of size 0 keeps nothing). `score` is relative to the root (as the search
// returns it) and is converted to the node's view here. A move with from == 0 keeps the move an entry for the same key
// already holds. `static_eval` is the node's static evaluation, kept with the result (TT_NO_EVAL: none); an entry that
// stays because it is deeper keeps its own.
void tt_store(transposition_table* table, uint64_t key, int search_ply, int depth, tt_bound bound, int score,
              const move_entry& best, int static_eval = TT_NO_EVAL);
// Per mille of the sampled entries written by the current search (the UCI "hashfull" field).
int tt_hashfull(const transposition_table* table);

// The two words of a slot, read (each whole, relaxed) and taken apart. An empty slot comes back with BOUND_NONE;
// a slot whose words do not belong together comes back with a check that matches no key it was not written for
// (except by the chance every 32-bit check has), and one whose bound or score is out of range with BOUND_NONE.
tt_entry tt_load_slot(const tt_slot& slot);
// Writes the entry's two words (each whole, relaxed).
void tt_save_slot(tt_slot* slot, const tt_entry& e);
// The mix of the data word folded into the key word: a bijection in which every bit of the data word reaches
// every bit of the result.
constexpr uint64_t tt_mix(uint64_t x) {
  x ^= x >> 31;
  x *= 0x7FB5D329728EA185ULL;
  x ^= x >> 27;
  x *= 0x81DADEF4BC2DD44DULL;
  x ^= x >> 33;
  return x;
}

// Mate scores are kept relative to the node that stores them, so that a mate met again at another ply has the
// distance it has from there; scores within the mate bound are kept as they are.
int score_to_table(int score, int search_ply);
int score_from_table(int score, int search_ply);
