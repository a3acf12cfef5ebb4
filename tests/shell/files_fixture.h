#pragma once
// Looking at the files a save leaves: its temporary files, a file's status,
// and a piece of work run in a child process (as another person, or under
// a limit).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tutor_fixture.h"

inline std::vector<std::string> leftoversIn(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".morvane-record-", 0) == 0) out.push_back(name);
  }
  return out;
}

inline struct stat statOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Runs fn in a child process and gives its exit status (or 128 + signal).
inline int inChild(const std::function<int()>& fn) {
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

// The tutor's fixture in a directory that a program run by another person
// (nobody) can reach but not write.
class FilesTest : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    std::filesystem::permissions(dir, std::filesystem::perms::all &
                                          ~std::filesystem::perms::others_write &
                                          ~std::filesystem::perms::group_write);
  }
};
