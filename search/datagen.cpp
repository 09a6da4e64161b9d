// `mivo datagen`: the engine plays itself from varied openings at a fixed node count per move and writes the
// quiet positions of every game with the search's score and the game's result.
#include "search/datagen.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#include "core/clock.h"
#include "core/random.h"
#include "core/text.h"
#include "eval/nnue/embedded_net.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/movegen.h"
#include "search/iterate.h"
#include "search/training_file.h"
#include "search/tunables.h"

namespace {

// Transposition table of the searcher, cleared before every game so that a game does not depend on the last.
constexpr int DATAGEN_HASH_MB = 16;
// An opening is played only when a search of this many nodes scores it within OPENING_SCORE_LIMIT.
constexpr uint64_t OPENING_CHECK_NODES = 2000;
constexpr int OPENING_SCORE_LIMIT = 300;
// Openings drawn for one game before the last one drawn is played however lopsided it is.
constexpr int OPENING_TRIES = 100;
// Plies of a game (random ones included) after which positions are kept: the first moves of a game are book
// knowledge rather than evaluation.
constexpr int RECORD_FROM_PLY = 12;
// A game in which both sides' searches see the same side ahead by more than DECISIVE_SCORE for this many plies
// in a row is scored as that side's win.
constexpr int DECISIVE_SCORE = 1000;
constexpr int DECISIVE_PLIES = 8;
// A game still running after this many plies is scored as a draw.
constexpr int DRAW_PLY_LIMIT = 400;
// Seconds between two progress lines.
constexpr uint64_t PROGRESS_EVERY_MS = 10000;

// Chess960 arrangements by number.
constexpr int CHESS960_POSITIONS = 960;

// Light squares (b1, a2, ...) as a square set with bit 0 = a1.
constexpr uint64_t LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;

// A number in 0 .. n - 1 (n > 0); the bias of the modulo is far below anything a game could show.
int random_below(uint64_t* state, int n) { return static_cast<int>(splitmix64(state) % static_cast<uint64_t>(n)); }

// The iteration callback, its context the searcher: keeps the iteration's score, and ends the search once it has
// made its soft node limit. The search then answers with this iteration's line.
void record_iteration(void* context, search_state* s, const board_data*, int depth, int score) {
  auto* searcher = static_cast<datagen_searcher*>(context);
  searcher->completed_score = score;
  searcher->completed_depth = depth;
  if (s->nodes >= searcher->soft_nodes) s->exit_search = 1;
}

// A search of `p` by the selective search with a soft limit of `nodes` (see DATAGEN_HARD_NODE_FACTOR); returns
// its move (from == 0 when there is none) and leaves the last completed iteration's score, from the side to
// move's view, in the searcher. Everything the search state needs is set here.
move_entry search_move(datagen_context* c, board_data* p, uint64_t nodes) {
  datagen_searcher* searcher = c->searcher.get();
  search_request request;
  request.table = &c->table;
  request.net = c->options.net ? embedded_network() : nullptr;
  request.hooks.context = searcher;
  request.hooks.iteration_done = record_iteration;
  time_manager clock;
  // The node limits end the search, never the clock.
  start_clock(&clock, UINT64_MAX, nodes * DATAGEN_HARD_NODE_FACTOR);
  searcher->soft_nodes = nodes;
  searcher->completed_score = 0;
  searcher->completed_depth = 0;
  return run_search(&searcher->search, p, request, &clock);
}

// The full FEN of the position: the four fields of fenwrite, the half-move clock and the move number.
std::string full_fen(const board_data* p) {
  return fenwrite(p) + std::to_string(p->fifty) + ' ' + std::to_string((p->halfmove_nr + 1) / 2);
}

// The game is over by the rules in `p`: sets its end and result and returns true.
bool ended_by_rules(board_data* p, datagen_game* game) {
  if (count_legal_moves(p) == 0) {
    const bool mated = in_check(p) != 0;
    game->end = mated ? game_end::checkmate : game_end::stalemate;
    game->result = !mated ? GAME_DRAWN : p->color == WHITE ? WHITE_LOSES : WHITE_WINS;
    return true;
  }
  game->result = GAME_DRAWN;
  if (p->fifty >= FIFTY_MOVE_DRAW_PLIES) {
    game->end = game_end::fifty_moves;
    return true;
  }
  if (third_repetition(p)) {
    game->end = game_end::repetition;
    return true;
  }
  if (insufficient_material(p)) {
    game->end = game_end::insufficient_material;
    return true;
  }
  return false;
}

// Sets up the game's first position on `p`: an opening line, a Chess960 arrangement or the start position,
// then random legal plies, redrawn while the game is already over there or the engine sees one side far ahead.
// Returns the number of random plies.
int set_up_opening(datagen_context* c, board_data* p, uint64_t* random, datagen_game* game) {
  const int most = c->options.random_plies;
  const int fewest = std::max(0, most - DATAGEN_RANDOM_PLY_SPREAD);
  const int count = static_cast<int>(c->openings.size());
  game->chess960 = random_below(random, 100) < c->options.chess960_percent;
  const std::string start =
      game->chess960 ? chess960_start_fen(random_below(random, CHESS960_POSITIONS)) : std::string(START_FEN);
  // With one opening and no random plies every draw gives the same position: it is played as it is.
  const int tries = most == 0 && count <= 1 ? 1 : OPENING_TRIES;
  int plies = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    init(p, c->history.get());
    p->chess960 = game->chess960 ? 1 : 0;
    game->start_fen = count == 0 ? start : c->openings[random_below(random, count)];
    fen_setup(p, game->start_fen);  // every line was checked when the file was read, the start positions are sound
    game->moves.clear();
    plies = fewest + random_below(random, most - fewest + 1);
    bool playable = true;
    for (int i = 0; i < plies; ++i) {
      move_entry list[MAX_MOVES];
      const int n = makemovelist(p, list);
      if (n == 0) {
        playable = false;
        break;
      }
      const move_entry m = list[random_below(random, n)];
      domove(m, p);
      game->moves.push_back(m);
    }
    datagen_game probe;
    if (!playable || ended_by_rules(p, &probe)) continue;
    search_move(c, p, OPENING_CHECK_NODES);
    if (std::abs(c->searcher->completed_score) <= OPENING_SCORE_LIMIT) return plies;
  }
  return plies;
}

std::string read_openings(const std::string& path, std::vector<std::string>* out) {
  std::ifstream in(path);
  if (!in) return "cannot read the openings file " + path;
  std::string line;
  int number = 0;
  // A scratch record for checking each line; its history is needed only because the reader rewinds it.
  const std::unique_ptr<history_entry[]> history = new_history();
  while (std::getline(in, line)) {
    ++number;
    const std::size_t end = line.find(';');  // EPD operations are not part of the position
    const std::string fen = line.substr(0, end);
    if (fen.find_first_not_of(" \t\r") == std::string::npos) continue;
    board_data scratch{};
    init(&scratch, history.get());
    const std::string refused = fen_setup(&scratch, fen);
    if (!refused.empty()) return path + " line " + std::to_string(number) + ": " + refused;
    out->push_back(fen);
  }
  if (out->empty()) return "no opening position in " + path;
  return {};
}

// The tuner and the openings files read standard FENs: runs for them play standard chess only.
bool standard_only(const datagen_options& o) { return o.format == datagen_format::text || !o.openings.empty(); }

}  // namespace

std::string parse_datagen_arguments(int count, const char* const* words, datagen_options* out) {
  datagen_options o;
  if (count < 1 || words[0][0] == '\0') return "no output file";
  o.output = words[0];
  bool chess960_given = false;
  for (int i = 1; i < count; i += 2) {
    const std::string_view name = words[i];
    const char* value = i + 1 < count ? words[i + 1] : nullptr;
    const std::string_view text = value != nullptr ? value : "";
    bool read = false;
    if (name == "games")
      read = read_count_into(text, 0, DATAGEN_MAX_GAMES, &o.games);
    else if (name == "nodes")
      read = read_count_into(text, DATAGEN_MIN_NODES, DATAGEN_MAX_NODES, &o.nodes);
    else if (name == "seed")
      read = read_count_into(text, 0, UINT64_MAX, &o.seed);
    else if (name == "random-plies")
      read = read_count_into(text, 0, DATAGEN_MAX_RANDOM_PLIES, &o.random_plies);
    else if (name == "threads")
      read = read_count_into(text, 1, DATAGEN_MAX_THREADS, &o.threads);
    else if (name == "chess960")
      read = chess960_given = read_count_into(text, 0, 100, &o.chess960_percent);
    else if (name == "eval" && (text == "net" || text == "tapered")) {
      o.net = text == "net";
      read = true;
    } else if (name == "format" && (text == "binary" || text == "text")) {
      o.format = text == "text" ? datagen_format::text : datagen_format::binary;
      read = true;
    } else if ((name == "openings" || name == "progress") && !text.empty()) {
      (name == "openings" ? o.openings : o.progress) = text;
      read = true;
    }
    if (!read) return unreadable_option(name, value);
  }
  if (standard_only(o) && chess960_given && o.chess960_percent > 0)
    return "Chess960 games need the binary format and no openings file";
  if (standard_only(o)) o.chess960_percent = 0;
  *out = o;
  return {};
}

std::string chess960_start_fen(int n) {
  // The number picks, in this order: the light-squared bishop's file (b, d, f, h), the dark-squared bishop's
  // (a, c, e, g), the queen's among the six files left, and the knights' pair among the five left; the rook,
  // king and rook take the last three files from a to h.
  static constexpr int knight_pairs[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                              {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  char rank[9] = "........";
  rank[2 * (n % 4) + 1] = 'b';
  n /= 4;
  rank[2 * (n % 4)] = 'b';
  n /= 4;
  const auto place_on_free = [&rank](int index, char piece) {
    for (int file = 0; file < 8; ++file)
      if (rank[file] == '.' && index-- == 0) {
        rank[file] = piece;
        return;
      }
  };
  place_on_free(n % 6, 'q');
  n /= 6;
  place_on_free(knight_pairs[n][1], 'n');  // the higher index first: placing it leaves the lower one in place
  place_on_free(knight_pairs[n][0], 'n');
  std::string castling;
  for (const char piece : {'r', 'k', 'r'}) place_on_free(0, piece);
  for (int file = 7; file >= 0; --file)
    if (rank[file] == 'r') castling += static_cast<char>('A' + file);
  std::string white(rank, 8);
  for (char& ch : white) ch = static_cast<char>(ch - 'a' + 'A');
  std::string lower = castling;
  for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
  return std::string(rank, 8) + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + castling + lower + " - 0 1";
}

std::string datagen_open(const datagen_options& options, datagen_context* c) {
  c->options = options;
  if (standard_only(options)) c->options.chess960_percent = 0;
  c->openings.clear();
  if (!options.openings.empty()) {
    const std::string refused = read_openings(options.openings, &c->openings);
    if (!refused.empty()) return refused;
  }
  const std::string refused = tt_resize(&c->table, DATAGEN_HASH_MB);
  if (!refused.empty()) return "hash table refused: " + refused;
  c->history = new_history();
  return {};
}

void play_datagen_game(datagen_context* c, uint64_t number, datagen_game* game) {
  // Each game has a random stream of its own, from the seed and its number, a fresh searcher and a cleared
  // table: a game depends on nothing the games before it did.
  uint64_t random = c->options.seed;
  random = splitmix64(&random) ^ number;
  c->searcher = std::make_unique<datagen_searcher>();
  tt_clear(&c->table);

  *game = datagen_game{};
  board_data position{};
  board_data* p = &position;
  game->random_plies = game->plies = set_up_opening(c, p, &random, game);

  int decisive_plies = 0;
  int decisive_side = 0;
  for (;;) {
    if (ended_by_rules(p, game)) break;
    if (game->plies >= DRAW_PLY_LIMIT || !history_has_room(p)) {
      game->end = game_end::ply_limit;
      game->result = GAME_DRAWN;
      break;
    }
    const move_entry best = search_move(c, p, c->options.nodes);
    const int score = c->searcher->completed_score;
    const int white_score = score * p->color;
    // Positions a network should learn from: past the opening, not in check, no capture or promotion to come,
    // no mate found.
    const bool noisy = best.captured != 0 || is_promotion(best.kind);
    if (game->plies >= RECORD_FROM_PLY && !noisy && std::abs(score) <= MATE_BOUND && in_check(p) == 0)
      game->positions.push_back({training_record_of(p, white_score, TRAINING_DRAW, game->chess960), full_fen(p),
                                 static_cast<int>(game->moves.size())});

    const int side = white_score > DECISIVE_SCORE ? 1 : white_score < -DECISIVE_SCORE ? -1 : 0;
    decisive_plies = side != 0 && side == decisive_side ? decisive_plies + 1 : side != 0 ? 1 : 0;
    decisive_side = side;
    if (decisive_plies >= DECISIVE_PLIES) {
      game->end = game_end::decisive_score;
      game->result = side > 0 ? WHITE_WINS : WHITE_LOSES;
      break;
    }
    domove(best, p);
    game->moves.push_back(best);
    ++game->plies;
  }
  // Half points from White's view are the record's result codes.
  static_assert(WHITE_LOSES == TRAINING_WHITE_LOST && GAME_DRAWN == TRAINING_DRAW && WHITE_WINS == TRAINING_WHITE_WON);
  for (datagen_position& kept : game->positions) kept.record.result = static_cast<uint8_t>(game->result);
  game->final_fen = full_fen(p);
}

std::string datagen_line(const std::string& fen, int result) {
  static constexpr const char* result_text[] = {"0.0", "0.5", "1.0"};
  return fen + " | " + result_text[result == WHITE_WINS ? 2 : result == GAME_DRAWN ? 1 : 0];
}

namespace {

// The games finished by the threads, written in the order of their numbers: a game that finishes before the
// ones before it waits here until they are written.
struct game_writer {
  int fd = -1;
  datagen_format format = datagen_format::binary;
  std::mutex lock;
  std::map<uint64_t, datagen_game> waiting;
  uint64_t next = 0;  // the number of the next game to write
  // Totals of what was written.
  uint64_t games = 0, positions = 0;
  uint64_t results[3] = {};
  bool failed = false;
};

// Writes one game with a single write, so that a run killed at any moment leaves whole records only.
bool write_game(game_writer* w, const datagen_game& game) {
  if (w->format == datagen_format::text) {
    std::string text;
    for (const datagen_position& kept : game.positions) text += datagen_line(kept.fen, game.result) + '\n';
    return write_all(w->fd, text.data(), text.size());
  }
  std::vector<training_record> records;
  records.reserve(game.positions.size());
  for (const datagen_position& kept : game.positions) records.push_back(kept.record);
  return write_records(w->fd, records.data(), records.size());
}

void deliver_game(game_writer* w, uint64_t number, datagen_game&& game) {
  const std::lock_guard<std::mutex> hold(w->lock);
  w->waiting.emplace(number, std::move(game));
  for (auto first = w->waiting.begin(); first != w->waiting.end() && first->first == w->next;
       first = w->waiting.erase(first)) {
    const datagen_game& ready = first->second;
    if (!w->failed && !write_game(w, ready)) w->failed = true;
    ++w->next;
    ++w->games;
    w->positions += ready.positions.size();
    ++w->results[ready.result];
  }
}

// One progress line, on standard error and appended to the progress file when there is one.
void report_progress(game_writer* w, const datagen_options& o, uint64_t elapsed_ms) {
  uint64_t games = 0, positions = 0, results[3] = {};
  {
    const std::lock_guard<std::mutex> hold(w->lock);
    games = w->games;
    positions = w->positions;
    std::copy(w->results, w->results + 3, results);
  }
  const double seconds = static_cast<double>(elapsed_ms) / 1000.0;
  const double rate = seconds > 0 ? static_cast<double>(positions) / seconds : 0.0;
  char line[320];
  std::snprintf(line, sizeof line,
                "datagen: %" PRIu64 " games (+%" PRIu64 " =%" PRIu64 " -%" PRIu64 "), %" PRIu64
                " positions, %.1f positions/s, %.1f per thread (%d), %.0f s\n",
                games, results[WHITE_WINS], results[GAME_DRAWN], results[WHITE_LOSES], positions, rate,
                rate / o.threads, o.threads, seconds);
  std::fputs(line, stderr);
  if (o.progress.empty()) return;
  if (FILE* f = std::fopen(o.progress.c_str(), "a"); f != nullptr) {
    std::fputs(line, f);
    std::fclose(f);
  }
}

}  // namespace

int run_datagen(const datagen_options& options) {
  // The contexts are opened before any thread starts.
  std::vector<datagen_context> contexts(static_cast<std::size_t>(options.threads));
  for (datagen_context& c : contexts) {
    const std::string refused = datagen_open(options, &c);
    if (!refused.empty()) {
      std::fprintf(stderr, "datagen: %s\n", refused.c_str());
      return 1;
    }
  }
  game_writer writer;
  writer.format = options.format;
  uint64_t before = 0;
  const std::string refused = options.format == datagen_format::binary
                                  ? open_record_file(options.output, &writer.fd, &before)
                                  : open_append_file(options.output, &writer.fd);
  if (!refused.empty()) {
    std::fprintf(stderr, "datagen: %s\n", refused.c_str());
    return 1;
  }

  const uint64_t start = now_ms();
  std::atomic<uint64_t> next_game{0};
  std::atomic<int> running{options.threads};
  std::mutex done_lock;
  std::condition_variable done;
  const auto play = [&](datagen_context* c) {
    datagen_game game;
    for (;;) {
      const uint64_t number = next_game.fetch_add(1);
      if (options.games != 0 && number >= options.games) break;
      play_datagen_game(c, number, &game);
      deliver_game(&writer, number, std::move(game));
    }
    const std::lock_guard<std::mutex> hold(done_lock);
    --running;
    done.notify_all();
  };
  std::vector<std::thread> threads;
  for (datagen_context& c : contexts) threads.emplace_back(play, &c);
  {
    std::unique_lock<std::mutex> hold(done_lock);
    while (!done.wait_for(hold, std::chrono::milliseconds(PROGRESS_EVERY_MS), [&] { return running == 0; })) {
      hold.unlock();
      report_progress(&writer, options, now_ms() - start);
      hold.lock();
    }
  }
  for (std::thread& t : threads) t.join();
  report_progress(&writer, options, now_ms() - start);
  const bool closed = ::close(writer.fd) == 0;
  if (writer.failed || !closed) {
    std::fprintf(stderr, "datagen: writing %s failed\n", options.output.c_str());
    return 1;
  }
  return 0;
}
