// Perft suite reading and position set-up for the move-generator tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "position_fixture.h"

namespace mivo_perft {

// One suite line: the FEN and the published counts by depth (0 where the line gives none).
struct suite_position {
  std::string fen;
  uint64_t counts[10] = {};
  int deepest = 0;
};

// Reads a suite in the ";D<depth> <nodes>" format. Lines without any entry are skipped.
inline std::vector<suite_position> read_suite(const std::string& path) {
  std::vector<suite_position> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(';');
    if (first == std::string::npos) continue;
    suite_position pos;
    pos.fen = line.substr(0, first);
    for (std::size_t i = first; i != std::string::npos; i = line.find(';', i + 1)) {
      if (i + 3 >= line.size() || line[i + 1] != 'D') continue;
      const int depth = line[i + 2] - '0';
      if (depth < 1 || depth > 9) continue;
      pos.counts[depth] = std::stoull(line.substr(i + 4));
      if (depth > pos.deepest) pos.deepest = depth;
    }
    if (pos.deepest > 0) out.push_back(pos);
  }
  return out;
}

inline std::string suite_path(const char* name) { return std::string(MIVO_PERFT_DIR) + "/" + name; }

using mivo_fixture::setup;
using mivo_fixture::startup;

// N(d) by plain recursion, leaves counted with count_legal_moves.
inline uint64_t leaves(board_data* p, int d) {
  if (d == 1) return static_cast<uint64_t>(count_legal_moves(p));
  move_list list;
  const int n = makemovelist(p, list);
  uint64_t total = 0;
  for (int i = 0; i < n; ++i) {
    domove(list[i], p);
    total += leaves(p, d - 1);
    undomove(p);
  }
  return total;
}

}  // namespace mivo_perft
