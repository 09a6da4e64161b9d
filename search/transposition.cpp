#include "search/transposition.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "search/search.h"

namespace {

constexpr std::size_t BYTES_PER_MB = std::size_t{1} << 20;

// The bucket of a key: the high bits of key * bucket_count, so every bucket count spreads the keys evenly.
std::size_t bucket_index(const transposition_table* table, uint64_t key) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(key) * table->bucket_count) >> 64);
}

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

}  // namespace

std::size_t available_memory() {
  // MemAvailable counts the free memory plus what the system can reclaim at once (caches); it is what a new
  // allocation can really be given without another process being pushed out.
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char name[64];
    unsigned long long kilobytes = 0;
    std::size_t found = 0;
    while (std::fscanf(f, "%63s %llu kB", name, &kilobytes) == 2) {
      if (std::strcmp(name, "MemAvailable:") == 0) {
        found = static_cast<std::size_t>(kilobytes) * 1024;
        break;
      }
    }
    std::fclose(f);
    if (found != 0) return found;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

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
  const std::size_t count = bytes / sizeof(tt_bucket);
  tt_bucket* fresh = new (std::nothrow) tt_bucket[count];
  if (fresh == nullptr) return "not enough memory for " + std::to_string(megabytes) + " MB";
  table->buckets.reset(fresh);
  table->bucket_count = count;
  table->size_mb = megabytes;
  tt_clear(table);
  return "";
}

void tt_clear(transposition_table* table) {
  if (table->bucket_count > 0) std::memset(table->buckets.get(), 0, table->bucket_count * sizeof(tt_bucket));
  table->generation = 0;
}

void tt_new_search(transposition_table* table) { ++table->generation; }

tt_hit tt_probe(const transposition_table* table, uint64_t key, int search_ply) {
  tt_hit hit;
  if (table == nullptr || table->bucket_count == 0) return hit;
  const tt_bucket& b = table->buckets[bucket_index(table, key)];
  const uint32_t check = key_check(key);
  for (const tt_entry& e : b.entry) {
    if (e.bound == BOUND_NONE || e.check != check) continue;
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
  tt_bucket& b = table->buckets[bucket_index(table, key)];
  const uint32_t check = key_check(key);
  tt_entry* target = nullptr;
  // The key's own entry is the first that carries it, as the probe reads it.
  for (tt_entry& e : b.entry)
    if (e.bound != BOUND_NONE && e.check == check) {
      target = &e;
      break;
    }
  if (target != nullptr && target->generation == table->generation && depth < target->depth &&
      !(bound == BOUND_EXACT && target->bound != BOUND_EXACT)) {
    // This search already stored a deeper result of the key (or an exact one where this is a bound): it stays,
    // and so does its move, unless it has none.
    if (target->from == 0 && best.from != 0) {
      target->from = static_cast<uint8_t>(best.from);
      target->to = static_cast<uint8_t>(best.to);
      target->kind = static_cast<uint8_t>(best.kind);
    }
    return;
  }
  if (target == nullptr) {
    // The entry worth least: empty ones first, then shallow and old ones.
    int least = 0;
    for (tt_entry& e : b.entry) {
      const int worth = e.bound == BOUND_NONE ? -1000 : e.depth - AGE_WEIGHT * age_of(table, e);
      if (target == nullptr || worth < least) {
        target = &e;
        least = worth;
      }
    }
  } else if (best.from == 0 && target->from != 0) {
    // The key's earlier best move stays when this result brings none (an upper bound has no best move).
    tt_entry kept = *target;
    kept.score = score_to_table(score, search_ply);
    kept.depth = static_cast<int8_t>(std::clamp(depth, -128, 127));
    kept.bound = bound;
    kept.generation = table->generation;
    kept.static_eval = eval_to_table(static_eval);
    *target = kept;
    return;
  }
  tt_entry e{};
  e.check = check;
  e.score = score_to_table(score, search_ply);
  e.from = static_cast<uint8_t>(best.from);
  e.to = static_cast<uint8_t>(best.to);
  e.kind = static_cast<uint8_t>(best.kind);
  e.depth = static_cast<int8_t>(std::clamp(depth, -128, 127));
  e.bound = bound;
  e.generation = table->generation;
  e.static_eval = eval_to_table(static_eval);
  *target = e;
}

int tt_hashfull(const transposition_table* table) {
  if (table->bucket_count == 0) return 0;
  const std::size_t sample = std::min(table->bucket_count, HASHFULL_SAMPLE_BUCKETS);
  int used = 0;
  for (std::size_t i = 0; i < sample; ++i)
    for (const tt_entry& e : table->buckets[i].entry)
      if (e.bound != BOUND_NONE && e.generation == table->generation) ++used;
  return static_cast<int>(used * 1000 / (sample * BUCKET_ENTRIES));
}
