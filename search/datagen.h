// `mivo datagen`: self-play games at a fixed number of nodes per move, written as training positions for the
// evaluation tuner, one `<FEN> | <result>` line per position (the game's result from white's view: 1.0, 0.5
// or 0.0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "movegen/makemove.h"
#include "search/search.h"
#include "search/transposition.h"

// Defaults of the command's words.
constexpr int DATAGEN_DEFAULT_GAMES = 100;
constexpr uint64_t DATAGEN_DEFAULT_NODES = 5000;
constexpr uint64_t DATAGEN_DEFAULT_SEED = 1;
// A game starts with between half of this and this many random legal plies (4..8 by default).
constexpr int DATAGEN_DEFAULT_RANDOM_PLIES = 8;
// Bounds of the words: a search needs some nodes to be more than a guess, and the random plies stay below the
// game's length.
constexpr int DATAGEN_MAX_GAMES = 100000000;
constexpr uint64_t DATAGEN_MIN_NODES = 64;
constexpr uint64_t DATAGEN_MAX_NODES = 100000000;
constexpr int DATAGEN_MAX_RANDOM_PLIES = 40;

struct datagen_options {
  std::string output;  // the file written (replaced when it exists)
  int games = DATAGEN_DEFAULT_GAMES;
  uint64_t nodes = DATAGEN_DEFAULT_NODES;  // node limit of every move's search
  uint64_t seed = DATAGEN_DEFAULT_SEED;
  std::string openings;  // a file of FEN / EPD lines, one picked at random per game; empty: the start position
  int random_plies = DATAGEN_DEFAULT_RANDOM_PLIES;
};

// Reads the words after "datagen": `<output-file> [games N] [nodes N] [seed N] [openings FILE]
// [random-plies N]`, in any order after the file. Returns an empty string, or what is wrong with the words.
std::string parse_datagen_arguments(int count, const char* const* words, datagen_options* out);

// How a game ended.
enum class game_end {
  checkmate,
  stalemate,
  repetition,             // the same position a third time with the same side to move
  fifty_moves,            // a hundred half-moves without a capture or a pawn move
  insufficient_material,  // neither side can mate: bare kings, one minor piece, bishops on one colour
  decisive_score,         // both sides' searches saw the same side winning for several moves
  ply_limit,              // a long game scored as a draw
};

// Results in half points from white's view.
constexpr int WHITE_LOSES = 0, GAME_DRAWN = 1, WHITE_WINS = 2;

// One game: the positions kept for the tuner and how it ended.
struct datagen_game {
  std::vector<std::string> positions;  // FENs, in the order they were played
  int result = GAME_DRAWN;             // WHITE_LOSES, GAME_DRAWN or WHITE_WINS
  game_end end = game_end::ply_limit;
  std::string final_fen;  // the position the game ended in
  int plies = 0;          // plies played after the opening position, random ones included
};

// The search of one side: a search state, and the score and depth of its last completed iteration (a search
// cut off by the node limit leaves a partial iteration's score in the state itself).
struct datagen_searcher {
  search_state search;
  int completed_score = 0;
  int completed_depth = 0;
};

// Everything a run of games keeps from game to game: the options, the opening lines, the searcher and its
// table, the game's move history and the random stream.
struct datagen_context {
  datagen_options options;
  std::vector<std::string> openings;
  std::unique_ptr<datagen_searcher> searcher;
  transposition_table table;
  std::unique_ptr<history_entry[]> history;
  uint64_t random_state = 0;
  int games_started = 0;
};

// Sets up the context for `options` (reads the openings file). Returns an empty string, or why it cannot run.
// The Zobrist keys must have been initialised.
std::string datagen_open(const datagen_options& options, datagen_context* c);

// Plays the next game of the run into `game`. The games of a run depend only on the options and the game's
// number in the run, so a seed always gives the same games.
void play_datagen_game(datagen_context* c, datagen_game* game);

// The line written for one position of a game with `result`.
std::string datagen_line(const std::string& fen, int result);

// The command: plays the games, writes their positions to the output file, reports progress on standard error,
// and returns the program's exit status.
int run_datagen(const datagen_options& options);
