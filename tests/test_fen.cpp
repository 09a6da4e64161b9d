// FEN reader and writer, and the checked set-up that refuses unsound positions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "eval/position.h"
#include "movegen/board_ok.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "position_fixture.h"

namespace {

struct fen_test : ::testing::Test {
  static void SetUpTestSuite() { init_hash(); }
  // The variant of the records the test reads (1: Chess960 castling letters).
  int chess960 = 0;

  board_data read(const std::string& text) const {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    p.chess960 = chess960;
    fenread(&p, text.c_str());
    return p;
  }
};

// The FEN lines of a perft suite file: the text before the first ';'.
std::vector<std::string> suite_fens(const std::string& name) {
  std::ifstream in(std::string(MIVO_PERFT_DIR) + "/" + name);
  std::vector<std::string> fens;
  std::string line;
  while (std::getline(in, line)) {
    const std::string fen = line.substr(0, line.find(';'));
    if (fen.find('/') != std::string::npos) fens.push_back(fen);
  }
  return fens;
}

// The first `n` blank-separated fields of a FEN, each followed by one blank (fenwrite's form for n = 4).
std::string fields(const std::string& fen, int n) {
  std::istringstream in(fen);
  std::string out, f;
  for (int i = 0; i < n && in >> f; ++i) out += f + " ";
  return out;
}

TEST_F(fen_test, StartPosition) {
  const board_data p = read(START_FEN);
  EXPECT_EQ(p.color, WHITE);
  for (int m : p.moved) EXPECT_EQ(m, 0);
  EXPECT_EQ(p.castle_rooks[0], A1);
  EXPECT_EQ(p.castle_rooks[1], H1);
  EXPECT_EQ(p.castle_rooks[2], A8);
  EXPECT_EQ(p.castle_rooks[3], H8);
  EXPECT_EQ(p.castle_kings[0], E1);
  EXPECT_EQ(p.castle_kings[1], E8);
  EXPECT_EQ(p.halfmove_nr, 1);
  EXPECT_EQ(p.fifty, 0);
  EXPECT_EQ(p.game_ply, 0);
  EXPECT_EQ(p.ep_field, 0);
  EXPECT_EQ(p.king_square[0], E1);
  EXPECT_EQ(p.king_square[1], E8);
  const int white_officers[7] = {A1, B1, C1, D1, F1, G1, H1};
  const int black_officers[7] = {A8, B8, C8, D8, F8, G8, H8};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(p.field[1 + i], A2 + i);
    EXPECT_EQ(p.field[16 + i], A7 + i);
  }
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(p.field[9 + i], white_officers[i]);
    EXPECT_EQ(p.field[24 + i], black_officers[i]);
  }
  EXPECT_EQ(p.slot[E1], 0);
  EXPECT_EQ(p.slot[E8], 0);
  EXPECT_EQ(p.piece_count[PAWN + 5], 8);
  EXPECT_EQ(p.piece_count[-KNIGHT + 5], 2);
  EXPECT_EQ(p.piece_count[QUEEN + 5], 1);
  EXPECT_EQ(p.piece_count[5], 0);
  EXPECT_TRUE(board_ok(&p));
  EXPECT_EQ(fenwrite(&p), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
}

TEST_F(fen_test, PrefixAndSlashesAreOptional) {
  const board_data with_prefix = read(START_FEN);
  const board_data without_prefix = read("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const board_data without_slashes = read("rnbqkbnrpppppppp8888PPPPPPPPRNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(std::memcmp(&with_prefix, &without_prefix, sizeof with_prefix), 0);
  EXPECT_EQ(std::memcmp(&with_prefix, &without_slashes, sizeof with_prefix), 0);
}

TEST_F(fen_test, SideEnPassantClockAndMoveNumber) {
  struct fields_case {
    const char* fen;
    int color, ep_field, fifty, halfmove_nr;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", BLACK, E3, 0, 2},
      // A lone file letter names rank 6 with white to move.
      {"4k3/8/8/4p3/8/8/8/4K3 w - e 5 20", WHITE, E6, 5, 39},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e 0 3", BLACK, E3, 0, 6},
      // Move number 0, or no clock and move number at all.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", WHITE, 0, 0, 1},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 0", BLACK, 0, 0, 2},
      {"4k3/8/8/8/8/8/8/4K3 w", WHITE, 0, 0, 1},
      {"4k3/8/8/8/8/8/8/4K3 b - -", BLACK, 0, 0, 2},
      {"4k3/8/8/8/8/8/8/4K3 b - - 12 40", BLACK, 0, 12, 80},
      // Numbers too large for an int are clamped, the move number so that 2n still fits.
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 99999999999999999999", WHITE, 0, 1000000000, 1999999999},
      // An e.p. field that is neither a square on rank 3 or 6 nor a lone letter: none, and no clock is read.
      {"4k3/8/8/4p3/8/8/8/4K3 w - e5 7 9", WHITE, 0, 0, 1},
  };
  for (const fields_case& c : cases) {
    const board_data p = read(c.fen);
    EXPECT_EQ(p.color, c.color) << c.fen;
    EXPECT_EQ(p.ep_field, c.ep_field) << c.fen;
    EXPECT_EQ(p.fifty, c.fifty) << c.fen;
    EXPECT_EQ(p.halfmove_nr, c.halfmove_nr) << c.fen;
    EXPECT_TRUE(board_ok(&p)) << c.fen;
  }
}

TEST_F(fen_test, CastlingLettersAreReadInOrderAndMustMatchTheBoard) {
  struct castling_case {
    const char* fen;
    int moved[6];
    const char* written;  // fenwrite's castling field
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {0, 0, 0, 0, 0, 0}, "KQkq"},
      // Out of order: only q is read (the others come after it), and the clock is not read either.
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", {1, 0, 1, 1, 1, 0}, "q"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", {0, 0, 0, 1, 1, 0}, "Kq"},
      // A right whose king or rook is not on its start square is dropped.
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", {1, 0, 1, 1, 0, 0}, "kq"},
      {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {0, 0, 0, 0, 1, 0}, "KQq"},
      {"r3k2r/8/8/8/8/8/8/n3K2R w KQkq - 0 1", {0, 0, 0, 1, 0, 0}, "Kkq"},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", {1, 1, 1, 1, 1, 1}, "-"},
  };
  for (const castling_case& c : cases) {
    const board_data p = read(c.fen);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.moved[i], c.moved[i]) << c.fen << " flag " << i;
    std::istringstream written(fenwrite(&p));
    std::string placement, side, castling;
    written >> placement >> side >> castling;
    EXPECT_EQ(castling, c.written) << c.fen;
  }
}

TEST_F(fen_test, EnPassantSquareMustBeBackedByADoubleStep) {
  struct ep_case {
    const char* fen;
    int ep_field;
  } cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},  {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", D3},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", 0},    // wrong rank for the side to move
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 0},     // no black pawn in front
      {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", 0},  // the pawn's start square is occupied
      {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0},  // the skipped square is occupied
  };
  for (const ep_case& c : cases) {
    const board_data p = read(c.fen);
    EXPECT_EQ(p.ep_field, c.ep_field) << c.fen;
    EXPECT_TRUE(board_ok(&p)) << c.fen;
  }
}

TEST_F(fen_test, Chess960CastlingLetters) {
  chess960 = 1;
  struct letters_case {
    const char* fen;
    int rooks[4];  // white long, white short, black long, black short
    int moved[6];
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", {A1, H1, A8, H8}, {0, 0, 0, 0, 0, 0}},
      {"rkbnnrqb/pppppppp/8/8/8/8/PPPPPPPP/RKBNNRQB w FAfa - 0 1", {A1, F1, A8, F8}, {0, 0, 0, 0, 0, 0}},
      {"bnrknbqr/pppppppp/8/8/8/8/PPPPPPPP/BNRKNBQR w HChc - 0 1", {C1, H1, C8, H8}, {0, 0, 0, 0, 0, 0}},
      {"nrbbkrnq/pppppppp/8/8/8/8/PPPPPPPP/NRBBKRNQ w FBfb - 0 1", {B1, F1, B8, F8}, {0, 0, 0, 0, 0, 0}},
      // A middle-file rook left of the king is the queen-side rook.
      {"4k3/8/8/8/8/8/8/4RK2 w E - 0 1", {E1, 0, 0, 0}, {0, 1, 1, 0, 1, 1}},
      {"4k3/8/8/8/8/8/8/3KR3 w E - 0 1", {0, E1, 0, 0}, {0, 1, 0, 1, 1, 1}},
      // K, Q, k, q name no rook square in this mode, so they give no right.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
      // A letter whose file holds no rook gives no right.
      {"4k3/8/8/8/8/8/8/4K3 w H - 0 1", {0, H1, 0, 0}, {1, 1, 1, 1, 1, 1}},
  };
  for (const letters_case& c : cases) {
    const board_data p = read(c.fen);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.castle_rooks[i], c.rooks[i]) << c.fen << " rook " << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.moved[i], c.moved[i]) << c.fen << " flag " << i;
  }
  const board_data shifted = read("4k3/8/8/8/8/8/8/4RK2 w E - 0 1");
  EXPECT_EQ(shifted.castle_kings[0], F1);
  // The castling squares belong to the record: setting up another position leaves them alone.
  chess960 = 0;
  const board_data standard = read(START_FEN);
  EXPECT_EQ(standard.castle_rooks[ROOK_WHITE_LONG], A1);
  EXPECT_EQ(shifted.castle_rooks[ROOK_WHITE_LONG], E1);
  EXPECT_EQ(shifted.castle_rooks[ROOK_WHITE_SHORT], 0);
}

TEST_F(fen_test, Chess960SuiteRightsAllStandOnTheirSquares) {
  const std::vector<std::string> fens = suite_fens("chess960.epd");
  ASSERT_GE(fens.size(), 100u);
  for (const std::string& fen : fens) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    p.chess960 = 1;
    ASSERT_EQ(fen_setup(&p, fen), "") << fen;
    std::istringstream in(fen);
    std::string placement, side, castling;
    in >> placement >> side >> castling;
    int named = 0;
    for (char letter : castling) {
      if (letter == '-') continue;
      ++named;
      const bool white = letter >= 'A' && letter <= 'H';
      const int rook_sq = white ? A1 + (letter - 'A') : A8 + (letter - 'a');
      const int* first = white ? &p.castle_rooks[0] : &p.castle_rooks[2];
      EXPECT_TRUE(first[0] == rook_sq || first[1] == rook_sq) << fen << " letter " << letter;
      EXPECT_EQ(p.board[rook_sq], white ? ROOK : -ROOK) << fen;
    }
    int rights = 0;
    for (int i = 2; i < 6; ++i) rights += p.moved[i] == 0;
    EXPECT_EQ(rights, named) << fen;
    EXPECT_TRUE(board_ok(&p)) << fen;
  }
}

TEST_F(fen_test, StandardSuiteRoundTrips) {
  const std::vector<std::string> fens = suite_fens("standard.epd");
  ASSERT_GE(fens.size(), 150u);
  board_data p{};
  init(&p, mivo_fixture::test_history());
  for (const std::string& fen : fens) {
    ASSERT_EQ(fen_setup(&p, "setboard " + fen), "") << fen;
    EXPECT_EQ(fenwrite(&p), fields(fen, 4)) << fen;
    EXPECT_TRUE(board_ok(&p)) << fen;
  }
}

TEST_F(fen_test, WriterCastlingFieldFollowsFlags) {
  board_data p = read(START_FEN);
  p.moved[MOVED_WHITE_SHORT_ROOK] = 1;
  EXPECT_EQ(fenwrite(&p), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qkq - ");
  for (int& m : p.moved) m = 1;
  EXPECT_EQ(fenwrite(&p), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - ");
}

TEST_F(fen_test, ExtraPiecesTakeFreeNumbers) {
  struct numbering_case {
    const char* fen;
    std::vector<std::pair<int, int>> numbers;  // square, number
  } cases[] = {
      // Nine white officers: the two beyond seven take the free pawn numbers 7 and 8.
      {"QQ6/8/8/7k/8/8/PPPPPP2/QQQRRBNK b - - 0 1",
       {{A8, 9}, {B8, 10}, {A1, 11}, {E1, 15}, {F1, 7}, {G1, 8}, {A2, 1}, {F2, 6}}},
      // Nine black pawns and six officers: the ninth pawn takes the free officer number 30.
      {"rnbqkbn1/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", {{A7, 16}, {H7, 23}, {A6, 30}, {A8, 24}, {G8, 29}}},
  };
  for (const numbering_case& c : cases) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    ASSERT_EQ(fen_setup(&p, c.fen), "") << c.fen;
    for (const auto& [square, number] : c.numbers) {
      EXPECT_EQ(p.slot[square], number) << c.fen << " square " << square;
      EXPECT_EQ(p.field[number], square) << c.fen << " number " << number;
    }
    EXPECT_TRUE(board_ok(&p)) << c.fen;
  }
}

// Every hostile or malformed text is either refused, with the position and the globals exactly as before, or
// read into a consistent record.
TEST_F(fen_test, HostileTextsAreRefusedOrReadSoundly) {
  struct hostile_case {
    std::string text;
    bool refused;
  } cases[] = {
      {"", true},  // no kings
      {"s", true},
      {"setboard", true},
      {"setboard ", true},
      {"8/8/8/8/8/8/8/8 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", true},     // no white king
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", true},  // two white kings
      {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", true},  // two black kings
      {"Kk6/8/8/8/8/8/8/8 w - - 0 1", true},     // kings side by side
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false},
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", true},                          // the side not to move is in check
      {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", false},                         // the side to move may be in check
      {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", true},                           // pawn on rank 8
      {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", true},                           // pawn on rank 1
      {"QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/4K2k b - - 0 1", true},               // sixteen white pieces besides the king
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", true},  // short rank: "K" lands on h1
      {"setboard " + std::string(5000, '9'), true},
      {"setboard " + std::string(5000, '/'), true},
      {std::string("4k3/8/8/8/8/8/8/4K3 b - - 0 1") + std::string(3000, 'x'), true},  // move number "1xxx..."
      {std::string("4k3/8/8/8/8/8/8/4K3 \xff\xfe\x80 KQkq e3 1 2"), true},
      {std::string("4k3/8/8/8/8/8/8/4K3\0 b KQkq", 28), true},  // the text ends at the NUL byte: no side to move
      {std::string("\xe4\xf6\xfc/\xff\xff\xff/8/8/8/8/8/4K2k w"), true},
      {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", false},  // e.p. square without a pawn: dropped
      {"K3k3/8/8/8/8/8/7rK/R7 w - - 0 1", true},  // rank 2 holds nine squares
  };
  for (const hostile_case& c : cases) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    fenread(&p, START_FEN);
    p.castle_rooks[0] = 11, p.castle_rooks[1] = 12, p.castle_rooks[2] = 13, p.castle_rooks[3] = 14;
    p.castle_kings[0] = 15, p.castle_kings[1] = 16;
    const board_data before = p;
    const std::string message = fen_setup(&p, c.text);
    EXPECT_EQ(!message.empty(), c.refused) << c.text.substr(0, 80);
    if (message.empty()) {
      EXPECT_TRUE(board_ok(&p)) << c.text.substr(0, 80);
      EXPECT_EQ(p.ep_field, 0) << c.text.substr(0, 80);
    } else {
      EXPECT_EQ(message.find('\n'), std::string::npos);
      EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.text.substr(0, 80);
      EXPECT_EQ(p.castle_rooks[0], 11);
      EXPECT_EQ(p.castle_rooks[1], 12);
      EXPECT_EQ(p.castle_rooks[2], 13);
      EXPECT_EQ(p.castle_rooks[3], 14);
      EXPECT_EQ(p.castle_kings[0], 15);
      EXPECT_EQ(p.castle_kings[1], 16);
    }
  }
}

// Every field is checked, and a refusal names the field; blanks and tabs alike separate the fields.
TEST_F(fen_test, FieldsAreCheckedAndTheFieldNamed) {
  struct field_case {
    const char* text;
    int chess960;
    const char* refusal;  // "" when the text is taken
    const char* written;  // fenwrite's fields when taken
  } cases[] = {
      {"4k3/8/8/8/8/8/4K3 b - - 0 1", 0, "Illegal FEN: piece placement: 7 ranks instead of 8", ""},
      {"4k3/8/8/8/8/8/8/8/4K3 b - - 0 1", 0, "Illegal FEN: piece placement: more than 8 ranks", ""},
      {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", 0, "Illegal FEN: piece placement: rank 1 does not hold 8 squares", ""},
      {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", 0, "Illegal FEN: piece placement: rank 1 does not hold 8 squares", ""},
      {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", 0, "Illegal FEN: piece placement: 'X' is neither a piece nor 1..8", ""},
      {"4k3/8/8/8/8/9/8/4K3 w - - 0 1", 0, "Illegal FEN: piece placement: '9' is neither a piece nor 1..8", ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR B KQkq - 0 1", 0,
       "Illegal FEN: side to move: 'B' is neither w nor b", ""},
      {"4k3/8/8/8/8/8/8/4K3", 0, "Illegal FEN: side to move: missing", ""},
      {"", 0, "Illegal FEN: piece placement: missing", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1", 0, "Illegal FEN: castling: two king-side rights for white", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KX - 0 1", 0, "Illegal FEN: castling: 'X' is not one of K, Q, k, q or -", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 0, "Illegal FEN: castling: 'H' is not one of K, Q, k, q or -", ""},
      {"r3k2r/8/8/8/8/8/8/R3K1R1 w K - 0 1", 0, "Illegal FEN: castling: 'K' names no white rook beside its king", ""},
      {"r3k2r/8/8/8/8/8/8/R2K3R w Q - 0 1", 0, "Illegal FEN: castling: 'Q' needs the white king on e1", ""},
      {"4k3/8/8/8/8/8/8/4K3 w - e3 0 1", 0, "Illegal FEN: en passant: 'e3' is neither - nor a square on rank 6", ""},
      {"4k3/8/8/8/8/8/8/4K3 b - e6 0 1", 0, "Illegal FEN: en passant: 'e6' is neither - nor a square on rank 3", ""},
      {"4k3/8/8/8/8/8/8/4K3 w - i6 0 1", 0, "Illegal FEN: en passant: 'i6' is neither - nor a square on rank 6", ""},
      {"4k3/8/8/8/8/8/8/4K3 w - - x 1", 0, "Illegal FEN: half-move clock: 'x' is not a number from 0 to 1000000000",
       ""},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -1", 0, "Illegal FEN: move number: '-1' is not a number from 0 to 1000000000", ""},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", 0, "Illegal FEN: move number: followed by 'extra'", ""},
      // Taken: blanks and tabs in any number, counters left out, X-FEN and Shredder-FEN letters in Chess960.
      {"  4k3/8/8/8/8/8/8/4K3\t\tb \t-  -  7\t30 ", 0, "", "4k3/8/8/8/8/8/8/4K3 b - - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK", 0, "", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - "},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 0, "",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 "},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, "",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - "},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 1, "",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - "},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", 1, "", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - "},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", 1, "", "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - "},
      // The side of a file letter follows from the king, on the outer files too (a king-side rook on b1).
      {"2rqkr2/8/8/8/8/8/8/KR4R1 w qB - 0 1", 1, "", "2rqkr2/8/8/8/8/8/8/KR4R1 w Bq - "},
      // A rook inside the outermost one keeps its file letter.
      {"4k3/8/8/8/8/8/8/1RK2RR1 w F - 0 1", 1, "", "4k3/8/8/8/8/8/8/1RK2RR1 w F - "},
      {"4k3/8/8/8/8/8/8/1RK2RR1 w KQ - 0 1", 1, "", "4k3/8/8/8/8/8/8/1RK2RR1 w KQ - "},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w KX - 0 1", 1,
       "Illegal FEN: castling: 'X' is not one of K, Q, k, q, a file letter or -", ""},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w C - 0 1", 1, "Illegal FEN: castling: 'C' names no white rook beside its king", ""},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w GK - 0 1", 1, "Illegal FEN: castling: two king-side rights for white", ""},
  };
  for (const field_case& c : cases) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    fenread(&p, START_FEN);
    p.chess960 = c.chess960;
    const board_data before = p;
    EXPECT_EQ(fen_setup(&p, c.text), c.refusal) << c.text;
    if (*c.refusal != '\0') {
      EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.text;
    } else {
      EXPECT_EQ(fenwrite(&p), c.written) << c.text;
      EXPECT_TRUE(board_ok(&p)) << c.text;
    }
  }
}

TEST_F(fen_test, RefusalNamesTheReason) {
  board_data p{};
  init(&p, mivo_fixture::test_history());
  EXPECT_EQ(fen_setup(&p, "4k3/8/8/8/8/8/8/8 w - - 0 1"), "Illegal position: white must have exactly one king");
  EXPECT_EQ(fen_setup(&p, "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"), "Illegal position: the side not to move is in check");
  EXPECT_EQ(fen_setup(&p, "4k2P/8/8/8/8/8/8/4K3 w - - 0 1"), "Illegal position: a pawn stands on rank 1 or 8");
  EXPECT_EQ(fen_setup(&p, "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/4K2k b - - 0 1"),
            "Illegal position: white has more than 15 pieces besides its king");
}

}  // namespace
