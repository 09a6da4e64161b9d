// The neural evaluation's network: its shape, its quantisation, its file format and its input features.
//
// Shape. Each perspective (White's and Black's) sees 768 inputs, one per (colour relative to the perspective,
// kind, square): the perspective's own pieces first. Black's perspective mirrors the squares vertically (a1 <-> a8),
// so both sides see "their" pieces from their own back rank. Both perspectives share one feature layer of
// NNUE_HIDDEN neurons (the same weights), whose sums are the accumulators. The output is one neuron over the
// concatenation [side to move's accumulator, other side's accumulator], each activated by the squared clipped ReLU
// screlu(x) = clamp(x, 0, 1)^2, with output weights v and bias c chosen by the number of pieces on the board
// (nnue_output_bucket: eight buckets of four piece counts each, so that an endgame is weighed by other weights
// than a middlegame):
//     out = sum_j screlu(acc_stm[j]) * v_b[j] + sum_j screlu(acc_other[j]) * v_b[NNUE_HIDDEN + j] + c_b
// and the evaluation in centipawns, from the side to move's view, is out * NNUE_EVAL_SCALE. The trainer learns
// the same function in floating point (trainer/), its loss taking sigmoid(out * NNUE_EVAL_SCALE / K).
//
// Quantisation. Feature weights and biases are int16 at scale NNUE_QA (255): an accumulator holds QA * the float
// sum, and QA stands for the clip bound 1.0. Output weights are int16 at scale NNUE_QB (64); the output bias is an
// int32 at scale QA * QB. With a = clamp(acc, 0, QA) the forward pass computes
//     sum = sum_j (a_j * w_j) * a_j      (a_j * w_j fits int16 because |w_j| <= NNUE_OUTPUT_WEIGHT_LIMIT)
//     out = sum / QA + bias              (scale QA * QB, division truncating toward zero)
//     eval = out * NNUE_EVAL_SCALE / (QA * QB)
// The trainer clips every float weight to +-NNUE_WEIGHT_CLIP after each step, so that no accumulator of up to 32
// pieces leaves int16 (33 * 505 < 32767) and every output weight rounds into +-127. The 32-bit sum wraps like the
// SIMD lanes do (the portable path adds modulo 2^32 too), so every path gives the same number even in the
// unreachable worst case.
//
// File format (little-endian, NNUE_FILE_SIZE bytes exactly):
//     0   8 bytes  magic "MIVONNUE"
//     8   uint32   NNUE_FILE_VERSION
//     12  uint32   nnue_architecture_hash(): the sizes and the quantisation constants
//     16  int16    feature weights [NNUE_INPUTS][NNUE_HIDDEN] (the weights of one feature are contiguous)
//         int16    feature biases [NNUE_HIDDEN]
//         int16    output weights [NNUE_OUTPUT_BUCKETS][2 * NNUE_HIDDEN] (side to move's half first)
//         int32    output biases [NNUE_OUTPUT_BUCKETS]
// Version 1 files (NNUE_FILE_SIZE_V1 bytes, the hash of one bucket) hold a single output layer; they are still
// read, their one output layer copied into every bucket, so that they evaluate exactly as they always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"

constexpr int NNUE_KINDS = 6;
constexpr int NNUE_SQUARES = 64;
constexpr int NNUE_INPUTS = 2 * NNUE_KINDS * NNUE_SQUARES;  // 768 per perspective
constexpr int NNUE_HIDDEN = 256;                            // neurons of the feature layer the engine is built for
constexpr int NNUE_OUTPUT_BUCKETS = 8;
constexpr int NNUE_MAX_ACTIVE = 32;  // pieces on a legal board, so features active in one perspective

constexpr int NNUE_QA = 255;
constexpr int NNUE_QB = 64;
constexpr int NNUE_EVAL_SCALE = 400;
constexpr float NNUE_WEIGHT_CLIP = 1.98f;
constexpr int NNUE_OUTPUT_WEIGHT_LIMIT = 127;  // |output weight| so that clamp(acc) * weight fits int16
static_assert(NNUE_QA * NNUE_OUTPUT_WEIGHT_LIMIT <= 32767);
static_assert((NNUE_MAX_ACTIVE + 1) * 505 < 32767, "an accumulator of clipped weights fits int16");

constexpr char NNUE_MAGIC[8] = {'M', 'I', 'V', 'O', 'N', 'N', 'U', 'E'};
// The output bucket of a position with `piece_count` pieces (kings included, 2..32).
constexpr int nnue_output_bucket(int piece_count) {
  const int bucket = (piece_count - 2) / 4;
  return bucket < 0 ? 0 : bucket >= NNUE_OUTPUT_BUCKETS ? NNUE_OUTPUT_BUCKETS - 1 : bucket;
}
static_assert(nnue_output_bucket(2) == 0 && nnue_output_bucket(32) == NNUE_OUTPUT_BUCKETS - 1);

constexpr uint32_t NNUE_FILE_VERSION = 2;
constexpr uint32_t NNUE_FILE_VERSION_ONE_BUCKET = 1;
constexpr std::size_t NNUE_HEADER_SIZE = 16;
constexpr std::size_t nnue_file_size(int buckets) {
  return NNUE_HEADER_SIZE + 2 * (std::size_t{NNUE_INPUTS} * NNUE_HIDDEN + NNUE_HIDDEN) +
         2 * std::size_t(buckets) * 2 * NNUE_HIDDEN + 4 * std::size_t(buckets);
}
constexpr std::size_t NNUE_FILE_SIZE = nnue_file_size(NNUE_OUTPUT_BUCKETS);
constexpr std::size_t NNUE_FILE_SIZE_V1 = nnue_file_size(1);

// FNV-1a over the words that fix the file's meaning: a file of another shape or quantisation has another hash.
constexpr uint32_t nnue_architecture_hash(int hidden = NNUE_HIDDEN, int buckets = NNUE_OUTPUT_BUCKETS) {
  const uint32_t words[] = {static_cast<uint32_t>(NNUE_INPUTS), static_cast<uint32_t>(hidden),
                            static_cast<uint32_t>(buckets), static_cast<uint32_t>(NNUE_QA),
                            static_cast<uint32_t>(NNUE_QB), static_cast<uint32_t>(NNUE_EVAL_SCALE),
                            2u /* activation: 1 clipped ReLU, 2 squared clipped ReLU */};
  uint32_t h = 2166136261u;
  for (uint32_t w : words)
    for (int byte = 0; byte < 4; ++byte) {
      h ^= (w >> (8 * byte)) & 0xFF;
      h *= 16777619u;
    }
  return h;
}

// The quantised network as the engine uses it (about 390 KB; one shared by all threads).
struct nnue_network {
  alignas(64) int16_t feature_weights[NNUE_INPUTS * NNUE_HIDDEN];
  alignas(64) int16_t feature_bias[NNUE_HIDDEN];
  alignas(64) int16_t output_weights[NNUE_OUTPUT_BUCKETS][2 * NNUE_HIDDEN];
  int32_t output_bias[NNUE_OUTPUT_BUCKETS];
};

// The input feature of a piece as a perspective sees it. `perspective` and `piece_black` are 0 for White and 1 for
// Black, `kind` is PAWN..KING, `square` 0..63 with a1 = 0 (the bit index of board_data::pieces).
constexpr int nnue_feature(int perspective, bool piece_black, int kind, int square) {
  const int relative_colour = (piece_black ? 1 : 0) ^ perspective;
  const int seen_square = perspective == 0 ? square : square ^ 56;
  return (relative_colour * NNUE_KINDS + kind - 1) * NNUE_SQUARES + seen_square;
}
static_assert(nnue_feature(0, false, PAWN, 0) == 0 && nnue_feature(1, true, PAWN, 56) == 0);
static_assert(nnue_feature(0, true, KING, 63) == NNUE_INPUTS - 1 && nnue_feature(1, false, KING, 7) == NNUE_INPUTS - 1);

// The float weights the trainer keeps, in the file's order (feature-major feature weights, output weights of the
// side to move's half first), for a hidden layer of NNUE_HIDDEN and `buckets` output layers: NNUE_OUTPUT_BUCKETS,
// or 1 for a network whose one output layer serves every bucket.
struct nnue_float_weights {
  const float* feature_weights;  // NNUE_INPUTS * NNUE_HIDDEN
  const float* feature_bias;     // NNUE_HIDDEN
  const float* output_weights;   // buckets * 2 * NNUE_HIDDEN
  const float* output_bias;      // buckets
  int buckets = 1;
};

// One float weight rounded to the nearest integer at `scale` and clamped into +-limit: the single quantisation
// rule of the engine's net file.
int32_t nnue_quantise_value(float value, int scale, int32_t limit);
// The quantised network of a float one (with one float output layer, every bucket gets it).
void nnue_quantise(const nnue_float_weights& weights, nnue_network* out);

// The net file of a network (NNUE_FILE_SIZE bytes).
std::vector<uint8_t> nnue_file_bytes(const nnue_network& net);
// Reads a net file's bytes into `out`. Returns an empty text, or why the bytes are no net of this engine (wrong
// magic word, version or architecture, a size other than the version's); `out` is written only on success.
std::string nnue_read(const uint8_t* bytes, std::size_t size, nnue_network* out);
// Reads a net file from disk (the EvalFile option's path), with the same checks.
std::string nnue_load_file(const std::string& path, nnue_network* out);
// Writes a network to a net file. Returns an empty text or why it failed.
std::string nnue_save_file(const std::string& path, const nnue_network& net);
