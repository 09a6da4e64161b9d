// The buffered reader of standard input, fed through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "uci/input.h"

namespace {

// A pipe whose read end is the reader's descriptor; the test writes into the other end.
struct input_test : ::testing::Test {
  int fds[2] = {-1, -1};
  void SetUp() override {
    ASSERT_EQ(::pipe(fds), 0);
    reset_input_for_tests(fds[0]);
  }
  void TearDown() override {
    close_writer();
    ::close(fds[0]);
    reset_input_for_tests(0);
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  // Every line read_line hands out until the end of input.
  static std::vector<std::string> drain(std::size_t max_len) {
    std::vector<std::string> lines;
    std::string line;
    while (read_line(line, max_len)) lines.push_back(line);
    return lines;
  }
};

TEST_F(input_test, LinesPiecesAndTheLastUnterminatedLine) {
  struct split_case {
    std::string bytes;
    std::size_t max_len;
    std::vector<std::string> lines;
  } cases[] = {
      {"quit\n", 249, {"quit"}},
      {"a\n\nb c\n", 249, {"a", "", "b c"}},
      {"isready\r\nuci\r\n", 4111, {"isready", "uci"}},
      {"no line feed", 249, {"no line feed"}},
      {"", 249, {}},
      // A line of exactly the limit is one line (its CR LF end too); a longer one is discarded whole and arrives as
      // one empty line, also when the input ends in it.
      {std::string(249, 'x') + "\n", 249, {std::string(249, 'x')}},
      {std::string(249, 'x') + "\r\n", 249, {std::string(249, 'x')}},
      {std::string(250, 'y') + "\nfen\n", 249, {"", "fen"}},
      {std::string(600, 'z') + "\n", 249, {""}},
      {std::string(10000, 'z') + "isready\nquit\n", 4111, {"", "quit"}},
      {"uci\n" + std::string(300, 'w'), 249, {"uci", ""}},
      // NUL bytes and bytes above 127 are carried through untouched.
      {std::string("a\0b\n\xff\xfe\x80\n", 8), 249, {std::string("a\0b", 3), "\xff\xfe\x80"}},
  };
  for (const split_case& c : cases) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    reset_input_for_tests(p[0]);
    ASSERT_EQ(::write(p[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    ::close(p[1]);
    EXPECT_EQ(drain(c.max_len), c.lines) << c.bytes.substr(0, 40);
    EXPECT_TRUE(input_exhausted());
    take_discarded_length();
    ::close(p[0]);
  }
}

// The length of a discarded line is told once, when its empty line has been handed out.
TEST_F(input_test, DiscardedLineLengthIsToldOnce) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  reset_input_for_tests(p[0]);
  const std::string bytes = std::string(5000, 'x') + "\r\nisready\n";
  ASSERT_EQ(::write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(p[1]);
  std::string line;
  EXPECT_EQ(take_discarded_length(), 0u);
  ASSERT_TRUE(read_line(line, 1000));
  EXPECT_EQ(line, "");
  EXPECT_EQ(take_discarded_length(), 5001u);  // the carriage return belongs to the dropped line
  EXPECT_EQ(take_discarded_length(), 0u);
  ASSERT_TRUE(read_line(line, 1000));
  EXPECT_EQ(line, "isready");
  EXPECT_EQ(take_discarded_length(), 0u);
  ::close(p[0]);
}

TEST_F(input_test, LongInputLargerThanThePipeIsReadWhole) {
  // 200 KB cannot sit in a pipe at once: a child writes it while the reader takes it line by line. The read
  // end is non-blocking, so the reader also has to wait whenever it has drained the pipe.
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  const std::string line(999, 'k');
  const int count = 200;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    for (int i = 0; i < count; ++i) {
      const std::string out = line + "\n";
      if (::write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) ::_exit(1);
    }
    ::_exit(0);
  }
  close_writer();
  const std::vector<std::string> lines = drain(4111);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
  for (const std::string& l : lines) EXPECT_EQ(l, line);
}

TEST_F(input_test, PollNeverBlocksAndLosesNothing) {
  std::string line;
  EXPECT_FALSE(poll_line(line, 249));  // nothing written yet
  send("sto");
  EXPECT_FALSE(poll_line(line, 249));  // half a line is not a line yet
  send("p\ngo depth 3\n");
  ASSERT_TRUE(poll_line(line, 249));
  EXPECT_EQ(line, "stop");
  // The second line stays buffered for whoever reads next.
  ASSERT_TRUE(read_line(line, 249));
  EXPECT_EQ(line, "go depth 3");
  EXPECT_FALSE(poll_line(line, 249));
  EXPECT_FALSE(input_exhausted());
  send("last");
  close_writer();
  ASSERT_TRUE(poll_line(line, 249));  // at the end of input the unterminated rest counts
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(input_exhausted());
  EXPECT_FALSE(poll_line(line, 249));
  EXPECT_FALSE(read_line(line, 249));
}

TEST_F(input_test, PollOnANonBlockingDescriptor) {
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  std::string line;
  EXPECT_FALSE(poll_line(line, 4111));
  send("stop\n");
  ASSERT_TRUE(poll_line(line, 4111));
  EXPECT_EQ(line, "stop");
  EXPECT_FALSE(poll_line(line, 4111));
  EXPECT_FALSE(input_exhausted());
}

TEST_F(input_test, DeferredLinesComeFirstInOrder) {
  send("position startpos\n");
  std::string line;
  defer_line("isready");
  defer_line("go");
  // The poll does not hand deferred lines back; it goes on with the input.
  ASSERT_TRUE(poll_line(line, 4111));
  EXPECT_EQ(line, "position startpos");
  send("quit\n");
  close_writer();
  EXPECT_EQ(drain(4111), (std::vector<std::string>{"isready", "go", "quit"}));
}

}  // namespace
