/*
 * Checks that the terminal backend refuses to start, with a readable message, when standard input
 * is not a terminal; the fixture puts /dev/null in its place and restores it afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "console/terminal.h"

namespace {

// Standard input replaced by a file for the length of a test.
class NoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // This duplicate keeps the old input open while its descriptor is replaced.
    saved_ = dup(STDIN_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  void TearDown() override {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  int saved_ = -1;
};

TEST_F(NoTerminal, TheBackendRefusesToStartAndSaysWhy) {
  try {
    TerminalPlatform terminal;
    FAIL() << "the backend started without a terminal";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("must be a terminal"), std::string::npos) << e.what();
  }
}

}  // namespace
