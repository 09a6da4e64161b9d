// Console play and analysis: move entry and the engine's answer, "analyze", the search limits "st" and "sd",
// and the inspection commands. Every handler takes the console position and the whole command line.
#pragma once

#include <string>

#include "core/board.h"
#include "search/search.h"
#include "uci/poll.h"
#include "uci/settings.h"

// The console's search state, made on first use and kept for the whole session: its killers and null-move flags
// carry over from one answer to the next, "st" / "sd" set its budget, and its poll flags tell the command loop
// that "quit" arrived during a search.
search_state& console_search();
// What the poll of the console's last search has seen ("quit" typed during the engine's search ends the loop).
const search_poll& console_poll();
// The settings the console plays and analyses with: the front end's object, handed over by console_loop.
void set_console_settings(engine_settings* settings);
engine_settings& console_settings();
// Back to the console's start-up limits (the time and depth that "st" and "sd" set) and a fresh poll: for
// harnesses that run many sessions in one process.
void reset_console_limits();

// A command word that is no command: read it as a move; if it is legal, play it and let the engine answer.
void cmd_move(board_data* p, const std::string& word);
// The engine searches the position with iterative deepening, plays its best move and shows the board.
void engine_answer(board_data* p);

// "go": the engine plays the side to move now (to let it play White, or take over after "setboard").
void cmd_go(board_data* p, const std::string& line);
void cmd_st(board_data* p, const std::string& line);
void cmd_sd(board_data* p, const std::string& line);
// "multipv N": the lines "analyze" shows (1..MAX_MULTIPV; the engine's own moves search one); "threads N": the
// search threads (1..MAX_SEARCH_THREADS), as the options "MultiPV" and "Threads" set them.
void cmd_multipv(board_data* p, const std::string& line);
void cmd_threads(board_data* p, const std::string& line);
void cmd_eval(board_data* p, const std::string& line);
void cmd_values(board_data* p, const std::string& line);
void cmd_analyze(board_data* p, const std::string& line);
void cmd_value(board_data* p, const std::string& line);
void cmd_pv(board_data* p, const std::string& line);
void cmd_show(board_data* p, const std::string& line);
void cmd_cap(board_data* p, const std::string& line);
void cmd_se(board_data* p, const std::string& line);
void cmd_stack(board_data* p, const std::string& line);
void cmd_piece(board_data* p, const std::string& line);
void cmd_hash(board_data* p, const std::string& line);
void cmd_show_piece(board_data* p, const std::string& line);
void cmd_sort(board_data* p, const std::string& line);
void cmd_testsort(board_data* p, const std::string& line);
// After a set-up of a position: "sort" counts the plies for its killers from here.
void reset_sort_ply(const board_data* p);
