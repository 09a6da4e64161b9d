// The UCI option table and the two things it drives: the handshake's option lines and "setoption".
#include "uci/options.h"

#include <algorithm>
#include <memory>
#include <cstdint>
#include <optional>

#include "core/text.h"
#include "eval/nnue/embedded_net.h"
#include "search/iterate.h"
#include "uci/engine_book.h"
#include "uci/log.h"
#include "uci/settings.h"

namespace {

// The part of a spin value that is read as a number.
constexpr std::size_t NUMBER_WORD_LIMIT = 31;

// The acknowledgements go to the log only: standard output under UCI carries the protocol.
void ok_960(engine_settings&, int on) { log_protocol_text(on ? "Chess 960\nok 960\n" : "Chess 960\n"); }

// The option switches the whole log: the protocol records and the search records alike.
void logging_switched(engine_settings&, int on) {
  set_log_protocol(on != 0);
  set_logging(on != 0);
  log_protocol_text("ok logging\n");
}

void number_read(engine_settings&, int v) { log_protocol_text("\nk: " + std::to_string(v) + "\n"); }

// The "Hash" setting was written: the table follows it, or the setting goes back to the size the table kept.
void hash_set(engine_settings& settings, int) {
  if (!resize_engine_table(settings.hash_mb)) settings.hash_mb = engine_table().size_mb;
}

void clear_hash(engine_settings&) { tt_clear(&engine_table()); }

// The "Threads" setting was written: the pool follows it, and the setting is the threads the pool could make.
void threads_set(engine_settings& settings, int) {
  resize_engine_pool(settings.threads);
  settings.threads = engine_pool().threads();
}

// The book follows its switch and its file at once, so that a file that cannot be used is reported right away.
void book_changed(engine_settings& settings, int) { load_engine_book(settings); }

// The network follows its file at once, so that a file that cannot be used is reported right away.
void eval_file_changed(engine_settings& settings, int) {
  if (!load_engine_network(settings.eval_file)) settings.eval_file.clear();
}

// Research Value is kept for interfaces that send it; the search does not read it.
constexpr uci_option options[] = {
    {"OwnBook", "useInternalOpeningBook", option_type::check, 0, 0, 1, &engine_settings::own_book, nullptr, nullptr,
     book_changed},
    {"Book File", nullptr, option_type::string, 0, 0, 0, nullptr, &engine_settings::book_file, nullptr, book_changed},
    {"Book Depth", nullptr, option_type::spin, 0, 0, MAX_BOOK_DEPTH, &engine_settings::book_depth, nullptr, nullptr,
     nullptr},
    {"Book Random", nullptr, option_type::check, 1, 0, 1, &engine_settings::book_random, nullptr, nullptr, nullptr},
    // The protocol's own name ("Ponder"), which interfaces look for; "ponder" is taken as well.
    {"Ponder", "ponder", option_type::check, 1, 0, 1, &engine_settings::ponder, nullptr, nullptr, nullptr},
    {"Quiescent Search", nullptr, option_type::check, 1, 0, 1, &engine_settings::quiescence, nullptr, nullptr, nullptr},
    {"Logging", nullptr, option_type::check, 1, 0, 1, &engine_settings::logging, nullptr, nullptr, logging_switched},
    {"NullMove Reduction", nullptr, option_type::spin, 1, 0, MAX_NULL_MOVE_REDUCTION,
     &engine_settings::null_move_reduction, nullptr, nullptr, number_read},
    {"Research Value", nullptr, option_type::spin, 50, 0, 150, &engine_settings::research_value, nullptr, nullptr,
     number_read},
    {"UCI_Chess960", nullptr, option_type::check, 0, 0, 1, &engine_settings::chess960, nullptr, nullptr, ok_960},
    {"Hash", nullptr, option_type::spin, DEFAULT_HASH_MB, 0, MAX_HASH_MB, &engine_settings::hash_mb, nullptr, nullptr,
     hash_set},
    {"Clear Hash", nullptr, option_type::button, 0, 0, 0, nullptr, nullptr, clear_hash, nullptr},
    // Search threads, the main one included (lazy SMP; the classic search always runs alone).
    {"Threads", nullptr, option_type::spin, 1, 1, MAX_SEARCH_THREADS, &engine_settings::threads, nullptr, nullptr,
     threads_set},
    // Root lines reported per iteration, best first (the answer is the first line's move).
    {"MultiPV", nullptr, option_type::spin, 1, 1, MAX_MULTIPV, &engine_settings::multipv, nullptr, nullptr, nullptr},
    // ms taken off the clock (and off a fixed move time) on every move for the interface's delays.
    {"Move Overhead", nullptr, option_type::spin, DEFAULT_MOVE_OVERHEAD_MS, 0, MAX_MOVE_OVERHEAD_MS,
     &engine_settings::move_overhead, nullptr, nullptr, nullptr},
    // Every score of the info lines followed by "wdl W D L": the side to move's chances in per mille.
    {"UCI_ShowWDL", nullptr, option_type::check, 0, 0, 1, &engine_settings::show_wdl, nullptr, nullptr, nullptr},
    // Playing strength for people: UCI_Elo while UCI_LimitStrength is on, Skill Level below its top on its own
    // (each level stands for an Elo of the same scale); when both limit, the weaker plays.
    {"UCI_LimitStrength", nullptr, option_type::check, 0, 0, 1, &engine_settings::limit_strength, nullptr, nullptr,
     nullptr},
    {"UCI_Elo", nullptr, option_type::spin, MAX_STRENGTH_ELO, MIN_STRENGTH_ELO, MAX_STRENGTH_ELO,
     &engine_settings::uci_elo, nullptr, nullptr, nullptr},
    {"Skill Level", nullptr, option_type::spin, MAX_SKILL_LEVEL, 0, MAX_SKILL_LEVEL, &engine_settings::skill_level,
     nullptr, nullptr, nullptr},
    {"UCI_AnalyseMode", nullptr, option_type::check, 0, 0, 1, &engine_settings::analyse_mode, nullptr, nullptr,
     nullptr},
    // The search as it was before the selective search, kept for comparison.
    {"Classic Mode", nullptr, option_type::check, 0, 0, 1, &engine_settings::classic, nullptr, nullptr, nullptr},
    // The evaluation: the neural network (the embedded one, or that of EvalFile), or the tapered evaluation.
    {"Use NNUE", nullptr, option_type::check, NNUE_BY_DEFAULT, 0, 1, &engine_settings::use_nnue, nullptr, nullptr,
     nullptr},
    {"EvalFile", nullptr, option_type::string, 0, 0, 0, nullptr, &engine_settings::eval_file, nullptr,
     eval_file_changed},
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

namespace {

// The network "EvalFile" loaded (null: none, the embedded one serves).
std::unique_ptr<nnue_network>& loaded_network() {
  static std::unique_ptr<nnue_network> net;
  return net;
}

}  // namespace

const nnue_network* engine_network() {
  const std::unique_ptr<nnue_network>& loaded = loaded_network();
  return loaded != nullptr ? loaded.get() : embedded_network();
}

bool load_engine_network(const std::string& path) {
  std::unique_ptr<nnue_network>& loaded = loaded_network();
  if (path.empty()) {
    loaded.reset();
    return true;
  }
  auto net = std::make_unique<nnue_network>();
  const std::string refused = nnue_load_file(path, net.get());
  if (!refused.empty()) {
    std::printf("info string EvalFile %s not used (%s): the embedded net evaluates\n", path.c_str(), refused.c_str());
    loaded.reset();
    return false;
  }
  loaded = std::move(net);
  return true;
}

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

void print_options(std::span<const uci_option> table, const engine_settings& settings, FILE* out) {
  for (const uci_option& o : table) {
    std::fprintf(out, "option name %s type %s", o.name, type_name(o.type));
    switch (o.type) {
      case option_type::check:
        std::fprintf(out, " default %s", settings.*o.value != 0 ? "true" : "false");
        break;
      case option_type::spin:
        std::fprintf(out, " default %d min %d max %d", settings.*o.value, o.min, o.max);
        break;
      case option_type::string:
        std::fprintf(out, " default %s", (settings.*o.text).empty() ? "<empty>" : (settings.*o.text).c_str());
        break;
      case option_type::button:
        break;
    }
    std::fprintf(out, "\n");
  }
}

namespace {

// Option names are compared without regard to case, as the protocol has them.
bool same_name(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// "<name> value <value> refused: <needed>; keeping <current>", the value shown up to NUMBER_WORD_LIMIT characters.
std::string refused_value(const uci_option& o, std::string_view value, const std::string& needed,
                          const std::string& current) {
  return std::string(o.name) + " value " + std::string(value.substr(0, NUMBER_WORD_LIMIT)) + " refused: " + needed +
         "; keeping " + current;
}

}  // namespace

bool set_option(std::span<const uci_option> table, engine_settings* settings, std::string_view name,
                std::string_view value, std::string* refusal) {
  for (const uci_option& o : table) {
    if (!same_name(name, o.name) && (o.alias == nullptr || !same_name(name, o.alias))) continue;
    const std::string_view text = trim_blanks(value);
    std::string refused;
    int written = 0;
    switch (o.type) {
      case option_type::check:
        if (text == "true" || text == "false")
          settings->*o.value = written = text == "true" ? 1 : 0;
        else
          refused = refused_value(o, text, "true or false is needed", settings->*o.value != 0 ? "true" : "false");
        break;
      case option_type::spin:
        if (const std::optional<int64_t> n = read_whole_number(text); n && *n >= o.min && *n <= o.max)
          settings->*o.value = written = static_cast<int>(*n);
        else
          refused = refused_value(
              o, text, "a whole number from " + std::to_string(o.min) + " to " + std::to_string(o.max) + " is needed",
              std::to_string(settings->*o.value));
        break;
      case option_type::string:
        settings->*o.text = text == "<empty>" ? std::string() : std::string(text);
        break;
      case option_type::button:
        o.press(*settings);
        break;
    }
    if (refusal != nullptr) *refusal = refused;
    if (refused.empty() && o.after != nullptr) o.after(*settings, written);
    return true;
  }
  if (refusal != nullptr) refusal->clear();
  return false;
}
