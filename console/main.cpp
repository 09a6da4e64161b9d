// The program's entry: global defaults, the console position, the tables, banner, configuration and log, then
// the console command loop (which hands over to the UCI driver on "uci").
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "console/console.h"
#include "console/play.h"
#include "core/board.h"
#include "core/text.h"
#include "core/version.h"
#include "eval/nnue/simd.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "search/benchmark.h"
#include "search/datagen.h"
#include "search/search.h"
#include "search/training_file.h"
#include "search/transposition.h"
#include "uci/config.h"
#include "uci/engine_book.h"
#include "uci/log.h"
#include "uci/options.h"
#include "uci/output.h"

// Arguments are not used, except "bench", optionally followed by "classic" (the classic search), "tapered" or
// "nnue" (the selective search with the tapered evaluation or the embedded neural network; without a word, the
// engine's default evaluation) and a table size
// in megabytes (default 16, 0 for none): the fixed benchmark search, then the end; and "datagen" with its words
// (search/datagen.h): self-play games written as training positions, then the end; and "datagen-convert" with an
// input and an output file (search/training_file.h): scored text lines appended as training records.
int main(int argc, char** argv) {
  const bool convert = argc >= 2 && std::strcmp(argv[1], "datagen-convert") == 0;
  const bool datagen = argc >= 2 && std::strcmp(argv[1], "datagen") == 0;
  datagen_options datagen_settings;
  if (datagen) {
    const std::string refused = parse_datagen_arguments(argc - 2, argv + 2, &datagen_settings);
    if (!refused.empty()) {
      std::fprintf(stderr,
                   "datagen: %s\nusage: mivo datagen <output-file> [games N, 0 = until killed] [nodes N] [seed N] "
                   "[openings FILE] [random-plies N] [threads N] [chess960 PERCENT] [format binary|text] "
                   "[progress FILE] [eval net|tapered]\n",
                   refused.c_str());
      return 1;
    }
  }
  const bool bench = argc >= 2 && argc <= 4 && std::strcmp(argv[1], "bench") == 0;
  int next = 2;
  const bool bench_classic = bench && argc > next && std::strcmp(argv[next], "classic") == 0;
  const bool bench_tapered = bench && argc > next && std::strcmp(argv[next], "tapered") == 0;
  const bool bench_net = bench && argc > next && std::strcmp(argv[next], "nnue") == 0;
  if (bench_classic || bench_tapered || bench_net) ++next;
  int bench_hash_mb = DEFAULT_HASH_MB;
  if (bench && argc > next) {
    const std::optional<int> mb = read_int(argv[next]);
    if (argc > next + 1 || !mb || *mb < 0 || *mb > MAX_HASH_MB) {
      std::fprintf(stderr, "usage: mivo bench [classic | tapered | nnue] [hash megabytes 0..%d]\n", MAX_HASH_MB);
      return 1;
    }
    bench_hash_mb = *mb;
  }

  // An interface that goes away closes the pipe Mivo writes to. A write then fails instead of killing the
  // process, and the end of input that comes with it ends the program normally.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif

  // 1. The engine's settings at their defaults: the configuration file, the options and the console's commands
  // write this one object, which main hands to the console (and the console to the UCI driver).
  engine_settings settings;

  // 2. The console position, set up before the keys exist (its key is recomputed below).
  // Its move history lives as long as main.
  const std::unique_ptr<history_entry[]> history = new_history();
  board_data position{};
  init(&position, history.get());
  fenread(&position, START_FEN);

  // 3. Line table and Zobrist keys; the neural evaluation's fastest kernels on this processor.
  init_hash();
  sethash(&position);
  nnue_select_simd(nnue_best_simd());
  if (bench) {
    // Without a word the bench searches as the engine does by default.
    const bench_search kind = bench_classic                       ? bench_search::classic
                              : bench_tapered                     ? bench_search::tapered
                              : bench_net || NNUE_BY_DEFAULT != 0 ? bench_search::net
                                                                  : bench_search::tapered;
    return run_bench(bench_hash_mb, kind);
  }
  if (datagen) return run_datagen(datagen_settings);
  if (convert) return run_datagen_convert(argc - 2, argv + 2);

  // 4. Banner.
  std::printf("Mivo ");
  std::printf("version: ");
  std::printf("%s", MIVO_VERSION);
  std::printf(" - Zentrik\n");
  std::printf("a chess engine for standard chess and Chess960, by the Mivo authors\n");

  // 5. Configuration file, the transposition table of the size it asks for (the default size when the machine
  // cannot hold that one) and the search threads it asks for.
  config(&settings);
  if (!resize_engine_table(settings.hash_mb)) {
    settings.hash_mb = DEFAULT_HASH_MB;
    if (!resize_engine_table(settings.hash_mb)) settings.hash_mb = 0;
  }
  resize_engine_pool(settings.threads);
  settings.threads = engine_pool().threads();
  load_engine_book(settings);

  // 6. Protocol log, stamped with the start-up time in UTC.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  open_log(&settings, utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  for (const std::string& report : config_reports()) log_note(report);

  // 7. Every character written reaches the other side at once. (Standard input is never read through stdio:
  // one buffered reader of the descriptor serves the loops and the search's poll alike.)
  std::fflush(stdout);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  return console_loop(&position, &settings);
}
