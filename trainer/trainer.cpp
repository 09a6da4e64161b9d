// mivo-trainer: records to positions, the float network and its gradient, Adam over threads, checkpoints and the
// export into the engine's net file.
#include "trainer/trainer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace {

// Turns packed records into positions, fits a float network to them and writes checkpoints and the
// quantised net. run_trainer reads and splits the records, takes a random or a loaded network and
// hands it to train_epochs, which alternates a gradient pass with an Adam pass, both spread over
// threads. The weights lie in one flat vector: feature weights, feature biases, output weights per
// bucket, then one output bias per bucket. Gradients and both Adam moments use the same indices,
// so a change of layout touches all of them and the checkpoint format. Functions that can refuse
// return the reason as a string, empty on success.
constexpr char CHECKPOINT_MAGIC[8] = {'M', 'I', 'V', 'O', 'C', 'K', 'P', 'T'};
// This version adds a fourth header word, the bucket count; a version 1 header ends after three
// words and is read as one bucket.
constexpr uint32_t CHECKPOINT_VERSION = 2;
constexpr uint32_t CHECKPOINT_VERSION_ONE_BUCKET = 1;
constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;
constexpr double PROGRESS_SECONDS = 10.0;  // between two progress lines

// The sequence follows from the starting state alone, which makes both the initial weights and the
// epoch orders reproducible from the seed.
uint64_t splitmix64(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
// Keeps the top 53 bits, as many as a double's significand holds, so the scaling is exact and the
// result lies in [0, 1), never 1.
double uniform01(uint64_t* state) { return static_cast<double>(splitmix64(state) >> 11) * 0x1.0p-53; }

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Runs work(t) for t = 0..threads-1, each on a thread of its own (the first on the calling thread).
template <typename Work>
void run_threads(int threads, const Work& work) {
  // The threads hold a reference to `work`, so they must be joined before this returns. The joins
  // also make their writes visible to the caller, which then reads the per-thread sums and
  // gradient buffers without locks.
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back([&work, t] { work(t); });
  work(0);
  for (std::thread& th : pool) th.join();
}

// The part [begin, end) of n items that slice t of `slices` takes.
std::pair<std::size_t, std::size_t> slice_of(std::size_t n, int t, int slices) {
  // The end of one slice is computed just like the start of the next, so the slices meet without
  // gap or overlap: 10 items in 3 slices give [0,3), [3,6) and [6,10). With more slices than items
  // some are empty.
  return {n * t / slices, n * (t + 1) / slices};
}

// Scratch of one thread's forward pass: the two accumulators and their gradients.
template <typename T>
std::vector<T>& scratch(int hidden) {
  // The buffer keeps the values of the previous position, so users must write each part before
  // reading it. The next call on the same thread hands out the same storage, so two results cannot
  // be held at once.
  thread_local std::vector<T> buffer;
  buffer.resize(4 * std::size_t(hidden));
  return buffer;
}

// The two accumulators into acc[0..2H) (side to move's first) and the network's output.
template <typename T>
T forward(const trainer_net<T>& net, const trainer_position& pos, T* acc) {
  const int h = net.hidden;
  const T* fw = net.feature_weights();
  for (int half = 0; half < 2; ++half) {
    // The first half belongs to the side to move whatever its colour, so the output is always from
    // the mover's point of view, as is the target.
    const int perspective = half == 0 ? pos.side_to_move : 1 - pos.side_to_move;
    T* a = acc + half * h;
    // Each accumulator starts at the shared bias and adds one row per piece on the board, so the
    // cost grows with the piece count and not with the number of inputs.
    std::copy(net.feature_bias(), net.feature_bias() + h, a);
    for (int i = 0; i < pos.count; ++i) {
      const T* row = fw + std::size_t{pos.features[perspective][i]} * h;
      for (int j = 0; j < h; ++j) a[j] += row[j];
    }
  }
  const int bucket = net.bucket_of(pos);
  const T* ow = net.output_weights(bucket);
  T out = 0;
  for (int j = 0; j < 2 * h; ++j) {
    // The activation is the clamped value squared: -0.3 gives 0, 0.5 gives 0.25 and 1.7 gives 1.
    // position_error differentiates exactly this form, so the two must change together.
    const T x = std::clamp(acc[j], T(0), T(1));
    out += x * x * ow[j];
  }
  return out + net.output_bias(bucket);
}

bool write_all(std::FILE* f, const void* data, std::size_t bytes) { return std::fwrite(data, 1, bytes, f) == bytes; }
bool read_all(std::FILE* f, void* data, std::size_t bytes) { return std::fread(data, 1, bytes, f) == bytes; }

// Text after the number refuses the whole value, as in "0.5x", and so does an empty word. The
// finite check is needed because strtod also accepts "inf" and "nan".
std::optional<double> number_of(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != 0 || !std::isfinite(v)) return std::nullopt;
  return v;
}
// Both bounds are inclusive, and trailing text such as in "8x" is refused rather than cut off.
std::optional<int64_t> integer_of(const char* text, int64_t lo, int64_t hi) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != 0 || v < lo || v > hi) return std::nullopt;
  return v;
}

// Each drop epoch that has been reached multiplies the rate by gamma once: with lr 0.001, gamma
// 0.1 and drops 10,20 the rate is 0.001 up to epoch 9, 0.0001 from 10 and 0.00001 from 20. It
// depends on no earlier epoch, so a resumed run with the same options gets the same rates.
double learning_rate(const trainer_options& o, int epoch) {
  double lr = o.lr;
  for (int drop : o.drops)
    if (epoch >= drop) lr *= o.gamma;
  return lr;
}

}  // namespace

// The piece count is checked before the loop because it bounds the index into the packed pieces.
// position_of does not check piece kinds itself, so read_records drops records that fail here.
bool record_sound(const training_record& r) {
  const int count = std::popcount(r.occupancy);
  if (count > NNUE_MAX_ACTIVE || r.result > TRAINING_WHITE_WON || r.side_to_move > 1) return false;
  for (int n = 0; n < count; ++n) {
    const int kind = training_piece_kind(static_cast<uint8_t>(r.pieces[n / 2] >> ((n % 2) * 4)));
    if (kind < PAWN || kind > KING) return false;
  }
  return true;
}

trainer_position position_of(const training_record& r, double lambda, double k) {
  trainer_position pos;
  int n = 0;
  // Clearing the lowest set bit walks the squares in ascending order, the order in which the
  // pieces are packed, so n counts squares and pieces together. The bound on n keeps the writes
  // inside the feature arrays.
  for (uint64_t set = r.occupancy; set != 0 && n < NNUE_MAX_ACTIVE; set &= set - 1, ++n) {
    const int square = std::countr_zero(set);
    // Two pieces share a byte, the even one in the low half: piece 5 is the high half of
    // pieces[2].
    const auto nibble = static_cast<uint8_t>((r.pieces[n / 2] >> ((n % 2) * 4)) & 15);
    const int kind = training_piece_kind(nibble);
    const bool black = training_piece_black(nibble);
    // Every piece yields one feature per perspective, and both lists are kept in the same piece
    // order; forward chooses between them by the side to move.
    pos.features[0][n] = static_cast<uint16_t>(nnue_feature(0, black, kind, square));
    pos.features[1][n] = static_cast<uint16_t>(nnue_feature(1, black, kind, square));
  }
  pos.count = n;
  pos.bucket = nnue_output_bucket(n);
  pos.side_to_move = r.side_to_move == 0 ? 0 : 1;
  // Score and result are stored from White's side and are turned to the mover's here. Turning only
  // one of them would make the two parts of the target contradict each other.
  const double score = pos.side_to_move == 0 ? r.score : -r.score;
  const double white_result = r.result / 2.0;
  const double result = pos.side_to_move == 0 ? white_result : 1.0 - white_result;
  // With lambda 0.75, a score of 0 and a game White won, the target is 0.75 * 0.5 + 0.25 * 1 =
  // 0.625 with White to move and 0.375 with Black to move. Lambda 1 trains on scores only, lambda
  // 0 on results only.
  pos.target = static_cast<float>(lambda * sigmoid(score / k) + (1.0 - lambda) * result);
  return pos;
}

trainer_net<float> random_net(int hidden, uint64_t seed, int buckets) {
  trainer_net<float> net;
  net.hidden = hidden;
  net.buckets = buckets;
  net.w.assign(trainer_weight_count(hidden, buckets), 0.0f);
  uint64_t state = seed ^ 0x6D69766F6E6E7565ULL;
  const double feature_range = 1.0 / std::sqrt(double{NNUE_INPUTS});
  // Each output sums 2 * hidden activations, so its weights start smaller the wider the layer is:
  // 128 hidden neurons give a range of 1/16.
  const double output_range = 1.0 / std::sqrt(2.0 * hidden);
  const std::size_t features = std::size_t{NNUE_INPUTS} * hidden;
  // Stops before the output biases, which end the vector and start at zero. The weights are drawn
  // in index order on one thread, so equal seed, hidden size and bucket count give an equal
  // network.
  for (std::size_t i = 0; i < net.w.size() - std::size_t(buckets); ++i) {
    const double range = i < features + hidden ? feature_range : output_range;
    net.w[i] = static_cast<float>((2.0 * uniform01(&state) - 1.0) * range);
  }
  for (int b = 0; b < buckets; ++b) net.output_bias(b) = 0.0f;
  return net;
}

template <typename T>
T net_output(const trainer_net<T>& net, const trainer_position& pos) {
  return forward(net, pos, scratch<T>(net.hidden).data());
}

// Returns the squared error of one position. With a null `grad` only the error is computed;
// otherwise the gradient is added to what `grad` holds, so the caller must clear it first.
// `grad_scale` weights the gradient but not the returned error; one over the batch size makes the
// batch gradient a mean.
template <typename T>
T position_error(const trainer_net<T>& net, const trainer_position& pos, double k, T* grad, T grad_scale) {
  const int h = net.hidden;
  std::vector<T>& buffer = scratch<T>(h);
  T* acc = buffer.data();
  // The second half of the scratch buffer holds the gradients of the accumulators, in the same
  // order as the accumulators themselves.
  T* d = acc + 2 * h;
  const T out = forward(net, pos, acc);
  // The raw output times NNUE_EVAL_SCALE is on the scale of the record's score, so prediction and
  // target go through the same sigmoid of score over k.
  const double slope = NNUE_EVAL_SCALE / k;
  const double p = sigmoid(static_cast<double>(out) * slope);
  const double e = p - pos.target;
  if (grad != nullptr) {
    // d(e^2)/d(out), then back through the output layer and the activation to the accumulators.
    const T g = static_cast<T>(grad_scale * 2.0 * e * p * (1.0 - p) * slope);
    const int bucket = net.bucket_of(pos);
    const T* ow = net.output_weights(bucket);
    // These offsets repeat the layout of net.w, so that gradient i belongs to weight i in the Adam
    // pass. Only the output weights and bias of this position's bucket receive a gradient.
    T* g_fw = grad;
    T* g_fb = grad + std::size_t{NNUE_INPUTS} * h;
    T* g_ow = g_fb + h + std::size_t(bucket) * 2 * h;
    for (int j = 0; j < 2 * h; ++j) {
      const T x = std::clamp(acc[j], T(0), T(1));
      g_ow[j] += g * x * x;
      // The squared activation has slope 2 * acc inside (0, 1). Outside it the clamp is flat and
      // nothing flows back: with g 0.1 and output weight 2, an accumulator of 0.5 gets 0.2, one of
      // 1.3 gets 0.
      d[j] = acc[j] > T(0) && acc[j] < T(1) ? g * ow[j] * 2 * acc[j] : T(0);
    }
    // The biases of all buckets end the vector, so bucket 2 of 8 sits at size - 6.
    grad[net.w.size() - std::size_t(net.buckets) + std::size_t(bucket)] += g;  // the output bias
    // Both perspectives use the same feature biases and feature weights, so the gradients of the
    // two halves add up in the same places.
    for (int j = 0; j < h; ++j) g_fb[j] += d[j] + d[h + j];
    for (int half = 0; half < 2; ++half) {
      const int perspective = half == 0 ? pos.side_to_move : 1 - pos.side_to_move;
      const T* dh = d + half * h;
      for (int i = 0; i < pos.count; ++i) {
        T* row = g_fw + std::size_t{pos.features[perspective][i]} * h;
        for (int j = 0; j < h; ++j) row[j] += dh[j];
      }
    }
  }
  return static_cast<T>(e * e);
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated here.
template float net_output(const trainer_net<float>&, const trainer_position&);
template double net_output(const trainer_net<double>&, const trainer_position&);
template float position_error(const trainer_net<float>&, const trainer_position&, double, float*, float);
template double position_error(const trainer_net<double>&, const trainer_position&, double, double*, double);

double mean_error(const trainer_net<float>& net, const std::vector<training_record>& records, double lambda,
                  double k, int threads) {
  // Without records the mean would divide by zero; a reported held-out loss of 0 can therefore
  // mean that nothing was held out.
  if (records.empty()) return 0.0;
  threads = std::max(1, std::min<int>(threads, static_cast<int>(records.size())));
  std::vector<double> sums(threads, 0.0);
  run_threads(threads, [&](int t) {
    const auto [begin, end] = slice_of(records.size(), t, threads);
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
      sum += position_error<float>(net, position_of(records[i], lambda, k), k, nullptr, 0.0f);
    // Each thread writes its total once, to its own element. The totals are added in thread order,
    // so the result does not hang on which thread finishes first.
    sums[t] = sum;
  });
  double total = 0.0;
  for (double s : sums) total += s;
  return total / static_cast<double>(records.size());
}

// Runs the epochs from first_epoch through options.epochs and returns false only when a checkpoint
// cannot be saved. If first_epoch is already past the last one, nothing is trained and the result
// is true.
bool train_epochs(const trainer_options& options, const std::vector<training_record>& train,
                  const std::vector<training_record>& held_out, int first_epoch, trainer_net<float>* net,
                  adam_state* adam, std::vector<epoch_report>* reports) {
  const std::size_t n = net->w.size();
  const int threads = std::max(1, options.threads);
  // A new adam_state has empty moments and gets zeros here; moments loaded with a matching network
  // keep their values.
  if (adam->m.size() != n) adam->m.assign(n, 0.0f);
  if (adam->v.size() != n) adam->v.assign(n, 0.0f);
  // One full gradient per thread lets the threads add without locks, at the price of memory that
  // grows with threads times weights.
  std::vector<std::vector<float>> grads(threads, std::vector<float>(n, 0.0f));
  std::vector<double> errors(threads, 0.0);
  std::vector<uint32_t> order(train.size());
  // Every weight but the output biases stays inside the range the engine's quantisation can hold.
  const std::size_t clipped = n - std::size_t(net->buckets);

  for (int epoch = first_epoch; epoch <= options.epochs && !train.empty(); ++epoch) {
    const auto start = std::chrono::steady_clock::now();
    auto last_progress = start;
    // The epoch's order follows from the seed and the epoch alone, so a resumed run sees the same batches.
    uint64_t state = options.seed * 0x2545F4914F6CDD1DULL + static_cast<uint64_t>(epoch);
    // The order goes back to the identity before each shuffle; shuffling the previous epoch's
    // order would make it depend on all epochs before it.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    // The shuffle swaps each place with one at or below it. The loop condition has ruled out an
    // empty training set, for which size() - 1 would wrap around.
    for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[splitmix64(&state) % (i + 1)]);

    const double lr = learning_rate(options, epoch);
    // Rounds up, so no record is left out: 10 records in batches of 4 make 3 batches, the last of
    // 2. The scale below uses the real size, which keeps that short batch a mean too.
    const std::size_t batches = (train.size() + options.batch - 1) / options.batch;
    double loss_sum = 0.0;
    for (std::size_t b = 0; b < batches; ++b) {
      const std::size_t first = b * options.batch;
      const std::size_t size = std::min<std::size_t>(options.batch, train.size() - first);
      const float scale = 1.0f / static_cast<float>(size);
      // Gradients: each thread its share of the batch, into its own buffer.
      run_threads(threads, [&](int t) {
        std::vector<float>& g = grads[t];
        // position_error only adds, so the last batch must be cleared. This happens even for a
        // thread whose slice is empty, because the Adam pass sums every buffer.
        std::fill(g.begin(), g.end(), 0.0f);
        const auto [begin, end] = slice_of(size, t, threads);
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
          const trainer_position pos = position_of(train[order[first + i]], options.lambda, options.k);
          sum += position_error<float>(*net, pos, options.k, g.data(), scale);
        }
        errors[t] = sum;
      });
      for (double e : errors) loss_sum += e;
      // Adam: each thread sums the buffers over its range of weights and steps them.
      ++adam->steps;
      // The step count is raised before this, since at 0 the correction would be 0 and the step
      // would divide by it.
      const double correction1 = 1.0 - std::pow(ADAM_BETA1, static_cast<double>(adam->steps));
      const double correction2 = 1.0 - std::pow(ADAM_BETA2, static_cast<double>(adam->steps));
      // Makes up for moments that start at zero. At step 1 the factor is sqrt(0.001) / 0.1, about
      // 0.316, while m / sqrt(v) is about 3.16 in size, so the first change is about lr however
      // large the gradient is.
      const auto step = static_cast<float>(lr * std::sqrt(correction2) / correction1);
      // This pass may start only when all gradients are done, because those threads read the
      // weights that are changed here. It is split by weight and not by position, so no two
      // threads write the same one.
      run_threads(threads, [&](int t) {
        const auto [begin, end] = slice_of(n, t, threads);
        float* w = net->w.data();
        float* m = adam->m.data();
        float* v = adam->v.data();
        for (std::size_t i = begin; i < end; ++i) {
          float g = 0.0f;
          for (int u = 0; u < threads; ++u) g += grads[u][i];
          m[i] = static_cast<float>(ADAM_BETA1) * m[i] + static_cast<float>(1.0 - ADAM_BETA1) * g;
          v[i] = static_cast<float>(ADAM_BETA2) * v[i] + static_cast<float>(1.0 - ADAM_BETA2) * g * g;
          w[i] -= step * m[i] / (std::sqrt(v[i]) + static_cast<float>(ADAM_EPSILON));
          // Clipping follows the step, so the weights are within range whenever the next batch,
          // the held-out measurement or a checkpoint reads them.
          if (i < clipped) w[i] = std::clamp(w[i], -NNUE_WEIGHT_CLIP, NNUE_WEIGHT_CLIP);
        }
      });
      const auto now = std::chrono::steady_clock::now();
      if (!options.quiet && std::chrono::duration<double>(now - last_progress).count() >= PROGRESS_SECONDS) {
        last_progress = now;
        const double seconds = std::chrono::duration<double>(now - start).count();
        const double done = static_cast<double>(first + size);
        std::fprintf(stderr, "epoch %d batch %zu/%zu loss %.6f positions/s %.0f\n", epoch, b + 1, batches,
                     loss_sum / done, done / seconds);
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    epoch_report r;
    r.epoch = epoch;
    r.lr = lr;
    // Each position's error was taken before its own batch's step, so this averages over a network
    // that changed during the epoch. The held-out loss below is measured with the weights at its
    // end, so the two are not strictly comparable.
    r.train_loss = loss_sum / static_cast<double>(train.size());
    r.held_out_loss = mean_error(*net, held_out, options.lambda, options.k, threads);
    r.seconds = seconds;
    r.positions_per_second = static_cast<double>(train.size()) / seconds;
    reports->push_back(r);
    if (!options.quiet)
      std::printf("epoch %d lr %.3g train-loss %.6f held-out-loss %.6f seconds %.1f positions/s %.0f\n", epoch, lr,
                  r.train_loss, r.held_out_loss, seconds, r.positions_per_second);
    std::fflush(stdout);
    if (!options.out_dir.empty()) {
      const std::string path = options.out_dir + "/epoch-" + std::to_string(epoch) + ".ckpt";
      if (const std::string refused = save_checkpoint(path, *net, *adam, epoch); !refused.empty()) {
        // A run whose checkpoints are lost must not look like a finished one: stop at the first failure.
        std::fprintf(stderr, "mivo-trainer: %s\n", refused.c_str());
        return false;
      }
    }
  }
  return true;
}

std::string save_checkpoint(const std::string& path, const trainer_net<float>& net, const adam_state& adam,
                            int epochs_done) {
  // The data goes to a neighbouring file that is renamed at the end, so a run stopped while
  // writing leaves no half-written file under the final name.
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return "cannot create " + temporary;
  // The header words and the arrays are written as they lie in memory, in the machine's own byte
  // order. load_checkpoint reads the same sequence: magic, header, step count, weights, first
  // moments, second moments.
  const uint32_t head[4] = {CHECKPOINT_VERSION, static_cast<uint32_t>(net.hidden), static_cast<uint32_t>(epochs_done),
                            static_cast<uint32_t>(net.buckets)};
  const std::size_t n = net.w.size();
  bool ok = write_all(f, CHECKPOINT_MAGIC, sizeof CHECKPOINT_MAGIC) && write_all(f, head, sizeof head) &&
            write_all(f, &adam.steps, sizeof adam.steps) && write_all(f, net.w.data(), n * sizeof(float));
  // Moments that were never sized are stored as zeros, so that the file has the same length as any
  // other and passes the loader's size check.
  const std::vector<float> zero(adam.m.size() == n ? 0 : n, 0.0f);
  ok = ok && write_all(f, adam.m.size() == n ? adam.m.data() : zero.data(), n * sizeof(float)) &&
       write_all(f, adam.v.size() == n ? adam.v.data() : zero.data(), n * sizeof(float));
  // fclose stands first so that the file is closed even after a failed write. Its result counts as
  // well, since buffered data may fail to reach the disk only then.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) return "cannot write " + path;
  return "";
}

// The network, moments and epoch count are replaced only after the whole file has been read; on a
// refusal the caller's values stay as they were.
std::string load_checkpoint(const std::string& path, trainer_net<float>* net, adam_state* adam, int* epochs_done) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "cannot open checkpoint " + path;
  char magic[8];
  // The preset 1 in the last word is the bucket count for a version 1 file, which does not store
  // one.
  uint32_t head[4] = {0, 0, 0, 1};
  uint64_t steps = 0;
  std::string refused;
  // The order matters: the version must be read before it can decide whether a fourth header word
  // follows. A file that ends early stops the chain and is refused.
  const bool read = read_all(f, magic, sizeof magic) && std::memcmp(magic, CHECKPOINT_MAGIC, sizeof magic) == 0 &&
                    read_all(f, head, 3 * sizeof(uint32_t)) &&
                    (head[0] != CHECKPOINT_VERSION || read_all(f, head + 3, sizeof(uint32_t))) &&
                    read_all(f, &steps, sizeof steps);
  if (!read) {
    refused = path + ": not a Mivo checkpoint";
  } else if (head[0] != CHECKPOINT_VERSION && head[0] != CHECKPOINT_VERSION_ONE_BUCKET) {
    refused = path + ": checkpoint version " + std::to_string(head[0]);
  } else if (head[1] < 1 || head[1] > TRAINER_MAX_HIDDEN) {
    refused = path + ": hidden size " + std::to_string(head[1]);
  } else if (head[3] != 1 && head[3] != NNUE_OUTPUT_BUCKETS) {
    refused = path + ": " + std::to_string(head[3]) + " output buckets";
  } else {
    // The sizes from the header have been checked by now, which bounds the memory that a damaged
    // file can make this allocate.
    const std::size_t n = trainer_weight_count(static_cast<int>(head[1]), static_cast<int>(head[3]));
    trainer_net<float> loaded;
    loaded.hidden = static_cast<int>(head[1]);
    loaded.buckets = static_cast<int>(head[3]);
    loaded.w.resize(n);
    adam_state moments;
    moments.m.resize(n);
    moments.v.resize(n);
    moments.steps = steps;
    char extra;
    // One more byte is asked for after the moments and must not come, so a file that is too long
    // is refused like one that is too short.
    if (!read_all(f, loaded.w.data(), n * sizeof(float)) || !read_all(f, moments.m.data(), n * sizeof(float)) ||
        !read_all(f, moments.v.data(), n * sizeof(float)) || std::fread(&extra, 1, 1, f) != 0) {
      refused = path + ": checkpoint of the wrong size";
    } else {
      *net = std::move(loaded);
      *adam = std::move(moments);
      *epochs_done = static_cast<int>(head[2]);
    }
  }
  std::fclose(f);
  return refused;
}

// The engine's layer size is fixed when it is built, so a network of another width can be trained
// and saved as a checkpoint but not converted. On a refusal *out is left untouched.
std::string quantise_net(const trainer_net<float>& net, nnue_network* out) {
  if (net.hidden != NNUE_HIDDEN)
    return "the engine is built for " + std::to_string(NNUE_HIDDEN) + " hidden neurons, the network has " +
           std::to_string(net.hidden);
  nnue_quantise({net.feature_weights(), net.feature_bias(), net.output_weights(), &net.output_bias(), net.buckets},
                out);
  return "";
}

std::string export_checkpoint(const std::string& checkpoint, const std::string& net_file) {
  trainer_net<float> net;
  adam_state adam;
  int epochs = 0;
  if (std::string refused = load_checkpoint(checkpoint, &net, &adam, &epochs); !refused.empty()) return refused;
  auto quantised = std::make_unique<nnue_network>();
  if (std::string refused = quantise_net(net, quantised.get()); !refused.empty()) return refused;
  return nnue_save_file(net_file, *quantised);
}

// Appends the sound records of all files in order. The limit counts sound records over all files
// together, and 0 means no limit. On a failure *out keeps what was read before it.
std::string read_records(const std::vector<std::string>& files, int64_t limit, std::vector<training_record>* out,
                         int64_t* unsound) {
  *unsound = 0;
  std::vector<training_record> chunk(1 << 16);
  for (const std::string& name : files) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return "cannot open " + name;
    for (std::size_t got; (got = std::fread(chunk.data(), sizeof(training_record), chunk.size(), f)) > 0;) {
      for (std::size_t i = 0; i < got; ++i) {
        // Leaves the rest of the block unread, so records past the limit are not counted as
        // unsound either; the same test below then ends the file.
        if (limit > 0 && static_cast<int64_t>(out->size()) >= limit) break;
        if (record_sound(chunk[i]))
          out->push_back(chunk[i]);
        else
          ++*unsound;
      }
      if (limit > 0 && static_cast<int64_t>(out->size()) >= limit) break;
    }
    // A read of nothing means either the end of the file or an error. Only ferror tells them
    // apart, and it must be asked before the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return "cannot read " + name;
  }
  return "";
}

// Options are collected in a local copy and handed over only when every word was accepted, so *out
// is unchanged after a refusal.
std::string parse_trainer_arguments(int count, const char* const* words, trainer_options* out) {
  trainer_options o;
  for (int i = 0; i < count; ++i) {
    const std::string word = words[i];
    if (word.rfind("--", 0) != 0) {
      o.data.push_back(word);
      continue;
    }
    if (i + 1 >= count) return word + " needs a value";
    // The next word is taken as the value whatever it looks like, so "--lr -1" reaches the range
    // check instead of being read as an option.
    const char* value = words[++i];
    const auto integer = [&](int64_t lo, int64_t hi, auto* field) {
      const std::optional<int64_t> v = integer_of(value, lo, hi);
      if (v) *field = static_cast<std::remove_reference_t<decltype(*field)>>(*v);
      return v.has_value();
    };
    const auto real = [&](double lo, double hi, double* field) {
      const std::optional<double> v = number_of(value);
      if (v && *v >= lo && *v <= hi) *field = *v;
      return v && *v >= lo && *v <= hi;
    };
    bool ok = true;
    if (word == "--out") {
      o.out_dir = value;
    } else if (word == "--validation") {
      o.validation = value;
    } else if (word == "--resume") {
      o.resume = value;
    } else if (word == "--hidden") {
      ok = integer(1, TRAINER_MAX_HIDDEN, &o.hidden);
    } else if (word == "--buckets") {
      // The range check lets 2 through as well, so the second test narrows the choice to a single
      // bucket or the full set.
      ok = integer(1, NNUE_OUTPUT_BUCKETS, &o.buckets) && (o.buckets == 1 || o.buckets == NNUE_OUTPUT_BUCKETS);
    } else if (word == "--epochs") {
      ok = integer(1, 100000, &o.epochs);
    } else if (word == "--batch") {
      ok = integer(1, 1 << 24, &o.batch);
    } else if (word == "--threads") {
      ok = integer(1, TRAINER_MAX_THREADS, &o.threads);
    } else if (word == "--seed") {
      ok = integer(0, INT64_MAX, &o.seed);
    } else if (word == "--limit") {
      ok = integer(0, INT64_MAX, &o.limit);
    } else if (word == "--lr") {
      ok = real(1e-9, 10.0, &o.lr);
    } else if (word == "--gamma") {
      ok = real(1e-6, 1.0, &o.gamma);
    } else if (word == "--lambda") {
      ok = real(0.0, 1.0, &o.lambda);
    } else if (word == "--k") {
      ok = real(1.0, 100000.0, &o.k);
    } else if (word == "--holdout-percent") {
      ok = real(0.0, 50.0, &o.holdout_percent);
    } else if (word == "--drop") {
      // Drops the defaults or an earlier list, so the last --drop given stands alone.
      o.drops.clear();
      std::string list = value;
      // For "5,10" the items start at 0 and 3 - 1 = 2, and the next start, 5, is past the length 4
      // and ends the loop. Because the length itself still counts as a start, "5," and an empty
      // list yield an empty item and are refused.
      for (std::size_t at = 0; ok && at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::optional<int64_t> e = integer_of(list.substr(at, comma - at).c_str(), 1, 100000);
        ok = e.has_value();
        if (ok) o.drops.push_back(static_cast<int>(*e));
        at = comma + 1;
      }
    } else {
      return "unknown option " + word;
    }
    if (!ok) return "bad value for " + word + ": " + value;
  }
  if (o.data.empty()) return "no record file named";
  *out = o;
  return "";
}

int run_trainer(const trainer_options& options) {
  // The output folder first, before minutes of reading: a run that cannot keep its checkpoints is refused.
  if (!options.out_dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.out_dir, error);
    if (error || !std::filesystem::is_directory(options.out_dir)) {
      std::fprintf(stderr, "mivo-trainer: cannot create the folder %s\n", options.out_dir.c_str());
      return 1;
    }
  }
  std::vector<training_record> train, held_out;
  int64_t unsound = 0, unsound_held_out = 0;
  if (std::string refused = read_records(options.data, options.limit, &train, &unsound); !refused.empty()) {
    std::fprintf(stderr, "mivo-trainer: %s\n", refused.c_str());
    return 1;
  }
  if (!options.validation.empty()) {
    // The limit applies to the training data only; a validation file is read whole.
    if (std::string refused = read_records({options.validation}, 0, &held_out, &unsound_held_out);
        !refused.empty()) {
      std::fprintf(stderr, "mivo-trainer: %s\n", refused.c_str());
      return 1;
    }
  } else {
    // The last records of the data: whole games that the training never saw.
    const auto kept = static_cast<std::size_t>(static_cast<double>(train.size()) * options.holdout_percent / 100.0);
    // The tail is copied before it is cut off: 1000 records at 5 percent leave 950 for training
    // and 50 held out. Fractions round down, so a small set may hold out nothing.
    held_out.assign(train.end() - static_cast<std::ptrdiff_t>(kept), train.end());
    train.resize(train.size() - kept);
  }
  if (train.empty()) {
    std::fprintf(stderr, "mivo-trainer: no training records\n");
    return 1;
  }

  trainer_net<float> net;
  adam_state adam;
  int done = 0;
  // A resumed run takes hidden size and bucket count from the checkpoint and ignores those
  // options, which is why the line printed below shows the network's own values.
  if (!options.resume.empty()) {
    if (std::string refused = load_checkpoint(options.resume, &net, &adam, &done); !refused.empty()) {
      std::fprintf(stderr, "mivo-trainer: %s\n", refused.c_str());
      return 1;
    }
  } else {
    net = random_net(options.hidden, options.seed, options.buckets);
  }
  std::printf("records %zu held-out %zu unsound %lld hidden %d buckets %d threads %d batch %d epochs %d..%d lambda %.3g k %.4g\n",
              train.size(), held_out.size(), static_cast<long long>(unsound + unsound_held_out), net.hidden, net.buckets,
              options.threads, options.batch, done + 1, options.epochs, options.lambda, options.k);
  // The loss before any training of this run is the baseline for the epochs that follow; on a
  // resumed run it carries the number of the last finished epoch.
  std::printf("epoch %d held-out-loss %.6f\n", done, mean_error(net, held_out, options.lambda, options.k,
                                                                 options.threads));
  std::fflush(stdout);
  std::vector<epoch_report> reports;
  if (!train_epochs(options, train, held_out, done + 1, &net, &adam, &reports)) return 1;

  // The width is tested here, so quantise_net cannot refuse and its result is not looked at. Other
  // widths end with their checkpoints alone. The net is written even when no epoch was left to
  // run.
  if (net.hidden == NNUE_HIDDEN && !options.out_dir.empty()) {
    auto quantised = std::make_unique<nnue_network>();
    quantise_net(net, quantised.get());
    const std::string path = options.out_dir + "/final.nnue";
    if (std::string refused = nnue_save_file(path, *quantised); !refused.empty()) {
      std::fprintf(stderr, "mivo-trainer: %s\n", refused.c_str());
      return 1;
    }
    std::printf("net %s\n", path.c_str());
  }
  return 0;
}
