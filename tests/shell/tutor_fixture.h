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
#include "support/line_record.h"
#include "support/screen_expect.h"
#include "support/scripted_keys.h"
#include "support/small_keyboard.h"
#include "support/temp_folder.h"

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
    std::string letters;
    for (char c = 'a'; c <= 'z'; ++c) letters += std::string(20, c);
    stats::LineRecord line = testsupport::lineOf({.sample = letters, .when = 0, .seconds = 0});
    for (stats::KeyStrike& s : line.strikes) s.ms = s.expected == 'e' ? 600u : 150u;
    earlier.recordLine(line);
    ASSERT_FALSE(earlier.failed()) << earlier.failure();
  }

  ScriptedConsole console;
  testsupport::TempFolder folder{"shell"};
  const std::filesystem::path dir = folder.path();
  bool ended = false;
};
