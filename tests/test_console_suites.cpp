// The perft suites through the console's own "testmovegen", as a user runs them: standard chess, and Chess960
// after "setoption name UCI_Chess960 value true". Each suite line is cut after its depth-3 entry so that the
// whole run stays quick; the long test runs the files as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pipe_session.h"

namespace {

struct trimmed_suite {
  std::string text;
  int positions = 0;
};

// The suite's lines, each cut after its ";D3 <count>" entry.
trimmed_suite trim_to_depth3(const std::string& name) {
  std::ifstream in(std::string(MIVO_PERFT_DIR) + "/" + name);
  trimmed_suite out;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t d3 = line.find(";D3 ");
    if (d3 == std::string::npos) continue;
    const std::size_t end = line.find(' ', d3 + 4);
    out.text += line.substr(0, end) + "\n";
    ++out.positions;
  }
  return out;
}

void expect_suite_passes(const std::string& suite_name, const std::string& setup) {
  const trimmed_suite suite = trim_to_depth3(suite_name);
  ASSERT_GT(suite.positions, 50) << "suite not read: " << suite_name;
  mivo_test::scratch_dir dir;
  dir.write("suite.epd", suite.text);
  const std::string out = mivo_test::run_script(dir.path(), setup + "testmovegen suite.epd\nquit\n");
  const std::string summary = "tested " + std::to_string(suite.positions) + " different position(s) and made " +
                              std::to_string(3 * suite.positions) + " perft call(s)\n0 position(s) failed\n";
  EXPECT_NE(out.find(summary), std::string::npos) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  EXPECT_EQ(mivo_test::count_of(out, ", FALSE"), 0);
  EXPECT_EQ(mivo_test::count_of(dir.read("log_epd.txt"), ", OK"), 3 * suite.positions);
}

TEST(ConsoleSuites, StandardToDepth3) { expect_suite_passes("standard.epd", ""); }

TEST(ConsoleSuites, Chess960ToDepth3) {
  expect_suite_passes("chess960.epd", "setoption name UCI_Chess960 value true\n");
}

// Without the switch the Chess960 castling letters name no rights, so positions whose counts depend on castling
// fail: the switch really changes the console's rules.
// Without the switch the Chess960 castling letters are refused, not read as standard rights and miscounted.
TEST(ConsoleSuites, Chess960SuiteIsRefusedWithoutTheSwitch) {
  const trimmed_suite suite = trim_to_depth3("chess960.epd");
  mivo_test::scratch_dir dir;
  dir.write("suite.epd", suite.text);
  const std::string out = mivo_test::run_script(dir.path(), "testmovegen suite.epd\nquit\n");
  EXPECT_GT(mivo_test::count_of(out, "Illegal FEN: castling: "), 0);
  EXPECT_EQ(mivo_test::count_of(out, ", FALSE"), 0);
}

TEST(ConsoleSuites, SetoptionAnswers) {
  mivo_test::scratch_dir dir;
  const std::string out = mivo_test::run_script(
      dir.path(), "setoption name UCI_Chess960 value true\nsetoption name UCI_Chess960 value false\n"
                  "setoption name Hash value 16\nquit\n");
  EXPECT_NE(out.find("\nUCI_Chess960: true\n"), std::string::npos);
  EXPECT_NE(out.find("\nUCI_Chess960: false\n"), std::string::npos);
  EXPECT_NE(out.find("\nthe console knows only: setoption name UCI_Chess960 value true|false\n"), std::string::npos);
}

}  // namespace
