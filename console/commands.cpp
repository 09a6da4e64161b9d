// The console command loop: prompt, line, command word, dispatch.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/perft.h"
#include "console/play.h"
#include "core/text.h"
#include "core/version.h"
#include "eval/classic/material.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/makemove.h"
#include "movegen/notation.h"
#include "uci/input.h"
#include "uci/log.h"
#include "uci/options.h"
#include "uci/poll.h"
#include "uci/uci.h"

namespace {

// A console line is read with at most 249 characters; a longer line is discarded whole, with a message.
constexpr std::size_t CONSOLE_LINE_LIMIT = 249;

// The first blank-delimited word of a line (empty when the line holds none).
std::string first_word(const std::string& line) {
  std::string_view rest = line;
  return std::string(next_word(rest));
}

// ---- Handlers of the position commands ----

void cmd_quit(board_data*, const std::string&) {}

// The UCI driver keeps its own position; the program ends when it returns.
void cmd_uci(board_data*, const std::string&) { uci(&console_settings()); }

// An interface may ask whether the engine is ready before it has sent "uci": the answer stands on a line of its
// own.
void cmd_isready(board_data*, const std::string&) { std::printf("\nreadyok\n"); }

void cmd_date(board_data*, const std::string&) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::printf("format: d.m.y, h:m.s (UTC): %lu.%lu.%lu, %lu:%lu.%lu\n", static_cast<unsigned long>(utc.tm_mday),
              static_cast<unsigned long>(utc.tm_mon + 1), static_cast<unsigned long>(utc.tm_year + 1900),
              static_cast<unsigned long>(utc.tm_hour), static_cast<unsigned long>(utc.tm_min),
              static_cast<unsigned long>(utc.tm_sec));
}

// The whole line goes to the reader, which passes over the word "setboard". A position that cannot be played
// soundly is refused with one line, and the console position stays as it was.
void cmd_setboard(board_data* p, const std::string& line) {
  const std::string refusal = fen_setup(p, line);
  if (!refusal.empty())
    std::printf("\n%s", refusal.c_str());
  else
    reset_sort_ply(p);
}

// Clears the terminal (home the cursor, erase the screen).
void cmd_clear(board_data*, const std::string&) { std::printf("\033[H\033[2J"); }

void cmd_ver(board_data*, const std::string&) { std::printf("Version: %s", MIVO_VERSION); }

void cmd_disp(board_data* p, const std::string&) { output_board(p); }

void cmd_info(board_data* p, const std::string&) {
  std::printf("info board-data:");
  std::printf("\nply: %d", p->game_ply);
  std::printf("\nfifty: %d", p->fifty);
  std::printf("\ncolor: %d", p->color);
  std::printf("\nmoved: [K:%d,k:%d,RL:%d,RR:%d,rL:%d,rR:%d]", p->moved[0], p->moved[1], p->moved[2], p->moved[3],
              p->moved[4], p->moved[5]);
  std::printf("\npos. kings: w-k:%d, b-k:%d", p->king_square[0], p->king_square[1]);
  std::printf("\nmaterial: %d", classic_material(p, console_settings().classic_values));
  std::printf("\nep-field: %d, ", p->ep_field);
  std::printf("\nhash-key: %llu", static_cast<unsigned long long>(p->hash_key));
  std::printf("\n\npiece count: ");
  const int* count = p->piece_count;
  std::printf("w-p: %d, b-p: %d\n", count[PAWN + 5], count[-PAWN + 5]);
  std::printf("w-n: %d, b-n: %d\n", count[KNIGHT + 5], count[-KNIGHT + 5]);
  std::printf("w-b: %d, b-b: %d\n", count[BISHOP + 5], count[-BISHOP + 5]);
  std::printf("w-r: %d, b-r: %d\n", count[ROOK + 5], count[-ROOK + 5]);
  std::printf("w-q: %d, b-q: %d\n", count[QUEEN + 5], count[-QUEEN + 5]);
  std::printf("\nwhite pieces: ");
  for (int n = FIRST_WHITE_NUMBER; n <= LAST_WHITE_NUMBER; ++n) std::printf("%4d", n);
  std::printf("\n");
  for (int n = FIRST_WHITE_NUMBER; n <= LAST_WHITE_NUMBER; ++n) std::printf("-%2d-", p->field[n]);
  std::printf("\nblack pieces: ");
  for (int n = FIRST_BLACK_NUMBER; n <= LAST_BLACK_NUMBER; ++n) std::printf("%4d", n);
  std::printf("\n");
  for (int n = FIRST_BLACK_NUMBER; n <= LAST_BLACK_NUMBER; ++n) std::printf("-%2d-", p->field[n]);
  std::printf("\n\nslot-adress:");
  for (int rank = 8; rank >= 1; --rank) {
    std::printf("\n %d  ", rank);
    for (int file = 1; file <= 8; ++file) std::printf("%3d", p->slot[square_index(file, rank)]);
  }
  std::printf("\n\n     A  B  C  D  E  F  G  H");
}

void cmd_new(board_data* p, const std::string&) {
  const int chess960 = p->chess960;  // a new game of the variant being played
  init(p, p->history);
  p->chess960 = chess960;
  fen_setup(p, START_FEN);  // the checked reader gives the start position its rights in Chess960 too
  reset_sort_ply(p);
  // A new game: nothing of the last one is kept, neither the table nor the searches' killers and histories.
  tt_clear(&engine_table());
  reset_search(&console_search());
  engine_pool().clear_histories();
}

// The FEN's four fields, then the fifty-move counter and the move number (the set-up's, counted on by the moves).
void cmd_fen(board_data* p, const std::string&) {
  std::printf("\nfen: %s", fenwrite(p).c_str());
  std::printf("%d", p->fifty);
  std::printf(" %d\n", (p->halfmove_nr + 1) / 2);
}

void cmd_undo(board_data* p, const std::string&) {
  if (p->game_ply > 0) undomove(p);
  output_board(p);
}

void cmd_help(board_data*, const std::string&) { help_info(); }

// "setoption name UCI_Chess960 value true|false": switches Chess960 castling for the console, so that Chess960
// positions can be set up, played and counted here as under UCI. Other options belong to the UCI driver.
void cmd_setoption(board_data* p, const std::string& line) {
  std::vector<std::string> words;
  std::string_view rest = line;
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) words.emplace_back(word);
  if (words.size() == 5 && words[1] == "name" && words[2] == "UCI_Chess960" && words[3] == "value" &&
      (words[4] == "true" || words[4] == "false")) {
    console_settings().chess960 = p->chess960 = words[4] == "true" ? 1 : 0;
    std::printf("\nUCI_Chess960: %s\n", words[4].c_str());
  } else {
    std::printf("\nthe console knows only: setoption name UCI_Chess960 value true|false\n");
  }
}

// ---- The dispatch table ----

// A handler gets the console position and the whole command line.
using command_handler = void (*)(board_data* p, const std::string& line);

struct console_command {
  const char* word;
  command_handler handler;
  bool ends_loop;  // the program ends after the handler
};

// Tested in this order; the first whole, case-sensitive match runs. A word that matches nothing is a move.
constexpr console_command commands[] = {
    {"quit", cmd_quit, true},
    {"uci", cmd_uci, true},
    {"isready", cmd_isready, false},
    {"date", cmd_date, false},
    {"setboard", cmd_setboard, false},
    {"divide", cmd_divide, false},
    {"divide2", cmd_divide2, false},
    {"perft", cmd_perft, false},
    {"perft2", cmd_perft2, false},
    {"clear", cmd_clear, false},
    {"go", cmd_go, false},
    {"st", cmd_st, false},
    {"sd", cmd_sd, false},
    {"multipv", cmd_multipv, false},
    {"threads", cmd_threads, false},
    {"testmovegen", cmd_testmovegen, false},
    {"eval", cmd_eval, false},
    {"values", cmd_values, false},
    {"analyze", cmd_analyze, false},
    {"ver", cmd_ver, false},
    {"disp", cmd_disp, false},
    {"value", cmd_value, false},
    {"pv", cmd_pv, false},
    {"d", cmd_disp, false},
    {"show", cmd_show, false},
    {"cap", cmd_cap, false},
    {"se", cmd_se, false},
    {"info", cmd_info, false},
    {"stack", cmd_stack, false},
    {"piece", cmd_piece, false},
    {"hash", cmd_hash, false},
    {"new", cmd_new, false},
    {"fen", cmd_fen, false},
    {"undo", cmd_undo, false},
    {"showPiece", cmd_show_piece, false},
    {"sort", cmd_sort, false},
    {"testsort", cmd_testsort, false},
    {"help", cmd_help, false},
    {"setoption", cmd_setoption, false},
};

}  // namespace

void help_info() {
  static constexpr const char* lines[] = {
      "quit............terminates the program",
      "uci.............switch to uci-mode",
      "e2e4............moves piece",
      "e7e8Q...........promotion move resulting in Queen [Q,R,B,N]",
      "st #............sets search time per move (1-300s)",
      "sd #............sets search depth (2-63)",
      "go..............the engine moves now (plays the side to move)",
      "threads #.......sets the search threads (1-1024)",
      "multipv #.......sets the lines analyze shows (1-256)",
      "undo............takes back last move",
      "new.............resets board to initial state",
      "clear...........redraws the console",
      "disp, d.........shows the board (also under uci)",
      "divide #........outputs the numbers of child moves (uci: go perft #)",
      "divide2 #.......outputs the total numbers of child moves",
      "perft #.........counts nodes at given depth",
      "perft2 #........counts all nodes to given depth",
      "setboard <FEN>..reads a fen-string",
      "fen.............outputs FEN of board position",
      "info............outputs data-structure",
      "eval............evaluates position",
      "analyze.........infinite analysis",
      "testmovegen.....runs a testsuite file (perft for different positions)",
      "stack...........shows move-stack",
      "sort............gives sorted move-list for Alpha-Beta",
      "show............gives valid moves for current pos.",
  };
  std::printf("Mivo %s - Zentrik", MIVO_VERSION);
  for (const char* l : lines) std::printf("\n%s", l);
  std::printf("\n");
}

int console_loop(board_data* p, engine_settings* settings) {
  set_console_settings(settings);
  std::string line;
  for (;;) {
    std::printf("\nmivo: ");
    if (!read_line(line, CONSOLE_LINE_LIMIT)) return 0;  // end of input: as "quit"
    // The line is text: a NUL byte ends it.
    if (const std::size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    const std::string word = first_word(line);
    // The hand-over to UCI is no console command: under UCI the log begins with the first line received, so that
    // an interface's "Logging false" sent first leaves no file at all.
    if (word != "uci") log_console_command(word);
    if (word.empty()) {
      if (const std::size_t n = take_discarded_length(); n > 0)
        std::printf("\nline of %zu characters discarded: longer than %zu", n, CONSOLE_LINE_LIMIT);
      continue;
    }

    const console_command* found = nullptr;
    for (const console_command& c : commands) {
      if (word == c.word) {
        found = &c;
        break;
      }
    }
    if (found == nullptr) {
      // A "quit" typed during the engine's search ended it and waits, behind the lines typed before it.
      cmd_move(p, word);
      end_if_output_lost();
      continue;
    }
    found->handler(p, line);
    end_if_output_lost();
    if (found->ends_loop) return 0;
  }
}
