/*
 * Keeps one opening book for the whole process and answers positions from it. load_engine_book()
 * brings the book in line with the settings and has to run before book_answer() can find anything;
 * both share the object held by the_book(). A failed load leaves the book closed, and
 * book_answer() then returns false.
 */
#include "uci/engine_book.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "movegen/makemove.h"

namespace {

struct engine_book {
  opening_book book;
  std::string loaded_from;  // the file the entries came from, empty when none is loaded
  uint64_t rng = 0;         // the draw among the book moves, seeded from the clock
};

engine_book& the_book() {
  static engine_book b = [] {
    engine_book made;
    made.rng = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return made;
  }();
  return b;
}

// Game move of a position: 1 for both sides' first move.
int game_move_number(const board_data* p) { return (p->halfmove_nr + 1) / 2; }

}  // namespace

void load_engine_book(const engine_settings& settings) {
  const std::string& book_file = settings.book_file;
  engine_book& b = the_book();
  if (!settings.own_book) {
    book_close(b.book);
    b.loaded_from.clear();
    return;
  }
  // The same name is not read again, even if the file has changed on disk; switching the book off
  // first forces a reload.
  if (b.loaded_from == book_file && book_loaded(b.book)) return;
  book_close(b.book);
  b.loaded_from.clear();
  const std::string refused = book_open(b.book, book_file);
  if (!refused.empty()) {
    std::printf("info string book %s not used: %s\n", book_file.c_str(), refused.c_str());
    return;
  }
  b.loaded_from = book_file;
}

bool book_answer(const engine_settings& settings, const board_data* p, move_entry* move, move_entry* reply) {
  engine_book& b = the_book();
  if (!settings.own_book || p->chess960 || !book_loaded(b.book)) return false;
  // A depth of 0 means no limit. With 8, halfmove_nr 16 is still move 8 and is looked up, 17 is
  // move 9 and is not.
  if (settings.book_depth > 0 && game_move_number(p) > settings.book_depth) return false;
  const bool random = settings.book_random != 0;
  const std::optional<move_entry> found = book_probe(b.book, p, random, b.rng);
  if (!found) return false;
  *move = *found;
  *reply = move_entry{};
  // The move is played on a copy, leaving the caller's board as it is. When the history is full,
  // the reply simply stays empty.
  board_data after = *p;
  if (history_has_room(&after)) {
    domove(*found, &after);
    if (const std::optional<move_entry> answer = book_probe(b.book, &after, random, b.rng)) *reply = *answer;
  }
  return true;
}
