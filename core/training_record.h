// The training record: one position of a self-play game, as `mivo datagen` writes it and the network trainer
// reads it. 32 bytes, stored as they lie in memory on a little-endian machine (the only kind the format is
// written on), so that files can be appended to, concatenated and read with one fread a batch.
//
// Layout (byte offsets):
//   0..7    occupancy: bit i set when square i holds a piece (a1 = 0, b1 = 1, ..., h8 = 63)
//   8..23   pieces: one nibble per occupied square, in ascending square order, the first square in the low
//           nibble of byte 8; a nibble is colour << 3 | kind (kind 1 pawn .. 6 king; colour 0 white, 1 black).
//           A legal position has at most 32 pieces, so 16 bytes hold them all; unused nibbles are 0.
//   24..25  score: the search's score of the position in centipawns, from White's view (int16)
//   26      result: the game's result from White's view: 0 White lost, 1 draw, 2 White won
//   27      side to move: 0 White, 1 Black
//   28      half-move clock (capped at 255)
//   29      flags: bit 0 set for a position of a Chess960 game; the other bits 0
//   30..31  full-move number (capped at 65535)
#pragma once

#include <bit>
#include <cstdint>

#include "core/board.h"

static_assert(std::endian::native == std::endian::little, "training records are stored little-endian");

struct training_record {
  uint64_t occupancy = 0;
  uint8_t pieces[16] = {};
  int16_t score = 0;
  uint8_t result = 1;
  uint8_t side_to_move = 0;
  uint8_t fifty = 0;
  uint8_t flags = 0;
  uint16_t fullmove = 1;
};
static_assert(sizeof(training_record) == 32, "the training record is 32 bytes on disk");

constexpr uint8_t TRAINING_FLAG_CHESS960 = 1;
// Results as stored.
constexpr uint8_t TRAINING_WHITE_LOST = 0, TRAINING_DRAW = 1, TRAINING_WHITE_WON = 2;

// A piece as the record's nibbles hold it: kind 1..6 (pawn .. king), white or black. 0 = empty square.
constexpr uint8_t training_piece(int kind, bool black) { return static_cast<uint8_t>((black ? 8 : 0) | kind); }
constexpr int training_piece_kind(uint8_t nibble) { return nibble & 7; }
constexpr bool training_piece_black(uint8_t nibble) { return (nibble & 8) != 0; }

// Fills occupancy and pieces from a board of 64 nibbles (index = square, a1 = 0; 0 for an empty square).
// Returns false, leaving the record's pieces unspecified, when the board holds more than 32 pieces.
constexpr bool pack_training_board(const uint8_t (&squares)[64], training_record* r) {
  r->occupancy = 0;
  for (uint8_t& b : r->pieces) b = 0;
  int n = 0;
  for (int sq = 0; sq < 64; ++sq) {
    if (squares[sq] == 0) continue;
    if (n == 32) return false;
    r->occupancy |= uint64_t{1} << sq;
    r->pieces[n / 2] |= static_cast<uint8_t>((squares[sq] & 15) << ((n % 2) * 4));
    ++n;
  }
  return true;
}

// The board of 64 nibbles a record holds (the inverse of pack_training_board).
constexpr void unpack_training_board(const training_record& r, uint8_t (&squares)[64]) {
  int n = 0;
  for (int sq = 0; sq < 64; ++sq) {
    squares[sq] = 0;
    if ((r.occupancy >> sq & 1) == 0) continue;
    squares[sq] = n < 32 ? static_cast<uint8_t>((r.pieces[n / 2] >> ((n % 2) * 4)) & 15) : 0;
    ++n;
  }
}

// The record of a position: its pieces, side to move and counters, with the search's score (centipawns, White's
// view, clamped to the int16 range) and the game's result (TRAINING_WHITE_LOST, TRAINING_DRAW, TRAINING_WHITE_WON).
inline training_record training_record_of(const board_data* p, int white_score, uint8_t result, bool chess960) {
  uint8_t squares[64] = {};
  for (int side = 0; side < 2; ++side)
    for (int kind = PAWN; kind <= KING; ++kind)
      for (uint64_t set = p->pieces[side][kind]; set != 0; set &= set - 1)
        squares[std::countr_zero(set)] = training_piece(kind, side == 1);
  training_record r;
  pack_training_board(squares, &r);
  r.score = static_cast<int16_t>(white_score < -32767 ? -32767 : white_score > 32767 ? 32767 : white_score);
  r.result = result;
  r.side_to_move = p->color == WHITE ? 0 : 1;
  r.fifty = static_cast<uint8_t>(p->fifty < 255 ? p->fifty : 255);
  r.flags = chess960 ? TRAINING_FLAG_CHESS960 : 0;
  const int fullmove = (p->halfmove_nr + 1) / 2;
  r.fullmove = static_cast<uint16_t>(fullmove < 1 ? 1 : fullmove > 65535 ? 65535 : fullmove);
  return r;
}
