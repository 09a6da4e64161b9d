// Console play and analysis, and the commands that show the engine's tables.
#include "console/play.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/clock.h"
#include "core/text.h"
#include "eval/classic/evaluate.h"
#include "eval/classic/material.h"
#include "eval/position.h"
#include "eval/trace.h"
#include "movegen/attack.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/classic/ordering.h"
#include "search/iterate.h"
#include "search/search.h"
#include "uci/engine_book.h"
#include "uci/log.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/poll.h"

namespace {

// Time per move set by "st" (the engine then searches to depth 63 at most) and the time of an "sd" search.
constexpr int MIN_MOVE_SECONDS = 1, MAX_MOVE_SECONDS = 300;
constexpr int MIN_SEARCH_DEPTH = 2, MAX_SEARCH_DEPTH = 63;
constexpr uint64_t NO_TIME_LIMIT = 99999999999999ULL;
// The engine's answer takes this long until "st" sets another time.
constexpr uint64_t DEFAULT_ANSWER_MS = 15000;
constexpr uint64_t ANALYSIS_TIME = 99999999;
constexpr int ANALYSIS_LAST_DEPTH = 63;
// Poll countdowns: the engine's answer polls first after 16384 nodes, the analysis after 4096.
constexpr int ANSWER_FIRST_POLL = 16384;
constexpr int ANALYSIS_FIRST_POLL = 4096;
// The main line wraps after seven moves, continuing under the first move.
constexpr int LINE_MOVES = 7;
constexpr int LINE_INDENT = 21;

// The console's own state besides its position, made on first use and kept for the whole session.
struct console_state {
  // Its killers and null-move flags carry over from one answer to the next, "st" / "sd" set its budget, and its
  // poll flags tell the command loop that "quit" arrived during a search.
  search_state search;
  search_request request;  // the request of the running (or last) search
  time_manager clock;      // and its clock
  search_poll poll;        // what its input poll has seen
  // Time of the engine's answer in ms: "st" sets it, "sd" lifts it.
  uint64_t budget = DEFAULT_ANSWER_MS;
  // Iteration limit of the engine's answer: it searches depths 1 .. answer_depth - 1 ("sd" sets it, "st" restores
  // 64).
  int answer_depth = 64;
  // Clock at the header line: the iteration lines show the time since then.
  uint64_t timing_start = 0;
  // The console position's move count when the search ply was last 0 (set-up or search): "sort" rates with the
  // killers of the distance from there.
  int sort_ply_base = 0;
  engine_settings* settings = nullptr;  // the front end's settings (set_console_settings)
};

console_state& console() {
  static const std::unique_ptr<console_state> c = [] { return std::make_unique<console_state>(); }();
  return *c;
}

double seconds_since_header() { return static_cast<double>(now_ms() - console().timing_start) / 1000.0; }

void print_header() {
  std::printf("\n D.");
  std::printf("   ");
  std::printf("Time");
  std::printf("    ");
  std::printf("Score");
  std::printf("  ");
  std::printf("Best line\n");
}

// Moves to the mate, counted for the side that mates or is mated, from a mate score.
int mate_moves(int s) { return (MATE_VALUE - std::abs(s)) / 2 + 1; }

void print_answer_score(int s) {
  if (std::abs(s) <= MATE_BOUND) {
    std::printf("%8.2f", s / 100.0);
    return;
  }
  std::printf("    ");
  std::printf(s > 0 ? "+" : "-");
  std::printf("M%d", mate_moves(s));
}

// Analysis decides on the score from white's view, so a mate for black shows as a plain (large) number.
void print_analysis_score(int s, int color) {
  const int white_view = s * color;
  if (white_view <= MATE_BOUND) {
    std::printf("%8.2f", s / 100.0);
    return;
  }
  std::printf("    ");
  std::printf(s > 0 ? "+" : "-");
  if (MATE_VALUE - white_view <= 29)
    std::printf("M0%d", mate_moves(s));
  else
    std::printf("M%d", (MATE_VALUE - white_view) / 3);
}

// True when `m` is among the legal moves of `p` (same squares and kind); the entry of `p`'s own list is then
// written into `found`.
bool find_legal(board_data* p, const move_entry& m, move_entry* found) {
  move_list list;
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i)
    if (list[i].from == m.from && list[i].to == m.to && list[i].kind == m.kind) {
      *found = list[i];
      return true;
    }
  return false;
}

// One move of the main line, written before it is made on `q`: Ng1-f3, e7xd8=Q, O-O ...
void print_line_move(const board_data* q, const move_entry& m) {
  switch (m.kind) {
    case KIND_WHITE_SHORT_CASTLE:
      std::printf("O-O ");
      return;
    case KIND_WHITE_LONG_CASTLE:
      std::printf("O--O ");
      return;
    case KIND_BLACK_SHORT_CASTLE:
      std::printf("o-o ");
      return;
    case KIND_BLACK_LONG_CASTLE:
      std::printf("o--o ");
      return;
    default:
      break;
  }
  const int piece = q->board[m.from];
  if (std::abs(piece) != PAWN) std::printf("%c", pieces[piece + 6]);
  print_square_name(m.from);
  std::printf(q->board[m.to] != EMPTY ? "x" : "-");
  print_square_name(m.to);
  print_promotion(m.kind);
}

// A line of `length` moves, played out on a copy of the position (and taken back, so that the shared move history
// is as before). A move that is not legal where it stands ends the line.
void print_line(const move_entry* pv, int length, const board_data* p) {
  board_data q = *p;
  if (q.color == BLACK) std::printf("...  ");
  const int len = std::clamp(length, 0, MAX_PLY);
  int made = 0;
  for (int k = 0; k < len; ++k) {
    move_entry m;
    if (!find_legal(&q, pv[k], &m)) break;
    if (k > 0 && k % LINE_MOVES == 0) std::printf("\n%*s", LINE_INDENT, "");
    print_line_move(&q, m);
    domove(m, &q);
    ++made;
    move_list replies_list;
    const int replies = makemovelist(&q, replies_list);
    if (in_check(&q)) std::printf(replies == 0 ? "#" : "+");
    std::printf(" ");
  }
  while (made-- > 0) undomove(&q);
}

void print_iteration_head(int depth) {
  std::printf("%3d", depth);
  showtime(seconds_since_header());
}

// The main line of pv row 0.
void print_main_line(const search_state* s, const board_data* p) {
  print_line(s->plies[0].pv, s->plies[0].pv_length, p);
}

void answer_iteration(void*, search_state* s, const board_data* p, int depth, int score) {
  print_iteration_head(depth);
  print_answer_score(score);
  std::printf("   ");
  print_main_line(s, p);
  std::printf("\n");
}

// One row per line of the iteration, best first (one row, the main line, without MultiPV).
void analysis_iteration(void*, search_state* s, const board_data* p, int depth, int) {
  const int lines = std::clamp(s->pv_lines, 1, MAX_MULTIPV);
  for (int i = 0; i < lines; ++i) {
    const root_line& l = s->lines[i];
    print_iteration_head(depth);
    print_analysis_score(l.score, p->color);
    std::printf("   ");
    print_line(l.pv, l.length, p);
    // The work behind the row: the nodes of every thread so far, and their rate.
    const double ms = elapsed_ms(s);
    std::printf(" (%llu nodes, %.0f nps)\n", static_cast<unsigned long long>(total_nodes(s)), node_rate(s, ms));
  }
}

void print_piece_values() {
  std::printf("\nPiece values:");
  write_piece_values(stdout, console_settings().classic_values);
}

// The code on the square of piece number n (the border code for a number not in use).
int code_of_number(const board_data* p, int n) {
  const int sq = p->field[n];
  return sq >= 0 && sq < BOARD_SIZE ? p->board[sq] : BORDER;
}

// The result line of a game that the rules have ended in `p` (mate, stalemate, fifty moves, the third
// repetition, material that cannot mate), or nullptr while it goes on.
const char* game_result(board_data* p) {
  move_list list;
  if (makemovelist(p, list) == 0) {
    if (in_check(p)) return p->color == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}";
    return "1/2-1/2 {Stalemate}";
  }
  if (p->fifty >= FIFTY_MOVE_DRAW_PLIES) return "1/2-1/2 {Fifty move rule}";
  if (third_repetition(p)) return "1/2-1/2 {Draw by repetition}";
  if (insufficient_material(p)) return "1/2-1/2 {Insufficient material}";
  return nullptr;
}

// The request of a console search with the settings in effect: the console's searches answer by themselves;
// only the analysis waits for a command, so for it alone the end of input counts as "stop". `carry` says what
// the search state keeps from the search before.
search_request& prepare_request(search_carry carry, int multipv, int first_poll, bool stop_when_input_ends,
                                void (*iteration_done)(void*, search_state*, const board_data*, int, int)) {
  console_state& c = console();
  const engine_settings& options = console_settings();
  reset_poll(&c.poll);
  c.poll.stop_at_end_of_input = stop_when_input_ends;
  search_request& r = c.request;
  r = search_request{};
  r.null_move_reduction = options.null_move_reduction;
  r.quiescence = options.quiescence;
  r.classic = options.classic;
  r.classic_values = options.classic_values;
  r.multipv = multipv;
  r.carry = carry;
  r.clear_null_cut = false;
  r.first_poll = first_poll;
  r.table = &engine_table();
  r.net = options.use_nnue != 0 ? engine_network() : nullptr;
  r.pool = &engine_pool();
  r.hooks =
      search_hooks{&c.poll, [](void*, const search_state* st) { console_output(st); }, check_input, iteration_done};
  return r;
}

}  // namespace

search_state& console_search() { return console().search; }

const search_poll& console_poll() { return console().poll; }

void set_console_settings(engine_settings* settings) { console().settings = settings; }

engine_settings& console_settings() { return *console().settings; }

void reset_console_limits() {
  console().answer_depth = 64;
  console().budget = DEFAULT_ANSWER_MS;
  reset_poll(&console().poll);
}

void engine_answer(board_data* p) {
  console_state& c = console();
  search_state* s = &c.search;
  search_request& r = prepare_request(search_carry::everything, 1, ANSWER_FIRST_POLL, false, answer_iteration);
  // The engine's moves play at the strength the settings ask for, as under UCI (the analysis at full strength).
  r.strength_elo = settings_strength_elo(console_settings());
  r.strength_seed = process_strength_seed();
  start_clock(&c.clock, c.budget);

  move_list list;
  makemovelist(p, list);
  print_header();
  c.timing_start = now_ms();

  if (const char* result = game_result(p)) {
    std::printf("\n%s", result);
    return;
  }

  move_entry best = list[0];
  move_entry book_move{}, book_reply{};
  if (book_answer(console_settings(), p, &book_move, &book_reply)) {
    best = book_move;
    std::printf("\nbook move");
  } else if (c.answer_depth > 1) {
    r.first_depth = 1;
    r.last_depth = c.answer_depth - 1;
    const move_entry found = run_search(s, p, r, &c.clock);
    c.sort_ply_base = p->game_ply;
    // The answer is played from this position's own list, so kind and captured piece are its own.
    find_legal(p, found, &best);
  }

  domove(best, p);
  std::printf("\nMivo moves: ");
  print_square_name(best.from);
  print_square_name(best.to);
  print_promotion(best.kind);
  std::printf("\n");
  output_board(p);
  // The engine's own move may end the game: announced as the player's moves are.
  if (const char* result = game_result(p)) std::printf("\n%s", result);
}

void cmd_go(board_data* p, const std::string&) {
  if (!history_has_room(p)) {
    std::printf("\nmove refused: the game has reached its limit of %d half-moves (use new, setboard or undo)",
                MAX_GAME_PLIES);
    return;
  }
  engine_answer(p);
}

void cmd_move(board_data* p, const std::string& word) {
  move_entry list[MAX_MOVES];
  // Coordinates ("g1f3") or standard algebraic notation ("Nf3").
  int i = scan_input(word, *p, list);
  if (i < 0) i = scan_san(word, *p, list);
  if (i < 0) {
    std::printf("\ninput correct ?: %s", word.c_str());
    return;
  }
  if (!history_has_room(p)) {
    std::printf("\nmove refused: the game has reached its limit of %d half-moves (use new, setboard or undo)",
                MAX_GAME_PLIES);
    return;
  }
  domove(list[i], p);
  output_board(p);
  engine_answer(p);
}

void cmd_st(board_data*, const std::string& line) {
  int n = 0;
  if (read_number_argument(line, &n) && n >= MIN_MOVE_SECONDS && n <= MAX_MOVE_SECONDS) {
    console().budget = static_cast<uint64_t>(n) * 1000;
    console().answer_depth = 64;
    std::printf("\nset search time per move to %ds\n", n);
    return;
  }
  std::printf("\nsearch time out of bounds, valid values: 1-300s");
}

void cmd_sd(board_data*, const std::string& line) {
  int n = 0;
  const bool have_number = read_number_argument(line, &n);
  if (have_number) std::printf("\nsd %d", n);
  if (have_number && n >= MIN_SEARCH_DEPTH && n <= MAX_SEARCH_DEPTH) {
    console().answer_depth = n;
    console().budget = NO_TIME_LIMIT;
    std::printf("\nset search depth to %d\n", n);
    return;
  }
  std::printf("\nsearch depth out of bounds, valid depths: %d-%d", MIN_SEARCH_DEPTH, MAX_SEARCH_DEPTH);
}

void cmd_multipv(board_data*, const std::string& line) {
  int n = 0;
  if (read_number_argument(line, &n) && n >= 1 && n <= MAX_MULTIPV) {
    console_settings().multipv = n;
    std::printf("\nanalyze shows %d lines\n", n);
    return;
  }
  std::printf("\nnumber of lines out of bounds, valid values: 1-%d", MAX_MULTIPV);
}

void cmd_threads(board_data*, const std::string& line) {
  int n = 0;
  if (read_number_argument(line, &n) && n >= 1 && n <= MAX_SEARCH_THREADS) {
    resize_engine_pool(n);
    console_settings().threads = engine_pool().threads();
    std::printf("\nsearching with %d threads\n", console_settings().threads);
    return;
  }
  std::printf("\nnumber of threads out of bounds, valid values: 1-%d", MAX_SEARCH_THREADS);
}

void cmd_eval(board_data* p, const std::string&) {
  // Classic Mode plays with the classic evaluation: its value for the side to move.
  if (console_settings().classic != 0) {
    const int material = classic_material(p, console_settings().classic_values);
    std::printf("\nevalnega: %2.2f", static_cast<double>(evaluate_classic(p, material)));
    return;
  }
  // The tapered evaluation by terms, white's view, each term blended by the phase as the total is.
  const eval_breakdown b = explain_evaluation(p);
  std::printf("\ntapered evaluation, White minus Black, centipawns");
  std::printf("\n%-16s%12s%9s%9s", "term", "middlegame", "endgame", "tapered");
  for (int term = 0; term < EVAL_TERM_COUNT; ++term)
    std::printf("\n%-16s%12d%9d%9d", eval_term_names[term], b.mg[term], b.eg[term],
                blend_phases(b.mg[term], b.eg[term], b.phase, b.scale));
  std::printf("\n%-16s%12d%9d%9d", "total", b.total_mg, b.total_eg,
              blend_phases(b.total_mg, b.total_eg, b.phase, b.scale));
  std::printf("\nphase %d of %d (0: no pieces but pawns), endgame scale %d of %d", b.phase, PHASE_MAX, b.scale,
              SCALE_NORMAL);
  std::printf("\nscore (White's view): %.2f", b.white_view / 100.0);
}

void cmd_values(board_data*, const std::string&) { print_piece_values(); }

void cmd_analyze(board_data* p, const std::string&) {
  console_state& c = console();
  search_request& r = prepare_request(search_carry::all_but_killers, console_settings().multipv, ANALYSIS_FIRST_POLL,
                                      true, analysis_iteration);
  move_list list;
  const int n = makemovelist(p, list);
  print_header();
  start_clock(&c.clock, ANALYSIS_TIME);
  c.timing_start = c.clock.start_time;
  if (n > 0) {
    r.first_depth = 1;
    r.last_depth = ANALYSIS_LAST_DEPTH;
    run_search(&c.search, p, r, &c.clock);
    c.sort_ply_base = p->game_ply;
  }
  c.poll.stop_at_end_of_input = false;
}

void cmd_value(board_data*, const std::string&) {
  const piece_values& values = console_settings().classic_values;
  for (int i = 0; i <= 13; ++i) std::printf("\nvalue_piece[%i: %d]\n", i, values[i]);
}

void cmd_testsort(board_data*, const std::string&) {
  for (int v : console_settings().classic_values) std::printf("\nvalue_piece[%d]", v);
  std::printf("\n");
}

void cmd_pv(board_data*, const std::string&) {
  const ply_data& root = console_search().plies[0];
  for (int i = 0; i < 9; ++i) std::printf("\n%d-%d", root.pv[i].from, root.pv[i].to);
}

void cmd_show(board_data* p, const std::string&) {
  board_data q = *p;
  move_list list;
  const int n = makemovelist(&q, list);
  std::printf("\n%d legal moves: ", n);
  print_moves(list, n, q);
}

void cmd_cap(board_data* p, const std::string&) {
  move_list list;
  const int n = makepseudocaptures(p, list);
  std::printf("\n%d pseudo legal moves: ", n);
  print_moves(list, n, *p);
}

void cmd_se(board_data* p, const std::string&) { std::printf("\nsee(e4): %d\n", see(p, E2, E4)); }

void cmd_stack(board_data* p, const std::string&) {
  std::printf("\ncurrent key: %llu\n", static_cast<unsigned long long>(p->hash_key));
  const int last = std::clamp(p->game_ply, 0, MAX_HISTORY - 1);
  for (int i = 0; i <= last; ++i) {
    std::printf("\n[%d ", i);
    if (i == 0) {
      std::printf("i.p.");
    } else {
      print_square(p->history[i].from);
      print_square(p->history[i].to);
    }
    std::printf("]");
    const uint64_t key = p->game_ply == 0 ? p->hash_key : p->history[i].hash_key;
    std::printf(", hashkey: %llu", static_cast<unsigned long long>(key));
  }
  std::printf("\n");
}

void cmd_piece(board_data* p, const std::string&) {
  std::printf("\nwhite pieces: ");
  for (int n = 0; n <= LAST_WHITE_NUMBER; ++n)
    std::printf("\npiece_nr[%2d]-piece[%2d]- field[%2d]", n, code_of_number(p, n), p->field[n]);
  std::printf("\nblack pieces: ");
  for (int n = FIRST_BLACK_NUMBER; n <= LAST_BLACK_NUMBER; ++n)
    std::printf("\npiece_nr[%2d]-piece[%2d]- field[%2d]", n, code_of_number(p, n), p->field[n]);
}

void cmd_show_piece(board_data* p, const std::string&) {
  std::printf("\n");
  for (int n = FIRST_WHITE_NUMBER; n <= LAST_BLACK_NUMBER; ++n) std::printf("%d-", p->field[n]);
  std::printf("\n");
  for (int n = FIRST_WHITE_NUMBER; n <= LAST_BLACK_NUMBER; ++n) std::printf("%d-", code_of_number(p, n));
  std::printf("\n");
}

void cmd_hash(board_data*, const std::string&) {
  // Colour 0 is black, 1 white; kinds 1..5 are knight .. king.
  for (int kind = 1; kind <= 5; ++kind)
    for (int colour = 0; colour <= 1; ++colour) {
      if (kind != 1 || colour != 0) std::printf("\n");
      std::printf("hashkey[%d][%d][21]: %llu", colour, kind,
                  static_cast<unsigned long long>(hashkeys[colour][kind][A8]));
    }
  std::printf("\nhashkey_side: %llu\n", static_cast<unsigned long long>(hash_side));
}

void cmd_sort(board_data* p, const std::string&) {
  board_data q = *p;
  move_list list;
  const int n = makemovelist(&q, list);
  if (n > 0) {
    rate_moves(&console_search().classic.killers, &q, list, n, p->game_ply - console().sort_ply_base);
    shellsort(list, n);
  }
  std::printf("\nMoves sorted for Alpha-Beta");
  std::printf("\n%d legal moves\n", n);
  for (int i = n - 1; i >= 0; --i) {
    std::printf("\n");
    print_square(list[i].from);
    print_square(list[i].to);
    if (is_promotion(list[i].kind)) print_promotion(list[i].kind);
    std::printf(" value: %3d", list[i].rating);
  }
}

void reset_sort_ply(const board_data* p) { console().sort_ply_base = p->game_ply; }
