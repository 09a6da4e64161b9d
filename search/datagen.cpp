// `mivo datagen`: the engine plays itself from varied openings at a fixed node count per move and writes the
// quiet positions of every game with the game's result, for the evaluation tuner.
#include "search/datagen.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <type_traits>

#include "core/clock.h"
#include "core/text.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/movegen.h"
#include "search/iterate.h"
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
// Repetitions: the third occurrence of a position ends the game.
constexpr int REPETITION_DRAW_COUNT = 3;
// Seconds between two progress lines.
constexpr uint64_t PROGRESS_EVERY_MS = 10000;

// Light squares (b1, a2, ...) as a square set with bit 0 = a1.
constexpr uint64_t LIGHT_SQUARES = 0x55AA55AA55AA55AAULL;

// splitmix64: a small, fast generator whose stream depends only on its state.
uint64_t next_random(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A number in 0 .. n - 1 (n > 0); the bias of the modulo is far below anything a game could show.
int random_below(uint64_t* state, int n) { return static_cast<int>(next_random(state) % static_cast<uint64_t>(n)); }

// The iteration callback: its context is the searcher.
void record_iteration(void* context, search_state*, const board_data*, int depth, int score) {
  auto* searcher = static_cast<datagen_searcher*>(context);
  searcher->completed_score = score;
  searcher->completed_depth = depth;
}

// A node-limited search of `p` by the selective search; returns its move (from == 0 when there is none) and
// leaves the last completed iteration's score, from the side to move's view, in the searcher.
move_entry search_move(datagen_context* c, board_data* p, uint64_t nodes) {
  datagen_searcher* searcher = c->searcher.get();
  search_request request;
  request.table = &c->table;
  request.hooks.context = searcher;
  request.hooks.iteration_done = record_iteration;
  time_manager clock;
  start_clock(&clock, UINT64_MAX, nodes);  // the node limit ends the search, never the clock
  searcher->completed_score = 0;
  searcher->completed_depth = 0;
  return run_search(&searcher->search, p, request, &clock);
}

int count_code(const board_data* p, int code) { return p->piece_count[code + 5]; }

// Neither side can mate with any play: bare kings, a single minor piece, or bishops only, all on squares of one
// colour.
bool insufficient_material(const board_data* p) {
  for (const int code : {PAWN, ROOK, QUEEN})
    if (count_code(p, code) != 0 || count_code(p, -code) != 0) return false;
  const int knights = count_code(p, KNIGHT) + count_code(p, -KNIGHT);
  const int bishops = count_code(p, BISHOP) + count_code(p, -BISHOP);
  if (knights + bishops <= 1) return true;
  if (knights != 0) return false;
  const uint64_t all_bishops = p->pieces[0][BISHOP] | p->pieces[1][BISHOP];
  return (all_bishops & LIGHT_SQUARES) == 0 || (all_bishops & ~LIGHT_SQUARES) == 0;
}

// The position has occurred REPETITION_DRAW_COUNT times in the game with the same side to move. Positions
// before the last capture or pawn move cannot recur.
bool third_repetition(const board_data* p) {
  int seen = 1;
  const int back = std::min(p->fifty, p->game_ply);
  for (int i = 4; i <= back; i += 2)
    if (p->history[p->game_ply - i].hash_key == p->hash_key && ++seen >= REPETITION_DRAW_COUNT) return true;
  return false;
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

// Sets up the game's first position on `p`: an opening line (or the start position) and random legal plies,
// redrawn while the game is already over there or the engine sees one side far ahead. Returns the number of
// random plies.
int set_up_opening(datagen_context* c, board_data* p, uint64_t* random) {
  const int most = c->options.random_plies;
  const int fewest = most / 2;
  const int count = static_cast<int>(c->openings.size());
  // With one opening and no random plies every draw gives the same position: it is played as it is.
  const int tries = most == 0 && count <= 1 ? 1 : OPENING_TRIES;
  int plies = 0;
  for (int attempt = 0; attempt < tries; ++attempt) {
    init(p, c->history.get());
    const std::string line = count == 0 ? std::string(START_FEN) : c->openings[random_below(random, count)];
    fen_setup(p, line);  // every line was checked when the file was read
    plies = fewest + random_below(random, most - fewest + 1);
    bool playable = true;
    for (int i = 0; i < plies; ++i) {
      move_entry list[MAX_MOVES];
      const int n = makemovelist(p, list);
      if (n == 0) {
        playable = false;
        break;
      }
      domove(list[random_below(random, n)], p);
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

const char* end_name(game_end end) {
  switch (end) {
    case game_end::checkmate:
      return "checkmate";
    case game_end::stalemate:
      return "stalemate";
    case game_end::repetition:
      return "repetition";
    case game_end::fifty_moves:
      return "fifty moves";
    case game_end::insufficient_material:
      return "insufficient material";
    case game_end::decisive_score:
      return "decisive score";
    case game_end::ply_limit:
      return "ply limit";
  }
  return "";
}

}  // namespace

std::string parse_datagen_arguments(int count, const char* const* words, datagen_options* out) {
  datagen_options o;
  if (count < 1 || words[0][0] == '\0') return "no output file";
  o.output = words[0];
  for (int i = 1; i < count; i += 2) {
    const std::string_view name = words[i];
    const char* value = i + 1 < count ? words[i + 1] : nullptr;
    const std::string_view text = value != nullptr ? value : "";
    bool read = false;
    if (name == "games")
      read = read_count_into(text, 1, DATAGEN_MAX_GAMES, &o.games);
    else if (name == "nodes")
      read = read_count_into(text, DATAGEN_MIN_NODES, DATAGEN_MAX_NODES, &o.nodes);
    else if (name == "seed")
      read = read_count_into(text, 0, UINT64_MAX, &o.seed);
    else if (name == "random-plies")
      read = read_count_into(text, 0, DATAGEN_MAX_RANDOM_PLIES, &o.random_plies);
    else if (name == "openings" && !text.empty()) {
      o.openings = text;
      read = true;
    }
    if (!read) return unreadable_option(name, value);
  }
  *out = o;
  return {};
}

std::string datagen_open(const datagen_options& options, datagen_context* c) {
  c->options = options;
  c->openings.clear();
  if (!options.openings.empty()) {
    const std::string refused = read_openings(options.openings, &c->openings);
    if (!refused.empty()) return refused;
  }
  const std::string refused = tt_resize(&c->table, DATAGEN_HASH_MB);
  if (!refused.empty()) return "hash table refused: " + refused;
  c->searcher = std::make_unique<datagen_searcher>();
  c->history = new_history();
  c->games_started = 0;
  return {};
}

void play_datagen_game(datagen_context* c, datagen_game* game) {
  // Each game has a random stream of its own, from the seed and its number: a game does not depend on how
  // many random numbers the games before it drew.
  uint64_t random = c->options.seed;
  random = next_random(&random) ^ static_cast<uint64_t>(c->games_started++);
  tt_clear(&c->table);

  *game = datagen_game{};
  board_data position{};
  board_data* p = &position;
  game->plies = set_up_opening(c, p, &random);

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
    const bool noisy = best.captured != 0 || is_promotion(best.kind);
    if (game->plies >= RECORD_FROM_PLY && !noisy && std::abs(score) <= MATE_BOUND && in_check(p) == 0)
      game->positions.push_back(full_fen(p));

    const int side = white_score > DECISIVE_SCORE ? 1 : white_score < -DECISIVE_SCORE ? -1 : 0;
    decisive_plies = side != 0 && side == decisive_side ? decisive_plies + 1 : side != 0 ? 1 : 0;
    decisive_side = side;
    if (decisive_plies >= DECISIVE_PLIES) {
      game->end = game_end::decisive_score;
      game->result = side > 0 ? WHITE_WINS : WHITE_LOSES;
      break;
    }
    domove(best, p);
    ++game->plies;
  }
  game->final_fen = full_fen(p);
}

std::string datagen_line(const std::string& fen, int result) {
  static constexpr const char* result_text[] = {"0.0", "0.5", "1.0"};
  return fen + " | " + result_text[result == WHITE_WINS ? 2 : result == GAME_DRAWN ? 1 : 0];
}

int run_datagen(const datagen_options& options) {
  datagen_context c;
  const std::string refused = datagen_open(options, &c);
  if (!refused.empty()) {
    std::fprintf(stderr, "datagen: %s\n", refused.c_str());
    return 1;
  }
  FILE* out = std::fopen(options.output.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "datagen: cannot write %s\n", options.output.c_str());
    return 1;
  }
  const uint64_t start = now_ms();
  uint64_t last_report = start;
  uint64_t positions = 0;
  int wins = 0, draws = 0, losses = 0;
  datagen_game game;
  const auto report = [&](int games, const char* last_end) {
    const uint64_t elapsed = now_ms() - start;
    const double rate = elapsed > 0 ? games * 1000.0 / static_cast<double>(elapsed) : 0.0;
    std::fprintf(stderr, "datagen: %d/%d games (+%d =%d -%d), %" PRIu64 " positions, %.2f games/s, last: %s\n", games,
                 options.games, wins, draws, losses, positions, rate, last_end);
  };
  for (int g = 1; g <= options.games; ++g) {
    play_datagen_game(&c, &game);
    (game.result == WHITE_WINS ? wins : game.result == GAME_DRAWN ? draws : losses) += 1;
    for (const std::string& fen : game.positions) std::fprintf(out, "%s\n", datagen_line(fen, game.result).c_str());
    std::fflush(out);
    positions += game.positions.size();
    if (now_ms() - last_report >= PROGRESS_EVERY_MS || g == options.games) {
      last_report = now_ms();
      report(g, end_name(game.end));
    }
  }
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "datagen: writing %s failed\n", options.output.c_str());
    return 1;
  }
  return 0;
}
