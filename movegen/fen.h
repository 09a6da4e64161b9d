// FEN reader and writer.
#pragma once

#include <string>
#include <string_view>

#include "core/board.h"

// Lenient FEN reader: fills `p` from `text` (a leading word starting with 's', such as "setboard", is passed
// over). Never fails on malformed text: it takes what it recognises and leaves defaults for the rest.
// Sets the global `rooks` and `kings` and recomputes the key.
// Always returns 0. Use fen_setup() to refuse positions that cannot be played soundly.
int fenread(board_data* p, const char* text);

// The checked reader. Splits `text` into its fields at any run of blanks or tabs (after an optional word
// "setboard"; a NUL byte ends the text) and checks every field: eight ranks of eight squares, the side "w" or "b",
// castling letters that fit the kings and rooks (K, Q, k, q; in Chess960 also rook files, and K, Q, k, q as the
// outermost rook on that side), an en-passant square on the capturing side's sixth rank, and counters of decimal
// digits; the counters may be left out, the castling and en-passant fields too. A field that fails is refused
// with "Illegal FEN: <field>: <what>". Then the position must be one that can be numbered and searched soundly
// (exactly one king per side, at most 15 other pieces per side, no pawn on rank 1 or 8, the side not to move not
// in check). Only then is it committed to `p` (an en-passant square no pawn can have skipped is dropped). On
// refusal `p` and the globals are left exactly as they were, and the reason is returned as one line of text (no
// line feed); on success the result is empty.
std::string fen_setup(board_data* p, std::string_view text);

// The FEN of the position: four fields (placement, side, castling, en passant), each followed by one blank.
std::string fenwrite(const board_data* p);

// The start-position text handed to fenread at start-up and on "new".
inline constexpr const char* START_FEN = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
