// The locked rewrite of a small file: links followed, the file's identity
// kept, leftovers removed, and the old file whole whatever happens.

#include "shell/lockedfile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <regex>
#include <thread>

#include "files_fixture.h"
#include "tutor_fixture.h"

namespace {

// A compose that writes the same text whatever the file held.
std::function<std::string(const std::string&)> line(std::string text) {
  return [text](const std::string&) { return text; };
}

// "1 N" becomes "1 N+1": each rewrite differs from the one before.
std::string oneMore(const std::string& now) {
  const unsigned long n = now.size() > 2 ? std::strtoul(now.c_str() + 2, nullptr, 10) : 0;
  return "1 " + std::to_string(n + 1) + "\n";
}

class LockedFileTest : public FilesTest {
 protected:
  // Writes text in the file's place; what it held before is kept in old.
  LockedRewrite rewrite(const std::string& name, const std::string& text,
                        const LockedRewriteOptions& options = {}) {
    return rewriteLocked(
        path(name),
        [&](const std::string& now) {
          old = now;
          return text;
        },
        options);
  }
  std::string old;
};

// A record behind symbolic links: the file they name is updated and every
// link stays a link; a loop of links is an error that changes nothing.
TEST_F(LockedFileTest, SymbolicLinksAreFollowedToTheFileTheyName) {
  std::filesystem::create_directories(dir / "data" / "deep");
  write("data/deep/real.rec", "4 100\n");
  std::filesystem::create_symlink("data/deep/real.rec", dir / "one.rec");
  std::filesystem::create_symlink(dir / "data" / "hop.rec", dir / "chain.rec");  // absolute
  std::filesystem::create_symlink("deep/real.rec", dir / "data" / "hop.rec");  // relative to data/
  std::filesystem::create_symlink("data/fresh.rec", dir / "dangling.rec");
  std::filesystem::create_symlink("loop-b.rec", dir / "loop-a.rec");
  std::filesystem::create_symlink("loop-a.rec", dir / "loop-b.rec");

  EXPECT_TRUE(rewrite("one.rec", "5 110\n").written);
  EXPECT_EQ(read("data/deep/real.rec"), "5 110\n");
  EXPECT_EQ(old, "4 100\n");
  EXPECT_TRUE(rewrite("chain.rec", "6 115\n").written);
  EXPECT_EQ(read("data/deep/real.rec"), "6 115\n");
  EXPECT_EQ(old, "5 110\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "one.rec"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.rec"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "data" / "hop.rec"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "one.rec"), "data/deep/real.rec");

  // A link to a record not made yet makes it where the link points.
  EXPECT_TRUE(rewrite("dangling.rec", "1 3\n").written);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.rec"));
  EXPECT_EQ(read("data/fresh.rec"), "1 3\n");
  EXPECT_EQ(old, "");

  const LockedRewrite loop = rewrite("loop-a.rec", "1 3\n");
  EXPECT_FALSE(loop.written);
  EXPECT_EQ(loop.reason, std::strerror(ELOOP));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-a.rec"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-b.rec"));
  EXPECT_TRUE(leftoversIn(dir).empty());
  EXPECT_TRUE(leftoversIn(dir / "data" / "deep").empty());
}

// A hard-linked record is written in place: every name sees the new
// record, it is the same file, and a longer old content is cut off.
TEST_F(LockedFileTest, HardLinkedRecordIsWrittenInPlace) {
  write("vx.rec", "3 100      \n");
  std::filesystem::create_hard_link(dir / "vx.rec", dir / "other.rec");
  const struct stat before = statOf(dir / "vx.rec");
  EXPECT_TRUE(rewrite("vx.rec", "4 105\n").written);
  EXPECT_EQ(read("vx.rec"), "4 105\n");
  EXPECT_EQ(read("other.rec"), "4 105\n");
  const struct stat after = statOf(dir / "vx.rec");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_TRUE(leftoversIn(dir).empty());
}

// A replaced record keeps its mode, and as root its owner and group too: a
// run as root on another person's record leaves it theirs.
TEST_F(LockedFileTest, ReplacedRecordKeepsOwnerGroupAndMode) {
  write("vx.rec", "1 100\n");
  ::chmod(path("vx.rec").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path("vx.rec").c_str(), 65534, 65534), 0);
  }
  const struct stat before = statOf(dir / "vx.rec");
  EXPECT_TRUE(rewrite("vx.rec", "2 105\n").written);
  EXPECT_EQ(read("vx.rec"), "2 105\n");
  const struct stat after = statOf(dir / "vx.rec");
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (!root) std::cout << "[   NOTE   ] the owner kept by a run as root is tried only as root\n";

  // A new record gets the mode of any new file (0666 less the umask).
  const mode_t mask = ::umask(022);
  EXPECT_TRUE(rewrite("new.rec", "1 7\n").written);
  ::umask(mask);
  EXPECT_EQ(read("new.rec"), "1 7\n");
  EXPECT_EQ(statOf(dir / "new.rec").st_mode & 07777, 0644u);
}

// A save by a person who may write the record but not its directory, and
// one by a person who may write a record someone else owns: neither can be
// a replace, both are written in place, the same file with its owner. As
// root this runs as nobody; with no such user it is skipped.
TEST_F(LockedFileTest, RecordInADirectoryThePersonCanNotWrite) {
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
    if (!rewriteLocked(path("ro/vx.rec"), line("4 125\n")).written) return 12;
    if (!rewriteLocked(path("ro/theirs.rec"), line("9 51\n")).written) return 13;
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
      return rewriteLocked(path("ro/theirs.rec"), line("2 52\n")).written ? 0 : 12;
    });
    ::chmod(path("ro").c_str(), 0755);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(read("ro/theirs.rec"), "2 52\n");
    EXPECT_EQ(statOf(dir / "ro" / "theirs.rec").st_ino, theirsBefore.st_ino);
    EXPECT_EQ(statOf(dir / "ro" / "theirs.rec").st_uid, 0u);
  }
}

// A lock held by some other program for good does not keep the tutor from
// saving: it waits the whole wait, then saves without the lock. What is
// measured is when the save went ahead (the moment it reads the file), not
// how long the call took with its writes to the disk: never before the wait
// is over. A wait of 1 ms, counted again in whole milliseconds once the file
// was open, was no wait at all. The monotonic clock only runs on, so a busy
// machine can make the wait seen here longer, never shorter.
TEST_F(LockedFileTest, LockHeldByAnotherProgramDelaysTheSaveOnly) {
  using std::chrono::steady_clock;
  for (const unsigned waitMs : {1u, 100u}) {
    write("vx.rec", "1 100\n");
    const int fd = ::open(path("vx.rec").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    LockedRewriteOptions options;
    options.lockWaitMs = waitMs;
    steady_clock::time_point wentAhead{};
    const auto start = steady_clock::now();
    const LockedRewrite saved = rewriteLocked(
        path("vx.rec"),
        [&](const std::string&) {
          wentAhead = steady_clock::now();
          return std::string("2 105\n");
        },
        options);
    ::close(fd);
    EXPECT_TRUE(saved.written) << saved.reason;
    EXPECT_GE(wentAhead - start, std::chrono::milliseconds(waitMs)) << waitMs << " ms";
    EXPECT_EQ(read("vx.rec"), "2 105\n");
  }
}

// A lock another program lets go of within the wait: the save reads the
// file only after that, so it never writes over the other program's save.
TEST_F(LockedFileTest, ALockLetGoWithinTheWaitIsWaitedFor) {
  write("vx.rec", "1 100\n");
  const int fd = ::open(path("vx.rec").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::atomic<bool> letGo{false};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    letGo = true;
    ::close(fd);
  });
  LockedRewriteOptions options;
  options.lockWaitMs = 60'000;
  bool readAfterLetGo = false;
  const LockedRewrite saved = rewriteLocked(
      path("vx.rec"),
      [&](const std::string&) {
        readAfterLetGo = letGo;
        return std::string("2 105\n");
      },
      options);
  other.join();
  EXPECT_TRUE(saved.written) << saved.reason;
  EXPECT_TRUE(readAfterLetGo);
}

// Temporary files that earlier saves left (killed half-way) are removed at
// the next save; files of other names, links, directories and a temporary
// file that a save now running holds are left alone.
TEST_F(LockedFileTest, LeftoversOfEarlierSavesAreRemoved) {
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
    LockedRewriteOptions options;
    options.unnamedTemporary = unnamed;
    EXPECT_TRUE(rewrite("vx.rec", "2 105\n", options).written);
  }
  ::close(held);
  EXPECT_EQ(read("vx.rec"), "2 105\n");
  EXPECT_FALSE(exists(".morvane-record-AbC123"));
  EXPECT_FALSE(exists(".morvane-record-zz9ZZ0"));
  EXPECT_TRUE(exists(".morvane-record-held01"));
  for (const auto& name : kept) EXPECT_EQ(read(name), "keep\n") << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".morvane-record-Dir001"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".morvane-record-Link01"));
  EXPECT_EQ(read("target"), "keep\n");

  EXPECT_TRUE(isRewriteTemporary(".morvane-record-aZ0b9Y"));
  EXPECT_FALSE(isRewriteTemporary(".morvane-record-aZ0b9"));
  EXPECT_FALSE(isRewriteTemporary(".morvane-record-aZ0_9Y"));
}

// Saves killed at random moments, with an unnamed and with a named
// temporary file: the record is always one whole line, and after the next
// save no temporary file is left.
TEST_F(LockedFileTest, KilledSavesLeaveAWholeRecordAndNoLeftover) {
  std::mt19937 random(20261224);
  for (const bool unnamed : {true, false}) {
    write("vx.rec", "1 100\n");
    LockedRewriteOptions options;
    options.unnamedTemporary = unnamed;
    int leftAfterKill = 0;
    constexpr int kTrials = 100;
    for (int trial = 0; trial < kTrials; ++trial) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) rewriteLocked(path("vx.rec"), oneMore, options);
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
    EXPECT_TRUE(rewrite("vx.rec", "1 0\n", options).written);
    EXPECT_TRUE(leftoversIn(dir).empty()) << (unnamed ? "unnamed" : "named");
  }
}

// A disk that will take no more (here a file size limit of 0 bytes): the
// save fails with the system's reason, the old record stays whole and no
// temporary file is left.
TEST_F(LockedFileTest, SaveOnAFullDiskLeavesTheOldRecord) {
  write("vx.rec", "1 100\n");
  for (const bool unnamed : {true, false}) {
    const int status = inChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit none{0, 0};
      if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 10;
      LockedRewriteOptions options;
      options.unnamedTemporary = unnamed;
      const LockedRewrite saved = rewriteLocked(path("vx.rec"), line("2 105\n"), options);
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
    return rewriteLocked(path("new.rec"), line("2 5\n")).written ? 11 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(exists("new.rec"));
}

}  // namespace
