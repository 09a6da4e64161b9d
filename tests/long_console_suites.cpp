// Both perft suites to their full depths through the console's "testmovegen" (run with `ctest -L long`).
#include <gtest/gtest.h>

#include <string>

#include "pipe_session.h"

namespace {

void expect_no_failure(const std::string& setup, const std::string& suite) {
  mivo_test::scratch_dir dir;
  const std::string out = mivo_test::run_script(
      dir.path(), setup + "testmovegen " + std::string(MIVO_PERFT_DIR) + "/" + suite + "\nquit\n");
  EXPECT_NE(out.find("\n0 position(s) failed\n"), std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_EQ(mivo_test::count_of(out, ", FALSE"), 0);
  EXPECT_GT(mivo_test::count_of(out, ", OK"), 400);
}

TEST(LongConsoleSuites, Standard) { expect_no_failure("", "standard.epd"); }
TEST(LongConsoleSuites, Chess960) { expect_no_failure("setoption name UCI_Chess960 value true\n", "chess960.epd"); }

}  // namespace
