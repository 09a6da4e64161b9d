// The position record and the tables that belong to it.
//
// Board: a 10 x 12 mailbox. Playing squares are index = 10 * (10 - rank) + file, file a = 1 .. h = 8,
// so a8 = 21, h8 = 28, a1 = 91, h1 = 98; rank 8 sits at the low indices. Every other index is a border
// square holding BORDER (7), so a knight jump (at most 21) or a king step from a playing square stays inside
// the array and sliders stop on the border without range tests.
//
// Piece codes: 1..6 white pawn, knight, bishop, rook, queen, king; -1..-6 the black ones; 0 empty; 7 border.
// The sign of a code is its colour.
//
// Piece numbers: every pawn and officer (knight, bishop, rook, queen) has a number, kings have none.
// White uses 1..15, black 16..30. `slot[square]` is the number of the piece on a square, `field[number]`
// the square of a number (0 when unused or captured).
#pragma once

#include <array>
#include <cstdint>

// Piece codes.
constexpr int EMPTY = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;
constexpr int BORDER = 7;

// Colours as stored in board_data::color.
constexpr int WHITE = 1;
constexpr int BLACK = -1;

// Squares of the mailbox.
constexpr int square_index(int file, int rank) { return 10 * (10 - rank) + file; }  // file 1..8, rank 1..8
constexpr int file_of(int sq) { return sq % 10; }                                   // 1..8
constexpr int rank_of(int sq) { return 10 - sq / 10; }                              // 1..8
constexpr bool on_board(int sq) { return sq >= 21 && sq <= 98 && sq % 10 != 0 && sq % 10 != 9; }

constexpr int A8 = 21, B8 = 22, C8 = 23, D8 = 24, E8 = 25, F8 = 26, G8 = 27, H8 = 28;
constexpr int A7 = 31, B7 = 32, C7 = 33, D7 = 34, E7 = 35, F7 = 36, G7 = 37, H7 = 38;
constexpr int A6 = 41, B6 = 42, C6 = 43, D6 = 44, E6 = 45, F6 = 46, G6 = 47, H6 = 48;
constexpr int A5 = 51, B5 = 52, C5 = 53, D5 = 54, E5 = 55, F5 = 56, G5 = 57, H5 = 58;
constexpr int A4 = 61, B4 = 62, C4 = 63, D4 = 64, E4 = 65, F4 = 66, G4 = 67, H4 = 68;
constexpr int A3 = 71, B3 = 72, C3 = 73, D3 = 74, E3 = 75, F3 = 76, G3 = 77, H3 = 78;
constexpr int A2 = 81, B2 = 82, C2 = 83, D2 = 84, E2 = 85, F2 = 86, G2 = 87, H2 = 88;
constexpr int A1 = 91, B1 = 92, C1 = 93, D1 = 94, E1 = 95, F1 = 96, G1 = 97, H1 = 98;
static_assert(square_index(1, 8) == A8 && square_index(8, 1) == H1 && square_index(5, 4) == E4);

constexpr int BOARD_SIZE = 120;
constexpr int MAX_PLY = 64;  // per-ply search tables hold plies 0..63
constexpr int FIRST_WHITE_NUMBER = 1, LAST_WHITE_NUMBER = 15;
constexpr int FIRST_BLACK_NUMBER = 16, LAST_BLACK_NUMBER = 30;

// Indices of board_data::moved: 0 = piece unmoved (castling right kept), 1 = moved.
constexpr int MOVED_WHITE_KING = 0;
constexpr int MOVED_BLACK_KING = 1;
constexpr int MOVED_WHITE_SHORT_ROOK = 2;  // rook on castle_rooks[ROOK_WHITE_SHORT]
constexpr int MOVED_WHITE_LONG_ROOK = 3;   // rook on castle_rooks[ROOK_WHITE_LONG]
constexpr int MOVED_BLACK_SHORT_ROOK = 4;  // rook on castle_rooks[ROOK_BLACK_SHORT]
constexpr int MOVED_BLACK_LONG_ROOK = 5;   // rook on castle_rooks[ROOK_BLACK_LONG]

// Indices of board_data::castle_rooks (start squares of the castling rooks).
constexpr int ROOK_WHITE_LONG = 0;
constexpr int ROOK_WHITE_SHORT = 1;
constexpr int ROOK_BLACK_LONG = 2;
constexpr int ROOK_BLACK_SHORT = 3;

struct history_entry;  // movegen/makemove.h

// The position record. Copying it copies the position but not the move history: the record only points at the
// history storage of its game (owned by whoever owns the position, see init()), which it indexes by game_ply,
// and a copy points at the same storage. A copy may make moves and take them back freely, since it writes only
// the history records above the original's newest one; once the copy has made moves, though, the original's
// next move writes over the copy's records.
struct board_data {
  int board[BOARD_SIZE];  // piece code of every square (border squares hold BORDER)
  int slot[BOARD_SIZE];   // piece number of the pawn or officer on a square, else 0
  int field[31];          // square of each piece number 1..30, 0 when unused; entry 0 holds no piece
  int piece_count[11];    // pieces per code, index code + 5 (codes -5..5); kings not counted
  int king_square[2];     // [0] white king, [1] black king
  int ep_field;           // en-passant target square (rank 3 or 6), 0 when none
  int color;              // side to move: WHITE (+1) or BLACK (-1)
  int moved[6];           // castling flags, see MOVED_*
  uint64_t hash_key;      // Zobrist key
  int halfmove_nr;        // number of the half-move to be played next
  int game_ply;           // moves made on this record since it was set up (index of the newest history record)
  int fifty;              // half-moves since the last capture or pawn move
  int null_floor;         // history index of the newest null move on the line (0 when none): repetitions are
                          // looked for only above it
  // Start squares of the castling rooks (see ROOK_*; 0 where a Chess960 set-up gave no right) and of the white
  // [0] and black [1] king. Set by the FEN reader (a king's square only for a side that keeps a right), never
  // changed by a move: they say where a castling right's pieces started.
  int castle_rooks[4];
  int castle_kings[2];
  // The game's move history (MAX_HISTORY records, movegen/makemove.h), or null for a record that makes no move.
  history_entry* history;
  // Square sets of the pieces (bit 0 = a1, bit 1 = b1, ..., bit 63 = h8) by side ([0] white, [1] black) and kind
  // (1 pawn .. 6 king; 0 every piece of the side). Kept by make and unmake, set from the board by the FEN reader.
  uint64_t pieces[2][KING + 1];
  // 1 for a Chess960 game: the FEN reader takes castling letters as rook files, the generator writes castling as
  // the king taking its own rook. 0 from init(); set by the owner of the record before a FEN is read; kept by the
  // reader, by make and unmake, and by copies.
  int chess960;
};

// The empty board template: BORDER on every border square, EMPTY on the playing squares.
inline constexpr std::array<int, BOARD_SIZE> board = [] {
  std::array<int, BOARD_SIZE> b{};
  for (int i = 0; i < BOARD_SIZE; ++i) b[i] = on_board(i) ? EMPTY : BORDER;
  return b;
}();
static_assert(board[A8] == EMPTY && board[20] == BORDER && board[99] == BORDER);

inline constexpr char pieces[] = "kqrbnp.PNBRQK";  // indexed by code + 6
inline constexpr char file_coord[] = "abcdefgh";   // indexed by file - 1

// Piece-type index by code + 6: the absolute value of the code (Zobrist type = pc_index - 1).
inline constexpr std::array<int, 13> pc_index = {6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
static_assert(pc_index[0] == 6 && pc_index[6] == 0 && pc_index[12] == 6);
