// The program's entry: global defaults, the console position, the tables, banner, configuration and log, then
// the console command loop (which hands over to the UCI driver on "uci").
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "console/console.h"
#include "console/play.h"
#include "core/board.h"
#include "core/version.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "search/benchmark.h"
#include "search/search.h"
#include "uci/config.h"
#include "uci/log.h"
#include "uci/output.h"
#include "uci/timectl.h"

// Arguments are not used, except the single argument "bench": the fixed benchmark search, then the end.
int main(int argc, char** argv) {
  const bool bench = argc == 2 && std::strcmp(argv[1], "bench") == 0;

  // 1. Global defaults.
  chess960_mode = 0;
  null_move_reduction = 1;
  quiescence_search = 1;

  // 2. The console position, set up before the keys exist (its key is recomputed below).
  // Its move history lives as long as main.
  const std::unique_ptr<history_entry[]> history = new_history();
  board_data position{};
  init(&position, history.get());
  fenread(&position, START_FEN);

  // 3. Line table and Zobrist keys.
  init_hash();
  sethash(&position);
  if (bench) return run_bench();

  // 4. Banner.
  std::printf("Mivo ");
  std::printf("version: ");
  std::printf("%s", MIVO_VERSION);
  std::printf(" - Zentrik\n");
  std::printf("a chess engine for standard chess and Chess960, by the Mivo authors\n");

  // 5. Log defaults and piece values, before the configuration file may change them.
  log_file = "Mivo.log";
  logging = 1;
  value_piece = default_value_piece;

  // 6. Configuration file.
  config();

  // 7. Protocol log, stamped with the start-up time in UTC.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::printf("\n");
  if (logging == 1) open_log(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);

  // 8. Every character written reaches the other side at once. (Standard input is never read through stdio:
  // one buffered reader of the descriptor serves the loops and the search's poll alike.)
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  return console_loop(&position);
}
