// Opening books in the Polyglot format: the book key of a position, reading a book file into memory, and
// finding the book moves of a position among its legal moves.
//
// A book file is a sequence of 16-byte big-endian entries sorted by key: key (64 bits), move (16 bits),
// weight (16 bits), learn (32 bits). Move bits: to-file 0-2, to-rank 3-5, from-file 6-8, from-rank 9-11,
// promotion 12-14 (1..4 = knight, bishop, rook, queen); bit 15 is unused and must be 0. Castling is written as
// the king taking its own rook (e1h1 for e1g1, e8a8 for e8c8).
//
// Nothing in a book file is trusted: a book move is only ever returned as an entry of the position's own legal
// move list, so a damaged or foreign book can at worst be useless, never make the engine play an illegal move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "movegen/move.h"

constexpr std::size_t BOOK_ENTRY_BYTES = 16;
// Files above this size are refused rather than read into memory (the largest books in use are far smaller).
constexpr std::uintmax_t MAX_BOOK_BYTES = std::uintmax_t{1} << 30;

// One entry of a book file, decoded.
struct book_entry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};

// A book, held in memory in file order (sorted by key). Empty until book_open succeeds.
struct opening_book {
  std::vector<book_entry> entries;
};

// A legal move of a position that the book holds, with its weight. Entries naming the same move twice are
// merged and their weights added up.
struct book_move {
  move_entry move;
  uint64_t weight;
};

// The Polyglot key of a position: pieces, castling rights (a right counts while the king and that rook are
// unmoved and the rook has a start square), the en-passant file only when a pawn of the side to move stands
// beside the pawn that just made the double step, and white to move.
uint64_t polyglot_key(const board_data* p);

// Reads the whole book file at `path` into `book` (once; probing never touches the file). Returns an empty
// string on success, else a one-line reason (no line feed) and leaves `book` as it was. Refused: an empty
// path, a missing path, a directory or other non-regular file, an empty file, a size that is not a multiple of
// 16 bytes or above MAX_BOOK_BYTES, a file that cannot be read, entries not sorted by key.
std::string book_open(opening_book& book, const std::string& path);
// Drops the book's entries; probing then finds nothing.
void book_close(opening_book& book);
inline bool book_loaded(const opening_book& book) { return !book.entries.empty(); }

// Every legal move of the position that the book holds, in the order of their first entry in the file.
// Entries whose move is not legal here (a key collision, a damaged book) are skipped. The position is not
// changed. Empty when the position is not in the book.
std::vector<book_move> book_moves(const opening_book& book, const board_data* p);

// The next number of a splitmix64 sequence; `state` is the caller's, seeded as it likes (the clock, for play).
uint64_t book_random(uint64_t& state);

// Picks one of `moves` and returns its index. With `random` false: the heaviest, the first of equal weights. With
// `random` true: a draw in proportion to the weights from `rng_state`. A move of weight 0 ("never play") is never
// picked: -1 when `moves` is empty or every move weighs 0.
int book_choose(const std::vector<book_move>& moves, bool random, uint64_t& rng_state);

// The book move to play in the position (book_moves, then book_choose); nothing when the book has none.
std::optional<move_entry> book_probe(const opening_book& book, const board_data* p, bool random, uint64_t& rng_state);
