// Making and taking back moves.
//
// Every change is incremental: board, piece list (slot/field), piece counts, king squares, castling flags,
// en-passant square, fifty-move counter, side to move, move counters, square sets and key. What cannot be
// recomputed on the way back goes into the history record of the move.
#include "movegen/makemove.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/checked_build.h"
#include "movegen/bitboard.h"
#include "movegen/board_ok.h"
#include "movegen/castling.h"
#include "movegen/hash.h"

namespace {

// Checked builds recompute the record, its key included, after every make and unmake.
void check_record(const board_data* p, const char* after) {
  if (board_ok(p)) return;
  std::fprintf(stderr, "board_ok failed after %s at ply %d\n", after, p->game_ply);
  std::abort();
}

// Zobrist number of a piece code of the side `Side` on a square.
template <int Side>
inline uint64_t piece_key(int code, int sq) {
  return hashkeys[Side == WHITE ? 1 : 0][code * Side - 1][sq];
}

// Moves the piece number standing on `from` to `to` (kings carry number 0; field[0] is kept at 0).
inline void move_number(board_data* p, int from, int to) {
  const int n = p->slot[from];
  p->slot[from] = 0;
  p->slot[to] = n;
  p->field[n] = to;
  p->field[0] = 0;
}

// Takes the piece number on `sq` out of the piece list and returns it.
inline int lift_number(board_data* p, int sq) {
  const int n = p->slot[sq];
  p->slot[sq] = 0;
  p->field[n] = 0;
  return n;
}

// Puts piece number n back on `sq` (n = 0 for nothing).
inline void place_number(board_data* p, int n, int sq) {
  p->slot[sq] = n;
  p->field[n] = sq;
  p->field[0] = 0;
}

// The piece-list part of a normal move or a promotion: a piece `captured` on `to` leaves the piece list and the
// key, and the mover's number goes from `from` to `to`. Records destination and capture in the history.
template <int Them>
inline void take_off_and_move(board_data* p, history_entry* h, int from, int to, int captured, uint64_t* key) {
  h->to = static_cast<int16_t>(to);
  h->captured = static_cast<int16_t>(captured);
  if (captured != EMPTY) {
    h->captured_slot = static_cast<int16_t>(lift_number(p, to));
    *key ^= piece_key<Them>(captured, to);
  }
  move_number(p, from, to);
}

// Square-set index of a side.
template <int Side>
constexpr int set_side = Side == WHITE ? 0 : 1;

// Toggles the squares `where` in the sets of the side's kind and of all its pieces.
template <int Side>
inline void toggle(board_data* p, int kind, square_set where) {
  p->pieces[set_side<Side>][kind] ^= where;
  p->pieces[set_side<Side>][0] ^= where;
}

// The sets after (or, toggled again, before) a move of Us, from the board as it stands after the move: a move
// by kind from `from` to `to` (promotion: a pawn leaves, the new piece arrives), a capture on `to`, the pawn
// taken en passant, or both pieces of a castling.
template <int Us>
inline void toggle_move_sets(board_data* p, int from, int to, int captured, int kind) {
  constexpr int Them = -Us;
  if (is_castling(kind)) {
    const int i = kind - KIND_WHITE_SHORT_CASTLE;
    const int rook_from = p->castle_rooks[CASTLING_ROOK_SLOT[i]];
    const int rook_to = CASTLING_ROOK_TO[i];
    toggle<Us>(p, KING, bit_of[from] ^ bit_of[CASTLING_KING_TO[i]]);
    toggle<Us>(p, ROOK, bit_of[rook_from] ^ bit_of[rook_to]);
    return;
  }
  const int arrived = p->board[to] * Us;
  if (is_promotion(kind)) {
    toggle<Us>(p, PAWN, bit_of[from]);
    toggle<Us>(p, arrived, bit_of[to]);
  } else {
    toggle<Us>(p, arrived, bit_of[from] | bit_of[to]);
  }
  if (kind == KIND_EN_PASSANT)
    toggle<Them>(p, PAWN, bit_of[to + 10 * Us]);
  else if (captured != EMPTY)
    toggle<Them>(p, captured * Them, bit_of[to]);
}

template <int Us>
inline void make(move_entry m, board_data* p) {
  constexpr int Them = -Us;
  constexpr int own_king = Us == WHITE ? 0 : 1;
  constexpr int king_flag = Us == WHITE ? MOVED_WHITE_KING : MOVED_BLACK_KING;
  constexpr int short_flag = Us == WHITE ? MOVED_WHITE_SHORT_ROOK : MOVED_BLACK_SHORT_ROOK;
  constexpr int long_flag = Us == WHITE ? MOVED_WHITE_LONG_ROOK : MOVED_BLACK_LONG_ROOK;
  constexpr int short_rook = Us == WHITE ? ROOK_WHITE_SHORT : ROOK_BLACK_SHORT;
  constexpr int long_rook = Us == WHITE ? ROOK_WHITE_LONG : ROOK_BLACK_LONG;
  constexpr int their_short_flag = Us == WHITE ? MOVED_BLACK_SHORT_ROOK : MOVED_WHITE_SHORT_ROOK;
  constexpr int their_long_flag = Us == WHITE ? MOVED_BLACK_LONG_ROOK : MOVED_WHITE_LONG_ROOK;
  constexpr int their_short_rook = Us == WHITE ? ROOK_BLACK_SHORT : ROOK_WHITE_SHORT;
  constexpr int their_long_rook = Us == WHITE ? ROOK_BLACK_LONG : ROOK_WHITE_LONG;
  // Rights-change codes: king first move with both rooks unmoved, short rook (or king with only the short right
  // left), long rook (or king with only the long right left).
  constexpr int code_both = Us == WHITE ? -1 : -4;
  constexpr int code_short = Us == WHITE ? -2 : -5;
  constexpr int code_long = Us == WHITE ? -3 : -6;

  const int from = m.from, to = m.to, kind = m.kind, captured = m.captured;
  int* b = p->board;
  const int piece = b[from];

  // What the key holds of the position before the move: the en-passant square and the castling rights.
  const bool ep_keyed = ep_in_key(p);
  const int rights_before = castling_rights(p);

  // 1-4: history record, counters, side to move.
  history_entry* h = &p->history[p->game_ply + 1];
  if (p->game_ply == 0) p->history[0].hash_key = p->hash_key;
  ++p->game_ply;
  ++p->halfmove_nr;
  p->color = Them;
  h->fifty = p->fifty;
  h->ep_field = static_cast<int16_t>(p->ep_field);
  std::memcpy(h->moved, p->moved, sizeof h->moved);
  h->captured_slot = 0;
  h->undo_code = 0;

  uint64_t key = p->hash_key ^ hash_side;
  if (ep_keyed) key ^= ephashkey[p->ep_field];
  p->ep_field = 0;

  // 5: count of the captured piece (the pawn for en passant; 0 for castling).
  if (captured != 0) --p->piece_count[captured + 5];

  const bool castling = is_castling(kind);
  const int king_to = castling ? CASTLING_KING_TO[kind - KIND_WHITE_SHORT_CASTLE] : to;

  // 6-7: what stands on `to` (an own rook for Chess960 castling, nothing for en passant).
  const int on_to = b[to];

  // 8: fifty-move counter.
  ++p->fifty;
  if ((!castling && on_to != EMPTY) || piece == Us * PAWN) p->fifty = 0;

  // 10: king moves lose both rights of the side.
  if (piece == Us * KING) {
    if (p->moved[king_flag] == 0) {
      p->moved[king_flag] = 1;
      if (p->moved[short_flag] == 0 && p->moved[long_flag] == 0)
        h->undo_code = code_both;
      else if (p->moved[short_flag] == 0)
        h->undo_code = code_short;
      else if (p->moved[long_flag] == 0)
        h->undo_code = code_long;
    }
    p->king_square[own_king] = king_to;
  } else if (piece == Us * ROOK) {
    // 11: a castling rook leaving its start square loses its right.
    if (from == p->castle_rooks[long_rook] && p->moved[long_flag] == 0 && p->moved[king_flag] == 0) {
      p->moved[long_flag] = 1;
      h->undo_code = code_long;
    } else if (from == p->castle_rooks[short_rook] && p->moved[short_flag] == 0 && p->moved[king_flag] == 0) {
      p->moved[short_flag] = 1;
      h->undo_code = code_short;
    }
  }
  // A capture on a castling rook's start square takes the right away: the rook standing there is that rook,
  // and another rook reaching the square later must not castle.
  if (!castling && on_to != EMPTY) {
    if (to == p->castle_rooks[their_short_rook]) p->moved[their_short_flag] = 1;
    if (to == p->castle_rooks[their_long_rook]) p->moved[their_long_flag] = 1;
  }

  // 12: double push. The square enters the key only when a pawn of the other side stands beside the pawn's
  // destination (see ep_in_key).
  if (piece == Us * PAWN && to == from - 20 * Us) {
    p->ep_field = from - 10 * Us;
    if (b[to - 1] == Them * PAWN || b[to + 1] == Them * PAWN) key ^= ephashkey[p->ep_field];
  }

  // 13-14: board, piece list and key, by kind.
  h->from = static_cast<int16_t>(from);
  if (kind == KIND_NORMAL) {
    take_off_and_move<Them>(p, h, from, to, on_to, &key);
    b[to] = piece;
    b[from] = EMPTY;
    key ^= piece_key<Us>(piece, from) ^ piece_key<Us>(piece, to);
  } else if (kind == KIND_EN_PASSANT) {
    const int victim = to + 10 * Us;
    h->captured_slot = static_cast<int16_t>(lift_number(p, victim));
    key ^= piece_key<Them>(b[victim], victim) ^ piece_key<Us>(piece, from) ^ piece_key<Us>(piece, to);
    b[to] = piece;
    b[from] = EMPTY;
    b[victim] = EMPTY;
    move_number(p, from, to);
    h->to = static_cast<int16_t>(to);
    h->captured = static_cast<int16_t>(Them * PAWN);
    h->undo_code = KIND_EN_PASSANT;
  } else if (castling) {
    const int i = kind - KIND_WHITE_SHORT_CASTLE;
    const int rook_from = p->castle_rooks[CASTLING_ROOK_SLOT[i]];
    const int rook_to = CASTLING_ROOK_TO[i];
    if (rook_from != rook_to) move_number(p, rook_from, rook_to);
    // Both start squares are emptied before either piece lands: in Chess960 king and rook may swap squares.
    b[from] = EMPTY;
    b[rook_from] = EMPTY;
    b[king_to] = Us * KING;
    b[rook_to] = Us * ROOK;
    key ^= piece_key<Us>(Us * KING, from) ^ piece_key<Us>(Us * KING, king_to) ^ piece_key<Us>(Us * ROOK, rook_from) ^
           piece_key<Us>(Us * ROOK, rook_to);
    h->to = static_cast<int16_t>(king_to);
    h->captured = 0;
    h->undo_code = static_cast<int16_t>(kind);
  } else {  // promotion
    const int promoted = PROMOTION_PIECE[kind];
    take_off_and_move<Them>(p, h, from, to, on_to, &key);
    b[from] = EMPTY;
    b[to] = promoted;
    key ^= piece_key<Us>(piece, from) ^ piece_key<Us>(promoted, to);
    --p->piece_count[piece + 5];
    ++p->piece_count[promoted + 5];
    h->undo_code = static_cast<int16_t>(kind);
  }
  // 15: castling rights lost by the move.
  if (const int rights_after = castling_rights(p); rights_after != rights_before)
    key ^= castle_hash[rights_before] ^ castle_hash[rights_after];
  p->hash_key = key;
  h->hash_key = key;
  toggle_move_sets<Us>(p, from, to, on_to, kind);
}

template <int Us>
inline void unmake(board_data* p) {
  constexpr int own_king = Us == WHITE ? 0 : 1;
  int* b = p->board;

  const history_entry* h = &p->history[p->game_ply];
  --p->game_ply;
  p->hash_key = p->history[p->game_ply].hash_key;
  --p->halfmove_nr;
  p->color = Us;
  p->fifty = h->fifty;
  p->ep_field = h->ep_field;
  std::memcpy(p->moved, h->moved, sizeof p->moved);

  const int from = h->from, to = h->to, captured = h->captured, code = h->undo_code;
  toggle_move_sets<Us>(p, from, to, captured, code);
  if (captured != 0) ++p->piece_count[captured + 5];
  if (b[to] == Us * KING) p->king_square[own_king] = from;

  if (code == KIND_EN_PASSANT) {
    const int victim = to + 10 * Us;
    move_number(p, to, from);
    b[from] = Us * PAWN;
    b[to] = EMPTY;
    b[victim] = -Us * PAWN;
    place_number(p, h->captured_slot, victim);
  } else if (is_castling(code)) {
    const int i = code - KIND_WHITE_SHORT_CASTLE;
    const int rook_from = p->castle_rooks[CASTLING_ROOK_SLOT[i]];
    const int rook_to = CASTLING_ROOK_TO[i];
    if (rook_from != rook_to) move_number(p, rook_to, rook_from);
    b[to] = EMPTY;
    b[rook_to] = EMPTY;
    b[from] = Us * KING;
    b[rook_from] = Us * ROOK;
    p->king_square[own_king] = from;
  } else if (is_promotion(code)) {
    const int promoted = b[to];
    move_number(p, to, from);
    place_number(p, h->captured_slot, to);
    b[from] = Us * PAWN;
    b[to] = captured;
    --p->piece_count[promoted + 5];
    ++p->piece_count[Us * PAWN + 5];
  } else {
    move_number(p, to, from);
    place_number(p, h->captured_slot, to);
    b[from] = b[to];
    b[to] = captured;
  }
}

}  // namespace

void set_piece_sets(board_data* p) {
  for (auto& side : p->pieces)
    for (square_set& set : side) set = 0;
  for (int sq = 0; sq < BOARD_SIZE; ++sq) {
    const int code = p->board[sq];
    if (!on_board(sq) || code == EMPTY) continue;
    const int side = code > 0 ? 0 : 1;
    p->pieces[side][code > 0 ? code : -code] |= bit_of[sq];
    p->pieces[side][0] |= bit_of[sq];
  }
}

std::unique_ptr<history_entry[]> new_history() { return std::make_unique<history_entry[]>(MAX_HISTORY); }

void domove(move_entry m, board_data* p) {
  if (p->color == WHITE)
    make<WHITE>(m, p);
  else
    make<BLACK>(m, p);
  if constexpr (checked_build) check_record(p, "domove");
}

void make_null_move(board_data* p) {
  history_entry* h = &p->history[p->game_ply + 1];
  if (p->game_ply == 0) p->history[0].hash_key = p->hash_key;
  h->from = h->to = h->captured = 0;
  h->undo_code = UNDO_NULL_MOVE;
  h->captured_slot = 0;
  h->ep_field = static_cast<int16_t>(p->ep_field);
  h->fifty = p->fifty;
  h->null_floor = p->null_floor;
  std::memcpy(h->moved, p->moved, sizeof h->moved);
  uint64_t key = p->hash_key ^ hash_side;
  if (ep_in_key(p)) key ^= ephashkey[p->ep_field];
  p->ep_field = 0;
  p->color = -p->color;
  ++p->game_ply;
  ++p->halfmove_nr;
  ++p->fifty;
  p->null_floor = p->game_ply;
  p->hash_key = key;
  h->hash_key = key;
  if constexpr (checked_build) check_record(p, "make_null_move");
}

void unmake_null_move(board_data* p) {
  const history_entry* h = &p->history[p->game_ply];
  --p->game_ply;
  --p->halfmove_nr;
  p->hash_key = p->history[p->game_ply].hash_key;
  p->color = -p->color;
  p->fifty = h->fifty;
  p->ep_field = h->ep_field;
  p->null_floor = h->null_floor;
  if constexpr (checked_build) check_record(p, "unmake_null_move");
}

void undomove(board_data* p) {
  // The side that made the last move is the one not to move now.
  if (p->color == WHITE)
    unmake<BLACK>(p);
  else
    unmake<WHITE>(p);
  if constexpr (checked_build) check_record(p, "undomove");
}
