// mivo-trainer: the analytic gradient against finite differences, a short training run, checkpoints and resuming,
// the quantised engine network against the float one, and the program's train and export commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/forward.h"
#include "pipe_session.h"
#include "random_games.h"
#include "trainer/trainer.h"

namespace {

// White's material in centipawns minus Black's.
int material_of(const board_data* b) {
  static constexpr int value[KING + 1] = {0, 100, 300, 320, 500, 900, 0};
  int score = 0;
  for (int kind = PAWN; kind < KING; ++kind)
    score += value[kind] * (std::popcount(b->pieces[0][kind]) - std::popcount(b->pieces[1][kind]));
  return score;
}

// Records of the positions of random games, scored by material, with the result of the side ahead by a minor
// piece or more as a win. The boards come with them, for the engine's side.
struct record_set {
  std::vector<training_record> records;
  std::vector<board_data> boards;
};
const record_set& random_records() {
  static const record_set set = [] {
    record_set s;
    mivo_games::rng r{7};
    for (int game = 0; game < 120; ++game) {
      const mivo_games::game_start& start = mivo_games::GAME_STARTS[game % std::size(mivo_games::GAME_STARTS)];
      mivo_games::random_game(
          start, 70, &r, [](const board_data*, const move_entry&) {},
          [&](const board_data* b) {
            const int score = material_of(b);
            const uint8_t result = score >= 300 ? TRAINING_WHITE_WON : score <= -300 ? TRAINING_WHITE_LOST : TRAINING_DRAW;
            s.records.push_back(training_record_of(b, score, result, start.chess960));
            s.boards.push_back(*b);
          });
    }
    return s;
  }();
  return set;
}

trainer_options quiet_options(int hidden) {
  trainer_options o;
  o.hidden = hidden;
  o.out_dir = "";
  o.quiet = true;
  o.threads = 2;
  o.batch = 256;
  o.lr = 0.01;
  return o;
}

// The records split into a training part and a held-out tail.
void split(std::vector<training_record>* train, std::vector<training_record>* held_out) {
  const std::vector<training_record>& all = random_records().records;
  const std::size_t cut = all.size() * 9 / 10;
  train->assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
  held_out->assign(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end());
}

// The gradient of the mean error over a few positions, in double precision, against central differences, for
// every weight of a small network with weights large enough to drive neurons past both clip bounds, with an output
// layer per bucket (the positions fall into several).
TEST(Trainer, GradientMatchesFiniteDifferences) {
  const trainer_net<float> small = random_net(4, 3, NNUE_OUTPUT_BUCKETS);
  trainer_net<double> net;
  net.hidden = small.hidden;
  net.buckets = small.buckets;
  for (float w : small.w) net.w.push_back(8.0 * w);
  std::vector<trainer_position> positions;
  std::set<int> buckets;
  for (std::size_t i = 0; i < 8; ++i) {
    positions.push_back(position_of(random_records().records[i * 37 + (i % 2) * 40], 0.5, 300.0));
    buckets.insert(positions.back().bucket);
  }
  ASSERT_GE(buckets.size(), 2u);
  const double k = 300.0;
  const auto loss = [&](const trainer_net<double>& n) {
    double sum = 0;
    for (const trainer_position& p : positions) sum += position_error<double>(n, p, k, nullptr, 0.0);
    return sum / static_cast<double>(positions.size());
  };
  std::vector<double> grad(net.w.size(), 0.0);
  for (const trainer_position& p : positions)
    position_error<double>(net, p, k, grad.data(), 1.0 / static_cast<double>(positions.size()));

  int non_zero = 0, clipped_neurons = 0;
  for (const trainer_position& p : positions) {
    trainer_net<double> probe = net;
    const int b = probe.bucket_of(p);
    std::fill(probe.output_weights(b), probe.output_weights(b) + 2 * probe.hidden, 0.0);
    probe.output_bias(b) = 0.0;
    for (int j = 0; j < 2 * probe.hidden; ++j) {
      probe.output_weights(b)[j] = 1.0;
      const double x = net_output<double>(probe, p);  // clamp(acc_j)^2
      clipped_neurons += x == 0.0 || x == 1.0;
      probe.output_weights(b)[j] = 0.0;
    }
  }
  for (std::size_t i = 0; i < net.w.size(); ++i) {
    const double eps = 1e-6;
    trainer_net<double> plus = net, minus = net;
    plus.w[i] += eps;
    minus.w[i] -= eps;
    const double numeric = (loss(plus) - loss(minus)) / (2 * eps);
    ASSERT_NEAR(grad[i], numeric, 1e-7 + 1e-4 * std::abs(numeric)) << "weight " << i;
    non_zero += std::abs(grad[i]) > 1e-9;
  }
  EXPECT_GT(non_zero, 100);
  EXPECT_GT(clipped_neurons, 4);
}

// The target is the side to move's, and a record and its colour-flipped mirror give the same position.
TEST(Trainer, PositionsAreSideToMoveRelative) {
  training_record r = random_records().records[50];
  r.score = 150;
  r.result = TRAINING_WHITE_WON;
  r.side_to_move = 1;  // Black to move, White ahead: bad for the side to move
  const trainer_position black = position_of(r, 0.5, 400.0);
  EXPECT_NEAR(black.target, 0.5 * (1.0 / (1.0 + std::exp(150.0 / 400.0))) + 0.5 * 0.0, 1e-6);

  uint8_t squares[64], mirrored[64];
  unpack_training_board(r, squares);
  for (int sq = 0; sq < 64; ++sq) mirrored[sq ^ 56] = squares[sq] == 0 ? 0 : static_cast<uint8_t>(squares[sq] ^ 8);
  training_record m = r;
  ASSERT_TRUE(pack_training_board(mirrored, &m));
  m.score = -150;
  m.result = TRAINING_WHITE_LOST;
  m.side_to_move = 0;
  const trainer_position white = position_of(m, 0.5, 400.0);
  EXPECT_EQ(white.target, black.target);
  const trainer_net<float> net = random_net(32, 9);
  EXPECT_NEAR(net_output(net, white), net_output(net, black), 1e-5);
  // The same board with the other side to move is another position.
  training_record other = r;
  other.side_to_move = 0;
  EXPECT_GT(std::abs(net_output(net, position_of(other, 0.5, 400.0)) - net_output(net, black)), 1e-4);
}

// A few epochs on material-scored positions lower the error on positions of games never trained on, and a run
// resumed from a checkpoint goes on exactly as the run that never stopped.
TEST(Trainer, TrainingLowersHeldOutLossAndResumesExactly) {
  std::vector<training_record> train, held_out;
  split(&train, &held_out);
  ASSERT_GT(held_out.size(), 500u);
  trainer_options o = quiet_options(16);
  o.epochs = 6;
  o.drops = {5};
  trainer_net<float> net = random_net(16, 1);
  const double before = mean_error(net, held_out, o.lambda, o.k, 2);
  adam_state adam;
  std::vector<epoch_report> reports;
  train_epochs(o, train, held_out, 1, &net, &adam, &reports);
  ASSERT_EQ(reports.size(), 6u);
  EXPECT_LT(reports.back().held_out_loss, 0.5 * before);
  EXPECT_LT(reports.back().train_loss, reports.front().train_loss);
  EXPECT_NEAR(reports.back().lr, 0.1 * o.lr, 1e-12);
  EXPECT_GT(reports.back().positions_per_second, 0.0);

  mivo_test::scratch_dir dir;
  o.out_dir = dir.path();
  o.epochs = 3;
  trainer_net<float> first = random_net(16, 1);
  adam_state first_adam;
  std::vector<epoch_report> ignored;
  ASSERT_TRUE(train_epochs(o, train, held_out, 1, &first, &first_adam, &ignored));
  trainer_net<float> resumed;
  adam_state resumed_adam;
  int done = 0;
  ASSERT_EQ(load_checkpoint(dir.file("epoch-2.ckpt"), &resumed, &resumed_adam, &done), "");
  EXPECT_EQ(done, 2);
  ASSERT_TRUE(train_epochs(o, train, held_out, 3, &resumed, &resumed_adam, &ignored));
  EXPECT_EQ(resumed.w, first.w);
  EXPECT_EQ(resumed_adam.steps, first_adam.steps);
  EXPECT_NE(load_checkpoint(dir.file("missing.ckpt"), &resumed, &resumed_adam, &done), "");
}

// The engine's integer forward pass of the quantised network equals the float forward pass of the dequantised
// weights up to the final truncations, and stays within the quantisation error of the trainer's own network.
TEST(Trainer, QuantisedNetMatchesFloatNet) {
  std::vector<training_record> train, held_out;
  split(&train, &held_out);
  trainer_options o = quiet_options(NNUE_HIDDEN);
  o.epochs = 2;
  trainer_net<float> net = random_net(NNUE_HIDDEN, 2, NNUE_OUTPUT_BUCKETS);
  adam_state adam;
  std::vector<epoch_report> reports;
  train_epochs(o, train, held_out, 1, &net, &adam, &reports);
  auto engine = std::make_unique<nnue_network>();
  ASSERT_EQ(quantise_net(net, engine.get()), "");
  trainer_net<double> dequantised;
  dequantised.hidden = NNUE_HIDDEN;
  dequantised.buckets = NNUE_OUTPUT_BUCKETS;
  dequantised.w.resize(net.w.size());
  const std::size_t features = std::size_t{NNUE_INPUTS} * NNUE_HIDDEN;
  for (std::size_t i = 0; i < features; ++i) dequantised.w[i] = engine->feature_weights[i] / double{NNUE_QA};
  for (int j = 0; j < NNUE_HIDDEN; ++j) dequantised.feature_bias()[j] = engine->feature_bias[j] / double{NNUE_QA};
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b) {
    for (int j = 0; j < 2 * NNUE_HIDDEN; ++j)
      dequantised.output_weights(b)[j] = engine->output_weights[b][j] / double{NNUE_QB};
    dequantised.output_bias(b) = engine->output_bias[b] / double{NNUE_QA * NNUE_QB};
  }

  const record_set& set = random_records();
  double total_error = 0, largest = 0, spread = 0;
  int compared = 0;
  for (std::size_t i = 0; i < set.records.size(); i += 7) {
    nnue_accumulator acc;
    nnue_refresh(engine.get(), &set.boards[i], &acc);
    const int cp = nnue_evaluate(engine.get(), &acc, &set.boards[i]);
    const trainer_position pos = position_of(set.records[i], o.lambda, o.k);
    const double exact = net_output<double>(dequantised, pos) * NNUE_EVAL_SCALE;
    // Two truncations: the sum's division by QA (under one unit of the output's scale) and the final one.
    ASSERT_NEAR(cp, exact, 1.0 + double{NNUE_EVAL_SCALE} / (NNUE_QA * NNUE_QB) + 1e-9) << fenwrite(&set.boards[i]);
    const double trained = double{net_output(net, pos)} * NNUE_EVAL_SCALE;
    total_error += std::abs(cp - trained);
    largest = std::max(largest, std::abs(cp - trained));
    spread += std::abs(trained);
    ++compared;
  }
  ASSERT_GT(compared, 500);
  EXPECT_LT(total_error / compared, 8.0);
  EXPECT_LT(largest, 40.0);
  EXPECT_GT(spread / compared, 50.0);  // the network has learnt to tell positions apart
  trainer_net<float> wrong_size = random_net(32, 1);
  EXPECT_NE(quantise_net(wrong_size, engine.get()), "");
}

// The program reads a record file, trains, writes checkpoints and its net (into a folder it creates), and exports a
// checkpoint into a net file the engine reads; bad command lines and a folder it cannot create are refused.
TEST(Trainer, ProgramTrainsAndExports) {
  mivo_test::scratch_dir dir;
  const std::string data = dir.file("records.bin");
  const std::vector<training_record>& records = random_records().records;
  std::FILE* f = std::fopen(data.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(records.data(), sizeof(training_record), records.size(), f), records.size());
  std::fclose(f);
  const std::string program = MIVO_TRAINER_BINARY;
  const std::string out = dir.file("runs/first");
  const std::string train = program + " train " + data + " --out " + out +
                            " --epochs 2 --batch 512 --threads 2 --holdout-percent 10 > " + dir.file("log.txt");
  ASSERT_EQ(std::system(train.c_str()), 0);
  const std::string log = dir.read("log.txt");
  EXPECT_NE(log.find("epoch 2 lr"), std::string::npos) << log;
  EXPECT_NE(log.find("held-out-loss"), std::string::npos) << log;
  auto net = std::make_unique<nnue_network>();
  EXPECT_EQ(nnue_load_file(out + "/final.nnue", net.get()), "");
  const std::string exported = dir.file("epoch-1.nnue");
  ASSERT_EQ(std::system((program + " export " + out + "/epoch-1.ckpt " + exported + " > /dev/null").c_str()), 0);
  EXPECT_EQ(nnue_load_file(exported, net.get()), "");
  EXPECT_NE(std::system((program + " export " + data + " " + exported + " 2> /dev/null").c_str()), 0);
  // A folder inside a plain file cannot exist: refused before any training, with a failing status.
  const std::string blocked = program + " train " + data + " --out " + data + "/run --epochs 1 --threads 2 > " +
                              dir.file("blocked.txt") + " 2>&1";
  EXPECT_NE(std::system(blocked.c_str()), 0);
  const std::string said = dir.read("blocked.txt");
  EXPECT_NE(said.find("cannot create"), std::string::npos) << said;
  EXPECT_EQ(said.find("epoch 1 lr"), std::string::npos) << said;

  const std::vector<std::vector<const char*>> refused = {
      {},
      {"data.bin", "--epochs", "0"},
      {"data.bin", "--hidden", "x"},
      {"data.bin", "--buckets", "3"},
      {"data.bin", "--buckets", "0"},
      {"data.bin", "--lambda", "1.5"},
      {"data.bin", "--drop", "3,,5"},
      {"data.bin", "--threads"},
      {"data.bin", "--colour", "blue"},
  };
  for (const auto& words : refused) {
    trainer_options o;
    EXPECT_NE(parse_trainer_arguments(static_cast<int>(words.size()), words.data(), &o), "");
  }
  trainer_options o;
  EXPECT_EQ(o.buckets, NNUE_OUTPUT_BUCKETS);
  const char* good[] = {"a.bin", "b.bin", "--drop", "4,7", "--hidden", "512", "--lambda", "0.5", "--buckets", "1"};
  ASSERT_EQ(parse_trainer_arguments(10, good, &o), "");
  EXPECT_EQ(o.buckets, 1);
  EXPECT_EQ(o.data, (std::vector<std::string>{"a.bin", "b.bin"}));
  EXPECT_EQ(o.drops, (std::vector<int>{4, 7}));
  EXPECT_EQ(o.hidden, 512);
  EXPECT_EQ(o.lambda, 0.5);
}

}  // namespace
