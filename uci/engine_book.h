// The opening book both front ends play from: loaded from the "Book File" setting when the book is switched on,
// asked while the game is within "Book Depth" moves, never in Chess960.
#pragma once

#include "book/book.h"
#include "core/board.h"
#include "movegen/move.h"
#include "uci/settings.h"

// Reads the book file when the book is switched on (and drops the book when it is off). A file that cannot be
// used prints one "info string" line with the reason; the engine then plays on without a book.
void load_engine_book(const engine_settings& settings);

// The book's answer for `p`: true with the move (an entry of p's legal moves) and, when the book holds one for
// the position after it, the expected reply (from == 0 when none). False when the book is off, not loaded, the
// game is past Book Depth, the engine plays Chess960, or the position is not in the book.
bool book_answer(const engine_settings& settings, const board_data* p, move_entry* move, move_entry* reply);
