// The neural evaluation's engine side: the net file's checks, the embedded net, incremental updates against
// refreshes over random games, the SIMD path against the portable one, and colour symmetry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "eval/nnue/accumulator.h"
#include "eval/nnue/embedded_net.h"
#include "eval/nnue/forward.h"
#include "eval/nnue/network.h"
#include "eval/nnue/simd.h"
#include "pipe_session.h"
#include "random_games.h"

namespace {

// The shipped net, read once.
const nnue_network& embedded() {
  static const std::unique_ptr<nnue_network> net = [] {
    auto n = std::make_unique<nnue_network>();
    const std::string refused = nnue_load_embedded(n.get());
    EXPECT_EQ(refused, "");
    return n;
  }();
  return *net;
}

// A network of random int16 weights over the whole range: the accumulators and the output sum overflow and wrap,
// which the paths must do alike.
std::unique_ptr<nnue_network> wild_network(uint64_t seed) {
  auto net = std::make_unique<nnue_network>();
  mivo_games::rng r{seed};
  for (int16_t& w : net->feature_weights) w = static_cast<int16_t>(r.next());
  for (int16_t& w : net->feature_bias) w = static_cast<int16_t>(r.next());
  for (auto& bucket : net->output_weights)
    for (int16_t& w : bucket) w = static_cast<int16_t>(r.next());
  for (int32_t& b : net->output_bias) b = static_cast<int32_t>(r.next());
  return net;
}

// Restores the portable path after a test that chose another.
struct simd_guard {
  ~simd_guard() { nnue_select_simd(nnue_simd::PORTABLE); }
};

int evaluate_from_scratch(const nnue_network& net, const board_data* b) {
  nnue_accumulator acc;
  nnue_refresh(&net, b, &acc);
  return nnue_evaluate(&net, &acc, b);
}

// The colour-flipped mirror of a FEN's first four fields: ranks in reverse order, colours and side swapped.
std::string mirrored_fen(const std::string& fen) {
  std::string fields[4];
  std::size_t at = 0;
  for (std::string& f : fields) {
    const std::size_t end = std::min(fen.find(' ', at), fen.size());
    f = fen.substr(at, end - at);
    at = end + 1;
  }
  const auto swap_case = [](std::string s) {
    for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                       : static_cast<char>(std::toupper(c));
    return s;
  };
  std::vector<std::string> ranks;
  for (std::size_t from = 0;;) {
    const std::size_t slash = fields[0].find('/', from);
    ranks.push_back(fields[0].substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  std::string placement;
  for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank) placement += (placement.empty() ? "" : "/") + *rank;
  std::string ep = fields[3];
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return swap_case(placement) + (fields[1] == "w" ? " b " : " w ") + swap_case(fields[2]) + " " + ep + " 0 1";
}

TEST(NnueFile, RoundTripAndRefusals) {
  const std::vector<uint8_t> good = nnue_file_bytes(embedded());
  ASSERT_EQ(good.size(), NNUE_FILE_SIZE);
  auto read_back = std::make_unique<nnue_network>();
  ASSERT_EQ(nnue_read(good.data(), good.size(), read_back.get()), "");
  EXPECT_EQ(std::memcmp(read_back.get(), &embedded(), sizeof(nnue_network)), 0);

  struct damaged {
    const char* what;
    std::size_t size;
    std::size_t byte;  // flipped byte, or SIZE_MAX for none
    const char* expected;
  };
  const damaged cases[] = {
      {"truncated by one byte", NNUE_FILE_SIZE - 1, SIZE_MAX, "truncated"},
      {"only the header", NNUE_HEADER_SIZE, SIZE_MAX, "truncated"},
      {"shorter than the magic word", 5, SIZE_MAX, "magic"},
      {"empty", 0, SIZE_MAX, "magic"},
      {"one byte too long", NNUE_FILE_SIZE + 1, SIZE_MAX, "expected"},
      {"wrong magic word", NNUE_FILE_SIZE, 3, "magic"},
      {"wrong version", NNUE_FILE_SIZE, 8, "version"},
      {"wrong architecture", NNUE_FILE_SIZE, 13, "architecture"},
  };
  for (const damaged& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes.resize(c.size, 0);
    if (c.byte != SIZE_MAX) bytes[c.byte] ^= 0x20;
    auto out = std::make_unique<nnue_network>();
    std::memset(out.get(), 0x5A, sizeof(nnue_network));
    const std::string refused = nnue_read(bytes.data(), bytes.size(), out.get());
    EXPECT_NE(refused.find(c.expected), std::string::npos) << c.what << ": " << refused;
    // A refused file leaves the network untouched.
    EXPECT_EQ(out->feature_weights[0], 0x5A5A) << c.what;
  }
  // Another hidden size has another architecture hash.
  EXPECT_NE(nnue_architecture_hash(NNUE_HIDDEN), nnue_architecture_hash(2 * NNUE_HIDDEN));
}

// A version-1 file holds one output layer: it is read into every bucket, so that it evaluates as it always did,
// and a version-1 header on a file of another size is refused.
TEST(NnueFile, OneBucketFileServesEveryBucket) {
  auto source = wild_network(11);
  std::vector<uint8_t> bytes = nnue_file_bytes(*source);
  // The one-bucket layout: the same header words but version and hash, then bucket 0's weights and bias only.
  const uint32_t version = NNUE_FILE_VERSION_ONE_BUCKET, hash = nnue_architecture_hash(NNUE_HIDDEN, 1);
  std::memcpy(bytes.data() + 8, &version, 4);
  std::memcpy(bytes.data() + 12, &hash, 4);
  const std::size_t weights_end = NNUE_HEADER_SIZE + 2 * (std::size_t{NNUE_INPUTS} * NNUE_HIDDEN + NNUE_HIDDEN) +
                                  2 * 2 * std::size_t{NNUE_HIDDEN};
  std::vector<uint8_t> one(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(weights_end));
  const int32_t bias = source->output_bias[0];
  one.insert(one.end(), reinterpret_cast<const uint8_t*>(&bias), reinterpret_cast<const uint8_t*>(&bias) + 4);
  ASSERT_EQ(one.size(), NNUE_FILE_SIZE_V1);

  auto out = std::make_unique<nnue_network>();
  ASSERT_EQ(nnue_read(one.data(), one.size(), out.get()), "");
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b) {
    EXPECT_EQ(std::memcmp(out->output_weights[b], source->output_weights[0], sizeof out->output_weights[b]), 0) << b;
    EXPECT_EQ(out->output_bias[b], source->output_bias[0]) << b;
  }
  EXPECT_EQ(std::memcmp(out->feature_weights, source->feature_weights, sizeof out->feature_weights), 0);
  // Version 1 with the size of version 2, and version 2 with the size of version 1.
  const std::vector<uint8_t> two = nnue_file_bytes(*source);
  EXPECT_NE(nnue_read(two.data(), NNUE_FILE_SIZE_V1, out.get()).find("truncated"), std::string::npos);
  std::vector<uint8_t> long_one = one;
  long_one.resize(NNUE_FILE_SIZE);
  EXPECT_NE(nnue_read(long_one.data(), long_one.size(), out.get()).find("expected"), std::string::npos);
  EXPECT_NE(nnue_architecture_hash(NNUE_HIDDEN, 1), nnue_architecture_hash(NNUE_HIDDEN, NNUE_OUTPUT_BUCKETS));
}

// The output layer is the one of the position's piece count: a net whose buckets differ only in their bias
// evaluates each position at its bucket's bias.
TEST(NnueForward, PieceCountChoosesTheBucket) {
  auto net = std::make_unique<nnue_network>();
  std::memset(net.get(), 0, sizeof(nnue_network));
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b) net->output_bias[b] = (b + 1) * NNUE_QA * NNUE_QB / 40;  // 10 cp each
  const struct {
    const char* fen;
    int bucket;
  } cases[] = {
      {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", 0},                                        // 2 pieces
      {"8/8/4k3/8/8/3K4/8/QR6 b - - 0 1", 0},                                      // 4
      {"8/8/4k3/8/8/3K4/8/QR4NB b - - 0 1", 1},                                    // 6
      {"r3k3/ppp5/8/8/8/8/PPP5/R3K3 w Q - 0 1", 2},                                // 10
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", NNUE_OUTPUT_BUCKETS - 1},  // 32
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 b Qkq - 0 1", NNUE_OUTPUT_BUCKETS - 1},   // 31
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 4},                          // 18
  };
  for (const auto& c : cases) {
    const board_data b = mivo_fixture::setup(c.fen);
    EXPECT_EQ(evaluate_from_scratch(*net, &b), (c.bucket + 1) * 10) << c.fen;
  }
}

TEST(NnueFile, LoadFromDisk) {
  mivo_test::scratch_dir dir;
  const std::string good = dir.file("good.nnue"), cut = dir.file("cut.nnue");
  ASSERT_EQ(nnue_save_file(good, embedded()), "");
  std::vector<uint8_t> bytes = nnue_file_bytes(embedded());
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 1000);
  auto out = std::make_unique<nnue_network>();
  ASSERT_EQ(nnue_load_file(good, out.get()), "");
  EXPECT_EQ(std::memcmp(out.get(), &embedded(), sizeof(nnue_network)), 0);
  EXPECT_NE(nnue_load_file(cut, out.get()).find("truncated"), std::string::npos);
  EXPECT_NE(nnue_load_file(dir.file("missing.nnue"), out.get()).find("cannot open"), std::string::npos);
}

// The shipped net is a trained one: the start position is about level, a queen up is winning for its owner.
TEST(NnueEmbedded, LoadsAndJudgesMaterial) {
  const board_data start = mivo_fixture::setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_LT(std::abs(evaluate_from_scratch(embedded(), &start)), 100);
  const board_data start_black = mivo_fixture::setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_LT(std::abs(evaluate_from_scratch(embedded(), &start_black)), 100);
  const board_data queenless_black = mivo_fixture::setup("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  const board_data queenless_white = mivo_fixture::setup("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_LT(evaluate_from_scratch(embedded(), &queenless_black), -500);
  EXPECT_GT(evaluate_from_scratch(embedded(), &queenless_white), 500);
}

// Incremental updates from the parent's accumulators equal a refresh from scratch after every move of random
// games, with every kind of move among them.
TEST(NnueAccumulator, UpdatesEqualRefreshOverRandomGames) {
  simd_guard guard;
  const auto wild = wild_network(3);
  int kinds[KIND_COUNT] = {};
  int captures = 0, promotion_captures = 0, chess960_castlings = 0, moves = 0;
  for (nnue_simd path : {nnue_simd::PORTABLE, nnue_simd::AVX2}) {
    if (!nnue_select_simd(path)) continue;
    for (const nnue_network* net : {&embedded(), static_cast<const nnue_network*>(wild.get())}) {
      mivo_games::rng r{17};
      for (const mivo_games::game_start& start : mivo_games::GAME_STARTS)
        for (int game = 0; game < 6; ++game) {
          nnue_accumulator stack[2];
          nnue_delta delta;
          int ply = 0;
          mivo_games::random_game(
              start, 120, &r,
              [&](const board_data* b, const move_entry& m) {
                delta = nnue_delta_of_move(b, m);
                ++kinds[m.kind];
                ++moves;
                if (m.captured != EMPTY && m.kind != KIND_EN_PASSANT) ++captures;
                if (m.captured != EMPTY && is_promotion(m.kind)) ++promotion_captures;
                if (start.chess960 && is_castling(m.kind)) ++chess960_castlings;
              },
              [&](const board_data* b) {
                nnue_accumulator fresh;
                nnue_refresh(net, b, &fresh);
                if (ply > 0) {
                  nnue_update(net, &stack[(ply - 1) % 2], delta, &stack[ply % 2]);
                  ASSERT_EQ(std::memcmp(&fresh, &stack[ply % 2], sizeof fresh), 0) << fenwrite(b);
                  ASSERT_TRUE(nnue_accumulator_ok(net, b, &stack[ply % 2]));
                  // The parent's accumulators are another position's: the check tells them apart.
                  ASSERT_FALSE(nnue_accumulator_ok(net, b, &stack[(ply - 1) % 2])) << fenwrite(b);
                } else {
                  stack[0] = fresh;
                }
                ++ply;
              });
        }
    }
  }
  EXPECT_GT(moves, 1000);
  EXPECT_GT(captures, 100);
  EXPECT_GT(promotion_captures, 0);
  EXPECT_GT(kinds[KIND_EN_PASSANT], 0);
  EXPECT_GT(chess960_castlings, 0);
  for (int kind : {KIND_WHITE_SHORT_CASTLE, KIND_WHITE_LONG_CASTLE, KIND_BLACK_SHORT_CASTLE, KIND_BLACK_LONG_CASTLE,
                   KIND_WHITE_PROMOTE_QUEEN, KIND_WHITE_PROMOTE_KNIGHT, KIND_BLACK_PROMOTE_QUEEN,
                   KIND_BLACK_PROMOTE_ROOK})
    EXPECT_GT(kinds[kind], 0) << "kind " << kind;
}

// The AVX2 path gives the portable path's numbers exactly: accumulators, updates and evaluations, for the shipped
// net and for a net whose sums overflow.
TEST(NnueSimd, Avx2EqualsPortable) {
  if (!nnue_simd_supported(nnue_simd::AVX2)) GTEST_SKIP() << "this processor has no AVX2";
  simd_guard guard;
  const auto wild = wild_network(5);
  int compared = 0;
  mivo_games::rng r{29};
  for (const nnue_network* net : {&embedded(), static_cast<const nnue_network*>(wild.get())})
    for (const mivo_games::game_start& start : mivo_games::GAME_STARTS) {
      nnue_accumulator parent[2];
      nnue_delta delta;
      bool has_parent = false;
      mivo_games::random_game(
          start, 80, &r, [&](const board_data* b, const move_entry& m) { delta = nnue_delta_of_move(b, m); },
          [&](const board_data* b) {
            nnue_accumulator fresh[2], child[2];
            int eval[2];
            for (int path = 0; path < 2; ++path) {
              ASSERT_TRUE(nnue_select_simd(path == 0 ? nnue_simd::PORTABLE : nnue_simd::AVX2));
              nnue_refresh(net, b, &fresh[path]);
              eval[path] = nnue_evaluate(net, &fresh[path], b);
              if (has_parent) nnue_update(net, &parent[path], delta, &child[path]);
            }
            ASSERT_EQ(std::memcmp(&fresh[0], &fresh[1], sizeof fresh[0]), 0) << fenwrite(b);
            ASSERT_EQ(eval[0], eval[1]) << fenwrite(b);
            if (has_parent) {
              ASSERT_EQ(std::memcmp(&child[0], &child[1], sizeof child[0]), 0) << fenwrite(b);
            }
            parent[0] = fresh[0];
            parent[1] = fresh[1];
            has_parent = true;
            ++compared;
          });
    }
  EXPECT_GT(compared, 500);
  EXPECT_EQ(nnue_best_simd(), nnue_simd::AVX2);
}

// A position and its colour-flipped mirror are the same position for the side to move.
TEST(NnueSymmetry, MirroredPositionScoresTheSame) {
  mivo_games::rng r{41};
  int compared = 0, non_zero = 0;
  for (const mivo_games::game_start& start : mivo_games::GAME_STARTS) {
    if (start.chess960) continue;  // the mirror's castling letters are written for standard chess here
    std::vector<std::string> fens;
    mivo_games::random_game(
        start, 60, &r, [](const board_data*, const move_entry&) {},
        [&](const board_data* b) { fens.push_back(fenwrite(b)); });
    for (const std::string& fen : fens) {
      const board_data b = mivo_fixture::setup(fen);
      const board_data m = mivo_fixture::setup(mirrored_fen(fen));
      const int e = evaluate_from_scratch(embedded(), &b);
      EXPECT_EQ(e, evaluate_from_scratch(embedded(), &m)) << fen << " / " << mirrored_fen(fen);
      non_zero += e != 0;
      ++compared;
    }
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(non_zero, compared / 2);
}

}  // namespace
