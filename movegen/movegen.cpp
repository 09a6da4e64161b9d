// The legal move generator with standard and Chess960 castling, and the capture generator.
//
// Legality is decided while generating. A piece that stands on no line with its own king (line table) cannot
// uncover the king when the king is not in check, so its moves are written untested; king moves, moves of
// pieces on a line with the king, every move when in check, and every en-passant capture are tried on the
// board with the trial-move tests.
#include "movegen/movegen.h"

#include "movegen/attack.h"
#include "movegen/castling.h"

namespace {

// Square codes seen from the side Us: an enemy piece, or a square a piece of Us may move to.
template <int Us>
constexpr bool is_enemy(int code) {
  return Us == WHITE ? code < 0 : (code > 0 && code < BORDER);
}
template <int Us>
constexpr bool is_target(int code) {
  return Us == WHITE ? code <= 0 : (code >= 0 && code < BORDER);
}

inline move_entry* put(move_entry* list, int from, int to, int captured, int kind) {
  list->from = static_cast<int16_t>(from);
  list->to = static_cast<int16_t>(to);
  list->captured = static_cast<int16_t>(captured);
  list->kind = static_cast<int16_t>(kind);
  return list + 1;
}

template <int Us>
inline int trial(board_data* p, int from, int to) {
  return Us == WHITE ? t_mv_p_w(p, from, to) : t_mv_p_b(p, from, to);
}
template <int Us>
inline int trial_pawn(board_data* p, int from, int to) {
  return Us == WHITE ? t_mv_B_w(p, from, to) : t_mv_B_b(p, from, to);
}
template <int Us>
inline int trial_king(board_data* p, int from, int to) {
  return Us == WHITE ? t_mv_k_w(p, from, to) : t_mv_k_b(p, from, to);
}

template <int Us>
move_entry* generate_castling(board_data* p, move_entry* list) {
  constexpr int c = Us == WHITE ? 0 : 1;
  const int ksq = p->king_square[c];
  if (UCI_Chess960) {
    if (ksq != kings[c]) return list;
    if (castle_right<Us, true>(p) && castle_960_ok<Us, true>(p))
      list = put(list, ksq, rooks[castle_rook_slot<Us, true>()], 0, castle_kind<Us, true>());
    if (castle_right<Us, false>(p) && castle_960_ok<Us, false>(p))
      list = put(list, ksq, rooks[castle_rook_slot<Us, false>()], 0, castle_kind<Us, false>());
  } else {
    constexpr int e = Us == WHITE ? E1 : E8;
    if (ksq != e) return list;
    if (castle_right<Us, true>(p) && castle_standard_ok<Us, true>(p)) list = put(list, e, e + 2, 0, castle_kind<Us, true>());
    if (castle_right<Us, false>(p) && castle_standard_ok<Us, false>(p))
      list = put(list, e, e - 2, 0, castle_kind<Us, false>());
  }
  return list;
}

template <int Us>
int generate(board_data* p, move_entry* const first) {
  constexpr int Them = -Us;
  constexpr int c = Us == WHITE ? 0 : 1;
  constexpr int up = -10 * Us;  // one rank forward for Us
  constexpr int first_number = Us == WHITE ? FIRST_WHITE_NUMBER : FIRST_BLACK_NUMBER;
  constexpr int last_number = Us == WHITE ? LAST_WHITE_NUMBER : LAST_BLACK_NUMBER;
  constexpr int promote_kind = Us == WHITE ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN;
  int* b = p->board;
  move_entry* list = first;
  const int ksq = p->king_square[c];

  // 1. Check.
  const int in_check = Us == WHITE ? attack_w(p, ksq) : attack_b(p, ksq);

  // 2. Castling.
  if (!in_check && p->moved[Us == WHITE ? MOVED_WHITE_KING : MOVED_BLACK_KING] == 0)
    list = generate_castling<Us>(p, list);

  // 3. King steps.
  for (int step : mv_k) {
    const int t = ksq + step;
    if (is_target<Us>(b[t]) && !trial_king<Us>(p, ksq, t)) list = put(list, ksq, t, b[t], KIND_NORMAL);
  }

  // 4. The pieces, in piece-list order.
  for (int n = first_number; n <= last_number; ++n) {
    const int s = p->field[n];
    const int piece = b[s] * Us;
    if (piece < PAWN || piece > QUEEN) continue;
    const bool test = in_check || direct(s, ksq) != 0;

    if (piece == PAWN) {
      const int rank = Us == WHITE ? rank_of(s) : 9 - rank_of(s);  // rank seen from Us
      if (rank == 7) {
        // Promotions: one trial decides all four pieces.
        const int targets[3] = {s + up, s + up + Us, s + up - Us};
        for (int i = 0; i < 3; ++i) {
          const int t = targets[i];
          if (i == 0 ? b[t] != EMPTY : !is_enemy<Us>(b[t])) continue;
          if (test && trial_pawn<Us>(p, s, t)) continue;
          for (int k = 0; k < 4; ++k) list = put(list, s, t, b[t], promote_kind + k);
        }
      } else if (rank >= 2 && rank <= 6) {
        if (b[s + up] == EMPTY) {
          if (!test || !trial_pawn<Us>(p, s, s + up)) list = put(list, s, s + up, 0, KIND_NORMAL);
          if (rank == 2 && b[s + 2 * up] == EMPTY && (!test || !trial_pawn<Us>(p, s, s + 2 * up)))
            list = put(list, s, s + 2 * up, 0, KIND_NORMAL);
        }
        for (int side : {Us, -Us}) {  // white: s - 9 then s - 11; black: s + 9 then s + 11
          const int t = s + up + side;
          if (is_enemy<Us>(b[t])) {
            if (!test || !trial_pawn<Us>(p, s, t)) list = put(list, s, t, b[t], KIND_NORMAL);
          } else if (t == p->ep_field && rank == 5 && b[t] == EMPTY && b[t - up] == Them * PAWN) {
            // En passant is always tried: lifting the captured pawn can open a line to the king.
            if (!trial_pawn<Us>(p, s, t)) list = put(list, s, t, Them * PAWN, KIND_EN_PASSANT);
          }
        }
      }
    } else if (piece == KNIGHT) {
      for (int step : mv_s) {
        const int t = s + step;
        if (is_target<Us>(b[t]) && (!test || !trial<Us>(p, s, t))) list = put(list, s, t, b[t], KIND_NORMAL);
      }
    } else {
      const int* steps = piece == QUEEN ? mv_q.data() : piece == ROOK ? mv_r.data() : mv_b.data();
      const int count = piece == QUEEN ? 8 : 4;
      for (int d = 0; d < count; ++d) {
        const int step = steps[d];
        int t = s + step;
        for (; b[t] == EMPTY; t += step)
          if (!test || !trial<Us>(p, s, t)) list = put(list, s, t, 0, KIND_NORMAL);
        if (is_enemy<Us>(b[t]) && (!test || !trial<Us>(p, s, t))) list = put(list, s, t, b[t], KIND_NORMAL);
      }
    }
  }
  return static_cast<int>(list - first);
}

template <int Us>
int pseudo_captures(const board_data* p, move_entry* const first) {
  constexpr int Them = -Us;
  constexpr int c = Us == WHITE ? 0 : 1;
  constexpr int up = -10 * Us;
  constexpr int first_number = Us == WHITE ? FIRST_WHITE_NUMBER : FIRST_BLACK_NUMBER;
  constexpr int last_number = Us == WHITE ? LAST_WHITE_NUMBER : LAST_BLACK_NUMBER;
  constexpr int promote_queen = Us == WHITE ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN;
  const int* b = p->board;
  move_entry* list = first;
  const int ksq = p->king_square[c];

  for (int step : mv_k) {
    const int t = ksq + step;
    if (is_enemy<Us>(b[t])) list = put(list, ksq, t, b[t], KIND_NORMAL);
  }
  for (int n = first_number; n <= last_number; ++n) {
    const int s = p->field[n];
    const int piece = b[s] * Us;
    if (piece < PAWN || piece > QUEEN) continue;
    if (piece == PAWN) {
      const int rank = Us == WHITE ? rank_of(s) : 9 - rank_of(s);
      if (rank == 7) {
        if (b[s + up] == EMPTY) list = put(list, s, s + up, 0, promote_queen);
        if (is_enemy<Us>(b[s + up + Us])) list = put(list, s, s + up + Us, b[s + up + Us], promote_queen);
        if (is_enemy<Us>(b[s + up - Us])) list = put(list, s, s + up - Us, b[s + up - Us], promote_queen);
      } else if (rank >= 2 && rank <= 6) {
        for (int side : {Us, -Us}) {
          const int t = s + up + side;
          if (is_enemy<Us>(b[t]))
            list = put(list, s, t, b[t], KIND_NORMAL);
          else if (t == p->ep_field && rank == 5 && b[t] == EMPTY && b[t - up] == Them * PAWN)
            list = put(list, s, t, Them * PAWN, KIND_EN_PASSANT);
        }
      }
    } else if (piece == KNIGHT) {
      for (int step : mv_s) {
        const int t = s + step;
        if (is_enemy<Us>(b[t])) list = put(list, s, t, b[t], KIND_NORMAL);
      }
    } else {
      const int* steps = piece == QUEEN ? mv_q.data() : piece == ROOK ? mv_r.data() : mv_b.data();
      const int count = piece == QUEEN ? 8 : 4;
      for (int d = 0; d < count; ++d) {
        const int step = steps[d];
        int t = s + step;
        while (b[t] == EMPTY) t += step;
        if (is_enemy<Us>(b[t])) list = put(list, s, t, b[t], KIND_NORMAL);
      }
    }
  }
  return static_cast<int>(list - first);
}

}  // namespace

int makemovelist(board_data* p, move_entry* list) {
  return p->color == WHITE ? generate<WHITE>(p, list) : generate<BLACK>(p, list);
}

int makepseudocaptures(const board_data* p, move_entry* list) {
  return p->color == WHITE ? pseudo_captures<WHITE>(p, list) : pseudo_captures<BLACK>(p, list);
}

int t_mv_RW_s(board_data* p) { return castle_960_ok<WHITE, true>(p); }
int t_mv_RW_l(board_data* p) { return castle_960_ok<WHITE, false>(p); }
int t_mv_RB_s(board_data* p) { return castle_960_ok<BLACK, true>(p); }
int t_mv_RB_l(board_data* p) { return castle_960_ok<BLACK, false>(p); }
