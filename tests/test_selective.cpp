// The selective search: mates found with their exact distance (with and without a table), a zugzwang the null move
// must not spoil, aspiration fails at the root and stops during them, a node with a move left out, the move every
// ply of the line records, the history's gravity rule and its continuation rows, the static-evaluation correction,
// the exchange estimate against a threshold, and the table rules at the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/clock.h"
#include "search/history.h"
#include "search/node.h"
#include "search/selective_tunables.h"
#include "test_search_util.h"

using mivo_test::is_legal;
using mivo_test::KIWIPETE;
using mivo_test::MIDDLEGAME;
using mivo_test::play_main_line;
using mivo_test::prepare_search;
using mivo_test::setup;

namespace {

int last_score = 0, last_depth = 0;
std::vector<move_entry> completed_line;
void remember_iteration(void*, search_state* s, const board_data*, int depth, int score) {
  last_depth = depth;
  last_score = score;
  completed_line.assign(s->plies[0].pv, s->plies[0].pv + s->plies[0].pv_length);
}

// A prepared state for `b` that searches with `table`, sized to 16 MB and empty.
mivo_test::test_search prepare_with_table(board_data* b, transposition_table* table) {
  EXPECT_EQ(tt_resize(table, 16), "");
  auto s = prepare_search(b);
  s->table = table;
  return s;
}

// Iterative deepening to `depth` with the selective search on a prepared state.
move_entry deepen(const mivo_test::test_search& s, board_data* b, int depth) {
  s.request->first_depth = 1;
  s.request->last_depth = depth;
  last_score = last_depth = 0;
  completed_line.clear();
  return mivo_test::deepen(s, b, remember_iteration);
}

// ---- Mates ----

// Mates from the classic search's tests and a mate in 5 (the shortest, as Stockfish's "go mate" finds it), with
// the first move where it is the only one that mates this fast. Searched MATE_DEPTH_MARGIN plies beyond the mate's
// length: late-move reductions hide the shortest queen mate (its first move is a quiet queen move far down the
// order) until about depth 16.
constexpr int MATE_DEPTH_MARGIN = 7;
TEST(Selective, FindsMatesWithTheirExactDistance) {
  struct mate_case {
    const char* fen;
    int moves;     // mate in this many moves
    int from, to;  // the only first move that mates this fast (0: several do)
  };
  const mate_case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, A1, A8},
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 2, B5, B6},  // Kb6 Kb8 Rh8#
      {"r6k/6pp/8/8/8/8/1Q6/1R4K1 w - - 0 1", 2, 0, 0},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, 0, 0},
      // Black mates: ...Bc5+ Kxc5 Qb6+ Kd5 Qd6#.
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, F8, C5},
      {"k7/8/8/8/8/3K4/8/6Q1 w - - 0 1", 5, 0, 0},
  };
  for (const bool with_table : {false, true}) {
    for (const mate_case& c : cases) {
      SCOPED_TRACE(std::string(c.fen) + (with_table ? " with a table" : " without a table"));
      transposition_table table;
      ASSERT_EQ(tt_resize(&table, with_table ? 16 : 0), "");
      board_data b = setup(c.fen);
      const auto s = prepare_search(&b);
      s->table = &table;
      const move_entry best = deepen(s, &b, 2 * c.moves - 1 + MATE_DEPTH_MARGIN);
      EXPECT_EQ(last_score, MATE_VALUE - (2 * c.moves - 1));
      if (c.from != 0) {
        EXPECT_EQ(best.from, c.from);
        EXPECT_EQ(best.to, c.to);
      }
      // The main line is the mate itself: the mating side's moves and the replies, ending in checkmate.
      EXPECT_EQ(s->plies[0].pv_length, 2 * c.moves - 1);
      play_main_line(&b, s.get(), [](board_data* end) {
        EXPECT_EQ(count_legal_moves(end), 0);
        EXPECT_EQ(in_check(end), 1);
      });
    }
  }
}

// ---- Zugzwang ----

// King-and-pawn endings where the side to move would win if it could pass (Stockfish: only Kc5 wins the first, the
// side to move loses the trébuchet either way). A null move there would count the pass as a move: the search must
// find the win it has, and the loss it cannot avoid.
TEST(Selective, NullMoveDoesNotSpoilZugzwang) {
  struct zugzwang_case {
    const char* fen;
    int from, to;  // the only winning move (0: none)
    bool wins;     // the side to move wins, else it loses
  };
  const zugzwang_case cases[] = {
      {"8/8/8/3p4/2KPk3/8/8/8 w - - 0 1", C4, C5, true},  // Kc5 leaves black to move in the trébuchet
      {"8/8/8/2Kp4/3Pk3/8/8/8 w - - 0 1", 0, 0, false},
      {"8/8/8/2Kp4/3Pk3/8/8/8 b - - 0 1", 0, 0, false},
  };
  // A pawn that queens is worth more than this; a pawn won or lost less.
  constexpr int QUEENED = 500;
  for (const zugzwang_case& c : cases) {
    SCOPED_TRACE(c.fen);
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 16), "");
    board_data b = setup(c.fen);
    const auto s = prepare_search(&b);
    s->table = &table;
    const move_entry best = deepen(s, &b, 20);
    if (c.from != 0) {
      EXPECT_EQ(best.from, c.from);
      EXPECT_EQ(best.to, c.to);
    }
    if (c.wins) {
      EXPECT_GT(last_score, QUEENED);
    } else {
      EXPECT_LT(last_score, -QUEENED);
    }
  }
}

// ---- Aspiration windows ----

// With a window of one centipawn nearly every iteration from depth 5 on fails, low or high, and is searched again:
// the answer is still a legal move heading a legal main line, the line the last iteration reported.
TEST(Selective, AspirationFailsStillGiveALegalMoveAndLine) {
  uint64_t lows = 0, highs = 0;
  for (const char* fen :
       {KIWIPETE, MIDDLEGAME, "k7/8/8/8/8/3K4/8/6Q1 w - - 0 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
    SCOPED_TRACE(fen);
    transposition_table table;
    board_data b = setup(fen);
    const auto s = prepare_with_table(&b, &table);
    s.request->aspiration_delta = 1;
    const move_entry best = deepen(s, &b, 10);
    EXPECT_EQ(last_depth, 10);
    EXPECT_TRUE(is_legal(&b, best));
    ASSERT_GE(s->plies[0].pv_length, 1);
    EXPECT_EQ(s->plies[0].pv[0].from, best.from);
    EXPECT_EQ(s->plies[0].pv[0].to, best.to);
    EXPECT_EQ(s->score, last_score);
    play_main_line(&b, s.get(), [](board_data*) {});
    lows += s->aspiration_fail_lows;
    highs += s->aspiration_fail_highs;
  }
  EXPECT_GT(lows, 0u);
  EXPECT_GT(highs, 0u);
}

// A search that starts deep ("go mate N" starts at depth 2N - 1) has no score to centre a window on: its first
// iteration searches the full window and fails neither way, whatever the score it finds.
TEST(Selective, FirstIterationOfADeepStartHasNoAspirationWindow) {
  for (const char* fen : {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", MIDDLEGAME}) {
    SCOPED_TRACE(fen);
    board_data b = setup(fen);
    const auto s = prepare_search(&b);
    s.request->first_depth = 7;
    s.request->last_depth = 7;
    mivo_test::deepen(s, &b);
    EXPECT_EQ(s->iterations_completed, 1);
    EXPECT_EQ(s->aspiration_fail_lows + s->aspiration_fail_highs, 0u);
  }
}

// A stop inside an iteration, during the searches again after a fail or before, answers the last completed
// iteration's move and restores its line whole.
TEST(Selective, StopDuringAnAspirationSearchAnswersTheLastCompletedIteration) {
  for (const uint64_t limit : {6000u, 12000u, 25000u, 50000u, 100000u}) {
    SCOPED_TRACE(limit);
    transposition_table table;
    ASSERT_EQ(tt_resize(&table, 16), "");
    board_data b = setup(KIWIPETE);
    const auto s = prepare_search(&b);
    s->table = &table;
    s.request->aspiration_delta = 1;
    s.clock->node_limit = limit;
    const move_entry best = deepen(s, &b, MAX_PLY);
    ASSERT_EQ(s->exit_search, 1);
    ASSERT_FALSE(completed_line.empty());
    EXPECT_GT(s->aspiration_fail_lows + s->aspiration_fail_highs, 0u);
    EXPECT_EQ(best.from, completed_line[0].from);
    EXPECT_EQ(best.to, completed_line[0].to);
    const ply_data& root = s->plies[0];
    ASSERT_EQ(root.pv_length, static_cast<int>(completed_line.size()));
    for (int i = 0; i < root.pv_length; ++i) {
      EXPECT_EQ(root.pv[i].from, completed_line[i].from);
      EXPECT_EQ(root.pv[i].to, completed_line[i].to);
    }
    play_main_line(&b, s.get(), [](board_data*) {});
  }
}

// ---- The soft limit ----

// The soft window is looked at between iterations only: once it has passed, the search ends after the iteration
// in progress, without a stop (the hard limit is far away), and answers that iteration's move. Without a soft
// window the search runs to its last depth.
TEST(SoftLimit, EndsTheSearchBetweenIterations) {
  for (const uint64_t window : {1u, 0u}) {
    SCOPED_TRACE(window);
    board_data b = setup(MIDDLEGAME);
    const auto s = prepare_search(&b);
    s.clock->soft_window = window;
    s.clock->soft_start = now_ms() > 1000 ? now_ms() - 1000 : 0;  // a window of 1 ms has long passed
    const move_entry best = deepen(s, &b, 6);
    EXPECT_EQ(s->exit_search, 0);
    EXPECT_EQ(s->iterations_completed, window != 0 ? 1 : 6);
    ASSERT_FALSE(completed_line.empty());
    EXPECT_EQ(best.from, completed_line[0].from);
    EXPECT_EQ(best.to, completed_line[0].to);
  }
}

// A single legal move is answered after a shallow search however much time the soft window leaves; without a
// soft window (analysis, a fixed depth) it is searched as deep as asked.
TEST(SoftLimit, SingleLegalMoveEndsAtAShallowDepth) {
  for (const uint64_t window : {100000000u, 0u}) {
    SCOPED_TRACE(window);
    board_data b = setup("k7/8/8/8/8/8/1q6/K7 w - - 0 1");  // only Kxb2
    const auto s = prepare_search(&b);
    s.clock->soft_window = window;
    s.clock->soft_start = now_ms();
    const move_entry best = deepen(s, &b, 8);
    EXPECT_EQ(s->iterations_completed, window != 0 ? SINGLE_REPLY_DEPTH : 8);
    EXPECT_EQ(mivo_fixture::text_of(best), "a1b2");
  }
}

// ---- The table at the root ----

// A root searched with a move filter is no result of the position: the selective root stores nothing for it,
// while a root searched whole stores its best move.
TEST(Selective, FilteredRootIsNotStored) {
  for (const bool filtered : {true, false}) {
    transposition_table table;
    board_data b = setup(MIDDLEGAME);
    const auto s = prepare_with_table(&b, &table);
    if (filtered) {
      move_entry list[MAX_MOVES];
      makemovelist(&b, list);
      s.request->root_move_filter[s.request->root_move_filter_count++] = list[0];
    }
    const move_entry best = deepen(s, &b, 6);
    const tt_hit hit = tt_probe(&table, b.hash_key, 0);
    EXPECT_EQ(hit.found, !filtered);
    if (!filtered) {
      EXPECT_EQ(hit.move.from, best.from);
      EXPECT_EQ(hit.move.to, best.to);
    }
  }
}

// ---- A move left out ----

// The node a singular-extension test searches leaves out the table move: with the only winning move left out,
// the search finds another move and a score without the win, and stores no result of the position (it is no result
// of the whole node); searched again with nothing left out, it takes the queen and stores the result.
TEST(Selective, NodeWithAMoveLeftOutNeverPlaysItNorStoresItsResult) {
  transposition_table table;
  board_data b = setup("4k3/8/8/3q4/4P3/8/8/R3K3 w - - 0 1");
  const auto s = prepare_with_table(&b, &table);
  move_entry win{};
  ASSERT_TRUE(find_move(&b, move_entry{E4, D5, 0, 0, KIND_NORMAL}, &win));
  constexpr int DEPTH = 6;
  s->search_depth = DEPTH;
  s->plies[0].excluded = win;
  const int without = pvs(s.get(), &b, -INF_SCORE, INF_SCORE, DEPTH, 0, 0);
  ASSERT_GE(s->plies[0].pv_length, 1);
  EXPECT_FALSE(same_move(s->plies[0].pv[0], win));
  EXPECT_TRUE(is_legal(&b, s->plies[0].pv[0]));
  EXPECT_LT(without, 0);
  EXPECT_FALSE(tt_probe(&table, b.hash_key, 0).found);

  s->plies[0].excluded = move_entry{};
  const int with = pvs(s.get(), &b, -INF_SCORE, INF_SCORE, DEPTH, 0, 0);
  ASSERT_GE(s->plies[0].pv_length, 1);
  EXPECT_TRUE(same_move(s->plies[0].pv[0], win));
  EXPECT_GT(with, 500);
  const tt_hit hit = tt_probe(&table, b.hash_key, 0);
  ASSERT_TRUE(hit.found);
  EXPECT_TRUE(same_move(hit.move, win));
}

// ---- The per-ply move records ----

// What a poll compares the search's ply records with: the root, copied before the search with a history of its own
// (so that replaying the line on it writes over nothing the search reads), and the search's game records, where the
// move (or null move) from ply k of the line is record root.game_ply + k + 1.
struct line_records {
  board_data root{};
  std::vector<history_entry> root_history;
  const history_entry* search_records = nullptr;
  int quiescence_polls = 0;  // polls that came from a quiescence node
  std::string fault;         // the first disagreement, "" while there is none
};
line_records line_seen;

// At a poll: every ply above the node holds the move the line made from it (a null move as from == 0) and the
// piece that made it, which the ordering of the ply below reads for its counter move. Replays the records on a copy
// of the root and compares each with the game record of that ply; a disagreement stops the search.
int check_ply_records(void*, search_state* s) {
  line_records& c = line_seen;
  if (s->checknodes_qs < 0) ++c.quiescence_polls;
  board_data line = c.root;
  for (int k = 0; k < s->search_ply; ++k) {
    const history_entry& made = c.search_records[c.root.game_ply + k + 1];
    const ply_data& record = s->plies[k];
    const std::string where = "ply " + std::to_string(k) + " of a line " + std::to_string(s->search_ply) + " deep";
    if (made.undo_code == UNDO_NULL_MOVE) {
      if (record.played.from != 0 || record.played_piece != 0) c.fault = where + ": a null move was not recorded";
      else make_null_move(&line);
    } else if (record.played.from != made.from ||
               (!is_castling(record.played.kind) && record.played.to != made.to)) {
      c.fault = where + ": records " + mivo_fixture::text_of(record.played) + ", the line made " +
                mivo_fixture::text_of(move_entry{made.from, made.to, 0, 0, KIND_NORMAL});
    } else if (record.played_piece != line.board[record.played.from]) {
      c.fault = where + ": the piece recorded is not the one that moved";
    } else {
      domove(record.played, &line);
    }
    if (c.fault.empty() && line.hash_key != made.hash_key) c.fault = where + ": the replayed line leads elsewhere";
    if (!c.fault.empty()) return 1;
  }
  return 0;
}

// Searches with a table, checked at each of their polls (the quiescence search's too), find every ply above the
// node recording the move searched from it.
TEST(Selective, EveryPlyRecordsTheMoveItSearches) {
  for (const char* fen : {KIWIPETE, MIDDLEGAME, "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1"}) {
    SCOPED_TRACE(fen);
    transposition_table table;
    board_data b = setup(fen);
    const auto s = prepare_with_table(&b, &table);
    line_records& c = line_seen;
    c = line_records{};
    c.root = b;
    c.root_history.assign(MAX_HISTORY, history_entry{});
    std::copy(b.history, b.history + b.game_ply + 1, c.root_history.begin());
    c.root.history = c.root_history.data();
    c.search_records = b.history;
    s->hooks.poll_input = check_ply_records;
    deepen(s, &b, 11);
    EXPECT_EQ(c.fault, "");
    EXPECT_GT(c.quiescence_polls, 0) << "no quiescence node was checked";
  }
}

// ---- History ----

// h += bonus - h * |bonus| / HISTORY_MAX: a bonus from 0 is taken whole, the bound is a fixed point that no bonus
// passes, a malus at the bound counts twice, and repeated bonuses climb to the bound and stop there.
TEST(History, GravityFormulaSaturatesAtTheBound) {
  EXPECT_EQ(history_after(0, 500), 500);
  EXPECT_EQ(history_after(0, -500), -500);
  for (const int bonus : {1, 16, HISTORY_BONUS_MAX, HISTORY_MAX}) {
    EXPECT_EQ(history_after(HISTORY_MAX, bonus), HISTORY_MAX) << bonus;
    EXPECT_EQ(history_after(-HISTORY_MAX, -bonus), -HISTORY_MAX) << bonus;
  }
  EXPECT_EQ(history_after(HISTORY_MAX, -1000), HISTORY_MAX - 2000);
  EXPECT_EQ(history_after(-HISTORY_MAX, 1000), -HISTORY_MAX + 2000);
  for (const int bonus : {HISTORY_BONUS_MAX, -HISTORY_BONUS_MAX, 7, -7}) {
    int h = 0;
    for (int i = 0; i < 20000; ++i) {
      const int next = history_after(h, bonus);
      ASSERT_LE(std::abs(next), HISTORY_MAX) << bonus << " step " << i;
      ASSERT_GE(bonus > 0 ? next - h : h - next, 0) << bonus << " step " << i;
      h = next;
    }
    EXPECT_EQ(h, bonus > 0 ? HISTORY_MAX : -HISTORY_MAX) << bonus;
  }
}

// A quiet cut-off gains min(16 d^2, 1200) for its side and, as the answer (by its piece and destination) to the
// earlier moves whose continuation rows the node has, in those rows; the quiet moves tried before it lose as
// much in the same places; nothing else changes. A node without a row for one of the plies (a null move there)
// updates only the others.
TEST(History, CutOffRewardsTheMoveAndPunishesTheMovesTriedBefore) {
  struct update_case {
    int depth, bonus;
    bool two_back;  // the node has a row for the move two plies before it
  };
  // After 1. e4 Nf6: white to move, Nf6 one ply back, e4 two plies back.
  const board_data b = setup("rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
  for (const update_case& c : {update_case{1, 16, true}, update_case{5, 400, false}, update_case{8, 1024, true},
                               update_case{9, 1200, true}, update_case{40, 1200, false}}) {
    SCOPED_TRACE(c.depth);
    const auto h = std::make_unique<history_tables>();
    clear_history(h.get());
    continuation_context context;
    continuation_row* one_back = &h->continuation[0][-KNIGHT + 6][square64(F6)];
    continuation_row* two_back = &h->continuation[1][PAWN + 6][square64(E4)];
    context.row[0] = one_back;
    if (c.two_back) context.row[1] = two_back;
    const move_entry best{G1, F3, 0, 0, KIND_NORMAL};
    const move_entry tried[] = {{A2, A3, 0, 0, KIND_NORMAL}, {B1, C3, 0, 0, KIND_NORMAL}};
    update_quiet_history(h.get(), context, &b, best, tried, 2, c.depth);
    EXPECT_EQ(quiet_history(h.get(), WHITE, best), c.bonus);
    EXPECT_EQ(quiet_history(h.get(), WHITE, tried[0]), -c.bonus);
    EXPECT_EQ(quiet_history(h.get(), WHITE, tried[1]), -c.bonus);
    EXPECT_EQ(quiet_history(h.get(), BLACK, best), 0);
    EXPECT_EQ((*one_back)[KNIGHT + 6][square64(F3)], c.bonus);
    EXPECT_EQ((*one_back)[PAWN + 6][square64(A3)], -c.bonus);
    EXPECT_EQ((*one_back)[KNIGHT + 6][square64(C3)], -c.bonus);
    EXPECT_EQ((*two_back)[KNIGHT + 6][square64(F3)], c.two_back ? c.bonus : 0);
    const int rows = c.two_back ? 2 : 1;
    EXPECT_EQ(continuation_history(context, KNIGHT, best), rows * c.bonus);
    EXPECT_EQ(quiet_move_value(h.get(), context, &b, best), (rows + 1) * c.bonus);
    EXPECT_EQ(quiet_move_value(h.get(), context, &b, tried[1]), -(rows + 1) * c.bonus);
    EXPECT_EQ(mivo_test::nonzero_entries(h->quiet), 3);
    EXPECT_EQ(mivo_test::nonzero_entries(h->continuation), 3 * rows);
  }
}

// ---- The static-evaluation correction ----

// A fresh table corrects nothing; results above the evaluation pull the corrected value of that side and pawn
// structure up step by step (deeper results faster) until it meets them, never past CORRECTION_LIMIT; the other
// side to move and another pawn structure keep theirs.
TEST(Correction, ResultsPullTheEvaluationOfTheirSideAndPawnsTowardsThem) {
  const board_data white = setup("4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1");
  const board_data black = setup("4k3/pp6/8/8/8/8/PP6/4K3 b - - 0 1");
  const board_data other_pawns = setup("4k3/p1p5/8/8/8/8/PP6/4K3 w - - 0 1");
  ASSERT_NE(pawn_structure_slot(&white), pawn_structure_slot(&other_pawns));
  const auto c = std::make_unique<correction_table>();
  EXPECT_EQ(corrected_eval(c.get(), &white, 37), 37);
  update_correction(c.get(), &white, 0, 100, 2);
  const int shallow = corrected_eval(c.get(), &white, 0);
  clear_correction(c.get());
  update_correction(c.get(), &white, 0, 100, 30);
  const int deep = corrected_eval(c.get(), &white, 0);
  EXPECT_GT(shallow, 0);
  EXPECT_GT(deep, shallow);
  EXPECT_EQ(deep, 100 * CORRECTION_MAX_WEIGHT / CORRECTION_WEIGHT_SCALE);
  for (int i = 0; i < 2000; ++i) update_correction(c.get(), &white, 20, 60, 10);
  EXPECT_GE(corrected_eval(c.get(), &white, 20), 58);
  EXPECT_LE(corrected_eval(c.get(), &white, 20), 60);
  EXPECT_EQ(corrected_eval(c.get(), &black, 20), 20);
  EXPECT_EQ(corrected_eval(c.get(), &other_pawns, 20), 20);
  for (int i = 0; i < 2000; ++i) update_correction(c.get(), &black, 0, -5000, 10);
  EXPECT_EQ(corrected_eval(c.get(), &black, 0), -CORRECTION_LIMIT);
  EXPECT_EQ(corrected_eval(c.get(), &black, -MATE_BOUND + 10), -(MATE_BOUND - 1));
}

// ---- Selection order ----

// The whole order of the rest of a list at once against one selection step after another, on lists with few
// distinct scores (so that many are equal and the places decide), from every starting index.
TEST(SelectionOrder, TheRestAtOnceEqualsOneSelectionAfterAnother) {
  std::mt19937 rng(20270102);
  const auto stepwise = std::make_unique<ply_data>();
  const auto at_once = std::make_unique<ply_data>();
  int orders_that_differ_from_a_sort = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int n = 1 + trial % 70;
    const int spread = 1 + trial % 6;
    for (int e = 0; e < n; ++e) {
      stepwise->moves[e] = move_entry{static_cast<int16_t>(e), static_cast<int16_t>(e), 0, 0, KIND_NORMAL};
      stepwise->move_score[e] = static_cast<int>(rng() % spread) * (trial % 2 == 0 ? 1 : -1000);
    }
    const int i = static_cast<int>(rng() % n);
    std::copy(stepwise->moves, stepwise->moves + n, at_once->moves);
    std::copy(stepwise->move_score, stepwise->move_score + n, at_once->move_score);
    for (int j = i; j < n; ++j) select_best(*stepwise, n, j);
    order_as_picked(*at_once, i, n);
    bool sorted_by_index = true;  // what a stable sort by score would give
    for (int j = i; j < n; ++j) {
      ASSERT_EQ(at_once->moves[j].from, stepwise->moves[j].from) << "trial " << trial << " entry " << j;
      ASSERT_EQ(at_once->move_score[j], stepwise->move_score[j]) << "trial " << trial << " entry " << j;
      if (j > i && at_once->move_score[j] == at_once->move_score[j - 1] &&
          at_once->moves[j].from < at_once->moves[j - 1].from)
        sorted_by_index = false;
    }
    for (int j = 0; j < i; ++j) ASSERT_EQ(at_once->moves[j].from, j);  // the entries before i stay
    if (!sorted_by_index) ++orders_that_differ_from_a_sort;
  }
  EXPECT_GT(orders_that_differ_from_a_sort, 100);  // equal scores do come up out of their first order
}

// ---- Exchange estimate against a threshold ----

// Exchanges worked out by hand with the values pawn 100, knight 320, bishop 330, rook 500, queen 950: each case is
// right at its threshold (one centipawn more fails), so both sides of the comparison are tested.
TEST(See, ThresholdFormAgreesWithTheExchangeWorkedOutByHand) {
  struct see_case {
    const char* what;
    const char* fen;
    int from, to;
    int gain;  // what the exchange gains for the mover
  };
  const see_case cases[] = {
      {"pawn takes an undefended pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", E4, D5, 100},
      {"knight takes a pawn a pawn defends", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", E3, D5, 100 - 320},
      {"pawn takes a defended knight", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", E4, D5, 320 - 100},
      {"rook takes a pawn a rook defends", "3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", D2, D5, 100 - 500},
      {"the rook behind joins in", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", D2, D5, 100},
      {"queen takes a pawn a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", D1, D5, 100 - 950},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, 100},
      {"a quiet move to a square a pawn attacks", "4k3/8/2p5/8/8/8/8/3RK3 w - - 0 1", D1, D5, -500},
      {"the king takes back what nothing defends", "4k3/8/8/3p4/2P5/3K4/8/8 b - - 0 1", D5, C4, 0},
      {"the king may not take back on a defended square", "2r1k3/8/8/3p4/2P5/3K4/8/8 b - - 0 1", D5, C4, 100},
  };
  for (const see_case& c : cases) {
    SCOPED_TRACE(c.what);
    board_data b = setup(c.fen);
    move_entry list[MAX_MOVES];
    const int n = makemovelist(&b, list);
    const move_entry* m = nullptr;
    for (int i = 0; i < n; ++i)
      if (list[i].from == c.from && list[i].to == c.to) m = &list[i];
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(see_ge(&b, *m, c.gain));
    EXPECT_FALSE(see_ge(&b, *m, c.gain + 1));
  }
}

}  // namespace
