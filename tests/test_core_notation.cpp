// Square, promotion and board writers, and the annotated move list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "eval/position.h"
#include "movegen/attack.h"
#include "movegen/fen.h"
#include "movegen/hash.h"
#include "movegen/makemove.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "position_fixture.h"

namespace {

// Holds the notation writers to exact text, byte for byte in most tests. A position is read from a
// FEN, sometimes advanced by moves picked from the legal list, and handed to a writer whose output
// is collected from stdout or from a temporary file and compared with a literal. The hash set-up
// runs once, before the first position is read. For move lists the text is also split at blanks,
// so those tests compare entries without regard to spacing.
struct notation_test : ::testing::Test {
  static void SetUpTestSuite() { init_hash(); }
  static board_data read(const char* fen) {
    board_data p{};
    init(&p, mivo_fixture::test_history());
    // A fatal assertion cannot be used in a function that returns a value, so a refused FEN is
    // recorded as a failure and the test still goes on with p.
    EXPECT_EQ(fen_setup(&p, fen), "") << fen;
    return p;
  }
  // Only one stdout capture can be active at a time, so write must not call printed itself.
  template <typename F>
  static std::string printed(F&& write) {
    ::testing::internal::CaptureStdout();
    write();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }
  template <typename F>
  static std::string written_to_file(F&& write) {
    FILE* f = std::tmpfile();
    write(f);
    // A stream opened for update needs a flush or a reposition between writing and reading.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // c is an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
  }
  // Plays the move given in coordinates (from the legal list) on p.
  static void play(board_data* p, int from, int to) {
    move_entry list[MAX_MOVES];
    const int n = makemovelist(p, list);
    for (int i = 0; i < n; ++i) {
      // Only the two squares are compared, so of several promotions on the same squares the first
      // one listed is played.
      if (list[i].from == from && list[i].to == to) {
        domove(list[i], p);
        return;
      }
    }
    ADD_FAILURE() << "no move " << from << "-" << to;
  }
  // The entries of print_moves's list for all legal moves of the position.
  static std::vector<std::string> entries(const char* fen) {
    board_data p = read(fen);
    move_entry list[MAX_MOVES];
    const int n = makemovelist(&p, list);
    const std::string text = printed([&] { print_moves(list, n, p); });
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.substr(text.size() - 2), " \n");
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string e; in >> e;) out.push_back(e);
    // An entry printed as nothing, or with a blank inside it, would change the number of words and
    // fail here.
    EXPECT_EQ(static_cast<int>(out.size()), n);
    return out;
  }
  static bool has(const std::vector<std::string>& v, const std::string& e) {
    return std::find(v.begin(), v.end(), e) != v.end();
  }
};

// The ones digit of a square gives the file and 10 minus the tens digit the rank: 39 has tens
// digit 3, hence rank 7, while its 9 names no file. On 99 the writers differ: print_square falls
// back for both parts, print_square_name still gives rank 1.
TEST_F(notation_test, SquareWriters) {
  struct square_case {
    int square;
    const char *print_square, *print_square_name;
  } cases[] = {
      {A8, "a8", "a8"},
      {H1, "h1", "h1"},
      {E4, "e4", "e4"},
      {B7, "b7", "b7"},
      {G2, "g2", "g2"},
      // Off the board: print_square falls back to "a" and "8", print_square_name leaves the part out.
      {20, "a8", "8"},
      {99, "a8", "1"},
      {39, "a7", "7"},
      {5, "e8", "e"},
      {115, "e8", "e"},
  };
  for (const square_case& c : cases) {
    EXPECT_EQ(printed([&] { print_square(c.square); }), c.print_square) << c.square;
    EXPECT_EQ(printed([&] { print_square_name(c.square); }), c.print_square_name) << c.square;
    EXPECT_EQ(written_to_file([&](FILE* f) { write_square_name(c.square, f); }), c.print_square_name) << c.square;
  }
  // Room for two characters and the terminating NUL. The array is reused, so the border square
  // also shows that no earlier name comes back.
  char name[3];
  EXPECT_STREQ(square_name(E2, name), "e2");
  EXPECT_STREQ(square_name(H8, name), "h8");
  EXPECT_STREQ(square_name(20, name), "");  // a border square has no name
}

// Kinds 17 to 20 are 7 to 10 plus 10 and print in lower case after the equals sign, whereas the
// letter writer gives lower case for both groups. Kinds 0 and 6 write nothing.
TEST_F(notation_test, PromotionWriters) {
  struct promotion_case {
    int kind;
    const char *promotion, *letter;
  } cases[] = {
      {7, "=Q", "q"},  {8, "=R", "r"},  {9, "=B", "b"},  {10, "=N", "n"}, {17, "=q", "q"},
      {18, "=r", "r"}, {19, "=b", "b"}, {20, "=n", "n"}, {0, "", ""},     {6, "", ""},
  };
  for (const promotion_case& c : cases) {
    EXPECT_EQ(printed([&] { print_promotion(c.kind); }), c.promotion) << c.kind;
    EXPECT_EQ(written_to_file([&](FILE* f) { write_promotion_letter(c.kind, f); }), c.letter) << c.kind;
  }
}

// The e.p. square e6 is shown after the double step although no white pawn stands on d5 or f5 to
// capture there.
TEST_F(notation_test, BoardPictureAfterTwoMoves) {
  board_data p = read(START_FEN);
  play(&p, E2, E4);
  play(&p, E7, E5);
  EXPECT_EQ(printed([&] { output_board(&p); }),
            "\n 8   r  n  b  q  k  b  n  r "
            "\n 7   p  p  p  p  .  p  p  p "
            "\n 6   .  .  .  .  .  .  .  . "
            "\n 5   .  .  .  .  p  .  .  . "
            "\n 4   .  .  .  .  P  .  .  . "
            "\n 3   .  .  .  .  .  .  .  . "
            "\n 2   P  P  P  P  .  P  P  P "
            "\n 1   R  N  B  Q  K  B  N  R "
            "\n\n     A  B  C  D  E  F  G  H"
            "\nmove: 2, turn: white\n"
            "castling: KQkq, ep-file: e6\n");
}

// The move number printed is not the one in the FEN: move 30 with black to move prints 0. Without
// castling rights the field stays empty, and a missing e.p. square prints a dash followed by a
// blank.
TEST_F(notation_test, BoardPictureStatusLines) {
  struct status_case {
    const char* fen;
    const char* status;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 30", "\nmove: 0, turn: black\ncastling: Kq, ep-file: - \n"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "\nmove: 1, turn: white\ncastling: , ep-file: - \n"},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "\nmove: 0, turn: black\ncastling: , ep-file: d3\n"},
  };
  for (const status_case& c : cases) {
    const board_data p = read(c.fen);
    const std::string text = printed([&] { output_board(&p); });
    const std::string status = c.status;
    // The sizes are unsigned, so a shorter text would make the subtraction below wrap around; the
    // fatal check stops the test first.
    ASSERT_GE(text.size(), status.size());
    EXPECT_EQ(text.substr(text.size() - status.size()), status) << c.fen;
  }
}

// White pieces stand in square brackets and black ones in braces, so colour does not rest on
// letter case alone.
TEST_F(notation_test, LogBoardPicture) {
  const board_data p = read("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
  EXPECT_EQ(written_to_file([&](FILE* f) { write_board(f, p); }),
            "\n\n8    .  .  .  . {k} .  .  . "
            "\n\n7    .  .  .  .  .  .  .  . "
            "\n\n6    .  .  .  .  .  .  .  . "
            "\n\n5    .  .  .  .  .  .  .  . "
            "\n\n4    .  .  .  .  .  .  .  . "
            "\n\n3    .  .  .  .  .  .  .  . "
            "\n\n2    .  .  .  . [P] .  .  . "
            "\n\n1    .  .  .  . [K] .  . [R]"
            "\n\n     a  b  c  d  e  f  g  h \n\n");
}

TEST_F(notation_test, MoveListOfTheStartPosition) {
  std::vector<std::string> e = entries(START_FEN);
  // Sorting both lists leaves the generator free to choose its order, while a missing, extra or
  // repeated entry still fails.
  std::sort(e.begin(), e.end());
  std::vector<std::string> expected = {"a3", "a4", "b3", "b4", "c3", "c4", "d3",  "d4",  "e3",  "e4",
                                       "f3", "f4", "g3", "g4", "h3", "h4", "Na3", "Nc3", "Nf3", "Nh3"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(e, expected);
}

TEST_F(notation_test, MoveListMarksAndSpecialMoves) {
  struct list_case {
    const char* fen;
    std::vector<std::string> present;
  } cases[] = {
      // Capture with promotion, and promotions by a push (letter only).
      {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", {"e7xQd8+", "e7xRd8+", "e7xBd8", "e7xNd8", "Q+", "R+", "B", "N"}},
      // The back-rank mate and a check the king can answer.
      {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", {"Ra8#", "Ra7", "Kd2"}},
      // A queen move that stalemates.
      {"7k/8/8/6Q1/8/8/8/K7 w - - 0 1", {"Qg6S", "Qg7+", "Qd8+"}},
      // En passant lands on an empty square: only the destination is shown.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"d6", "e6", "Kd2"}},
      // Castling shows the king letter only; black pieces are lower case.
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"k", "rxa1+", "rxh1+", "kd8"}},
  };
  for (const list_case& c : cases) {
    const std::vector<std::string> e = entries(c.fen);
    // Entries must match whole, so a wanted "e7xBd8" also demands that no check mark follows: a
    // bishop on d8 does not attack h8, a queen there does. Moves not listed in the case are not
    // checked.
    for (const std::string& want : c.present) EXPECT_TRUE(has(e, want)) << c.fen << " lacks " << want;
  }
}

}  // namespace
