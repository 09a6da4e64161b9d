// Quantisation, and writing and reading the net file (the layout is in network.h).
#include "eval/nnue/network.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>


namespace {

// Shifting out the low byte first fixes the file's byte order whatever the host's: 0x01020304
// becomes 04 03 02 01.
void put_u32(std::vector<uint8_t>* out, uint32_t v) {
  for (int byte = 0; byte < 4; ++byte) out->push_back(static_cast<uint8_t>(v >> (8 * byte)));
}
void put_i16s(std::vector<uint8_t>* out, const int16_t* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // The unsigned copy makes the shift below work on the plain bit pattern: -2 is 0xFFFE and is
    // written as FE FF.
    const auto u = static_cast<uint16_t>(v[i]);
    out->push_back(static_cast<uint8_t>(u & 0xFF));
    out->push_back(static_cast<uint8_t>(u >> 8));
  }
}
uint32_t get_u32(const uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would
  // overflow when shifted by 24.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Returns the position after the last value read, so that nnue_read can chain the sections. It
// checks no bounds: the caller must have verified the size.
const uint8_t* get_i16s(const uint8_t* p, int16_t* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, p += 2) v[i] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  return p;
}

}  // namespace

int32_t nnue_quantise_value(float value, int scale, int32_t limit) {
  // In the default rounding mode ties go to the even integer, so 0.5 becomes 0 and 1.5 becomes 2.
  // A weight clipped at 1.98 gives 505 at scale 255 and 127 at scale 64.
  const double scaled = std::nearbyint(static_cast<double>(value) * scale);
  // The comparison is negated because every comparison with a NaN is false; the range tests must
  // precede the cast, which is undefined for a NaN or a value outside int32.
  if (!(scaled > -limit)) return -limit;  // also a NaN
  if (scaled > limit) return limit;
  return static_cast<int32_t>(scaled);
}

void nnue_quantise(const nnue_float_weights& weights, nnue_network* out) {
  for (int i = 0; i < NNUE_INPUTS * NNUE_HIDDEN; ++i)
    out->feature_weights[i] = static_cast<int16_t>(nnue_quantise_value(weights.feature_weights[i], NNUE_QA, 32767));
  for (int i = 0; i < NNUE_HIDDEN; ++i)
    out->feature_bias[i] = static_cast<int16_t>(nnue_quantise_value(weights.feature_bias[i], NNUE_QA, 32767));
  for (int b = 0; b < NNUE_OUTPUT_BUCKETS; ++b) {
    // With any bucket count other than NNUE_OUTPUT_BUCKETS, only the first float layer is read and
    // every bucket receives it.
    const int from = weights.buckets == NNUE_OUTPUT_BUCKETS ? b : 0;
    const float* w = weights.output_weights + std::size_t(from) * 2 * NNUE_HIDDEN;
    for (int i = 0; i < 2 * NNUE_HIDDEN; ++i)
      out->output_weights[b][i] = static_cast<int16_t>(nnue_quantise_value(w[i], NNUE_QB, NNUE_OUTPUT_WEIGHT_LIMIT));
    // The bias is added to sums already multiplied by both scales, so it takes their product,
    // 16320: a bias of 0.5 is stored as 8160. The limit stays below the int32 maximum.
    out->output_bias[b] = nnue_quantise_value(weights.output_bias[from], NNUE_QA * NNUE_QB, 2000000000);
  }
}

// The order of the sections must match the reads in nnue_read, since the file holds no offsets or
// section names.
std::vector<uint8_t> nnue_file_bytes(const nnue_network& net) {
  std::vector<uint8_t> out(NNUE_MAGIC, NNUE_MAGIC + sizeof NNUE_MAGIC);
  out.reserve(NNUE_FILE_SIZE);
  put_u32(&out, NNUE_FILE_VERSION);
  put_u32(&out, nnue_architecture_hash());
  put_i16s(&out, net.feature_weights, std::size(net.feature_weights));
  put_i16s(&out, net.feature_bias, std::size(net.feature_bias));
  for (const auto& bucket : net.output_weights) put_i16s(&out, bucket, std::size(bucket));
  for (int32_t b : net.output_bias) put_u32(&out, static_cast<uint32_t>(b));
  return out;
}

std::string nnue_read(const uint8_t* bytes, std::size_t size, nnue_network* out) {
  // The size is tested first, so that the magic word and the two header words lie inside the
  // buffer when they are read.
  if (size < NNUE_HEADER_SIZE || std::memcmp(bytes, NNUE_MAGIC, sizeof NNUE_MAGIC) != 0)
    return "not a Mivo net file (no MIVONNUE magic word)";
  const uint32_t version = get_u32(bytes + 8);
  if (version != NNUE_FILE_VERSION && version != NNUE_FILE_VERSION_ONE_BUCKET)
    return "net file version " + std::to_string(version) + ", this engine reads versions " +
           std::to_string(NNUE_FILE_VERSION_ONE_BUCKET) + " and " + std::to_string(NNUE_FILE_VERSION);
  // The version has to settle the bucket count before the hash and size checks, because both
  // depend on it.
  const int buckets = version == NNUE_FILE_VERSION ? NNUE_OUTPUT_BUCKETS : 1;
  if (const uint32_t hash = get_u32(bytes + 12); hash != nnue_architecture_hash(NNUE_HIDDEN, buckets))
    return "net file of another architecture (hash " + std::to_string(hash) + ", this engine's " +
           std::to_string(nnue_architecture_hash(NNUE_HIDDEN, buckets)) + ": " + std::to_string(NNUE_HIDDEN) +
           " hidden neurons)";
  // The reads below rely on this exact match: 401968 bytes for eight buckets, 394772 for one.
  // Nothing has been written to the network up to here, so a refusal leaves the caller's copy as
  // it was.
  const std::size_t expected = nnue_file_size(buckets);
  if (size != expected)
    return "net file of " + std::to_string(size) + " bytes, " + std::to_string(expected) + " expected" +
           (size < expected ? " (truncated)" : "");
  const uint8_t* p = bytes + NNUE_HEADER_SIZE;
  p = get_i16s(p, out->feature_weights, std::size(out->feature_weights));
  p = get_i16s(p, out->feature_bias, std::size(out->feature_bias));
  for (int b = 0; b < buckets; ++b) p = get_i16s(p, out->output_weights[b], std::size(out->output_weights[b]));
  for (int b = 0; b < buckets; ++b, p += 4) out->output_bias[b] = static_cast<int32_t>(get_u32(p));
  // A file of one output layer serves every bucket with it.
  for (int b = buckets; b < NNUE_OUTPUT_BUCKETS; ++b) {
    std::copy(std::begin(out->output_weights[0]), std::end(out->output_weights[0]), out->output_weights[b]);
    out->output_bias[b] = out->output_bias[0];
  }
  return "";
}

std::string nnue_load_file(const std::string& path, nnue_network* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "cannot open net file " + path;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > 2 * NNUE_FILE_SIZE) break;  // far too long already: no need to read the rest
  }
  // A zero from fread means either the end of the file or an error; the stream's error flag tells
  // them apart and must be read before the close.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return "cannot read net file " + path;
  const std::string refused = nnue_read(bytes.data(), bytes.size(), out);
  return refused.empty() ? "" : path + ": " + refused;
}

std::string nnue_save_file(const std::string& path, const nnue_network& net) {
  const std::vector<uint8_t> bytes = nnue_file_bytes(net);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "cannot create " + path;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at the close, so its result counts too. It is taken in
  // a statement of its own, so the file is closed even after a short write.
  const bool closed = std::fclose(f) == 0;
  return written && closed ? "" : "cannot write " + path;
}
