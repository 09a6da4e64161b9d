// Full games against a reference engine at its lowest skill level, under real clocks, refereed move by move by
// scripts/referee.py: no illegal move, no time loss, no stray output, no crash and no hang of the engine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const char* const REFERENCE_ENGINE = "/usr/games/stockfish";

int referee(int games, int time_ms, int inc_ms) {
  const std::string command = std::string("python3 ") + MIVO_SOURCE_DIR + "/scripts/referee.py --mivo " + MIVO_BINARY +
                              " --opponent " + REFERENCE_ENGINE + " --oracle " + REFERENCE_ENGINE + " --skill 0" +
                              " --games " + std::to_string(games) + " --time " + std::to_string(time_ms) + " --inc " +
                              std::to_string(inc_ms);
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RefereedGames : public testing::Test {
 protected:
  void SetUp() override {
    if (access(REFERENCE_ENGINE, X_OK) != 0) GTEST_SKIP() << REFERENCE_ENGINE << " is not installed";
    if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "python3 is not available";
  }
};

TEST_F(RefereedGames, OneSecondPlusTenMilliseconds) { EXPECT_EQ(referee(8, 1000, 10), 0); }

TEST_F(RefereedGames, TenSecondsPlusHundredMilliseconds) { EXPECT_EQ(referee(4, 10000, 100), 0); }

}  // namespace
