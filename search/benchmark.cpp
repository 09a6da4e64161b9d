// `mivo bench`: fixed positions searched to fixed depths with the standard settings. The total node count is
// the engine's signature: a change that should not alter play must leave it unchanged.
#include "search/benchmark.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/board.h"
#include "core/clock.h"
#include "eval/nnue/embedded_net.h"
#include "eval/position.h"
#include "movegen/fen.h"
#include "movegen/makemove.h"
#include "search/iterate.h"
#include "search/search.h"
#include "search/tunables.h"

namespace {

struct bench_position {
  const char* fen;
  int depth;
  int chess960;
};

constexpr bench_position bench_positions[] = {
    // Openings.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8, 0},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 6, 0},
    {"rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5", 6, 0},
    // Middlegames.
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 0},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 6, 0},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 6, 0},
    {"r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9", 5, 0},
    // Endgames.
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 8, 0},
    {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1", 14, 0},
    {"6k1/5pp1/4p2p/8/3r4/8/5PPP/2R3K1 w - - 0 30", 7, 0},
    {"8/8/4k3/8/2p5/8/1P3K2/8 b - - 0 50", 10, 0},
    // Chess960.
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 6, 1},
};

// The selective search prunes most of the tree the classic one searches: it searches each position this many plies
// deeper, so that its signature, too, rests on searches of some size.
constexpr int SELECTIVE_EXTRA_DEPTH = 8;

}  // namespace

int run_bench(int hash_mb, bench_search kind) {
  const bool classic = kind == bench_search::classic;
  // The signature must not depend on the configuration: a fresh search state and requests with the standard
  // settings (the standard piece values among them), silent and deaf to standard input (they have no callbacks).
  const auto s = std::make_unique<search_state>();
  transposition_table table;
  const std::string refused = tt_resize(&table, hash_mb);
  if (!refused.empty()) {
    std::printf("bench: hash table refused: %s\n", refused.c_str());
    return 1;
  }
  const std::unique_ptr<history_entry[]> history = new_history();

  uint64_t total_nodes = 0;
  const uint64_t start = now_ms();
  int number = 0;
  for (const bench_position& bp : bench_positions) {
    ++number;
    board_data b{};
    init(&b, history.get());
    b.chess960 = bp.chess960;
    const std::string refusal = fen_setup(&b, bp.fen);
    if (!refusal.empty()) {
      std::printf("Position %d: %s\n", number, refusal.c_str());
      continue;
    }
    tt_clear(&table);
    search_request request;
    request.classic = classic ? 1 : 0;
    request.net = kind == bench_search::net ? embedded_network() : nullptr;
    request.table = &table;
    const int depth = classic ? bp.depth : bp.depth + SELECTIVE_EXTRA_DEPTH;
    request.last_depth = depth;
    time_manager clock;
    start_clock(&clock, UINT64_MAX);  // no deadline

    run_search(s.get(), &b, request, &clock);
    total_nodes += s->nodes;
    std::printf("Position %2d (depth %2d): %12" PRIu64 " nodes, score %d\n", number, depth, s->nodes, s->score);
  }
  const uint64_t elapsed = now_ms() - start;

  std::printf("\nNodes searched: %" PRIu64 "\n", total_nodes);
  std::printf("Nodes/second: %" PRIu64 "\n", elapsed > 0 ? total_nodes * 1000 / elapsed : total_nodes * 1000);
  std::fflush(stdout);
  return 0;
}
