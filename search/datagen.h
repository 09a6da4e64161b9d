// `mivo datagen`: self-play games at a fixed number of nodes per move, written as training positions: 32-byte
// training records with the search's score and the game's result for the network trainer, or `<FEN> | <result>`
// lines (the game's result from white's view: 1.0, 0.5 or 0.0) for the evaluation tuner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "eval/nnue/embedded_net.h"
#include "core/training_record.h"
#include "movegen/makemove.h"
#include "search/search.h"
#include "search/transposition.h"

// Defaults of the command's words.
constexpr uint64_t DATAGEN_DEFAULT_GAMES = 100;
constexpr uint64_t DATAGEN_DEFAULT_NODES = 5000;
constexpr uint64_t DATAGEN_DEFAULT_SEED = 1;
// A game starts with between DATAGEN_DEFAULT_RANDOM_PLIES - DATAGEN_RANDOM_PLY_SPREAD and this many random legal
// plies (8..10 by default); `random-plies N` sets the most.
constexpr int DATAGEN_DEFAULT_RANDOM_PLIES = 10;
constexpr int DATAGEN_RANDOM_PLY_SPREAD = 2;
// Per cent of the games that start from a random Chess960 arrangement instead of the start position.
constexpr int DATAGEN_DEFAULT_CHESS960_PERCENT = 20;
// The node limit of a move's search is soft: no iteration starts once the search has made `nodes` nodes. The
// iteration in progress then still runs to its end, unless the search reaches this many times `nodes`.
constexpr uint64_t DATAGEN_HARD_NODE_FACTOR = 4;
// Bounds of the words: a search needs some nodes to be more than a guess, and the random plies stay below the
// game's length. games 0 means no end: the run goes on until it is killed.
constexpr uint64_t DATAGEN_MAX_GAMES = 1000000000000ULL;
constexpr uint64_t DATAGEN_MIN_NODES = 64;
constexpr uint64_t DATAGEN_MAX_NODES = 100000000;
constexpr int DATAGEN_MAX_RANDOM_PLIES = 40;
constexpr int DATAGEN_MAX_THREADS = 256;

// What a run writes: 32-byte training records (core/training_record.h), or the evaluation tuner's text lines
// `<FEN> | <result>`.
enum class datagen_format { binary, text };

struct datagen_options {
  std::string output;                      // the file the positions are appended to (created when it does not exist)
  uint64_t games = DATAGEN_DEFAULT_GAMES;  // 0: until killed
  uint64_t nodes = DATAGEN_DEFAULT_NODES;  // soft node limit of every move's search
  uint64_t seed = DATAGEN_DEFAULT_SEED;
  std::string openings{};  // a file of FEN / EPD lines, one picked at random per game; empty: the start position
  int random_plies = DATAGEN_DEFAULT_RANDOM_PLIES;
  int threads = 1;  // games played at once, each by a searcher and table of its own
  // Per cent of Chess960 games. Only for binary output without an openings file (the tuner and the openings
  // files read standard FENs): 0 by default there, and refused above 0.
  int chess960_percent = DATAGEN_DEFAULT_CHESS960_PERCENT;
  datagen_format format = datagen_format::binary;
  std::string progress{};  // a file the progress lines are appended to as well; empty: standard error only
  // The games' evaluation: the embedded neural network or the tapered evaluation (the engine's default).
  bool net = NNUE_BY_DEFAULT != 0;
};

// Reads the words after "datagen": `<output-file> [games N] [nodes N] [seed N] [openings FILE] [random-plies N]
// [threads N] [chess960 PERCENT] [format binary|text] [progress FILE] [eval net|tapered]`, in any order after the file.
// Returns an empty string, or what is wrong with the words.
std::string parse_datagen_arguments(int count, const char* const* words, datagen_options* out);

// The Chess960 start position of number `n` (0..959; 518 is the standard one) as a FEN with the castling
// rights written as rook files (the form the reader takes in Chess960 mode).
std::string chess960_start_fen(int n);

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

// One game: the positions kept for training and how it ended.
struct datagen_position {
  training_record record;  // the result is that of the game once it has ended
  std::string fen;         // the full FEN, for the text format
  int move_index = 0;      // the index in datagen_game::moves of the move played from it
};
struct datagen_game {
  std::vector<datagen_position> positions;  // in the order they were played
  int result = GAME_DRAWN;                  // WHITE_LOSES, GAME_DRAWN or WHITE_WINS
  game_end end = game_end::ply_limit;
  std::string start_fen;          // the opening position the random plies were played from
  std::vector<move_entry> moves;  // the moves played from it: the random plies, then the searched moves
  std::string final_fen;          // the position the game ended in
  int random_plies = 0;
  int plies = 0;          // plies played after the opening position, random ones included
  bool chess960 = false;  // started from a Chess960 arrangement
};

// The search of one side: a search state, the soft node limit, and the score and depth of its last completed
// iteration (a search cut off by the hard node limit leaves a partial iteration's score in the state itself).
struct datagen_searcher {
  search_state search;
  uint64_t soft_nodes = 0;
  int completed_score = 0;
  int completed_depth = 0;
};

// What one thread of a run keeps from game to game: the options, the opening lines, the searcher and its
// table, and the game's move history.
struct datagen_context {
  datagen_options options;
  std::vector<std::string> openings;
  std::unique_ptr<datagen_searcher> searcher;
  transposition_table table;
  std::unique_ptr<history_entry[]> history;
};

// Sets up a context for `options` (reads the openings file). Each game's position is a Chess960 record exactly when the game starts from a Chess960 arrangement.
// Returns an empty string, or why it cannot run. The Zobrist keys must have been initialised.
std::string datagen_open(const datagen_options& options, datagen_context* c);

// Plays game number `number` (0, 1, ...) of the run into `game`. A game depends only on the options and its
// number: the seed gives the same games on any thread, in any order.
void play_datagen_game(datagen_context* c, uint64_t number, datagen_game* game);

// The line written for one position of a game with `result` in the text format.
std::string datagen_line(const std::string& fen, int result);

// The command: plays the games on the threads asked for, appends their positions to the output file in the
// order of the games' numbers (each game with one write as soon as the games before it are written), reports
// progress on standard error (and to the progress file), and returns the program's exit status.
int run_datagen(const datagen_options& options);
