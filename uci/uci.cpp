#include "uci/uci.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/text.h"
#include "core/version.h"
#include "eval/classic/material.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "movegen/perft.h"
#include "search/iterate.h"
#include "search/search.h"
#include "uci/engine_book.h"
#include "uci/go.h"
#include "uci/input.h"
#include "uci/log.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/poll.h"
#include "uci/wdl.h"

namespace {

constexpr std::size_t ARGUMENT_WORD_LIMIT = 31;   // the part of a "setoption" word that is used
constexpr std::size_t COMMAND_WORD_LIMIT = 1024;  // the part of a command word that is used
constexpr std::size_t MOVE_TOKEN_LIMIT = 5;       // the part of a move token that is used

// The driver's own state besides its position, made on first use and kept for the rest of the session.
struct driver_state {
  search_state search;
  search_request request;                                          // the request of the running (or last) "go"
  time_manager clock;                                              // and its clock
  search_poll poll;                                                // what the input poll of the running "go" has seen
  const std::unique_ptr<history_entry[]> history = new_history();  // the move history of `position`
  board_data position{};                                           // the driver's position
  int last_completed_depth = 0;  // last depth completed by the running "go" (0 before the first)
  int wdl_material = NO_WDL;     // the running "go"'s info lines: the material of its position, or NO_WDL
  // Why the last "position" was refused ("" once a position was taken): "go" searches nothing until a valid one
  // arrives, since the position it would search is not the one the interface meant.
  std::string position_refusal;
  engine_settings* settings = nullptr;  // the front end's settings, handed over by uci() / uci_command()
};

driver_state& driver() {
  static const std::unique_ptr<driver_state> d = [] {
    auto made = std::make_unique<driver_state>();
    made->poll.uci = true;
    init(&made->position, made->history.get());
    fenread(&made->position, START_FEN);
    return made;
  }();
  return *d;
}

engine_settings& settings() { return *driver().settings; }

std::string_view argument_word(std::string_view& rest) { return next_word(rest).substr(0, ARGUMENT_WORD_LIMIT); }

void start_position() {
  driver().position_refusal.clear();
  board_data& p = driver().position;
  p.chess960 = settings().chess960;
  fen_setup(&p, START_FEN);  // the checked reader gives the start position its rights in Chess960 too
}

// Plays the move tokens of a "position" line on uci_position. The list ends at the first token that is not a
// legal move there: the position reached before it stays, and an info line names the token. Playing on past it
// would hand every later move to the wrong side.
void apply_moves(std::string_view rest) {
  board_data& uci_position = driver().position;
  for (std::string_view token = next_word(rest); !token.empty(); token = next_word(rest)) {
    const std::string_view used = token.substr(0, MOVE_TOKEN_LIMIT);
    move_entry list[MAX_MOVES];
    const int i = scan_input(used, uci_position, list);
    if (i < 0) {
      printf("info string Illegal move: %.*s: the rest of the move list is ignored\n", static_cast<int>(used.size()),
             used.data());
      return;
    }
    if (!history_has_room(&uci_position)) {
      printf("info string move history full after %d moves: the rest of the move list is ignored\n",
             uci_position.game_ply);
      return;
    }
    domove(list[i], &uci_position);
  }
}

void cmd_position(std::string_view rest) {
  board_data& uci_position = driver().position;
  uci_position.chess960 = settings().chess960;
  const std::string_view form = next_word(rest);
  if (form == "fen") {
    // The FEN fields run up to the word "moves" (or the end of the line).
    std::string fen;
    std::string_view moves;
    bool has_moves = false;
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
      if (word == "moves") {
        moves = rest;
        has_moves = true;
        break;
      }
      if (!fen.empty()) fen += ' ';
      fen += word;
    }
    const std::string refused = fen_setup(&uci_position, fen);
    driver().position_refusal = refused;
    if (!refused.empty()) {
      // The previous position stays unchanged, but "go" will not search it (see position_refusal).
      printf("info string position refused: %s\n", refused.c_str());
      return;
    }
    if (has_moves) apply_moves(moves);
    return;
  }
  if (form != "startpos") {
    driver().position_refusal = "neither \"startpos\" nor \"fen\"";
    printf("info string position refused: %s\n", driver().position_refusal.c_str());
    return;
  }
  start_position();
  if (next_word(rest) != "moves") return;
  apply_moves(rest);
  log_position(&uci_position);
}

void report_iteration(void*, search_state* s, const board_data*, int depth, int) {
  driver().last_completed_depth = depth;
  if (s->request->multipv > 1)
    multipv_output(s, depth, driver().wdl_material);
  else
    depth_output(s, depth, driver().wdl_material);
  log_iteration(s, depth);
}

// The move of the main line that answers `best` on `position` (the position searched), written into `out`, when
// the line has one and it is legal after `best`: interfaces start their ponder search on it. `best` is played
// on a copy; its history record lands above the position's own, where the next move would write anyway.
bool ponder_reply(const search_state* s, const board_data& position, const move_entry& best, char* out,
                  std::size_t size) {
  const ply_data& root = s->plies[0];
  if (root.pv_length < 2 || root.pv[0].from != best.from || root.pv[0].to != best.to) return false;
  const move_entry reply = root.pv[1];
  if (reply.from == 0) return false;
  board_data after = position;
  if (!history_has_room(&after)) return false;
  domove(best, &after);
  char text[8];
  move_text(reply, false, text, sizeof text);
  move_entry list[MAX_MOVES];
  if (scan_input(text, after, list) < 0) return false;
  std::snprintf(out, size, "%s", text);
  return true;
}

// Answers "go" with a book move: its "info string" line, then "bestmove" with the book's reply as the ponder
// move. The driver's position stays the one "position" set, as after a search.
void play_book_move(const move_entry& move, const move_entry& reply) {
  char text[8];
  move_text(move, false, text, sizeof text);
  printf("info string book move %s\n", text);
  char reply_text[8] = "";
  if (reply.from != 0) move_text(reply, false, reply_text, sizeof reply_text);
  if (reply.from != 0)
    printf("bestmove %s ponder %s\n", text, reply_text);
  else
    printf("bestmove %s\n", text);
  log_book_move(text, reply.from != 0 ? reply_text : nullptr);
}

// "go perft N": each root move with the number of positions N - 1 plies below it, in the form of the console's
// "divide", then the number of root moves and N(N). It is no search: no "bestmove" follows. The count runs to its
// end before the next command is read.
void go_perft(std::string_view rest) {
  driver_state& d = driver();
  const std::string_view word = next_word(rest).substr(0, ARGUMENT_WORD_LIMIT);
  const std::optional<int64_t> depth = read_whole_number(word);
  if (!d.position_refusal.empty()) {
    printf("info string no perft: the last position was refused (%s)\n", d.position_refusal.c_str());
    return;
  }
  const int n = depth && *depth >= 1 && *depth <= MAX_PERFT_DEPTH ? static_cast<int>(*depth) : 0;
  if (!perft_depth_fits(&d.position, n)) {
    printf("info string go perft %.*s refused: a depth from 1 to %d is needed\n", static_cast<int>(word.size()),
           word.data(), MAX_PERFT_DEPTH);
    return;
  }
  move_list moves;
  uint64_t counts[MAX_MOVES];
  const int root_moves = divide_counts(&d.position, n, moves, counts);
  uint64_t total = 0;
  for (int i = 0; i < root_moves; ++i) {
    char text[8];
    move_text(moves[i], false, text, sizeof text);
    printf("%s %llu\n", text, static_cast<unsigned long long>(counts[i]));
    total += counts[i];
  }
  printf("Moves: %d\n", root_moves);
  printf("Nodes: %llu\n", static_cast<unsigned long long>(total));
}

void cmd_go(std::string_view rest) {
  driver_state& d = driver();
  if (std::string_view peek = rest; next_word(peek) == "perft") {
    go_perft(peek);
    return;
  }
  if (!d.position_refusal.empty()) {
    // The null move answers at once: there is no position the interface meant to search.
    printf("info string no search: the last position was refused (%s)\n", d.position_refusal.c_str());
    printf("bestmove 0000\n");
    return;
  }
  board_data& uci_position = d.position;
  const engine_settings& options = settings();
  search_state* s = &d.search;
  search_poll& poll = d.poll;
  search_request& r = d.request;
  // 1. Defaults: the poll of a new search, and a request with the options in effect, reporting to this driver.
  reset_poll(&poll);
  poll.ponder_option = options.ponder != 0;
  d.last_completed_depth = 0;
  d.wdl_material = options.show_wdl != 0 ? wdl_material(&uci_position) : NO_WDL;
  r = search_request{};
  // The moves of one game search with the histories of the moves before (ucinewgame clears them).
  r.carry = search_carry::histories;
  r.null_move_reduction = options.null_move_reduction;
  r.quiescence = options.quiescence;
  r.classic = options.classic;
  r.classic_values = options.classic_values;
  r.multipv = options.multipv;
  r.strength_elo = settings_strength_elo(options);
  r.strength_seed = process_strength_seed();
  r.table = &engine_table();
  r.net = options.use_nnue != 0 ? engine_network() : nullptr;
  r.pool = &engine_pool();
  r.first_poll = 256;
  r.first_progress = 16384;
  r.hooks = search_hooks{&poll, [](void*, const search_state* st) { uci_output(st, driver().wdl_material); },
                         check_input, report_iteration};
  sethash(&uci_position);

  // 2. The limit words, wherever they stand on the line (the budget follows from them in step 4).
  std::vector<std::string> notes;
  const go_limits limits = read_go_limits(rest, &notes);
  for (const std::string& n : notes) printf("info string %s\n", n.c_str());
  if (limits.infinite) {
    poll.hold_answer = true;
    poll.stop_at_end_of_input = true;
  }
  if (limits.depth > 0) r.last_depth = std::min(limits.depth, MAX_PLY);
  if (limits.mate > 0) {
    // The search ends once it has proven a mate in N moves or fewer. It deepens from depth 1 like any other, so
    // that even a stop at once (or a mate count beyond every depth) answers from a completed iteration.
    r.mate_moves = std::min(limits.mate, MAX_PLY / 2);
    poll.stop_at_end_of_input = true;
  }
  if (limits.ponder) {
    poll.hold_answer = true;
    poll.pondering = true;
    poll.stop_at_end_of_input = true;
  }
  // "searchmoves": the moves run up to the first word that is not a legal move of the position.
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    if (word != "searchmoves") continue;
    for (std::string_view peek = rest, token = next_word(peek); !token.empty(); token = next_word(peek)) {
      move_entry list[MAX_MOVES];
      const int i = scan_input(token.substr(0, MOVE_TOKEN_LIMIT), uci_position, list);
      if (i < 0) break;
      if (r.root_move_filter_count < MAX_MOVES) r.root_move_filter[r.root_move_filter_count++] = list[i];
      rest = peek;
    }
  }

  // 3. The book answers at once, except where the interface asked for a search: analysis, pondering, mate search
  // and a restricted root.
  move_entry book_move{}, book_reply{};
  const bool searching_asked = poll.hold_answer || r.mate_moves > 0 || r.root_move_filter_count > 0;
  if (!searching_asked && book_answer(options, &uci_position, &book_move, &book_reply)) {
    play_book_move(book_move, book_reply);
    return;
  }

  // 4. Budget and deadline.
  allot_time(&d.clock, limits, uci_position.color, r.classic != 0, options.move_overhead);

  // 5. Iterative deepening; a stopped iteration falls back to the last completed one.
  const move_entry best = run_search(s, &uci_position, r, &d.clock);
  // An "infinite" or ponder search answers only when told to.
  if (poll.hold_answer) wait_for_release(&poll, s);

  // 6. The answer, with the expected reply. The driver's position stays the one "position" set: every "go"
  // searches the position the interface last sent, whatever the engine answered before.
  const bool has_move = best.from != 0;
  char reply[8];
  const bool has_reply = has_move && ponder_reply(s, uci_position, best, reply, sizeof reply);
  if (has_move) {
    char text[8];
    move_text(best, false, text, sizeof text);
    if (has_reply)
      printf("bestmove %s ponder %s\n", text, reply);
    else
      printf("bestmove %s\n", text);
  } else {
    printf("bestmove (none)\n");
  }

  // 7. The log's end-of-search block (not after a ponder search ended by "stop"). The depth counter of the loop
  // ends one above the last depth started (the last one completed, unless a stop cut the next one short).
  if (!poll.ponder_stop && log_is_open()) {
    int depth_counter = r.first_depth;
    if (has_move)
      depth_counter =
          s->exit_search ? std::max(d.last_completed_depth, r.first_depth - 1) + 2 : d.last_completed_depth + 1;
    log_end_of_search(s, depth_counter, best, has_reply ? reply : nullptr);
  }
}

void cmd_setoption(std::string_view rest) {
  const std::string_view line = rest;
  next_word(rest);  // "name"
  // The words as read, for the log only: standard output under UCI carries the protocol. Kept back with the
  // option's acknowledgement until the option has taken effect.
  hold_protocol_text();
  std::string echo;
  for (int i = 0; i < 5; ++i) echo += "\narg" + std::to_string(i + 1) + ": " + std::string(argument_word(rest));
  log_protocol_text(echo + "\n");

  // The name is every word between "name" and "value", joined by single blanks; the value is what follows.
  rest = line;
  if (next_word(rest) != "name") {
    release_protocol_text();
    return;
  }
  std::string name;
  for (std::string_view word = next_word(rest); !word.empty() && word != "value"; word = next_word(rest)) {
    if (!name.empty()) name += ' ';
    name += word;
  }
  std::string refusal;
  const bool known = set_option(engine_options(), &settings(), name, rest, &refusal);
  release_protocol_text();
  if (!known) printf("info string unknown option: %s\n", name.c_str());
  if (!refusal.empty()) printf("info string %s\n", refusal.c_str());
}

void cmd_stack() {
  const board_data& uci_position = driver().position;
  printf("fuer Debug-Zwecke\n");
  write_move_stack(stdout, &uci_position);
  log_stack(&uci_position);
  printf("\n");  // the next reply starts on a line of its own
}

void cmd_val() {
  // The rows a classic search of the driver's position scores with: k = code + 7, white codes above 7.
  const classic_scoring sc = scoring_for(&driver().position, settings().classic_values);
  for (int k = 1; k <= 13; ++k) {
    const piece_square_rows& rows = piece_square[sc.rows[k > 7 ? 0 : 1]];
    printf("\nk: %d", k);
    for (int rank = 8; rank >= 1; --rank) {
      printf("\n\n%d   ", rank);
      for (int file = 1; file <= 8; ++file) printf("%3d", rows[k][square_index(file, rank)]);
    }
  }
  printf("\n\n    ");
  for (const char c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}) printf("%2c ", c);
  printf("\n\n    ");
  printf("\n");  // the next reply starts on a line of its own
}

// The engine's name, its options with the values in effect and "uciok": the answer to "uci", the first one and
// any later one.
void print_handshake(const engine_settings& settings) {
  printf("id name Mivo %s\n", MIVO_VERSION);
  printf("id author Tobrin Velsker\n");
  print_options(engine_options(), settings, stdout);
  printf("uciok\n");
}

void cmd_moves() {
  board_data copy = driver().position;
  move_entry list[MAX_MOVES];
  const int n = makemovelist(&copy, list);
  printf("\n%d legal moves:\n", n);
  for (int i = 0; i < n; ++i) {
    print_square(list[i].from);
    print_square(list[i].to);
    printf("\n");
  }
}

}  // namespace

bool uci_command(engine_settings* settings, const std::string& line) {
  driver().settings = settings;
  board_data& uci_position = driver().position;
  std::string_view rest = line;
  const std::string_view word = next_word(rest);
  if (word.empty()) return true;
  if (word == "quit") return false;
  if (word == "new") {
    start_position();
  } else if (word == "isready") {
    printf("readyok\n");
  } else if (word == "uci") {
    print_handshake(*settings);
  } else if (word == "debug") {
  } else if (word == "ucinewgame") {
    // A new game: nothing the searches of the last one learnt is kept.
    start_position();
    tt_clear(&engine_table());
    reset_search(&driver().search);
    engine_pool().clear_histories();
  } else if (word == "go") {
    cmd_go(rest);
  } else if (word == "setoption") {
    cmd_setoption(rest);
  } else if (word == "stack") {
    cmd_stack();
  } else if (word == "disp" || word == "d") {
    printf("\n");
    output_board(&uci_position);
    printf("\n");
  } else if (word == "val") {
    cmd_val();
  } else if (word == "moves") {
    cmd_moves();
  } else if (word == "position") {
    cmd_position(rest);
  } else if (word == "stop" || word == "ponderhit") {
    // No search is running (a running one reads these through its poll): there is nothing to stop or to hit,
    // and the protocol has no reply for them.
  } else {
    // Anything else, a move typed as a command included, is no command of the protocol.
    const std::string_view used = word.substr(0, COMMAND_WORD_LIMIT);
    printf("info string unknown command: %.*s\n", static_cast<int>(used.size()), used.data());
  }
  return true;
}

const board_data& uci_driver_position() { return driver().position; }

const search_state& uci_driver_search() { return driver().search; }

void uci(engine_settings* settings) {
  driver_state& d = driver();
  d.settings = settings;
  init(&d.position, d.history.get());
  d.position.color = WHITE;
  set_log_protocol(true);
  settings->chess960 = 0;
  settings->ponder = 1;
  // Every reply must leave at once. Standard input is read through the shared reader only, never through a
  // stream buffer.
  fflush(stdout);
  setvbuf(stdout, nullptr, _IONBF, 0);

  printf("\nMIVO-Zentrik");
  printf("\nMivo chess engine by Tobrin Velsker");
  printf("\nhave fun\n");
  start_position();
  print_handshake(*settings);

  std::string line;
  while (read_line(line, input_line_limit())) {
    if (line.empty()) {
      report_discarded_line();
      continue;
    }
    // An option line is logged once it has taken effect, so that "Logging false" is never written.
    std::string_view first = line;
    const bool option = next_word(first) == "setoption";
    if (!option) log_received(line);
    if (!uci_command(settings, line)) return;
    if (option) log_received(line);
    end_if_output_lost();
  }
}
