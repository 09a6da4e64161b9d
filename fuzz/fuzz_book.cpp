// Any bytes as a Polyglot book file: the reader either refuses the file with a one-line reason, leaving the book
// it had, or takes it; a book it took never yields a move that is not legal in the position asked about, and
// the pick always names one of the moves found with a weight above 0 (none when all weigh 0).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "book/book.h"
#include "fuzz_support.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"

namespace {

std::string book_path;
board_data positions[4];
int position_count = 0;

bool is_legal(board_data* p, const move_entry& m) {
  move_entry list[MAX_MOVES];
  const int n = makemovelist(p, list);
  for (int i = 0; i < n; ++i)
    if (list[i].from == m.from && list[i].to == m.to && list[i].kind == m.kind) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  board_data start;
  start_engine(&start);
  char dir[] = "/tmp/mivo-fuzz-book.XXXXXX";
  if (mkdtemp(dir) == nullptr) std::abort();
  book_path = std::string(dir) + "/book.bin";
  // Positions whose keys a fuzzed book may hit: the start, after 1. e4 (an en-passant square that no pawn can
  // take), a position with castling rights and a promotion, and one with a real en-passant capture.
  const char* fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                        "r3k2r/pP4pp/8/8/8/8/P5PP/R3K2R w KQkq - 0 1",
                        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"};
  for (const char* fen : fens) {
    board_data p{};
    init(&p, fuzz_history());
    if (!fen_setup(&p, fen).empty()) std::abort();
    positions[position_count++] = p;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(book_path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  // A book that was open before stays as it was when the new file is refused.
  opening_book book;
  book.entries.push_back({1, 0, 1, 0});
  const std::string refused = book_open(book, book_path);
  if (!refused.empty()) {
    require(refused.find('\n') == std::string::npos, "a refusal is one line");
    require(book.entries.size() == 1 && book.entries[0].key == 1, "a refused file leaves the book as it was");
    return 0;
  }
  require(size % BOOK_ENTRY_BYTES == 0 && size > 0, "only whole entries are taken");
  require(book.entries.size() == size / BOOK_ENTRY_BYTES, "every entry is read");
  uint64_t rng = size;
  for (int i = 0; i < position_count; ++i) {
    board_data p = positions[i];
    const std::vector<book_move> moves = book_moves(book, &p);
    for (const book_move& m : moves) require(is_legal(&p, m.move), "a book move is legal");
    // A move of weight 0 is never played: with none of weight, the book has no move for the position.
    bool any_weight = false;
    for (const book_move& m : moves) any_weight = any_weight || m.weight > 0;
    for (const bool random : {false, true}) {
      const int pick = book_choose(moves, random, rng);
      require(!any_weight ? pick == -1 : pick >= 0 && pick < static_cast<int>(moves.size()) && moves[pick].weight > 0,
              "the pick is a found move of some weight");
      const std::optional<move_entry> probed = book_probe(book, &p, random, rng);
      require(probed.has_value() == any_weight, "the probe finds a move exactly when the book has one of weight");
      if (probed) require(is_legal(&p, *probed), "the probed move is legal");
    }
  }
  return 0;
}
