// The record file against an unlucky or hostile world: the system time set
// while a line is typed, records behind symbolic and hard links, in a
// directory the person may not write, two tutors on one record, a save that
// fails or is killed half-way, and names with control characters in them.

#include "shell/record.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <thread>

#include "files_fixture.h"
#include "tutor_fixture.h"

using testsupport::row;
using testsupport::text;

namespace {

// Types the letter drill "j j j ... j" (77 keys, 39 words) in ms of timing,
// calling between(k, i) before the i-th key after the first, so that a test
// can put something in the middle of the line.
void typeDrill(ScriptedPlatform& k, uint32_t ms,
               const std::function<void(ScriptedPlatform&, int)>& between = {}) {
  k.key('2').key('j').key(kEnter);
  k.key('j');
  ms += 50;  // the watch starts after the 50 ms beep of the first key
  for (int i = 1; i < 77; ++i) {
    if (between) between(k, i);
    k.key(i % 2 ? ' ' : 'j', i == 76 ? ms - 75 * (ms / 76) : ms / 76);
  }
}

// The row of the screen that holds a text, or "" when none does.
std::string rowWith(std::string_view text) {
  for (int y = 1; y <= 25; ++y)
    if (row(y).find(text) != std::string::npos) return row(y);
  return {};
}

class RecordTest : public FilesTest {
 protected:
  // The record's content after a save of this run.
  RecordSave save(const std::string& name, int16_t position, uint32_t known, uint32_t spent,
                  const RecordSaveOptions& options = {}) {
    return saveRecord(path(name), position, known, spent, options);
  }
};

// The system time set back 2 s and forward an hour while the drill line is
// typed in 10 s: the score and the total count the 10 s only.
TEST_F(RecordTest, LineTypedAcrossCalendarStepsCountsItsRealSeconds) {
  write("vx.rec", "1 100\n");
  toMenu(keys());
  typeDrill(keys(), 10000, [](ScriptedPlatform& k, int i) {
    if (i == 20) k.stepCalendar(-2000);
    if (i == 50) k.stepCalendar(3'600'000);
  });
  keys().key(' ');  // the score, read while the tutor waits for the next key
  std::string score;
  keys().action([&] { score = rowWith("Keys/min:"); });
  keys().key(kEsc).key(kEsc);
  exitFromMenu(keys());
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  // 77 keys and 39 words in 10 s.
  EXPECT_NE(score.find("Keys/min: 462  Accuracy: 100%  WPM: 234"), std::string::npos) << score;
  EXPECT_EQ(read("vx.rec"), "1 110\n");
}

// The whole tutor with its record behind a link: the run's seconds reach
// the file, and the link is still a link.
TEST_F(RecordTest, TutorSavesThroughALink) {
  write("real.rec", "2 100\n");
  std::filesystem::create_symlink("real.rec", dir / "vx.rec");
  toMenu(keys());
  typeDrill(keys(), 10000);
  keys().key(' ').key(kEsc).key(kEsc);
  exitFromMenu(keys());
  run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(read("real.rec"), "2 110\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "vx.rec"));
}

// Two tutors started on a record of 100 seconds, saving in either order:
// both runs' seconds are kept, and the course line is the last saver's.
TEST_F(RecordTest, TwoTutorsSavingInEitherOrderKeepBothRunsSeconds) {
  struct Save {
    int16_t position;
    uint32_t spent;
  };
  const Save a{3, 10}, b{5, 20};
  struct Case {
    const char* name;
    Save first, second;
    std::string between, after;
  } cases[] = {
      {"a then b", a, b, "3 110\n", "5 130\n"},
      {"b then a", b, a, "5 120\n", "3 130\n"},
  };
  for (const auto& c : cases) {
    write("vx.rec", "1 100\n");
    // Both read 100 at their start.
    const RecordSave first = save("vx.rec", c.first.position, 100, c.first.spent);
    EXPECT_EQ(read("vx.rec"), c.between) << c.name;
    const RecordSave second = save("vx.rec", c.second.position, 100, c.second.spent);
    EXPECT_EQ(read("vx.rec"), c.after) << c.name;
    EXPECT_TRUE(first.written && second.written);
    EXPECT_EQ(second.totalSeconds, 130u);
  }
}

// The whole tutor, with another tutor on the same record saving its 10
// seconds while this one practises, and saving after this one has left.
TEST_F(RecordTest, TwoWholeTutorsOnOneRecord) {
  write("vx.rec", "1 100\n");
  toMenu(keys());
  keys().action([this] { saveRecord(path("vx.rec"), 7, 100, 10); });
  typeDrill(keys(), 20000);
  keys().key(' ').key(kEsc).key(kEsc);
  const std::string spent = "You spent 0 Hr 0 Min 20 Sec typing this time.";
  std::string shown;
  keys()
      .key(kEsc)
      .action([&] { shown = text(15, 10, static_cast<int>(spent.size())); })
      .key(' ')
      .key(' ');
  run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(read("vx.rec"), "1 130\n");
  EXPECT_EQ(shown, spent);

  // The other way round: this tutor leaves first, the other saves after it.
  write("vx.rec", "1 100\n");
  ScriptedConsole fresh;
  toMenu(fresh.script());
  typeDrill(fresh.script(), 20000);
  fresh.script().key(' ').key(kEsc).key(kEsc).key(kEsc).key(' ').key(' ');
  run(files());
  EXPECT_EQ(read("vx.rec"), "1 120\n");
  EXPECT_TRUE(saveRecord(path("vx.rec"), 7, 100, 10).written);
  EXPECT_EQ(read("vx.rec"), "7 130\n");
}

// Tutors saving at the same moment, many times over: without the lock, one
// of two saves that read the same total loses the other's seconds.
TEST_F(RecordTest, SimultaneousSavesLoseNoSecond) {
  write("vx.rec", "1 100\n");
  constexpr int kTutors = 4, kSaves = 25;
  std::vector<pid_t> children;
  for (int i = 0; i < kTutors; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int s = 0; s < kSaves; ++s) {
        const RecordSave saved = saveRecord(path("vx.rec"), static_cast<int16_t>(i + 1), 0, 1);
        if (!saved.written) std::cerr << "save failed: " << saved.reason << "\n";
        ok = saved.written && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int16_t position = 0;
  uint32_t total = 0;
  readRecord(path("vx.rec"), position, total);
  EXPECT_EQ(total, 100u + kTutors * kSaves);
  EXPECT_TRUE(leftoversIn(dir).empty());
}

// A save that fails when the program is interrupted: nothing on the
// screen, and on standard error (once the terminal is given back) the
// record's name, the system's reason and the seconds of the run not saved.
TEST_F(RecordTest, FailedSaveOnASignalIsReportedOnStandardError) {
  std::filesystem::create_directory(dir / "gone");
  std::filesystem::create_directory(dir / "a-directory.rec");
  std::filesystem::create_symlink("loop.rec", dir / "loop.rec");
  struct Case {
    std::string record;
    std::string reason;
  } cases[] = {
      {path("gone/vx.rec"), std::strerror(ENOENT)},  // its directory removed while practising
      {path("a-directory.rec"), std::strerror(EISDIR)},
      {"/dev/full", "Not a plain file"},
      {path("loop.rec"), std::strerror(ELOOP)},
  };
  for (const auto& c : cases) {
    write("gone/vx.rec", "2 100\n");
    ScriptedConsole fresh;
    toMenu(fresh.script());
    fresh.script().key('2').key('j').key(kEnter);
    fresh.script().key('j').key(' ', 4000).key('j', 3000);
    fresh.script().action([this] { std::filesystem::remove_all(dir / "gone"); });
    fresh.script().interrupt(SIGTERM, 500);
    auto args = files();
    args[3] = c.record;
    const auto result = run(args);
    EXPECT_FALSE(ended) << c.record;
    EXPECT_EQ(result.status, 128 + SIGTERM);
    // The record's line comes first; a statistics store that failed in the
    // same place adds its own line after it.
    const std::string firstLine = result.message.substr(0, result.message.find('\n'));
    EXPECT_EQ(firstLine, "morvane: can not write record file '" + c.record + "': " + c.reason +
                             "; 7 seconds of this run not saved")
        << c.record;
    std::filesystem::create_directory(dir / "gone");
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a-directory.rec"));
}

// At Exit the screen's message stays as it always was; the reason follows
// on standard error, and the status is 1: a file could not be written.
TEST_F(RecordTest, FailedSaveAtExitGivesTheReasonAfterTheScreens) {
  std::filesystem::create_directory(dir / "gone");
  write("gone/vx.rec", "2 100\n");
  toMenu(keys());
  keys().action([this] { std::filesystem::remove_all(dir / "gone"); });
  keys().key(kEsc);
  auto args = files();
  args[3] = path("gone/vx.rec");
  run(args);
  EXPECT_TRUE(ended);
  EXPECT_EQ(text(1, 1, 33), "Error: can not write record file.");

  ScriptedConsole fresh;
  exitFromMenu(toMenu(fresh.script())).key(' ');
  const auto result = run(args);
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message, "morvane: can not write record file '" + path("gone/vx.rec") + "': " +
                                std::strerror(ENOENT) + "; 0 seconds of this run not saved");
}

// Names with control characters reach standard error as escapes: a
// template name that would retitle the window, a record name that would
// clear the screen.
TEST_F(RecordTest, NamesWithControlCharactersAreShownHarmlessly) {
  const std::string hostile = "\033]0;owned\a\033[2J";
  auto args = files();
  args[2] = path(hostile + ".key");
  const auto result = run(args);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message,
            "Error: " + path("") +
                "\\033]0;owned\\a\\033[2J.key can not open keyboard template --Quit now");
  EXPECT_EQ(result.message.find('\033'), std::string::npos);

  ScriptedConsole fresh;
  toMenu(fresh.script()).interrupt(SIGHUP);
  args = files();
  args[3] = path("no-such-dir/" + hostile + ".rec");
  const auto interrupted = run(args);
  EXPECT_EQ(interrupted.status, 128 + SIGHUP);
  EXPECT_NE(interrupted.message.find("no-such-dir/\\033]0;owned\\a\\033[2J.rec'"),
            std::string::npos)
      << interrupted.message;
  EXPECT_EQ(interrupted.message.find('\033'), std::string::npos);
  EXPECT_EQ(interrupted.message.find('\a'), std::string::npos);
}

}  // namespace
