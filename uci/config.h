// The configuration file "Mivo.cfg", read once at start-up.
#pragma once

#include <string>

#include "search/transposition.h"

// Settings of the engine: start-up values, the configuration file and the UCI options change them. The front
// ends copy the search's settings into their search state before every search.
inline int null_move_reduction = 1;  // null-move depth reduction, 0..MAX_NULL_MOVE_REDUCTION
constexpr int MAX_NULL_MOVE_REDUCTION = 9;
inline int quiescence_search = 1;  // 1: quiescence search at the horizon, else the static evaluation
// 1: the classic search, node for node as it always searched ("Classic Mode", "ClassicMode = 1"); 0: the
// selective search.
inline int classic_mode = 0;
inline int research_value = 50;    // the "Research Value" option: kept for interfaces that send it, read by nothing
inline int own_book = 0;
inline int book_depth = 0;  // game moves for which the book is asked; 0: no limit
constexpr int MAX_BOOK_DEPTH = 999;
inline int book_random_pick = 1;  // 1: book moves drawn in proportion to their weights; 0: the heaviest
// The Debian book, installed by scripts/install-deps.sh (package gnuchess-book).
inline constexpr const char* DEFAULT_BOOK_FILE = "/usr/share/games/gnuchess/book.bin";
inline std::string book_file = DEFAULT_BOOK_FILE;
inline int hash_size = DEFAULT_HASH_MB;  // transposition table, megabytes (0: none)
inline int search_threads = 1;  // search threads ("Threads", "Threads = N"), 1..MAX_SEARCH_THREADS
inline int multi_pv = 1;        // root lines an analysis reports ("MultiPV", console "multipv N"), 1..MAX_MULTIPV
inline int analyse_mode = 0;    // "UCI_AnalyseMode": accepted for interfaces that send it, read by nothing
inline int logging = 1;
inline std::string log_file = "Mivo.log";

// Configured piece values are clamped to 0..MAX_CONFIG_PIECE_VALUE: fifteen men of one side at most 300000,
// far below the mate scores and the 32-bit material fields.
constexpr int MAX_CONFIG_PIECE_VALUE = 20000;

// Reads "Mivo.cfg" from the current directory. Returns 0, or 1 when closing the file failed.
int config();
