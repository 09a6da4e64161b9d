// Shared pieces of the fuzz targets: the engine's start-up and the check that stops the run on a violation.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/board.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "uci/config.h"

// The program's start-up (console/main.cpp) up to the banner: a position on the start
// position, the Zobrist keys, the default piece values. Done once, in LLVMFuzzerInitialize.
// The move history the fuzz targets' positions record their moves in (the program's main() owns one likewise).
inline history_entry* fuzz_history() {
  static const std::unique_ptr<history_entry[]> history = new_history();
  return history.get();
}

inline void start_engine(board_data* position) {
  *position = board_data{};
  init(position, fuzz_history());
  fenread(position, START_FEN);
  init_hash();
  sethash(position);
}

// A broken property: says which one on stderr and aborts, so that the fuzzer keeps the input as a crash.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
