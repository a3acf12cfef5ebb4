#pragma once
// Runs the whole tutor from its command line on the scripted backend, with
// small fixture files in a temporary directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "keyboard/keytable.h"
#include "shell/program.h"
#include "stats/store.h"
#include "support/screen_expect.h"
#include "support/scripted_keys.h"
#include "support/temp_folder.h"

// Keys a to z on two rows, one finger each, and ten bar colours.
inline constexpr const char* kSmallTemplate =
    "0 1 2 3\n"
    "13 97 65 4 98 66 1 99 67 2 100 68 2 101 69 2 102 70 1 103 71 1 104 72 6 105 73 7\n"
    "   106 74 6 107 75 7 108 76 8 109 77 6\n"
    "   14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14\n"
    "13 110 78 6 111 79 8 112 80 9 113 81 4 114 82 1 115 83 3 116 84 1 117 85 6\n"
    "   118 86 1 119 87 3 120 88 3 121 89 6 122 90 4\n"
    "   10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10\n"
    "0 0\n"
    "2 3 4 5 6 7 10 11 12 13\n";

class TutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetKeyTable();
    write("uk.key", kSmallTemplate);
    write("vx.txt", "the sample line\n");
    write("vxcourse.txt", "first course line\nsecond course line\nthird course line\n");
  }
  void TearDown() override { resetKeyTable(); }

  std::string path(const std::string& name) const { return folder.file(name); }
  void write(const std::string& name, const std::string& content) const {
    folder.write(name, content);
  }
  std::string read(const std::string& name) const { return folder.read(name); }
  bool exists(const std::string& name) const { return folder.exists(name); }

  // The four file arguments for the fixture files, then any more.
  std::vector<std::string> files(std::vector<std::string> more = {}) const {
    std::vector<std::string> args = {path("vx.txt"), path("vxcourse.txt"), path("uk.key"),
                                     path("vx.rec")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Runs the tutor; ended is set when the script ran out before the end.
  ProgramResult run(const std::vector<std::string>& args) {
    ended = false;
    try {
      return runTutor(args);
    } catch (const ScriptEnd&) {
      ended = true;
      return {-1, {}};
    }
  }

  ScriptedPlatform& keys() { return console.script(); }

  // Earlier practice, stored beside the record: every letter typed well
  // but e, slow at 600 ms.
  void storeEarlierPractice() const {
    stats::Store earlier(path("vx.db"));
    stats::LineRecord line;
    line.mode = "sentence";
    line.keys = 26 * 20;
    for (char c = 'a'; c <= 'z'; ++c)
      for (int i = 0; i < 20; ++i) {
        const auto code = static_cast<uint8_t>(c);
        line.strikes.push_back({code, code, c == 'e' ? 600u : 150u});
      }
    earlier.recordLine(line);
    ASSERT_FALSE(earlier.failed()) << earlier.failure();
  }

  ScriptedConsole console;
  testsupport::TempFolder folder{"shell"};
  const std::filesystem::path dir = folder.path();
  bool ended = false;
};
