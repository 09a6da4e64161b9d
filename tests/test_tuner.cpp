// mivo-tuner: reading training positions into sparse traces, the scaling constant, the gradient, Adam and the
// generated header.
// GCC 12 reports a false "may be used uninitialized" inside std::regex's std::function when the sanitizers are
// on (-O1 -fsanitize=address,undefined); the regex code is the standard library's, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "eval/trace.h"
#include "eval/tuned_weights.h"
#include "pipe_session.h"
#include "position_fixture.h"
#include "search/datagen.h"
#include "tuner/tuner.h"

namespace {

// A training file from a few quick self-play games, made once for the whole suite.
class Tuner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mivo_fixture::startup();
    dir_ = new mivo_test::scratch_dir;
    datagen_options o;
    o.output = dir_->file("train.txt");
    o.format = datagen_format::text;
    o.games = 6;
    o.nodes = 300;
    o.seed = 11;
    ASSERT_EQ(run_datagen(o), 0);
    set_ = new tuning_set;
    ASSERT_EQ(load_positions(o.output, 0, true, set_), "");
  }
  static void TearDownTestSuite() {
    delete set_;
    delete dir_;
  }
  static std::string data_file() { return dir_->file("train.txt"); }
  static const tuning_set& set() { return *set_; }

 private:
  static inline mivo_test::scratch_dir* dir_ = nullptr;
  static inline tuning_set* set_ = nullptr;
};

// The weights of a TUNED_WEIGHTS header: each `{mg, eg},  // name` line in order.
struct header_weight {
  long mg, eg;
  std::string name;
};
std::vector<header_weight> read_header_weights(const std::string& text) {
  std::vector<header_weight> out;
  const std::regex row(R"(^    \{(-?\d+), (-?\d+)\},  // (\S+)$)");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) out.push_back({std::stol(m[1]), std::stol(m[2]), m[3]});
  }
  return out;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(TunerArguments, ReadsTheCommandLine) {
  struct argument_case {
    std::vector<const char*> words;
    bool accepted;
    const char* output;
    int epochs;
    double lr;
    int64_t limit;
    bool qsearch;
    int threads;
    double l2 = TUNER_DEFAULT_L2;
    int holdout = TUNER_DEFAULT_HOLDOUT;
  };
  const argument_case cases[] = {
      {{"d.txt"}, true, TUNER_DEFAULT_OUTPUT, TUNER_DEFAULT_EPOCHS, TUNER_DEFAULT_LEARNING_RATE, 0, true, 0},
      {{"d.txt", "--no-qsearch", "--out", "w.h", "--epochs", "7", "--lr", "0.5", "--limit", "900", "--threads", "3"},
       true, "w.h", 7, 0.5, 900, false, 3},
      {{"d.txt", "--no-qsearch", "--qsearch"}, true, TUNER_DEFAULT_OUTPUT, TUNER_DEFAULT_EPOCHS,
       TUNER_DEFAULT_LEARNING_RATE, 0, true, 0},
      {{"d.txt", "--l2", "1e-6", "--holdout", "0"}, true, TUNER_DEFAULT_OUTPUT, TUNER_DEFAULT_EPOCHS,
       TUNER_DEFAULT_LEARNING_RATE, 0, true, 0, 1e-6, 0},
      {{"d.txt", "--holdout", "4", "--l2", "0"}, true, TUNER_DEFAULT_OUTPUT, TUNER_DEFAULT_EPOCHS,
       TUNER_DEFAULT_LEARNING_RATE, 0, true, 0, 0.0, 4},
      {{}, false, "", 0, 0, 0, false, 0},
      {{"--epochs", "3"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--epochs"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--epochs", "-1"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--lr", "0"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--lr", "fast"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--threads", "0"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--l2", "-1"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--holdout", "x"}, false, "", 0, 0, 0, false, 0},
      {{"d.txt", "--batch", "5"}, false, "", 0, 0, 0, false, 0},
  };
  for (const argument_case& c : cases) {
    tuner_options o;
    o.epochs = -5;  // left alone on refusal
    const std::string refused = parse_tuner_arguments(static_cast<int>(c.words.size()), c.words.data(), &o);
    const std::string shown = c.words.empty() ? "(none)" : c.words.back();
    ASSERT_EQ(refused.empty(), c.accepted) << shown << ": " << refused;
    if (!c.accepted) {
      EXPECT_EQ(o.epochs, -5) << shown;
      continue;
    }
    EXPECT_EQ(o.data, "d.txt");
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(o.epochs, c.epochs);
    EXPECT_DOUBLE_EQ(o.learning_rate, c.lr);
    EXPECT_EQ(o.limit, c.limit);
    EXPECT_EQ(o.qsearch, c.qsearch);
    EXPECT_EQ(o.threads, c.threads);
    EXPECT_DOUBLE_EQ(o.l2, c.l2);
    EXPECT_EQ(o.holdout, c.holdout);
  }
}

// Every line of the file is read; the sparse traces, put through the linear form with the engine's weights,
// give evaluate_traced's value within rounding.
TEST_F(Tuner, SparseTracesReproduceTheEvaluation) {
  std::ifstream in(data_file());
  int64_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  const load_counts& c = set().counts;
  EXPECT_EQ(c.lines, lines);
  EXPECT_EQ(c.malformed, 0);
  EXPECT_EQ(c.used + c.mate + c.noisy + c.settled, c.lines);
  ASSERT_GT(c.used, 100);
  EXPECT_EQ(static_cast<int64_t>(set().positions.size()), c.used);
  EXPECT_LE(largest_trace_difference(set()), 2.0);
  for (const tuning_position& pos : set().positions) {
    ASSERT_GT(pos.term_count, 0u);
    ASSERT_LE(pos.first_term + pos.term_count, set().terms.size());
    ASSERT_TRUE(pos.result == 0.0 || pos.result == 0.5 || pos.result == 1.0);
  }
}

// With --qsearch a position is replaced by the end of its quiescence line; without it, positions in check or with
// a winning capture are left out and quiet ones kept as they are.
TEST(TunerPositions, QuiescenceLineOrNoisyFilter) {
  mivo_fixture::startup();
  struct position_case {
    const char* fen;
    bool qsearch;
    bool kept;
    int queens, pawns, tempo;  // the kept trace's coefficients of these weights
  };
  const position_case cases[] = {
      // exd5 wins the queen: the quiescence line ends after it, with black to move.
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", true, true, 0, 1, -1},
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", false, false, 0, 0, 0},
      // Quiet: kept as it is by both.
      {"4k3/8/q7/8/4P3/8/8/4K3 w - - 0 1", true, true, -1, 1, 1},
      {"4k3/8/q7/8/4P3/8/8/4K3 w - - 0 1", false, true, -1, 1, 1},
      // In check.
      {"4k3/8/8/q7/4P3/8/8/4K3 w - - 0 1", false, false, 0, 0, 0},
      // Checkmated: no legal move.
      {"4k3/8/8/8/8/8/5PPP/r5K1 w - - 0 1", true, false, 0, 0, 0},
  };
  for (const position_case& c : cases) {
    tuning_set set;
    position_reader reader;
    add_position(&reader, c.fen, 1.0, c.qsearch, &set);
    ASSERT_EQ(set.positions.size(), c.kept ? 1u : 0u) << c.fen << (c.qsearch ? " qsearch" : "");
    if (!c.kept) continue;
    int coeff[WEIGHT_COUNT] = {};
    const tuning_position& pos = set.positions[0];
    for (uint32_t i = 0; i < pos.term_count; ++i) coeff[set.terms[pos.first_term + i].index] = set.terms[pos.first_term + i].coeff;
    EXPECT_EQ(coeff[QUEEN_VALUE], c.queens) << c.fen;
    EXPECT_EQ(coeff[PAWN_VALUE], c.pawns) << c.fen;
    EXPECT_EQ(coeff[TEMPO], c.tempo) << c.fen;
    EXPECT_EQ(pos.result, 1.0);
  }
}

TEST_F(Tuner, FittedScalingConstantIsAMinimum) {
  const tuner_weights w = current_weights();
  const double k = fit_k(set(), w, 2);
  ASSERT_GT(k, 0.0);
  const double e = mean_error(set(), w, k, 2);
  for (const double delta : {0.01, 0.001}) {
    EXPECT_LE(e, mean_error(set(), w, k + delta, 2)) << "K " << k << " + " << delta;
    EXPECT_LE(e, mean_error(set(), w, k - delta, 2)) << "K " << k << " - " << delta;
  }
}

// The analytic gradient against central differences of the error, for the weights that move it most and a few
// fixed ones.
TEST_F(Tuner, GradientMatchesFiniteDifferences) {
  const tuner_weights w = current_weights();
  const double k = 1.2;
  tuner_weights g;
  error_gradient(set(), w, k, 2, &g);
  int steepest_mg = 0, steepest_eg = 0;
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    if (std::abs(g.mg[i]) > std::abs(g.mg[steepest_mg])) steepest_mg = i;
    if (std::abs(g.eg[i]) > std::abs(g.eg[steepest_eg])) steepest_eg = i;
  }
  ASSERT_GT(std::abs(g.mg[steepest_mg]), 0.0);
  constexpr double h = 0.01;
  for (const int id : {steepest_mg, steepest_eg, static_cast<int>(PAWN_VALUE), static_cast<int>(KNIGHT_VALUE),
                       static_cast<int>(TEMPO)}) {
    for (const bool endgame : {false, true}) {
      tuner_weights up = w, down = w;
      (endgame ? up.eg : up.mg)[id] += h;
      (endgame ? down.eg : down.mg)[id] -= h;
      const double numeric = (mean_error(set(), up, k, 1) - mean_error(set(), down, k, 1)) / (2 * h);
      const double analytic = (endgame ? g.eg : g.mg)[id];
      EXPECT_NEAR(analytic, numeric, 1e-4 * std::abs(numeric) + 1e-12)
          << weight_names[id] << (endgame ? " eg" : " mg");
    }
  }
}

// Splitting the positions over threads gives the same error and gradient as one thread.
TEST_F(Tuner, ThreadsAgreeWithOneThread) {
  const tuner_weights w = current_weights();
  const double one = mean_error(set(), w, 1.0, 1);
  EXPECT_NEAR(mean_error(set(), w, 1.0, 3), one, 1e-12 * one);
  tuner_weights g1, g3;
  error_gradient(set(), w, 1.0, 1, &g1);
  error_gradient(set(), w, 1.0, 3, &g3);
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    EXPECT_NEAR(g3.mg[i], g1.mg[i], 1e-9 * std::abs(g1.mg[i]) + 1e-18) << weight_names[i];
    EXPECT_NEAR(g3.eg[i], g1.eg[i], 1e-9 * std::abs(g1.eg[i]) + 1e-18) << weight_names[i];
  }
}

tuning_run quick_run(int epochs, double l2, const tuning_set* validation) {
  tuning_run run;
  run.epochs = epochs;
  run.learning_rate = 1.0;
  run.l2 = l2;
  run.threads = 2;
  run.validation = validation;
  return run;
}

// The largest distance of any weight from the engine's.
double largest_move(const tuner_weights& w) {
  double largest = 0.0;
  for (int i = 0; i < WEIGHT_COUNT; ++i)
    largest = std::max({largest, std::abs(w.mg[i] - TUNED_WEIGHTS[i].mg), std::abs(w.eg[i] - TUNED_WEIGHTS[i].eg)});
  return largest;
}

TEST_F(Tuner, AdamLowersTheError) {
  tuner_weights w = current_weights();
  const double k = fit_k(set(), w, 2);
  const double before = mean_error(set(), w, k, 2);
  const tuning_result after = tune_weights(set(), &w, k, quick_run(40, 0.0, nullptr));
  EXPECT_LT(after.error, before);
  EXPECT_DOUBLE_EQ(after.error, mean_error(set(), w, k, 2));
  EXPECT_EQ(after.epoch, 40);
  EXPECT_GT(largest_move(w), 0.0);
}

// The held-out positions are every Nth, each with its own trace: the two sets together are the original one.
TEST_F(Tuner, HoldOutTakesEveryNthPositionWithItsTrace) {
  tuning_set rest = set();
  const tuning_set held = split_holdout(&rest, 3);
  const std::size_t n = set().positions.size();
  ASSERT_GT(n, 6u);
  ASSERT_EQ(held.positions.size(), (n + 2) / 3);
  ASSERT_EQ(rest.positions.size(), n - held.positions.size());
  const tuner_weights w = current_weights();
  std::size_t next_held = 0, next_rest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool is_held = i % 3 == 0;
    const tuning_set& part = is_held ? held : rest;
    const tuning_position& pos = part.positions[is_held ? next_held++ : next_rest++];
    EXPECT_EQ(pos.result, set().positions[i].result) << i;
    EXPECT_EQ(linear_eval(part, pos, w), linear_eval(set(), set().positions[i], w)) << i;
  }
  tuning_set all = set();
  EXPECT_TRUE(split_holdout(&all, 0).positions.empty());
  EXPECT_EQ(all.positions.size(), n);
}

// The pull toward the starting weights keeps them closer than a free run of the same length does.
TEST_F(Tuner, PullKeepsWeightsNearTheStart) {
  tuner_weights free_weights = current_weights(), pulled = current_weights();
  const double k = fit_k(set(), free_weights, 2);
  tune_weights(set(), &free_weights, k, quick_run(200, 0.0, nullptr));
  tune_weights(set(), &pulled, k, quick_run(200, 1e-3, nullptr));
  EXPECT_GT(largest_move(free_weights), 20.0);
  EXPECT_LT(largest_move(pulled), largest_move(free_weights) / 2);
}

// With held-out positions the weights kept are those with the lowest held-out error seen, never worse than the
// starting weights; every measurement reported is at least that low.
std::vector<double> reported_validation;
TEST_F(Tuner, HeldOutErrorChoosesTheWeights) {
  tuning_set train = set();
  const tuning_set held = split_holdout(&train, 4);
  tuner_weights w = current_weights();
  const double k = fit_k(train, w, 2);
  const double start_error = mean_error(held, w, k, 2);
  tuning_run run = quick_run(300, 0.0, &held);
  reported_validation.clear();
  run.report_every = 10;
  run.report = [](int, double, double validation_error) { reported_validation.push_back(validation_error); };
  const tuning_result r = tune_weights(train, &w, k, run);
  EXPECT_DOUBLE_EQ(r.validation_error, mean_error(held, w, k, 2));
  EXPECT_DOUBLE_EQ(r.error, mean_error(train, w, k, 2));
  EXPECT_LE(r.validation_error, start_error);
  ASSERT_EQ(reported_validation.size(), 30u);
  for (const double v : reported_validation) EXPECT_LE(r.validation_error, v);
  EXPECT_GE(r.epoch, 0);
  EXPECT_LE(r.epoch, 300);
}

// The header reader agrees with the compiled header of the source tree, and reads back the rounded weights and
// every name from a generated one.
TEST(TunerHeader, WrittenWeightsReadBack) {
  const std::vector<header_weight> built = read_header_weights(file_text(std::string(MIVO_SOURCE_DIR) + "/eval/tuned_weights.h"));
  ASSERT_EQ(built.size(), static_cast<std::size_t>(WEIGHT_COUNT));
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    EXPECT_EQ(built[i].mg, TUNED_WEIGHTS[i].mg) << weight_names[i];
    EXPECT_EQ(built[i].eg, TUNED_WEIGHTS[i].eg) << weight_names[i];
  }

  tuner_weights w;
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    w.mg[i] = i * 1.37 - 200.4;
    w.eg[i] = -i * 0.61 + 3.5;
  }
  const std::string text = tuned_weights_header(w, "games.txt", 1234, 0.0912346, 0.0856789);
  EXPECT_EQ(text.rfind("#pragma once\n#include \"eval/weights.h\"\n", 0), 0u);
  EXPECT_NE(text.find("// Generated by mivo-tuner from games.txt, 1234 positions, error 0.091235 -> 0.085679."),
            std::string::npos);
  EXPECT_NE(text.find("inline constexpr std::array<weight_pair, WEIGHT_COUNT> TUNED_WEIGHTS = {{\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "}};\n");
  const std::vector<header_weight> read = read_header_weights(text);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(WEIGHT_COUNT));
  for (int i = 0; i < WEIGHT_COUNT; ++i) {
    EXPECT_EQ(read[i].mg, std::lround(w.mg[i])) << weight_names[i];
    EXPECT_EQ(read[i].eg, std::lround(w.eg[i])) << weight_names[i];
    EXPECT_EQ(read[i].name, weight_names[i]);
  }
}

// The program end to end: a few epochs on the training file write a header of every weight.
TEST_F(Tuner, ProgramWritesTheHeader) {
  const mivo_test::scratch_dir out;
  const std::string header = out.file("tuned.h");
  const std::string command = std::string(MIVO_TUNER_BINARY) + " " + data_file() + " --epochs 3 --threads 2 --out " +
                              header + " > " + out.file("log.txt") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << file_text(out.file("log.txt"));
  EXPECT_EQ(read_header_weights(file_text(header)).size(), static_cast<std::size_t>(WEIGHT_COUNT));
  EXPECT_NE(file_text(out.file("log.txt")).find("error"), std::string::npos);
  EXPECT_NE(std::system((std::string(MIVO_TUNER_BINARY) + " --epochs 3 2>/dev/null").c_str()), 0);
}

}  // namespace
