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

#include "tutor_fixture.h"

using testsupport::row;
using testsupport::text;

namespace {

// Types the letter drill "j j j ... j" (77 keys, 39 words) in ms of timing,
// calling between(k, i) before the i-th key after the first, so that a test
// can put something in the middle of the line.
void typeDrill(ScriptedPlatform& k, uint32_t ms,
               const std::function<void(ScriptedPlatform&, int)>& between = {}) {
  k.key('2').key('j').key(13);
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

std::vector<std::string> leftoversIn(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".morvane-record-", 0) == 0) out.push_back(name);
  }
  return out;
}

struct stat statOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Runs fn in a child process and gives its exit status (or 128 + signal).
int inChild(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 1;
    try {
      status = fn();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RecordTest : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    // A tutor run by another person (nobody) must reach the directory.
    std::filesystem::permissions(dir, std::filesystem::perms::all &
                                          ~std::filesystem::perms::others_write &
                                          ~std::filesystem::perms::group_write);
  }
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
  toMenu();
  typeDrill(keys(), 10000, [](ScriptedPlatform& k, int i) {
    if (i == 20) k.stepCalendar(-2000);
    if (i == 50) k.stepCalendar(3'600'000);
  });
  keys().key(' ');  // the score, read while the tutor waits for the next key
  std::string score;
  keys().action([&] { score = rowWith("Keys/min:"); });
  keys().key(27).key(27);
  exitFromMenu();
  const auto result = run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  // 77 keys and 39 words in 10 s.
  EXPECT_NE(score.find("Keys/min: 462  Accuracy: 100%  WPM: 234"), std::string::npos) << score;
  EXPECT_EQ(read("vx.rec"), "1 110\n");
}

// A record behind symbolic links: the file they name is updated and every
// link stays a link; a loop of links is an error that changes nothing.
TEST_F(RecordTest, SymbolicLinksAreFollowedToTheFileTheyName) {
  std::filesystem::create_directories(dir / "data" / "deep");
  write("data/deep/real.rec", "4 100\n");
  std::filesystem::create_symlink("data/deep/real.rec", dir / "one.rec");
  std::filesystem::create_symlink(dir / "data" / "hop.rec", dir / "chain.rec");  // absolute
  std::filesystem::create_symlink("deep/real.rec", dir / "data" / "hop.rec");  // relative to data/
  std::filesystem::create_symlink("data/fresh.rec", dir / "dangling.rec");
  std::filesystem::create_symlink("loop-b.rec", dir / "loop-a.rec");
  std::filesystem::create_symlink("loop-a.rec", dir / "loop-b.rec");

  EXPECT_TRUE(save("one.rec", 5, 100, 10).written);
  EXPECT_EQ(read("data/deep/real.rec"), "5 110\n");
  EXPECT_TRUE(save("chain.rec", 6, 0, 5).written);
  EXPECT_EQ(read("data/deep/real.rec"), "6 115\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "one.rec"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.rec"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "data" / "hop.rec"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "one.rec"), "data/deep/real.rec");

  // A link to a record not made yet makes it where the link points.
  EXPECT_TRUE(save("dangling.rec", 1, 0, 3).written);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.rec"));
  EXPECT_EQ(read("data/fresh.rec"), "1 3\n");

  const RecordSave loop = save("loop-a.rec", 1, 0, 3);
  EXPECT_FALSE(loop.written);
  EXPECT_EQ(loop.reason, std::strerror(ELOOP));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-a.rec"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-b.rec"));
  EXPECT_TRUE(leftoversIn(dir).empty());
  EXPECT_TRUE(leftoversIn(dir / "data" / "deep").empty());
}

// The whole tutor with its record behind a link: the run's seconds reach
// the file, and the link is still a link.
TEST_F(RecordTest, TutorSavesThroughALink) {
  write("real.rec", "2 100\n");
  std::filesystem::create_symlink("real.rec", dir / "vx.rec");
  toMenu();
  typeDrill(keys(), 10000);
  keys().key(' ').key(27).key(27);
  exitFromMenu();
  run(files());
  EXPECT_FALSE(ended);
  EXPECT_EQ(read("real.rec"), "2 110\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "vx.rec"));
}

// A hard-linked record is written in place: every name sees the new
// record, it is the same file, and a longer old content is cut off.
TEST_F(RecordTest, HardLinkedRecordIsWrittenInPlace) {
  write("vx.rec", "3 100      \n");
  std::filesystem::create_hard_link(dir / "vx.rec", dir / "other.rec");
  const struct stat before = statOf(dir / "vx.rec");
  EXPECT_TRUE(save("vx.rec", 4, 100, 5).written);
  EXPECT_EQ(read("vx.rec"), "4 105\n");
  EXPECT_EQ(read("other.rec"), "4 105\n");
  const struct stat after = statOf(dir / "vx.rec");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_TRUE(leftoversIn(dir).empty());
}

// A replaced record keeps its mode, and as root its owner and group too: a
// run as root on another person's record leaves it theirs.
TEST_F(RecordTest, ReplacedRecordKeepsOwnerGroupAndMode) {
  write("vx.rec", "1 100\n");
  ::chmod(path("vx.rec").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path("vx.rec").c_str(), 65534, 65534), 0);
  }
  const struct stat before = statOf(dir / "vx.rec");
  EXPECT_TRUE(save("vx.rec", 2, 100, 5).written);
  EXPECT_EQ(read("vx.rec"), "2 105\n");
  const struct stat after = statOf(dir / "vx.rec");
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (!root) std::cout << "[   NOTE   ] the owner kept by a run as root is tried only as root\n";

  // A new record gets the mode of any new file (0666 less the umask).
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(save("new.rec", 1, 0, 7).written);
  ::umask(mask);
  EXPECT_EQ(read("new.rec"), "1 7\n");
  EXPECT_EQ(statOf(dir / "new.rec").st_mode & 07777, 0644u);
}

// A save by a person who may write the record but not its directory, and
// one by a person who may write a record someone else owns: neither can be
// a replace, both are written in place, the same file with its owner. As
// root this runs as nobody; with no such user it is skipped.
TEST_F(RecordTest, RecordInADirectoryThePersonCanNotWrite) {
  std::filesystem::create_directory(dir / "ro");
  write("ro/vx.rec", "3 100\n");
  write("ro/theirs.rec", "8 50\n");
  ::chmod(path("ro/theirs.rec").c_str(), 0666);
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  const bool root = uid == 0;
  if (root) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "as root, and no ordinary user (nobody) to run as";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    ASSERT_EQ(::chown(path("ro/vx.rec").c_str(), uid, gid), 0);
  }
  ::chmod(path("ro").c_str(), 0555);
  const struct stat before = statOf(dir / "ro" / "vx.rec");
  const struct stat theirsBefore = statOf(dir / "ro" / "theirs.rec");

  const int status = inChild([&] {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
      return 10;
    if (::access(path("ro").c_str(), W_OK) == 0) return 11;  // the directory must not be writable
    if (!saveRecord(path("ro/vx.rec"), 4, 100, 25).written) return 12;
    if (!saveRecord(path("ro/theirs.rec"), 9, 50, 1).written) return 13;
    return 0;
  });
  ::chmod(path("ro").c_str(), 0755);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(read("ro/vx.rec"), "4 125\n");
  EXPECT_EQ(read("ro/theirs.rec"), "9 51\n");
  const struct stat after = statOf(dir / "ro" / "vx.rec");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(statOf(dir / "ro" / "theirs.rec").st_ino, theirsBefore.st_ino);
  EXPECT_EQ(statOf(dir / "ro" / "theirs.rec").st_uid, theirsBefore.st_uid);
  EXPECT_TRUE(leftoversIn(dir / "ro").empty());

  // A person who may write the directory but does not own the world-writable
  // record: a new file could not be given its owner, so it is written over.
  if (root) {
    ::chmod(path("ro").c_str(), 0777);
    const int again = inChild([&] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return 10;
      return saveRecord(path("ro/theirs.rec"), 2, 0, 1).written ? 0 : 12;
    });
    ::chmod(path("ro").c_str(), 0755);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(read("ro/theirs.rec"), "2 52\n");
    EXPECT_EQ(statOf(dir / "ro" / "theirs.rec").st_ino, theirsBefore.st_ino);
    EXPECT_EQ(statOf(dir / "ro" / "theirs.rec").st_uid, 0u);
  }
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
  toMenu();
  keys().action([this] { saveRecord(path("vx.rec"), 7, 100, 10); });
  typeDrill(keys(), 20000);
  keys().key(' ').key(27).key(27);
  const std::string spent = "You spent 0 Hr 0 Min 20 Sec typing this time.";
  std::string shown;
  keys()
      .key(27)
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
  fresh.script().key(' ').key(' ');
  typeDrill(fresh.script(), 20000);
  fresh.script().key(' ').key(27).key(27).key(27).key(' ').key(' ');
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

// A lock held by some other program for good does not keep the tutor from
// saving: after the wait it saves without the lock.
TEST_F(RecordTest, LockHeldByAnotherProgramDelaysTheSaveOnly) {
  write("vx.rec", "1 100\n");
  const int fd = ::open(path("vx.rec").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  RecordSaveOptions options;
  options.lockWaitMs = 100;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(save("vx.rec", 2, 100, 5, options).written);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ::close(fd);
  EXPECT_EQ(read("vx.rec"), "2 105\n");
}

// Temporary files that earlier saves left (killed half-way) are removed at
// the next save; files of other names, links, directories and a temporary
// file that a save now running holds are left alone.
TEST_F(RecordTest, LeftoversOfEarlierSavesAreRemoved) {
  write("vx.rec", "1 100\n");
  write(".morvane-record-AbC123", "1 50\n");
  write(".morvane-record-zz9ZZ0", "");
  write(".morvane-record-held01", "1 60\n");
  const std::vector<std::string> kept = {".morvane-record-AbC12", ".morvane-record-AbC1234",
                                         ".morvane-record-AbC12-", "morvane-record-AbC123",
                                         ".morvane-record-AbC123.bak"};
  for (const auto& name : kept) write(name, "keep\n");
  std::filesystem::create_directory(dir / ".morvane-record-Dir001");
  write("target", "keep\n");
  std::filesystem::create_symlink("target", dir / ".morvane-record-Link01");
  const int held = ::open(path(".morvane-record-held01").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  for (const bool unnamed : {true, false}) {
    RecordSaveOptions options;
    options.unnamedTemporary = unnamed;
    EXPECT_TRUE(save("vx.rec", 2, 100, 5, options).written);
  }
  ::close(held);
  EXPECT_EQ(read("vx.rec"), "2 110\n");
  EXPECT_FALSE(exists(".morvane-record-AbC123"));
  EXPECT_FALSE(exists(".morvane-record-zz9ZZ0"));
  EXPECT_TRUE(exists(".morvane-record-held01"));
  for (const auto& name : kept) EXPECT_EQ(read(name), "keep\n") << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".morvane-record-Dir001"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".morvane-record-Link01"));
  EXPECT_EQ(read("target"), "keep\n");

  EXPECT_TRUE(isRecordTemporary(".morvane-record-aZ0b9Y"));
  EXPECT_FALSE(isRecordTemporary(".morvane-record-aZ0b9"));
  EXPECT_FALSE(isRecordTemporary(".morvane-record-aZ0_9Y"));
}

// Saves killed at random moments, with an unnamed and with a named
// temporary file: the record is always one whole line, and after the next
// save no temporary file is left.
TEST_F(RecordTest, KilledSavesLeaveAWholeRecordAndNoLeftover) {
  std::mt19937 random(20261224);
  for (const bool unnamed : {true, false}) {
    write("vx.rec", "1 100\n");
    RecordSaveOptions options;
    options.unnamedTemporary = unnamed;
    int leftAfterKill = 0;
    constexpr int kTrials = 100;
    for (int trial = 0; trial < kTrials; ++trial) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) saveRecord(path("vx.rec"), 1, 0, 1, options);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      const std::string content = read("vx.rec");
      ASSERT_TRUE(std::regex_match(content, std::regex("1 [0-9]+\n")))
          << "trial " << trial << ": '" << content << "'";
      leftAfterKill += static_cast<int>(leftoversIn(dir).size());
    }
    std::cout << "[   NOTE   ] " << (unnamed ? "unnamed" : "named")
              << " temporary: " << leftAfterKill << " of " << kTrials
              << " kills left a temporary file until the next save\n";
    EXPECT_TRUE(save("vx.rec", 1, 0, 0, options).written);
    EXPECT_TRUE(leftoversIn(dir).empty()) << (unnamed ? "unnamed" : "named");
  }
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
    fresh.script().key(' ').key(' ');
    fresh.script().key('2').key('j').key(13);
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
// on standard error, and the program still ends normally.
TEST_F(RecordTest, FailedSaveAtExitGivesTheReasonAfterTheScreens) {
  std::filesystem::create_directory(dir / "gone");
  write("gone/vx.rec", "2 100\n");
  toMenu();
  keys().action([this] { std::filesystem::remove_all(dir / "gone"); });
  keys().key(27);
  auto args = files();
  args[3] = path("gone/vx.rec");
  run(args);
  EXPECT_TRUE(ended);
  EXPECT_EQ(text(1, 1, 33), "Error: can not write record file.");

  ScriptedConsole fresh;
  fresh.script().key(' ').key(' ').key(27).key(' ').key(' ').key(' ');
  const auto result = run(args);
  EXPECT_FALSE(ended);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.message, "morvane: can not write record file '" + path("gone/vx.rec") + "': " +
                                std::strerror(ENOENT) + "; 0 seconds of this run not saved");
}

// A disk that will take no more (here a file size limit of 0 bytes): the
// save fails with the system's reason, the old record stays whole and no
// temporary file is left.
TEST_F(RecordTest, SaveOnAFullDiskLeavesTheOldRecord) {
  write("vx.rec", "1 100\n");
  for (const bool unnamed : {true, false}) {
    const int status = inChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit none{0, 0};
      if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
      RecordSaveOptions options;
      options.unnamedTemporary = unnamed;
      const RecordSave saved = saveRecord(path("vx.rec"), 2, 100, 5, options);
      if (saved.written) return 11;
      return saved.reason == std::strerror(EFBIG) ? 0 : 12;
    });
    EXPECT_EQ(status, 0) << (unnamed ? "unnamed" : "named");
    EXPECT_EQ(read("vx.rec"), "1 100\n");
    EXPECT_TRUE(leftoversIn(dir).empty());
  }
  // A first save that fails leaves no empty record behind.
  const int status = inChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
    return saveRecord(path("new.rec"), 2, 0, 5).written ? 11 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists("new.rec"));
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
  fresh.script().key(' ').key(' ').interrupt(SIGHUP);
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
