// mivo-trainer: trains the neural evaluation's network (eval/nnue/network.h) on files of training records
// (core/training_record.h) and quantises it into the engine's net file.
//
// The trainer learns the float form of the engine's network: per perspective a sparse sum of the feature weights of
// its active features (about 30 of 768) plus the bias, the squared clipped ReLU, and one output over
// [side to move's half, other side's half], by an output layer chosen by the piece count (nnue_output_bucket) or,
// with --buckets 1, one output layer for every position. Everything is from the side to move's view: the record's White-view
// score and result are turned round for a position with Black to move, and the network's first half is the
// accumulator of the side to move's perspective, as the engine's forward pass takes it.
//
// Loss: the mean over the positions of (sigmoid(out * NNUE_EVAL_SCALE / K) - target)^2 with
//     target = lambda * sigmoid(score / K) + (1 - lambda) * result     (result 0, 0.5, 1 for the side to move)
// minimised by Adam over shuffled mini-batches. Each batch is split across threads; each thread adds the gradient
// of its positions into a buffer of its own, touching only the feature-weight rows of the active features; the
// buffers are then summed and Adam steps every weight, each thread taking a range of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/training_record.h"
#include "eval/nnue/network.h"

constexpr int TRAINER_DEFAULT_EPOCHS = 20;
constexpr int TRAINER_DEFAULT_BATCH = 16384;
constexpr double TRAINER_DEFAULT_LR = 0.001;
constexpr double TRAINER_DEFAULT_GAMMA = 0.1;  // learning-rate factor at each drop epoch
constexpr double TRAINER_DEFAULT_LAMBDA = 0.75;
constexpr double TRAINER_DEFAULT_K = 400.0;
constexpr double TRAINER_DEFAULT_HOLDOUT_PERCENT = 1.0;
constexpr int TRAINER_MAX_HIDDEN = 4096;
constexpr int TRAINER_MAX_THREADS = 256;

struct trainer_options {
  std::vector<std::string> data;  // record files, read one after the other
  std::string validation;         // a held-out record file; empty: the last holdout_percent of the data
  std::string out_dir = ".";      // checkpoints epoch-N.ckpt, the log's final net final.nnue
  std::string resume;             // a checkpoint to go on from (its hidden size wins)
  int hidden = NNUE_HIDDEN;
  int buckets = NNUE_OUTPUT_BUCKETS;  // output layers: NNUE_OUTPUT_BUCKETS, or 1 (a resumed run: the checkpoint's)
  int epochs = TRAINER_DEFAULT_EPOCHS;  // the last epoch trained (a resumed run goes on up to it)
  int batch = TRAINER_DEFAULT_BATCH;
  double lr = TRAINER_DEFAULT_LR;
  std::vector<int> drops;  // epochs from whose start on the rate is multiplied by gamma once more
  double gamma = TRAINER_DEFAULT_GAMMA;
  double lambda = TRAINER_DEFAULT_LAMBDA;
  double k = TRAINER_DEFAULT_K;
  double holdout_percent = TRAINER_DEFAULT_HOLDOUT_PERCENT;
  int threads = 1;
  uint64_t seed = 1;
  int64_t limit = 0;  // records read at most (0: all)
  bool quiet = false;  // no progress lines (tests)
};

// Reads the words after `mivo-trainer train`. Returns an empty text or what is wrong with them.
std::string parse_trainer_arguments(int count, const char* const* words, trainer_options* out);

// A record as the trainer uses it: its active features in both perspectives ([0] White's, [1] Black's), the side
// to move (0 White, 1 Black), its output bucket (by piece count) and the target from the side to move's view.
struct trainer_position {
  int count = 0;
  int side_to_move = 0;
  int bucket = 0;
  uint16_t features[2][NNUE_MAX_ACTIVE] = {};
  float target = 0.5f;
};
// False for a record that holds no sound position (more than 32 pieces, a kind out of 1..6, a result above 2).
bool record_sound(const training_record& r);
// The position of a sound record.
trainer_position position_of(const training_record& r, double lambda, double k);

// The network in floating point, every weight in one array: feature weights [NNUE_INPUTS][hidden] (as the net
// file orders them), feature biases [hidden], output weights [buckets][2 * hidden], output biases [buckets].
template <typename T>
struct trainer_net {
  int hidden = 0;
  int buckets = 1;
  std::vector<T> w;
  T* feature_weights() { return w.data(); }
  T* feature_bias() { return w.data() + std::size_t{NNUE_INPUTS} * hidden; }
  T* output_weights(int bucket = 0) { return feature_bias() + hidden + std::size_t(bucket) * 2 * hidden; }
  T& output_bias(int bucket = 0) { return w[w.size() - std::size_t(buckets) + std::size_t(bucket)]; }
  const T* feature_weights() const { return w.data(); }
  const T* feature_bias() const { return w.data() + std::size_t{NNUE_INPUTS} * hidden; }
  const T* output_weights(int bucket = 0) const {
    return feature_bias() + hidden + std::size_t(bucket) * 2 * hidden;
  }
  const T& output_bias(int bucket = 0) const { return w[w.size() - std::size_t(buckets) + std::size_t(bucket)]; }
  // The output layer a position takes.
  int bucket_of(const trainer_position& pos) const { return buckets == 1 ? 0 : pos.bucket; }
};
constexpr std::size_t trainer_weight_count(int hidden, int buckets = 1) {
  return std::size_t{NNUE_INPUTS} * hidden + hidden + std::size_t(buckets) * (2 * std::size_t(hidden) + 1);
}
// A network of `buckets` output layers with small random weights (uniform in +-1/sqrt(fan-in)) from `seed`.
trainer_net<float> random_net(int hidden, uint64_t seed, int buckets = 1);

// The network's output for a position (side to move's view; centipawns = output * NNUE_EVAL_SCALE).
template <typename T>
T net_output(const trainer_net<T>& net, const trainer_position& pos);
// The squared error (sigmoid(output * NNUE_EVAL_SCALE / k) - target)^2 of a position. With `grad` (as many
// weights as the network), adds grad_scale times its gradient into it.
template <typename T>
T position_error(const trainer_net<T>& net, const trainer_position& pos, double k, T* grad, T grad_scale);

// Adam's moments, and the count of steps taken.
struct adam_state {
  std::vector<float> m, v;
  uint64_t steps = 0;
};

// One epoch's figures.
struct epoch_report {
  int epoch = 0;
  double lr = 0;
  double train_loss = 0;     // mean error over the epoch's batches
  double held_out_loss = 0;  // mean error over the held-out positions after the epoch
  double seconds = 0;
  double positions_per_second = 0;
};

// Mean error of the network over records (threads share the work).
double mean_error(const trainer_net<float>& net, const std::vector<training_record>& records, double lambda,
                  double k, int threads);
// Trains epochs first_epoch..options.epochs over `train`, measuring `held_out` after each; writes a checkpoint
// epoch-N.ckpt into options.out_dir after each epoch unless out_dir is empty. Appends a report per epoch. False
// (after one line on standard error) when a checkpoint cannot be written: the run stops there.
bool train_epochs(const trainer_options& options, const std::vector<training_record>& train,
                  const std::vector<training_record>& held_out, int first_epoch, trainer_net<float>* net,
                  adam_state* adam, std::vector<epoch_report>* reports);

// Checkpoints: magic "MIVOCKPT", version, hidden size, epochs done, (version 2) output buckets, Adam's step count,
// then the weights and Adam's two moments as little-endian floats. Version 1 checkpoints have one output layer.
std::string save_checkpoint(const std::string& path, const trainer_net<float>& net, const adam_state& adam,
                            int epochs_done);
std::string load_checkpoint(const std::string& path, trainer_net<float>* net, adam_state* adam, int* epochs_done);

// Quantises a network of NNUE_HIDDEN neurons into the engine's network (nnue_quantise, the engine's own rule).
std::string quantise_net(const trainer_net<float>& net, nnue_network* out);
// Quantises a checkpoint into a net file.
std::string export_checkpoint(const std::string& checkpoint, const std::string& net_file);

// Reads record files (at most `limit` records in all, 0 for no limit), leaving out unsound records (counted in
// *unsound). The records stay packed (32 bytes each); batches decode them. Returns an empty text or why a file
// could not be read.
std::string read_records(const std::vector<std::string>& files, int64_t limit, std::vector<training_record>* out,
                         int64_t* unsound);

// `mivo-trainer train ...`: reads the data, trains, writes checkpoints and final.nnue. Returns the exit status.
int run_trainer(const trainer_options& options);
