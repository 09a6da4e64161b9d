// The UCI option table and the two things it drives: the handshake's option lines and "setoption".
#include "uci/options.h"

#include <algorithm>

#include "core/text.h"
#include "search/iterate.h"
#include "uci/config.h"
#include "uci/engine_book.h"
#include "uci/log.h"
#include "uci/timectl.h"

namespace {

// The part of a spin value that is read as a number.
constexpr std::size_t NUMBER_WORD_LIMIT = 31;

void ok_960(int on) {
  std::printf("Chess 960\n");
  if (on) std::printf("ok 960\n");
}

// The option switches the whole log: the protocol records and the search records alike.
void logging_switched(int on) {
  log_protocol = on;
  std::printf("ok logging\n");
}

void number_read(int v) { std::printf("\nk: %d\n", v); }

// The "Hash" setting was written: the table follows it, or the setting goes back to the size the table kept.
void hash_set(int) {
  if (!resize_engine_table(hash_size)) hash_size = engine_table().size_mb;
}

void clear_hash() { tt_clear(&engine_table()); }

// The "Threads" setting was written: the pool follows it, and the setting is the threads the pool could make.
void threads_set(int) {
  resize_engine_pool(search_threads);
  search_threads = engine_pool().threads();
}

// The book follows its switch and its file at once, so that a file that cannot be used is reported right away.
void book_changed(int) { load_engine_book(); }

// Research Value is kept for interfaces that send it; the search does not read it.
constexpr uci_option options[] = {
    {"OwnBook", "useInternalOpeningBook", option_type::check, 0, 0, 1, &own_book, nullptr, nullptr, book_changed},
    {"Book File", nullptr, option_type::string, 0, 0, 0, nullptr, &book_file, nullptr, book_changed},
    {"Book Depth", nullptr, option_type::spin, 0, 0, MAX_BOOK_DEPTH, &book_depth, nullptr, nullptr, nullptr},
    {"Book Random", nullptr, option_type::check, 1, 0, 1, &book_random_pick, nullptr, nullptr, nullptr},
    {"ponder", "Ponder", option_type::check, 1, 0, 1, &ponder_mode, nullptr, nullptr, nullptr},
    {"Quiescent Search", nullptr, option_type::check, 1, 0, 1, &quiescence_search, nullptr, nullptr, nullptr},
    {"Logging", nullptr, option_type::check, 1, 0, 1, &logging, nullptr, nullptr, logging_switched},
    {"NullMove Reduction", nullptr, option_type::spin, 1, 0, MAX_NULL_MOVE_REDUCTION, &null_move_reduction, nullptr,
     nullptr, number_read},
    {"Research Value", nullptr, option_type::spin, 50, 0, 150, &research_value, nullptr, nullptr, number_read},
    {"UCI_Chess960", nullptr, option_type::check, 0, 0, 1, &chess960_mode, nullptr, nullptr, ok_960},
    {"Hash", nullptr, option_type::spin, DEFAULT_HASH_MB, 0, MAX_HASH_MB, &hash_size, nullptr, nullptr, hash_set},
    {"Clear Hash", nullptr, option_type::button, 0, 0, 0, nullptr, nullptr, clear_hash, nullptr},
    // Search threads, the main one included (lazy SMP; the classic search always runs alone).
    {"Threads", nullptr, option_type::spin, 1, 1, MAX_SEARCH_THREADS, &search_threads, nullptr, nullptr, threads_set},
    // Root lines reported per iteration, best first (the answer is the first line's move).
    {"MultiPV", nullptr, option_type::spin, 1, 1, MAX_MULTIPV, &multi_pv, nullptr, nullptr, nullptr},
    {"UCI_AnalyseMode", nullptr, option_type::check, 0, 0, 1, &analyse_mode, nullptr, nullptr, nullptr},
    // The search as it was before the selective search, kept for comparison.
    {"Classic Mode", nullptr, option_type::check, 0, 0, 1, &classic_mode, nullptr, nullptr, nullptr},
};

const char* type_name(option_type t) {
  switch (t) {
    case option_type::check:
      return "check";
    case option_type::spin:
      return "spin";
    case option_type::string:
      return "string";
    case option_type::button:
      return "button";
  }
  return "";
}

}  // namespace

std::span<const uci_option> engine_options() { return options; }

transposition_table& engine_table() {
  static transposition_table table;
  return table;
}

search_pool& engine_pool() {
  static search_pool pool;
  return pool;
}

bool resize_engine_pool(int threads) {
  if (harness_search_caps.max_threads > 0) threads = std::min(threads, harness_search_caps.max_threads);
  const std::string refused = engine_pool().resize(threads);
  if (refused.empty()) return true;
  std::printf("info string %d threads refused (%s): searching with %d\n", threads, refused.c_str(),
              engine_pool().threads());
  return false;
}

bool resize_engine_table(int megabytes) {
  transposition_table& table = engine_table();
  if (table.size_mb == megabytes && (megabytes == 0 || table.bucket_count > 0)) return true;
  const std::string refused = tt_resize(&table, megabytes);
  if (refused.empty()) return true;
  std::printf("info string hash table of %d MB refused (%s): keeping %d MB\n", megabytes, refused.c_str(),
              table.size_mb);
  return false;
}

void print_options(std::span<const uci_option> table, FILE* out) {
  for (const uci_option& o : table) {
    std::fprintf(out, "option name %s type %s", o.name, type_name(o.type));
    switch (o.type) {
      case option_type::check:
        std::fprintf(out, " default %s", *o.value != 0 ? "true" : "false");
        break;
      case option_type::spin:
        std::fprintf(out, " default %d min %d max %d", *o.value, o.min, o.max);
        break;
      case option_type::string:
        std::fprintf(out, " default %s", o.text->empty() ? "<empty>" : o.text->c_str());
        break;
      case option_type::button:
        break;
    }
    std::fprintf(out, "\n");
  }
}

bool set_option(std::span<const uci_option> table, std::string_view name, std::string_view value) {
  for (const uci_option& o : table) {
    if (name != o.name && (o.alias == nullptr || name != o.alias)) continue;
    std::string_view rest = value;
    const std::string_view word = next_word(rest);
    int written = 0;
    switch (o.type) {
      case option_type::check:
        if (word == "true" || word == "false") *o.value = word == "true" ? 1 : 0;
        written = *o.value;
        break;
      case option_type::spin:
        if (const std::optional<int> n = read_int(word.substr(0, NUMBER_WORD_LIMIT))) {
          *o.value = *n >= o.min && *n <= o.max ? *n : o.default_value;
          written = *n;
        } else {
          written = parse_int(word);
        }
        break;
      case option_type::string: {
        std::string_view text = value;
        while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
        while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
        *o.text = text == "<empty>" ? std::string() : std::string(text);
        break;
      }
      case option_type::button:
        o.press();
        break;
    }
    if (o.after != nullptr) o.after(written);
    return true;
  }
  return false;
}
