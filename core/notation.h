// Square, promotion, board and move-list writers.
#pragma once

#include <cstdio>

#include "core/board.h"
#include "movegen/move.h"

void translate(int square);                   // "%c%c" to standard output
void translate3(int square);                  // file letter then rank digit; nothing for an out-of-range part
void translate_file(int square, FILE* out);   // as translate3, to a stream
const char* translate2(int square);           // static two-character name, overwritten by the next call
void promotion(int kind);                     // "=Q".."=N" (white), "=q".."=n" (black)
void promotion2(int kind);                    // "q", "r", "b", "n" for both colours
void promotion_file(int kind, FILE* out);     // as promotion2, to a stream

void output_board(const board_data* p);               // console board picture with status lines
void ausgabe_file(FILE* out, board_data p);            // log board picture
void zugausgabe(const move_entry* list, int n, board_data p);  // annotated move list
