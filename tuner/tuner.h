// mivo-tuner: fits the evaluation's weights to game results (Texel's method). Every training position is reduced
// once to its evaluation trace, the weights' coefficients in the linear evaluation; the error is the mean square
// of (result - sigmoid(K * eval / 400)) over the positions, minimised over all weights at once by Adam with the
// full-batch analytic gradient.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eval/trace.h"
#include "eval/weights.h"
#include "movegen/makemove.h"
#include "search/search.h"

constexpr int TUNER_DEFAULT_EPOCHS = 2000;
constexpr double TUNER_DEFAULT_LEARNING_RATE = 1.0;  // centipawns per step, Adam's scale
// The pull toward the starting weights: the tuner minimises error + l2 * (sum of the squared differences from the
// starting weights, in centipawns). Weights that few positions decide (a king on the eighth rank in the middle
// game, a queen with no move) and the middle-game and endgame halves of terms seen mostly in one phase otherwise
// drift by hundreds of centipawns on noise.
constexpr double TUNER_DEFAULT_L2 = 1e-9;
// Every Nth position is held out of the fit and only measured: the weights of the epoch with the lowest error on
// the held-out positions are the ones written (0: no hold-out, the last epoch's weights).
constexpr int TUNER_DEFAULT_HOLDOUT = 10;
// Epochs between two measurements of the held-out error.
constexpr int TUNER_VALIDATION_INTERVAL = 10;
constexpr const char* TUNER_DEFAULT_OUTPUT = "eval/tuned_weights.h";
// Bounds of the command line's numbers.
constexpr uint64_t TUNER_MAX_EPOCHS = 100000000;
constexpr uint64_t TUNER_MAX_THREADS = 1024;
constexpr double TUNER_MIN_LEARNING_RATE = 1e-9, TUNER_MAX_LEARNING_RATE = 1e6;
constexpr double TUNER_MAX_L2 = 1.0;
constexpr uint64_t TUNER_MAX_HOLDOUT = 1000000;

struct tuner_options {
  std::string data;                          // training file, `<FEN> | <result>` lines
  std::string output = TUNER_DEFAULT_OUTPUT;
  int epochs = TUNER_DEFAULT_EPOCHS;
  double learning_rate = TUNER_DEFAULT_LEARNING_RATE;
  double l2 = TUNER_DEFAULT_L2;
  int holdout = TUNER_DEFAULT_HOLDOUT;  // every Nth position held out (0: none)
  int64_t limit = 0;     // positions read at most (0: all)
  bool qsearch = true;   // each position replaced by the end of its quiescence main line
  int threads = 0;       // worker threads for the error and the gradient (0: one per processor)
};

// Reads the command line after the program name: `<data-file> [--out FILE] [--epochs N] [--lr X] [--l2 X]
// [--holdout N] [--limit N] [--qsearch | --no-qsearch] [--threads N]`. Returns an empty string, or what is wrong with it.
std::string parse_tuner_arguments(int count, const char* const* words, tuner_options* out);

// One non-zero coefficient of a position's trace.
struct trace_term {
  uint16_t index;  // weight id
  int16_t coeff;
};

// A training position as the tuner keeps it: its trace terms (a run of tuning_set::terms), the parts the weights
// do not express, and the game's result.
struct tuning_position {
  uint32_t first_term = 0;
  uint32_t term_count = 0;
  int fixed_mg = 0, fixed_eg = 0;
  int phase = 0;
  int scale = SCALE_NORMAL;
  int engine_eval = 0;   // evaluate_traced's own value, white's view, for checking the linear form
  double result = 0.5;   // 1, 0.5 or 0 from white's view
};

// Why lines of a data file were not used.
struct load_counts {
  int64_t lines = 0;
  int64_t used = 0;
  int64_t malformed = 0;  // no "<FEN> | <result>", a FEN the checked reader refuses, or a result not 0, 0.5, 1
  int64_t mate = 0;       // no legal move, or the quiescence search found a mate or ended its line in check
  int64_t noisy = 0;      // without --qsearch: in check, or a capture that wins material
  int64_t settled = 0;    // settled without the weights (an all-zero trace with scale 0)
};

struct tuning_set {
  std::vector<trace_term> terms;
  std::vector<tuning_position> positions;
  load_counts counts;
};

// The weights as the tuner moves them: real numbers, middle game and endgame.
struct tuner_weights {
  std::array<double, WEIGHT_COUNT> mg{};
  std::array<double, WEIGHT_COUNT> eg{};
};

// The weights the engine is built with (TUNED_WEIGHTS).
tuner_weights current_weights();

// A move history and a search state for reading positions, reused from position to position.
struct position_reader {
  std::unique_ptr<history_entry[]> history = new_history();
  std::unique_ptr<search_state> search = std::make_unique<search_state>();
};

// Adds the position of `fen` with `result` to the set: with `qsearch` the end of its quiescence main line, else
// the position itself unless it is noisy. Counts what it skips in set->counts (not `lines`). The Zobrist keys must
// have been initialised.
void add_position(position_reader* reader, const std::string& fen, double result, bool qsearch, tuning_set* set);

// Moves every `every`-th position of the set (the 1st, the (every+1)-th, ...) with its trace terms into the returned
// set, the held-out positions; `every` 0 moves none.
tuning_set split_holdout(tuning_set* set, int every);

// Reads up to `limit` positions (0: all) of a data file into the set. Returns an empty string, or why the file
// cannot be read.
std::string load_positions(const std::string& path, int64_t limit, bool qsearch, tuning_set* set);

// The linear evaluation of a position with the weights, white's view, before rounding.
double linear_eval(const tuning_set& set, const tuning_position& pos, const tuner_weights& w);

// The largest difference between the linear evaluation with the engine's weights and evaluate_traced's own value.
double largest_trace_difference(const tuning_set& set);

// The win expectation of a white-view evaluation with scaling constant k.
double win_probability(double eval, double k);

// Mean squared error of the win expectations against the results.
double mean_error(const tuning_set& set, const tuner_weights& w, double k, int threads);

// The scaling constant that minimises the error with the given weights (a scan, then a golden-section search).
double fit_k(const tuning_set& set, const tuner_weights& w, int threads);

// The gradient of mean_error with respect to every weight.
void error_gradient(const tuning_set& set, const tuner_weights& w, double k, int threads, tuner_weights* gradient);

// How Adam runs. `report` (when not null) is called every `report_every` epochs with the epoch, the training error
// and the held-out error (0 without held-out positions).
using epoch_report = void (*)(int epoch, double error, double validation_error);
struct tuning_run {
  int epochs = TUNER_DEFAULT_EPOCHS;
  double learning_rate = TUNER_DEFAULT_LEARNING_RATE;
  double l2 = TUNER_DEFAULT_L2;              // pull toward the starting weights (see TUNER_DEFAULT_L2)
  int threads = 0;                           // 0: one per processor
  const tuning_set* validation = nullptr;    // held-out positions; null or empty: the last epoch's weights are kept
  epoch_report report = nullptr;
  int report_every = 0;
};

struct tuning_result {
  double error = 0.0;             // training error of the weights kept (the mean squared error, without the pull)
  double validation_error = 0.0;  // their held-out error (0 without held-out positions)
  int epoch = 0;                  // the epoch they come from (0: the starting weights)
};

// Adam over all weights, full batch, minimising the error plus the pull toward the starting weights. With held-out
// positions, their error is measured every TUNER_VALIDATION_INTERVAL epochs and after the last, and the weights
// with the lowest one (the starting weights included) are left in `w`; without, the last epoch's.
tuning_result tune_weights(const tuning_set& set, tuner_weights* w, double k, const tuning_run& run);

// The text of eval/tuned_weights.h for the weights (rounded to integers), naming the data file, the number of
// positions and the errors before and after.
std::string tuned_weights_header(const tuner_weights& w, const std::string& data_name, int64_t positions,
                                 double error_before, double error_after);

// The program: reads, checks, fits K, tunes, writes. Returns the exit status.
int run_tuner(const tuner_options& options);
