// The engine's settings: one object, owned by the program's front end (made in main, handed to the console and
// from it to the UCI driver), written by the configuration file, the UCI options and the console's commands,
// and read by the front ends when they set up a search.
#pragma once

#include <string>

#include "eval/nnue/embedded_net.h"
#include "eval/classic/piece_values.h"
#include "search/timeman.h"
#include "search/strength.h"
#include "search/transposition.h"

constexpr int MAX_NULL_MOVE_REDUCTION = 9;
constexpr int MAX_BOOK_DEPTH = 999;
// The Debian book, installed by scripts/install-deps.sh (package gnuchess-book).
inline constexpr const char* DEFAULT_BOOK_FILE = "/usr/share/games/gnuchess/book.bin";
inline constexpr const char* DEFAULT_LOG_FILE = "Mivo.log";

struct engine_settings {
  int null_move_reduction = 1;  // null-move depth reduction, 0..MAX_NULL_MOVE_REDUCTION
  int quiescence = 1;           // 1: quiescence search at the horizon, else the static evaluation
  // 1: the classic search, node for node as it always searched ("Classic Mode", "ClassicMode = 1"); 0: the
  // selective search.
  int classic = 0;
  // The classic evaluation's piece values ("WhitePawn = 100", ... in Mivo.cfg); only the classic search uses them.
  piece_values classic_values = default_piece_values;
  int research_value = 50;  // "Research Value": kept for interfaces that send it, read by nothing
  int own_book = 0;
  int book_depth = 0;   // game moves for which the book is asked; 0: no limit
  int book_random = 1;  // 1: book moves drawn in proportion to their weights; 0: the heaviest
  std::string book_file = DEFAULT_BOOK_FILE;
  int hash_mb = DEFAULT_HASH_MB;  // transposition table, megabytes (0: none)
  int threads = 1;                // search threads ("Threads", "Threads = N"), 1..MAX_SEARCH_THREADS
  int multipv = 1;                // root lines an analysis reports ("MultiPV", console "multipv N")
  // Playing strength for people (search/strength.h): "UCI_LimitStrength" with "UCI_Elo", and "Skill Level"
  // (below MAX_SKILL_LEVEL it limits on its own), also "LimitStrength", "Elo" and "SkillLevel" in Mivo.cfg; when
  // both limit, the weaker one plays. The UCI driver's searches and the console's engine moves follow them.
  int limit_strength = 0;
  int uci_elo = MAX_STRENGTH_ELO;
  int skill_level = MAX_SKILL_LEVEL;
  int analyse_mode = 0;           // "UCI_AnalyseMode": accepted for interfaces that send it, read by nothing
  int ponder = 0;                 // the "ponder" option (the UCI driver switches it on)
  int chess960 = 0;               // "UCI_Chess960": castling letters as rook files, castling as king takes rook
  int logging = 1;
  std::string log_file = DEFAULT_LOG_FILE;
  // The evaluation: 1 the neural network ("Use NNUE"), 0 the tapered evaluation; the network's file ("EvalFile";
  // empty: the net built into the program).
  int use_nnue = NNUE_BY_DEFAULT;
  std::string eval_file;
  // ms kept in hand on every move for the interface's delays ("Move Overhead", "MoveOverhead = N").
  int move_overhead = DEFAULT_MOVE_OVERHEAD_MS;
  // "UCI_ShowWDL": the info lines' scores carry a win/draw/loss estimate.
  int show_wdl = 0;
};

// The Elo the searches of `settings` play at (strength_elo of its three strength settings).
inline int settings_strength_elo(const engine_settings& settings) {
  return strength_elo(settings.limit_strength != 0, settings.uci_elo, settings.skill_level);
}
