// Square, promotion, board and move-list writers.
#pragma once

#include <cstdio>
#include <string_view>

#include "core/board.h"
#include "movegen/move.h"

void print_square(int square);       // file letter and rank digit to standard output; "a" / "8" for an off-board part
void print_square_name(int square);  // file letter then rank digit; nothing for an out-of-range part
void write_square_name(int square, FILE* out);  // as print_square_name, to a stream
// The name of a playing square ("e4") in out[0..2], empty for any other value (as the stack dumps show it);
// returns `out`.
const char* square_name(int square, char* out);
// The letter of a piece code ("P".."K", "p".."k"), " . " for the empty square and any other code.
const char* piece_letter(int code);
// Promotion piece letter of a kind ('Q'..'N' white, 'q'..'n' black), '\0' for kinds that are no promotion.
char promotion_letter(int kind);
void print_promotion(int kind);                    // "=Q".."=N" (white), "=q".."=n" (black)
void write_promotion_letter(int kind, FILE* out);  // "q", "r", "b", "n" for both colours, to a stream

void output_board(const board_data* p);     // console board picture with status lines
void write_board(FILE* out, board_data p);  // log board picture

// The move history entries 0 .. halfmove_nr of `p` (as far as the history array reaches), one
// "\nvon: F nach: T [N f-t]\nzug_nr: H" record each, as the driver's debugging dump shows them.
void write_move_stack(FILE* out, const board_data* p);
// The moves of `list` (legal moves of `p`) in short algebraic form with a check, mate or stalemate mark.
void print_moves(const move_entry* list, int n, board_data p);

// Index of the move `text` (coordinate notation, at most five characters read) in the legal move list of the
// position, which is written into `list` (room for MAX_MOVES), or -1. A promotion letter picks that promotion;
// after a move that is not a promotion it makes the text illegal.
int scan_input(std::string_view text, board_data position, move_entry* list);
// Index of the move `text` in standard algebraic notation ("Nf3", "exd5", "O-O", "0-0-0", "e8=Q", "Rad1",
// "Qh4xe1+") in the legal move list of the position, written into `list` (room for MAX_MOVES), or -1 when no move
// or more than one fits. Check and comment marks (+ # ! ?) and the capture sign are not needed.
int scan_san(std::string_view text, board_data position, move_entry* list);
