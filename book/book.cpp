// Polyglot opening books: key, file reading, probing.
#include "book/book.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "book/polyglot_random.h"
#include "core/random.h"
#include "movegen/movegen.h"

namespace {

// Piece kind of the book key: 0..11 = black pawn, white pawn, black knight, white knight, ..., white king.
constexpr int polyglot_piece_kind(int code) {
  const int type = code > 0 ? code : -code;
  return 2 * (type - PAWN) + (code > 0 ? 1 : 0);
}
static_assert(polyglot_piece_kind(-PAWN) == 0 && polyglot_piece_kind(PAWN) == 1 && polyglot_piece_kind(KING) == 11);

// Square number of the book format: 8 * rank + file, both from 0 (a1 = 0, h8 = 63).
constexpr int polyglot_square(int sq) { return 8 * (rank_of(sq) - 1) + (file_of(sq) - 1); }
static_assert(polyglot_square(A1) == 0 && polyglot_square(H1) == 7 && polyglot_square(H8) == 63);

// The four castling rights in the book key's order, each with the flags that keep it and its rook's slot.
struct castle_right_bits {
  int king_flag, rook_flag, rook_slot;
};
constexpr std::array<castle_right_bits, 4> castle_rights = {{
    {MOVED_WHITE_KING, MOVED_WHITE_SHORT_ROOK, ROOK_WHITE_SHORT},
    {MOVED_WHITE_KING, MOVED_WHITE_LONG_ROOK, ROOK_WHITE_LONG},
    {MOVED_BLACK_KING, MOVED_BLACK_SHORT_ROOK, ROOK_BLACK_SHORT},
    {MOVED_BLACK_KING, MOVED_BLACK_LONG_ROOK, ROOK_BLACK_LONG},
}};

// Fields of a book move.
constexpr int MOVE_SQUARE_MASK = 63;  // a square: 3 bits of file, 3 of rank
constexpr int MOVE_FROM_SHIFT = 6;
constexpr int MOVE_PROMOTION_SHIFT = 12;
constexpr int MOVE_PROMOTION_MASK = 7;
constexpr int MOVE_UNUSED_SHIFT = 15;
constexpr int PROMOTION_NONE = 0;
constexpr int PROMOTION_QUEEN = 4;  // 1..4 = knight, bishop, rook, queen, i.e. piece code - 1

// Mailbox square of a square number of the book format.
constexpr int mailbox_square(int n) { return square_index(n % 8 + 1, n / 8 + 1); }
static_assert(mailbox_square(0) == A1 && mailbox_square(63) == H8 && mailbox_square(28) == E4);

// A book move taken apart: mailbox squares and the promotion piece (0 or KNIGHT..QUEEN). `valid` is false
// when the unused bit is set or the promotion field is out of range.
struct decoded_move {
  int from, to, promotion;
  bool valid;
};

constexpr decoded_move decode(uint16_t move) {
  const int promotion = (move >> MOVE_PROMOTION_SHIFT) & MOVE_PROMOTION_MASK;
  const bool valid = (move >> MOVE_UNUSED_SHIFT) == 0 && promotion <= PROMOTION_QUEEN;
  return {mailbox_square((move >> MOVE_FROM_SHIFT) & MOVE_SQUARE_MASK), mailbox_square(move & MOVE_SQUARE_MASK),
          promotion == PROMOTION_NONE ? 0 : promotion + 1, valid};
}
static_assert(decode(0x031c).from == E2 && decode(0x031c).to == E4 && decode(0x031c).promotion == 0);  // e2e4
static_assert(decode(0x4dbf).from == G7 && decode(0x4dbf).to == H8 && decode(0x4dbf).promotion == QUEEN);

// The piece a promotion kind promotes to (KNIGHT..QUEEN), 0 for other kinds.
constexpr int promotion_piece(int kind) {
  if (kind >= KIND_WHITE_PROMOTE_QUEEN && kind <= KIND_WHITE_PROMOTE_KNIGHT)
    return QUEEN - (kind - KIND_WHITE_PROMOTE_QUEEN);
  if (kind >= KIND_BLACK_PROMOTE_QUEEN && kind <= KIND_BLACK_PROMOTE_KNIGHT)
    return QUEEN - (kind - KIND_BLACK_PROMOTE_QUEEN);
  return 0;
}
static_assert(promotion_piece(KIND_WHITE_PROMOTE_KNIGHT) == KNIGHT && promotion_piece(KIND_BLACK_PROMOTE_ROOK) == ROOK);

// The square a legal move goes to as the book writes it: the castling rook's start square for castling (the
// king takes its own rook), the destination otherwise.
int book_to_square(const board_data* p, const move_entry& m) {
  switch (m.kind) {
    case KIND_WHITE_SHORT_CASTLE:
      return p->castle_rooks[ROOK_WHITE_SHORT];
    case KIND_WHITE_LONG_CASTLE:
      return p->castle_rooks[ROOK_WHITE_LONG];
    case KIND_BLACK_SHORT_CASTLE:
      return p->castle_rooks[ROOK_BLACK_SHORT];
    case KIND_BLACK_LONG_CASTLE:
      return p->castle_rooks[ROOK_BLACK_LONG];
    default:
      return m.to;
  }
}

uint64_t read_big_endian(const unsigned char* bytes, int count) {
  uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | bytes[i];
  return v;
}

// Entries read per chunk of the file.
constexpr std::size_t READ_CHUNK_ENTRIES = 4096;

}  // namespace

uint64_t polyglot_key(const board_data* p) {
  uint64_t key = 0;
  for (int sq = A8; sq <= H1; ++sq) {
    const int code = p->board[sq];
    if (code == EMPTY || code < -KING || code > KING) continue;  // empty and border squares
    key ^= polyglot_random[POLYGLOT_PIECE_OFFSET + 64 * polyglot_piece_kind(code) + polyglot_square(sq)];
  }
  for (std::size_t i = 0; i < castle_rights.size(); ++i) {
    const castle_right_bits& r = castle_rights[i];
    if (p->moved[r.king_flag] == 0 && p->moved[r.rook_flag] == 0 && p->castle_rooks[r.rook_slot] != 0)
      key ^= polyglot_random[POLYGLOT_CASTLE_OFFSET + i];
  }
  // The pawns that could take en passant stand beside the square in front of the target, seen from the side
  // to move: rank 5 for white (target on rank 6), rank 4 for black (target on rank 3).
  if (p->ep_field != 0 && on_board(p->ep_field)) {
    const int beside = p->ep_field + 10 * p->color;
    const int own_pawn = p->color * PAWN;
    if (p->board[beside - 1] == own_pawn || p->board[beside + 1] == own_pawn)
      key ^= polyglot_random[POLYGLOT_EP_OFFSET + file_of(p->ep_field) - 1];
  }
  if (p->color == WHITE) key ^= polyglot_random[POLYGLOT_TURN_OFFSET];
  return key;
}

std::string book_open(opening_book& book, const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return "no book file given";
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return "book file not found";
  if (ec) return "book file cannot be examined: " + ec.message();
  if (fs::is_directory(status)) return "book file is a directory";
  if (!fs::is_regular_file(status)) return "book file is not a regular file";
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return "book file size cannot be read: " + ec.message();
  if (size == 0) return "book file is empty";
  if (size % BOOK_ENTRY_BYTES != 0)
    return "book file size " + std::to_string(size) + " is not a multiple of " + std::to_string(BOOK_ENTRY_BYTES) +
           " bytes";
  if (size > MAX_BOOK_BYTES) return "book file is larger than " + std::to_string(MAX_BOOK_BYTES) + " bytes";

  std::ifstream in(path, std::ios::binary);
  if (!in) return "book file cannot be opened for reading";

  const std::size_t count = static_cast<std::size_t>(size / BOOK_ENTRY_BYTES);
  std::vector<book_entry> entries;
  try {
    entries.reserve(count);
  } catch (const std::bad_alloc&) {
    return "not enough memory for the book";
  }
  std::vector<unsigned char> chunk(READ_CHUNK_ENTRIES * BOOK_ENTRY_BYTES);
  while (entries.size() < count) {
    const std::size_t n = std::min(READ_CHUNK_ENTRIES, count - entries.size());
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(n * BOOK_ENTRY_BYTES));
    if (static_cast<std::size_t>(in.gcount()) != n * BOOK_ENTRY_BYTES) return "book file could not be read to the end";
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char* e = chunk.data() + i * BOOK_ENTRY_BYTES;
      entries.push_back({read_big_endian(e, 8), static_cast<uint16_t>(read_big_endian(e + 8, 2)),
                         static_cast<uint16_t>(read_big_endian(e + 10, 2)),
                         static_cast<uint32_t>(read_big_endian(e + 12, 4))});
    }
  }
  const auto unsorted = std::adjacent_find(entries.begin(), entries.end(),
                                           [](const book_entry& a, const book_entry& b) { return a.key > b.key; });
  if (unsorted != entries.end())
    return "book entries are not sorted by key (entry " + std::to_string(unsorted - entries.begin() + 1) + ")";

  book.entries = std::move(entries);
  return {};
}

void book_close(opening_book& book) {
  book.entries.clear();
  book.entries.shrink_to_fit();
}

std::vector<book_move> book_moves(const opening_book& book, const board_data* p) {
  std::vector<book_move> found;
  const uint64_t key = polyglot_key(p);
  auto it = std::lower_bound(book.entries.begin(), book.entries.end(), key,
                             [](const book_entry& e, uint64_t k) { return e.key < k; });
  if (it == book.entries.end() || it->key != key) return found;

  // The generator works on a copy: the caller's position stays untouched.
  board_data scratch = *p;
  move_list legal;
  const int n = makemovelist(&scratch, legal);
  for (; it != book.entries.end() && it->key == key; ++it) {
    const decoded_move d = decode(it->move);
    if (!d.valid) continue;
    const move_entry* match = nullptr;
    for (int i = 0; i < n && match == nullptr; ++i) {
      const move_entry& m = legal[i];
      if (m.from == d.from && book_to_square(p, m) == d.to && promotion_piece(m.kind) == d.promotion) match = &m;
    }
    if (match == nullptr) continue;
    const auto same =
        std::find_if(found.begin(), found.end(), [&](const book_move& b) { return same_move(b.move, *match); });
    if (same != found.end()) {
      same->weight += it->weight;
    } else {
      found.push_back({*match, it->weight});
    }
  }
  return found;
}

uint64_t book_random(uint64_t& state) { return splitmix64(&state); }

int book_choose(const std::vector<book_move>& moves, bool random, uint64_t& rng_state) {
  const int n = static_cast<int>(moves.size());
  uint64_t total = 0;
  for (const book_move& m : moves) total += m.weight;
  // A weight of 0 means "never play this": a position whose moves all weigh 0 has no book move.
  if (total == 0) return -1;
  if (!random) {
    int best = 0;
    for (int i = 1; i < n; ++i)
      if (moves[i].weight > moves[best].weight) best = i;
    return best;
  }
  uint64_t pick = book_random(rng_state) % total;
  for (int i = 0; i < n; ++i) {
    if (pick < moves[i].weight) return i;
    pick -= moves[i].weight;
  }
  return n - 1;  // not reached: the weights add up to `total`
}

std::optional<move_entry> book_probe(const opening_book& book, const board_data* p, bool random, uint64_t& rng_state) {
  const std::vector<book_move> moves = book_moves(book, p);
  const int chosen = book_choose(moves, random, rng_state);
  if (chosen < 0) return std::nullopt;
  return moves[chosen].move;
}
