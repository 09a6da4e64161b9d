// mivo-tuner: training positions reduced to sparse evaluation traces, the scaling constant, and Adam over the
// weights with the analytic gradient of the mean squared error.
#include "tuner/tuner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include "core/board.h"
#include "core/text.h"
#include "eval/position.h"
#include "eval/tuned_weights.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/movegen.h"
#include "search/iterate.h"
#include "search/tunables.h"

namespace {

// The sigmoid's base-10 form: sigmoid(K * eval / 400) = 1 / (1 + 10^(-K * eval / 400)).
constexpr double EVAL_SCALE = 400.0;
const double LN10 = std::log(10.0);

// The scan for K: from K_LOW to K_HIGH in steps of the factor K_FACTOR (short games adjudicated early can want a
// large K), then a golden-section search between the neighbours of the best step down to K_TOLERANCE.
constexpr double K_LOW = 0.01, K_HIGH = 100.0, K_FACTOR = 1.1, K_TOLERANCE = 1e-7;

// Adam's moment decay rates and the guard against division by zero.
constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;

// Lines read between two progress lines while loading.
constexpr int64_t LOAD_PROGRESS_LINES = 1000000;
// Progress lines during tuning.
constexpr int TUNING_REPORTS = 20;
// The linear form may differ from the engine's rounding by this much before the tuner warns.
constexpr double TRACE_TOLERANCE = 2.0;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int worker_count(int threads) {
  if (threads > 0) return threads;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// Runs body(first, last, worker) over the positions split into `threads` consecutive ranges, one thread each (the
// first on the calling thread).
template <typename Body>
void for_ranges(std::size_t count, int threads, Body body) {
  const int workers =
      static_cast<int>(std::clamp<std::size_t>(count, 1, static_cast<std::size_t>(std::max(threads, 1))));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers - 1));
  const auto range = [&](int i) {
    return std::pair<std::size_t, std::size_t>{
        count * static_cast<std::size_t>(i) / static_cast<std::size_t>(workers),
        count * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(workers)};
  };
  for (int i = 1; i < workers; ++i) {
    const auto [first, last] = range(i);
    pool.emplace_back([&body, first, last, i] { body(first, last, i); });
  }
  const auto [first, last] = range(0);
  body(first, last, 0);
  for (std::thread& t : pool) t.join();
}

bool read_real(const char* text, double low, double high, double* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (*end != '\0' || !(v >= low && v <= high)) return false;
  *out = v;
  return true;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Splits "<FEN> | <result>"; false when the line has no bar or its result is not 0, 0.5 or 1.
bool split_training_line(const std::string& line, std::string* fen, double* result) {
  const std::size_t bar = line.rfind('|');
  if (bar == std::string::npos) return false;
  const std::string value(trimmed(std::string_view(line).substr(bar + 1)));
  double r = 0.0;
  if (!read_real(value.c_str(), 0.0, 1.0, &r) || (r != 0.0 && r != 0.5 && r != 1.0)) return false;
  *fen = trimmed(std::string_view(line).substr(0, bar));
  *result = r;
  return !fen->empty();
}

// A capture of the side to move that wins material by the exchange estimate.
bool capture_wins_material(board_data* p) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i)
    if (list[i].captured != 0 && see_ge(p, list[i], 1)) return true;
  return false;
}

// Replaces `p` by the end of its quiescence main line (the selective search's, on a search state without a
// table). Returns false when the line ends in a mate score or in check.
bool walk_to_quiet(search_state* s, board_data* p) {
  static const search_request request;  // the selective search's settings, no table, no callbacks
  time_manager clock;
  start_clock(&clock, UINT64_MAX);
  start_search(s, p, request, &clock);
  s->search_depth = 0;
  const int score = pvs_qsearch(s, p, -INF_SCORE, INF_SCORE, -1);
  if (std::abs(score) > MATE_BOUND) return false;
  const ply_data& root = s->plies[0];
  for (int i = 0; i < root.pv_length; ++i) domove(root.pv[i], p);
  return in_check(p) == 0;
}

}  // namespace

std::string parse_tuner_arguments(int count, const char* const* words, tuner_options* out) {
  tuner_options o;
  if (count < 1 || words[0][0] == '\0' || words[0][0] == '-') return "no data file";
  o.data = words[0];
  for (int i = 1; i < count; ++i) {
    const std::string_view name = words[i];
    if (name == "--qsearch" || name == "--no-qsearch") {
      o.qsearch = name == "--qsearch";
      continue;
    }
    const char* value = i + 1 < count ? words[i + 1] : nullptr;
    const std::string_view text = value != nullptr ? value : "";
    bool read = false;
    if (name == "--epochs")
      read = read_count_into(text, 0, TUNER_MAX_EPOCHS, &o.epochs);
    else if (name == "--limit")
      read = read_count_into(text, 0, INT64_MAX, &o.limit);
    else if (name == "--threads")
      read = read_count_into(text, 1, TUNER_MAX_THREADS, &o.threads);
    else if (name == "--lr")
      read = read_real(value, TUNER_MIN_LEARNING_RATE, TUNER_MAX_LEARNING_RATE, &o.learning_rate);
    else if (name == "--l2")
      read = read_real(value, 0.0, TUNER_MAX_L2, &o.l2);
    else if (name == "--holdout")
      read = read_count_into(text, 0, TUNER_MAX_HOLDOUT, &o.holdout);
    else if (name == "--out" && !text.empty()) {
      o.output = text;
      read = true;
    }
    if (!read) return unreadable_option(name, value);
    ++i;  // the value
  }
  *out = o;
  return {};
}

tuner_weights current_weights() {
  tuner_weights w;
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    w.mg[i] = TUNED_WEIGHTS[i].mg;
    w.eg[i] = TUNED_WEIGHTS[i].eg;
  }
  return w;
}

void add_position(position_reader* reader, const std::string& fen, double result, bool qsearch, tuning_set* set) {
  board_data b{};
  init(&b, reader->history.get());
  if (!fen_setup(&b, fen).empty()) {
    ++set->counts.malformed;
    return;
  }
  if (count_legal_moves(&b) == 0) {
    ++set->counts.mate;
    return;
  }
  if (qsearch) {
    if (!walk_to_quiet(reader->search.get(), &b)) {
      ++set->counts.mate;
      return;
    }
  } else if (in_check(&b) != 0 || capture_wins_material(&b)) {
    ++set->counts.noisy;
    return;
  }

  eval_trace t;
  const int eval = evaluate_traced(&b, &t);
  tuning_position pos;
  pos.first_term = static_cast<uint32_t>(set->terms.size());
  for (int i = 0; i < WEIGHT_COUNT; ++i)
    if (t.coeff[i] != 0) set->terms.push_back({static_cast<uint16_t>(i), t.coeff[i]});
  pos.term_count = static_cast<uint32_t>(set->terms.size()) - pos.first_term;
  if (pos.term_count == 0 && t.scale == 0) {
    ++set->counts.settled;
    return;
  }
  pos.fixed_mg = t.fixed_mg;
  pos.fixed_eg = t.fixed_eg;
  pos.phase = t.phase;
  pos.scale = t.scale;
  pos.engine_eval = eval;
  pos.result = result;
  set->positions.push_back(pos);
  ++set->counts.used;
}

tuning_set split_holdout(tuning_set* set, int every) {
  tuning_set kept, held;
  kept.counts = set->counts;
  const auto append = [set](tuning_set* to, const tuning_position& pos) {
    tuning_position copy = pos;
    copy.first_term = static_cast<uint32_t>(to->terms.size());
    const auto first = set->terms.begin() + pos.first_term;
    to->terms.insert(to->terms.end(), first, first + pos.term_count);
    to->positions.push_back(copy);
  };
  for (std::size_t i = 0; i < set->positions.size(); ++i)
    append(every > 0 && i % static_cast<std::size_t>(every) == 0 ? &held : &kept, set->positions[i]);
  held.counts.used = static_cast<int64_t>(held.positions.size());
  kept.counts.used = static_cast<int64_t>(kept.positions.size());
  *set = std::move(kept);
  return held;
}

std::string load_positions(const std::string& path, int64_t limit, bool qsearch, tuning_set* set) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  position_reader reader;
  std::string line, fen;
  while ((limit == 0 || set->counts.lines < limit) && std::getline(in, line)) {
    if (trimmed(line).empty()) continue;
    ++set->counts.lines;
    double result = 0.0;
    if (!split_training_line(line, &fen, &result))
      ++set->counts.malformed;
    else
      add_position(&reader, fen, result, qsearch, set);
    if (set->counts.lines % LOAD_PROGRESS_LINES == 0)
      std::fprintf(stderr, "read %lld lines, %lld positions\n", static_cast<long long>(set->counts.lines),
                   static_cast<long long>(set->counts.used));
  }
  return {};
}

double linear_eval(const tuning_set& set, const tuning_position& pos, const tuner_weights& w) {
  double mg = pos.fixed_mg, eg = pos.fixed_eg;
  const trace_term* term = set.terms.data() + pos.first_term;
  for (uint32_t i = 0; i < pos.term_count; ++i) {
    mg += term[i].coeff * w.mg[term[i].index];
    eg += term[i].coeff * w.eg[term[i].index];
  }
  return (mg * pos.phase + eg * (PHASE_MAX - pos.phase) * pos.scale / SCALE_NORMAL) / PHASE_MAX;
}

double largest_trace_difference(const tuning_set& set) {
  const tuner_weights w = current_weights();
  double largest = 0.0;
  for (const tuning_position& pos : set.positions)
    largest = std::max(largest, std::abs(linear_eval(set, pos, w) - pos.engine_eval));
  return largest;
}

double win_probability(double eval, double k) { return 1.0 / (1.0 + std::exp(-k * eval * LN10 / EVAL_SCALE)); }

double mean_error(const tuning_set& set, const tuner_weights& w, double k, int threads) {
  if (set.positions.empty()) return 0.0;
  std::vector<double> partial(static_cast<std::size_t>(worker_count(threads)), 0.0);
  for_ranges(set.positions.size(), worker_count(threads), [&](std::size_t first, std::size_t last, int worker) {
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i) {
      const tuning_position& pos = set.positions[i];
      const double miss = pos.result - win_probability(linear_eval(set, pos, w), k);
      sum += miss * miss;
    }
    partial[static_cast<std::size_t>(worker)] = sum;
  });
  double total = 0.0;
  for (const double s : partial) total += s;
  return total / static_cast<double>(set.positions.size());
}

double fit_k(const tuning_set& set, const tuner_weights& w, int threads) {
  double best_k = K_LOW;
  double best_error = mean_error(set, w, best_k, threads);
  for (double k = K_LOW * K_FACTOR; k <= K_HIGH; k *= K_FACTOR) {
    const double e = mean_error(set, w, k, threads);
    if (e < best_error) {
      best_error = e;
      best_k = k;
    }
  }
  // Golden-section search between the steps on either side of the best one.
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double low = best_k / K_FACTOR, high = best_k * K_FACTOR;
  double x1 = high - ratio * (high - low), x2 = low + ratio * (high - low);
  double e1 = mean_error(set, w, x1, threads), e2 = mean_error(set, w, x2, threads);
  while (high - low > K_TOLERANCE * best_k) {
    if (e1 < e2) {
      high = x2;
      x2 = x1;
      e2 = e1;
      x1 = high - ratio * (high - low);
      e1 = mean_error(set, w, x1, threads);
    } else {
      low = x1;
      x1 = x2;
      e1 = e2;
      x2 = low + ratio * (high - low);
      e2 = mean_error(set, w, x2, threads);
    }
  }
  const double k = (low + high) / 2;
  return mean_error(set, w, k, threads) <= best_error ? k : best_k;
}

void error_gradient(const tuning_set& set, const tuner_weights& w, double k, int threads, tuner_weights* gradient) {
  *gradient = tuner_weights{};
  if (set.positions.empty()) return;
  const int workers = worker_count(threads);
  std::vector<tuner_weights> partial(static_cast<std::size_t>(workers));
  const double n = static_cast<double>(set.positions.size());
  for_ranges(set.positions.size(), workers, [&](std::size_t first, std::size_t last, int worker) {
    tuner_weights& g = partial[static_cast<std::size_t>(worker)];
    for (std::size_t i = first; i < last; ++i) {
      const tuning_position& pos = set.positions[i];
      const double sigma = win_probability(linear_eval(set, pos, w), k);
      // d/d eval of (result - sigma)^2 / n, then through the phase blend and the endgame scale.
      const double d_eval = -2.0 * (pos.result - sigma) * sigma * (1.0 - sigma) * k * LN10 / EVAL_SCALE / n;
      const double d_mg = d_eval * pos.phase / PHASE_MAX;
      const double d_eg =
          d_eval * (PHASE_MAX - pos.phase) * pos.scale / (static_cast<double>(SCALE_NORMAL) * PHASE_MAX);
      const trace_term* term = set.terms.data() + pos.first_term;
      for (uint32_t j = 0; j < pos.term_count; ++j) {
        g.mg[term[j].index] += d_mg * term[j].coeff;
        g.eg[term[j].index] += d_eg * term[j].coeff;
      }
    }
  });
  for (const tuner_weights& g : partial)
    for (int i = 0; i < WEIGHT_COUNT; ++i) {
      gradient->mg[i] += g.mg[i];
      gradient->eg[i] += g.eg[i];
    }
}

tuning_result tune_weights(const tuning_set& set, tuner_weights* w, double k, const tuning_run& run) {
  const tuner_weights start = *w;
  tuner_weights first_moment, second_moment, gradient;
  double decay1 = 1.0, decay2 = 1.0;  // beta1^t and beta2^t
  // Adam's step on one half of the weights, with the pull's gradient 2 * l2 * (w - start) added to the error's.
  const auto step = [&](std::array<double, WEIGHT_COUNT>& value, std::array<double, WEIGHT_COUNT>& m,
                        std::array<double, WEIGHT_COUNT>& v, const std::array<double, WEIGHT_COUNT>& g,
                        const std::array<double, WEIGHT_COUNT>& origin) {
    for (int i = 0; i < WEIGHT_COUNT; ++i) {
      const double grad = g[i] + 2.0 * run.l2 * (value[i] - origin[i]);
      m[i] = ADAM_BETA1 * m[i] + (1 - ADAM_BETA1) * grad;
      v[i] = ADAM_BETA2 * v[i] + (1 - ADAM_BETA2) * grad * grad;
      const double m_hat = m[i] / (1 - decay1);
      const double v_hat = v[i] / (1 - decay2);
      value[i] -= run.learning_rate * m_hat / (std::sqrt(v_hat) + ADAM_EPSILON);
    }
  };
  const bool validating = run.validation != nullptr && !run.validation->positions.empty();
  const auto held_out_error = [&](const tuner_weights& weights) {
    return validating ? mean_error(*run.validation, weights, k, run.threads) : 0.0;
  };
  // The best weights on the held-out positions so far, the starting ones first.
  tuner_weights best = *w;
  tuning_result result;
  result.validation_error = held_out_error(best);
  for (int epoch = 1; epoch <= run.epochs; ++epoch) {
    error_gradient(set, *w, k, run.threads, &gradient);
    decay1 *= ADAM_BETA1;
    decay2 *= ADAM_BETA2;
    step(w->mg, first_moment.mg, second_moment.mg, gradient.mg, start.mg);
    step(w->eg, first_moment.eg, second_moment.eg, gradient.eg, start.eg);
    const bool last = epoch == run.epochs;
    const bool reporting = run.report != nullptr && run.report_every > 0 && (epoch % run.report_every == 0 || last);
    double validation_error = 0.0;
    if (validating && (epoch % TUNER_VALIDATION_INTERVAL == 0 || last || reporting)) {
      validation_error = held_out_error(*w);
      if (validation_error < result.validation_error) {
        result.validation_error = validation_error;
        result.epoch = epoch;
        best = *w;
      }
    }
    if (reporting) run.report(epoch, mean_error(set, *w, k, run.threads), validation_error);
  }
  if (validating)
    *w = best;
  else
    result.epoch = run.epochs;
  result.error = mean_error(set, *w, k, run.threads);
  return result;
}

std::string tuned_weights_header(const tuner_weights& w, const std::string& data_name, int64_t positions,
                                 double error_before, double error_after) {
  std::ostringstream out;
  char line[256];
  out << "#pragma once\n#include \"eval/weights.h\"\n";
  std::snprintf(line, sizeof line, "%.6f -> %.6f", error_before, error_after);
  out << "// Generated by mivo-tuner from " << data_name << ", " << positions << " positions, error " << line
      << ". Do not edit by hand.\n";
  out << "inline constexpr std::array<weight_pair, WEIGHT_COUNT> TUNED_WEIGHTS = {{\n";
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    std::snprintf(line, sizeof line, "    {%ld, %ld},  // %s\n", std::lround(w.mg[i]), std::lround(w.eg[i]),
                  weight_names[i]);
    out << line;
  }
  out << "}};\n";
  return out.str();
}

int run_tuner(const tuner_options& options) {
  const auto start = std::chrono::steady_clock::now();
  const int threads = worker_count(options.threads);

  tuning_set set;
  const std::string refused = load_positions(options.data, options.limit, options.qsearch, &set);
  if (!refused.empty()) {
    std::fprintf(stderr, "mivo-tuner: %s\n", refused.c_str());
    return 1;
  }
  const load_counts& c = set.counts;
  std::printf("%lld lines: %lld positions used; skipped %lld malformed, %lld mate, %lld noisy, %lld settled (%.1f s)\n",
              static_cast<long long>(c.lines), static_cast<long long>(c.used), static_cast<long long>(c.malformed),
              static_cast<long long>(c.mate), static_cast<long long>(c.noisy), static_cast<long long>(c.settled),
              seconds_since(start));
  if (set.positions.empty()) {
    std::fprintf(stderr, "mivo-tuner: no position to tune on in %s\n", options.data.c_str());
    return 1;
  }

  const double difference = largest_trace_difference(set);
  std::printf("largest difference between the trace's linear form and the evaluation: %.2f%s\n", difference,
              difference > TRACE_TOLERANCE ? " (more than rounding: the trace misses part of the evaluation)" : "");

  const tuning_set held_out = split_holdout(&set, options.holdout);
  if (set.positions.empty()) {
    std::fprintf(stderr, "mivo-tuner: every position was held out of %s\n", options.data.c_str());
    return 1;
  }
  tuner_weights w = current_weights();
  const double k = fit_k(set, w, threads);
  const double before = mean_error(set, w, k, threads);
  const double held_before = mean_error(held_out, w, k, threads);
  std::printf("K = %.6f, error %.6f on %zu positions, %.6f on %zu held out (threads: %d, l2 %g)\n", k, before,
              set.positions.size(), held_before, held_out.positions.size(), threads, options.l2);
  std::fflush(stdout);

  const auto tuning_start = std::chrono::steady_clock::now();
  tuning_run run;
  run.epochs = options.epochs;
  run.learning_rate = options.learning_rate;
  run.l2 = options.l2;
  run.threads = threads;
  run.validation = &held_out;
  run.report_every = std::max(1, options.epochs / TUNING_REPORTS);
  run.report = [](int epoch, double error, double validation_error) {
    std::printf("epoch %d: error %.6f, held out %.6f\n", epoch, error, validation_error);
    std::fflush(stdout);
  };
  const tuning_result after = tune_weights(set, &w, k, run);
  std::printf("error %.6f -> %.6f, held out %.6f -> %.6f, weights of epoch %d of %d (%.1f s tuning, %.1f s in all)\n",
              before, after.error, held_before, after.validation_error, after.epoch, options.epochs,
              seconds_since(tuning_start), seconds_since(start));

  std::ofstream out(options.output, std::ios::binary);
  out << tuned_weights_header(w, options.data, static_cast<int64_t>(set.positions.size()), before, after.error);
  out.close();
  if (!out) {
    std::fprintf(stderr, "mivo-tuner: cannot write %s\n", options.output.c_str());
    return 1;
  }
  std::printf("wrote %s\n", options.output.c_str());
  return 0;
}
