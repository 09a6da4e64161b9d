#include "search/transposition.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/board.h"
#include "core/memory.h"
#include "search/score.h"

namespace {

constexpr std::size_t BYTES_PER_MB = std::size_t{1} << 20;

uint32_t key_check(uint64_t key) { return static_cast<uint32_t>(key); }

// An evaluation outside the 16-bit field is kept as none.
int16_t eval_to_table(int static_eval) {
  return static_eval > TT_NO_EVAL && static_eval <= INT16_MAX ? static_cast<int16_t>(static_eval)
                                                              : static_cast<int16_t>(TT_NO_EVAL);
}

// Generations wrap at 256; the age is the distance forward from the entry's generation to the current one.
int age_of(const transposition_table* table, const tt_entry& e) {
  return static_cast<uint8_t>(table->generation - e.generation);
}

// A slot's words are shared by every search thread: each is read and written whole, without ordering (a torn
// pair is caught by the key check, see tt_load_slot). The table's words are never const objects: a probe through a
// const table reads them as the atomic reference it needs.
uint64_t load_word(const uint64_t& word) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
void save_word(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

// The largest score magnitude an entry can hold: a mate score counted from a node up to the deepest ply.
constexpr int64_t TT_SCORE_LIMIT = int64_t{MATE_VALUE} + 2 * MAX_PLY;

// The entry of a slot from its data word and its key word with the mix taken out.
tt_entry decode_slot(uint64_t data, uint64_t key) {
  tt_entry e;
  e.check = static_cast<uint32_t>(key >> 32);
  e.score = static_cast<int32_t>(static_cast<uint32_t>(key));
  e.from = static_cast<uint8_t>(data);
  e.to = static_cast<uint8_t>(data >> 8);
  e.kind = static_cast<uint8_t>(data >> 16);
  e.depth = static_cast<int8_t>(static_cast<uint8_t>(data >> 24));
  e.bound = static_cast<uint8_t>(data >> 32);
  e.generation = static_cast<uint8_t>(data >> 40);
  e.static_eval = static_cast<int16_t>(static_cast<uint16_t>(data >> 48));
  // Words that do not belong together may decode to anything: a bound or a score no store writes is no entry.
  if (e.bound > BOUND_EXACT || e.score > TT_SCORE_LIMIT || e.score < -TT_SCORE_LIMIT) e.bound = BOUND_NONE;
  return e;
}

}  // namespace

int score_to_table(int score, int search_ply) {
  if (score > MATE_BOUND) return score + search_ply;
  if (score < -MATE_BOUND) return score - search_ply;
  return score;
}

int score_from_table(int score, int search_ply) {
  if (score > MATE_BOUND) return score - search_ply;
  if (score < -MATE_BOUND) return score + search_ply;
  return score;
}

std::string tt_resize(transposition_table* table, int megabytes) {
  return tt_resize(table, megabytes, available_memory());
}

std::string tt_resize(transposition_table* table, int megabytes, std::size_t memory) {
  if (megabytes < 0 || megabytes > MAX_HASH_MB) return "hash size out of range";
  if (megabytes == 0) {
    table->buckets.reset();
    table->bucket_count = 0;
    table->size_mb = 0;
    table->generation = 0;
    return "";
  }
  const std::size_t bytes = static_cast<std::size_t>(megabytes) * BYTES_PER_MB;
  // The old table stays until the new one is allocated, so the new one must fit beside it.
  if (memory != 0 && bytes > memory) return "not enough memory for " + std::to_string(megabytes) + " MB";
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return "not enough memory for " + std::to_string(megabytes) + " MB";
  // Fresh pages read as zero: the new table is empty without a write.
  table->buckets = std::unique_ptr<tt_bucket[], mapped_buckets_release>(static_cast<tt_bucket*>(pages),
                                                                        mapped_buckets_release{bytes});
  table->bucket_count = bytes / sizeof(tt_bucket);
  table->size_mb = megabytes;
  table->generation = 0;
  return "";
}

void mapped_buckets_release::operator()(tt_bucket* buckets) const {
  if (buckets != nullptr) ::munmap(buckets, bytes);
}

void tt_clear(transposition_table* table) {
  table->generation = 0;
  if (table->bucket_count == 0) return;
  // A large table gives its pages back, to be zero-filled again when first touched (writing 16 GB of zeros took
  // 25 s); a small one is written over, which is quicker than faulting its pages in again.
  constexpr std::size_t RELEASE_FROM_BYTES = std::size_t{64} << 20;
  const std::size_t bytes = table->bucket_count * sizeof(tt_bucket);
  if (bytes >= RELEASE_FROM_BYTES && ::madvise(table->buckets.get(), bytes, MADV_DONTNEED) == 0) return;
  std::memset(static_cast<void*>(table->buckets.get()), 0, bytes);
}

void tt_new_search(transposition_table* table) { ++table->generation; }

tt_entry tt_load_slot(const tt_slot& slot) {
  const uint64_t data = load_word(slot.data_word);
  return decode_slot(data, load_word(slot.key_word) ^ tt_mix(data));
}

void tt_save_slot(tt_slot* slot, const tt_entry& e) {
  const uint64_t data = uint64_t{e.from} | uint64_t{e.to} << 8 | uint64_t{e.kind} << 16 |
                        uint64_t{static_cast<uint8_t>(e.depth)} << 24 | uint64_t{e.bound} << 32 |
                        uint64_t{e.generation} << 40 | uint64_t{static_cast<uint16_t>(e.static_eval)} << 48;
  const uint64_t key = (uint64_t{e.check} << 32 | static_cast<uint32_t>(e.score)) ^ tt_mix(data);
  save_word(slot->data_word, data);
  save_word(slot->key_word, key);
}

tt_hit tt_probe(const transposition_table* table, uint64_t key, int search_ply) {
  tt_hit hit;
  if (table == nullptr || table->bucket_count == 0) return hit;
  const tt_bucket& b = table->buckets[tt_bucket_index(table, key)];
  const uint32_t check = key_check(key);
  for (const tt_slot& slot : b.entry) {
    // The key check first: a slot of another key need not be taken apart.
    const uint64_t data = load_word(slot.data_word);
    const uint64_t key_word = load_word(slot.key_word) ^ tt_mix(data);
    if (static_cast<uint32_t>(key_word >> 32) != check) continue;
    const tt_entry e = decode_slot(data, key_word);
    if (e.bound == BOUND_NONE) continue;
    hit.found = true;
    hit.score = score_from_table(e.score, search_ply);
    hit.depth = e.depth;
    hit.bound = static_cast<tt_bound>(e.bound);
    hit.move = move_entry{e.from, e.to, 0, 0, e.kind};
    hit.static_eval = e.static_eval;
    // A mate too far from the root to be told in the score's range would come back as an ordinary score: only
    // the move is used then.
    if ((e.score > MATE_BOUND && hit.score <= MATE_BOUND) || (e.score < -MATE_BOUND && hit.score >= -MATE_BOUND)) {
      hit.score = 0;
      hit.bound = BOUND_NONE;
    }
    return hit;
  }
  return hit;
}

void tt_store(transposition_table* table, uint64_t key, int search_ply, int depth, tt_bound bound, int score,
              const move_entry& best, int static_eval) {
  if (table == nullptr || table->bucket_count == 0) return;
  tt_bucket& b = table->buckets[tt_bucket_index(table, key)];
  const uint32_t check = key_check(key);
  tt_entry held[BUCKET_ENTRIES];
  for (int i = 0; i < BUCKET_ENTRIES; ++i) held[i] = tt_load_slot(b.entry[i]);
  int target = -1;
  // The key's own entry is the first that carries it, as the probe reads it.
  for (int i = 0; i < BUCKET_ENTRIES; ++i)
    if (held[i].bound != BOUND_NONE && held[i].check == check) {
      target = i;
      break;
    }
  if (target >= 0) {
    tt_entry& e = held[target];
    if (e.generation == table->generation && depth < e.depth && !(bound == BOUND_EXACT && e.bound != BOUND_EXACT)) {
      // This search already stored a deeper result of the key (or an exact one where this is a bound): it stays,
      // and so does its move, unless it has none.
      if (e.from == 0 && best.from != 0) {
        e.from = static_cast<uint8_t>(best.from);
        e.to = static_cast<uint8_t>(best.to);
        e.kind = static_cast<uint8_t>(best.kind);
        tt_save_slot(&b.entry[target], e);
      }
      return;
    }
  } else {
    // The entry worth least: empty ones first, then shallow and old ones.
    int least = 0;
    for (int i = 0; i < BUCKET_ENTRIES; ++i) {
      const tt_entry& e = held[i];
      const int worth = e.bound == BOUND_NONE ? -1000 : e.depth - AGE_WEIGHT * age_of(table, e);
      if (target < 0 || worth < least) {
        target = i;
        least = worth;
      }
    }
  }
  tt_entry e = held[target];
  // The key's earlier best move stays when this result brings none (an upper bound has no best move).
  const bool keep_move = best.from == 0 && e.bound != BOUND_NONE && e.check == check && e.from != 0;
  e.check = check;
  e.score = score_to_table(score, search_ply);
  if (!keep_move) {
    e.from = static_cast<uint8_t>(best.from);
    e.to = static_cast<uint8_t>(best.to);
    e.kind = static_cast<uint8_t>(best.kind);
  }
  e.depth = static_cast<int8_t>(std::clamp(depth, -128, 127));
  e.bound = bound;
  e.generation = table->generation;
  e.static_eval = eval_to_table(static_eval);
  tt_save_slot(&b.entry[target], e);
}

int tt_hashfull(const transposition_table* table) {
  if (table->bucket_count == 0) return 0;
  const std::size_t sample = std::min(table->bucket_count, HASHFULL_SAMPLE_BUCKETS);
  int used = 0;
  for (std::size_t i = 0; i < sample; ++i)
    for (const tt_slot& slot : table->buckets[i].entry) {
      const tt_entry e = tt_load_slot(slot);
      if (e.bound != BOUND_NONE && e.generation == table->generation) ++used;
    }
  return static_cast<int>(used * 1000 / (sample * BUCKET_ENTRIES));
}
