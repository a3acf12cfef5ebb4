/*
 * Replaces SQLite's open call with one that looks at what was opened and closes it again unless it
 * is allowed. refuseOtherFiles() saves the real call and installs openPlainOnly, which notes each
 * refusal in a flag for tookRefusal(). The path checks use stat alone and work without the hook.
 */
#include "stats/plainfile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace stats {

namespace {

using OpenCall = int (*)(const char*, int, int);
// Must be set before the hook goes in, as openPlainOnly calls it unchecked.
OpenCall gRealOpen = nullptr;
std::atomic<bool> gRefused{false};

// SQLite draws its random numbers from here, a character device.
constexpr const char* kRandomDevice = "/dev/urandom";

int openPlainOnly(const char* path, int flags, int mode) {
  // Without O_NONBLOCK, opening a pipe to read would wait here for a writer.
  const int fd = gRealOpen(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  struct stat st {};
  // Checks the open descriptor, so the path cannot change in between.
  const bool allowed =
      fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
                              (S_ISCHR(st.st_mode) && std::strcmp(path, kRandomDevice) == 0));
  if (!allowed) {
    close(fd);
    gRefused = true;
    // Set after close, which may change errno itself.
    errno = ENXIO;
    return -1;
  }
  // A plain file never waits; the flag goes as SQLite asked for none.
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string notPlainFile(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat st {};
    if (::stat((path + suffix).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return *suffix == '\0' ? std::string("it is not a plain file")
                             : std::string("its ") + suffix + " file is not a plain file";
  }
  return {};
}

void refuseOtherFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    // The system call methods exist only from version 3 of the VFS structure on.
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr) return;
    gRealOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    if (gRealOpen == nullptr) return;
    vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(openPlainOnly));
  });
}

bool tookRefusal() { return gRefused.exchange(false); }

bool ownedByUs(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_uid == geteuid();
}

}  // namespace stats
