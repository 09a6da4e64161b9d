// The legal move generator with standard and Chess960 castling, the legal move counter and the capture
// generator.
//
// Legality is decided while generating, from what the king's eight rays show once per position: the checkers
// and the pinned pieces. A piece that is not pinned, with the king not in check, moves freely; no move is made
// and taken back to test it.
#include "movegen/movegen.h"

#include "movegen/attack.h"
#include "movegen/attacked_by.h"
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
inline int trial_pawn(board_data* p, int from, int to) {
  return Us == WHITE ? t_mv_B_w(p, from, to) : t_mv_B_b(p, from, to);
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

// What decides legality in one position, found once from the king's eight rays and its contact squares.
struct king_safety {
  int checkers = 0;  // 0, 1 or 2
  int pins = 0;
  int pin_square[8];
  int pin_step[8];  // step from the king through the pinned piece towards the pinner
  // In single check: 1 on the checker's square and on the squares between a sliding checker and the king, the
  // only destinations of a move by any piece but the king. Filled only when in check.
  uint8_t evasion[BOARD_SIZE];
};

template <int Us>
inline void find_pins_and_checks(const int* b, int ksq, king_safety* ks) {
  constexpr int Them = -Us;
  constexpr int up = -10 * Us;
  int checker = 0, check_step = 0;
  for (int d = 0; d < 8; ++d) {
    const int step = mv_q[d];
    const bool diagonal = step == 9 || step == 11 || step == -9 || step == -11;
    const int slider = diagonal ? Them * BISHOP : Them * ROOK;
    int t = ksq + step;
    while (b[t] == EMPTY) t += step;
    const int c = b[t];
    if (c == slider || c == Them * QUEEN) {
      ++ks->checkers;
      checker = t;
      check_step = step;
    } else if (is_target<Us>(c) == false && c != BORDER) {  // own piece: pinned if a slider stands behind it
      int u = t + step;
      while (b[u] == EMPTY) u += step;
      if (b[u] == slider || b[u] == Them * QUEEN) {
        ks->pin_square[ks->pins] = t;
        ks->pin_step[ks->pins] = step;
        ++ks->pins;
      }
    }
  }
  for (int step : mv_s) {
    if (b[ksq + step] == Them * KNIGHT) {
      ++ks->checkers;
      checker = ksq + step;
      check_step = 0;
    }
  }
  for (int side : {1, -1}) {
    if (b[ksq + up + side] == Them * PAWN) {
      ++ks->checkers;
      checker = ksq + up + side;
      check_step = 0;
    }
  }
  if (ks->checkers == 1) {
    for (uint8_t& e : ks->evasion) e = 0;
    ks->evasion[checker] = 1;
    if (check_step != 0)
      for (int t = ksq + check_step; t != checker; t += check_step) ks->evasion[t] = 1;
  }
}

// The generator in two modes: Count = false writes the moves, Count = true only counts them (and counts the
// squares of an unhindered slider ray at once). Both modes decide legality the same way and visit the moves in
// the same order: castling (short, then long); king steps in mv_k order; then the pieces by number: a pawn's
// push, double push, then its two captures (each followed by en passant onto that square), white towards
// s - 9 before s - 11 and black towards s + 9 before s + 11, promotions as four records (queen, rook, bishop,
// knight); knights in mv_s order; sliders ray by ray in mv_b / mv_r / mv_q order.
// Legality without trial moves: a pinned piece moves only along its pin line; in check, only the king moves, or
// another piece captures the checker or steps between; king steps are tested with the king lifted. Only en
// passant is still tried on the board, since lifting the captured pawn can open a line to the king.
template <int Us, bool Count>
int generate(board_data* p, move_entry* const first) {
  constexpr int Them = -Us;
  constexpr int c = Us == WHITE ? 0 : 1;
  constexpr int up = -10 * Us;  // one rank forward for Us
  constexpr int first_number = Us == WHITE ? FIRST_WHITE_NUMBER : FIRST_BLACK_NUMBER;
  constexpr int last_number = Us == WHITE ? LAST_WHITE_NUMBER : LAST_BLACK_NUMBER;
  constexpr int promote_kind = Us == WHITE ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN;
  int* b = p->board;
  const int ksq = p->king_square[c];
  move_entry* list = first;
  int n = 0;
  auto add = [&](int from, int to, int captured, int kind) {
    if constexpr (Count) {
      ++n;
    } else {
      list = put(list, from, to, captured, kind);
    }
  };

  king_safety ks;
  find_pins_and_checks<Us>(b, ksq, &ks);
  const bool in_check = ks.checkers != 0;

  // 1. Castling.
  if (!in_check && p->moved[Us == WHITE ? MOVED_WHITE_KING : MOVED_BLACK_KING] == 0) {
    if constexpr (Count) {
      move_entry castles[2];
      n += static_cast<int>(generate_castling<Us>(p, castles) - castles);
    } else {
      list = generate_castling<Us>(p, list);
    }
  }

  // 2. King steps, tested with the king lifted so that a slider's ray through its square counts.
  b[ksq] = EMPTY;
  for (int step : mv_k) {
    const int t = ksq + step;
    if (is_target<Us>(b[t]) && !attacked_by<Them>(b, t)) add(ksq, t, b[t], KIND_NORMAL);
  }
  b[ksq] = Us * KING;
  if (ks.checkers > 1) return Count ? n : static_cast<int>(list - first);

  // 3. The pieces, in piece-list order.
  for (int num = first_number; num <= last_number; ++num) {
    const int s = p->field[num];
    const int piece = b[s] * Us;
    if (piece < PAWN || piece > QUEEN) continue;
    int pin = 0;  // the pin line's step, 0 when free
    if (ks.pins != 0 && direct(s, ksq) != 0) {
      for (int i = 0; i < ks.pins; ++i)
        if (ks.pin_square[i] == s) pin = ks.pin_step[i];
    }
    // A destination is allowed when it keeps the pin line (if pinned) and answers the check (if in check).
    auto along = [&](int step) { return pin == 0 || step == pin || step == -pin; };
    auto answers = [&](int t) { return !in_check || ks.evasion[t] != 0; };

    if (piece == PAWN) {
      const int rank = Us == WHITE ? rank_of(s) : 9 - rank_of(s);  // rank seen from Us
      if (rank == 7) {
        const int targets[3] = {s + up, s + up + Us, s + up - Us};
        for (int i = 0; i < 3; ++i) {
          const int t = targets[i];
          if (i == 0 ? b[t] != EMPTY : !is_enemy<Us>(b[t])) continue;
          if (!along(t - s) || !answers(t)) continue;
          if constexpr (Count) {
            n += 4;
          } else {
            for (int k = 0; k < 4; ++k) add(s, t, b[t], promote_kind + k);
          }
        }
      } else if (rank >= 2 && rank <= 6) {
        if (b[s + up] == EMPTY && along(up)) {
          if (answers(s + up)) add(s, s + up, 0, KIND_NORMAL);
          if (rank == 2 && b[s + 2 * up] == EMPTY && answers(s + 2 * up)) add(s, s + 2 * up, 0, KIND_NORMAL);
        }
        for (int side : {Us, -Us}) {  // white: s - 9 then s - 11; black: s + 9 then s + 11
          const int t = s + up + side;
          if (is_enemy<Us>(b[t])) {
            if (along(t - s) && answers(t)) add(s, t, b[t], KIND_NORMAL);
          } else if (t == p->ep_field && rank == 5 && b[t] == EMPTY && b[t - up] == Them * PAWN) {
            if (!trial_pawn<Us>(p, s, t)) add(s, t, Them * PAWN, KIND_EN_PASSANT);
          }
        }
      }
    } else if (piece == KNIGHT) {
      if (pin != 0) continue;
      for (int step : mv_s) {
        const int t = s + step;
        if (is_target<Us>(b[t]) && answers(t)) add(s, t, b[t], KIND_NORMAL);
      }
    } else {
      const int* steps = piece == QUEEN ? mv_q.data() : piece == ROOK ? mv_r.data() : mv_b.data();
      const int count = piece == QUEEN ? 8 : 4;
      for (int d = 0; d < count; ++d) {
        const int step = steps[d];
        if (!along(step)) continue;
        int t = s + step;
        if (Count && !in_check) {
          const int start = t;
          while (b[t] == EMPTY) t += step;
          n += (t - start) / step + (is_enemy<Us>(b[t]) ? 1 : 0);
          continue;
        }
        for (; b[t] == EMPTY; t += step)
          if (answers(t)) add(s, t, 0, KIND_NORMAL);
        if (is_enemy<Us>(b[t]) && answers(t)) add(s, t, b[t], KIND_NORMAL);
      }
    }
  }
  return Count ? n : static_cast<int>(list - first);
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
  return p->color == WHITE ? generate<WHITE, false>(p, list) : generate<BLACK, false>(p, list);
}

int count_legal_moves(board_data* p) {
  return p->color == WHITE ? generate<WHITE, true>(p, nullptr) : generate<BLACK, true>(p, nullptr);
}

int makepseudocaptures(const board_data* p, move_entry* list) {
  return p->color == WHITE ? pseudo_captures<WHITE>(p, list) : pseudo_captures<BLACK>(p, list);
}

int t_mv_RW_s(board_data* p) { return castle_960_ok<WHITE, true>(p); }
int t_mv_RW_l(board_data* p) { return castle_960_ok<WHITE, false>(p); }
int t_mv_RB_s(board_data* p) { return castle_960_ok<BLACK, true>(p); }
int t_mv_RB_l(board_data* p) { return castle_960_ok<BLACK, false>(p); }
