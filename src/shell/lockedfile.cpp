#include "shell/lockedfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kTemporaryPrefix = ".morvane-record-";
constexpr size_t kTemporaryLetters = 6;
// As the kernel does for a path: a longer chain of links is a loop.
constexpr int kMostLinks = 40;
// The files rewritten are small (the record is one short line); what lies
// beyond this is not part of them.
constexpr size_t kMostRead = 64 * 1024;
// Names tried for a temporary file before giving up.
constexpr int kMostAttempts = 20;
// Replaced by another program between the look and the lock: look again, for
// as long as the lock is waited for, and this many times more after that.
constexpr int kMostLooksAfterWait = 100;
// Not an errno: the file's name is a directory's, a pipe's or a device's.
constexpr int kNotPlainFile = -1;

std::string directoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reasonOf(int error) {
  if (error == kNotPlainFile) return "Not a plain file";
  return std::strerror(error);
}

// An open file, closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a file's name stands for: symbolic links followed, chains too,
// each relative link read from its own directory, so that the file they
// name is the one updated. A name that does not exist (a new file, or the
// end of a dangling link) is the name to create.
int followLinks(const std::string& path, std::string& target) {
  std::string name = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target = name;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = name;
      return 0;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
    if (n == 0) return ENOENT;
    const std::string to(link.data(), static_cast<size_t>(n));
    name = to.front() == '/' ? to : directoryOf(name) + "/" + to;
  }
  return ELOOP;
}

// Waits until the deadline for the advisory lock; false when it is not had
// (another program holds it too long, or the file system has no locks), and
// the rewrite goes on without it. The deadline is the caller's own instant,
// never a count of milliseconds taken again later and cut to whole ones, so
// the wait never ends before it.
bool lockBy(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The file, open for reading and writing and locked, with what it was
// when the lock was taken.
struct LockedFile {
  Descriptor fd;
  std::string target;  // the plain file's name, links followed
  struct stat st {};
  bool created = false;  // made empty by this rewrite, to hold the lock
};

// The lock is on the file itself: a program that replaces the file puts a
// new file in its place, so one that waited for the lock on the old file
// finds the name now names another and starts again on the new one. Locking
// the file (not a separate lock file) works in a directory the person may
// not write and leaves nothing beside the file; it also holds for every
// name of a hard-linked file.
int openLocked(const std::string& path, unsigned lockWaitMs, LockedFile& out) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
  for (int late = 0; late < kMostLooksAfterWait;) {
    if (steady_clock::now() >= deadline) ++late;
    std::string target;
    if (const int e = followLinks(path, target)) return e;
    struct stat seen {};
    // Only a plain file is rewritten; anything else (a directory, a
    // pipe, a terminal) is not opened at all, so nothing blocks or changes.
    if (::stat(target.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode))
      return S_ISDIR(seen.st_mode) ? EISDIR : kNotPlainFile;
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = false;
    Descriptor fd(::open(target.c_str(), kFlags));
    if (!fd.open() && errno == ENOENT) {
      // A first rewrite: the file is made here so that it can be locked.
      fd = Descriptor(::open(target.c_str(), kFlags | O_CREAT | O_EXCL, 0666));
      if (!fd.open() && (errno == EEXIST || errno == ELOOP)) continue;
      created = fd.open();
    }
    if (!fd.open()) {
      if (errno == ELOOP) continue;  // became a link meanwhile
      return errno;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : kNotPlainFile;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
      ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);  // plain blocking writes from here
    lockBy(fd.get(), deadline);
    struct stat current {};
    if (::lstat(target.c_str(), &current) != 0 || !sameFile(current, st)) continue;
    if (::fstat(fd.get(), &st) != 0) return errno;
    out.fd = std::move(fd);
    out.target = target;
    out.st = st;
    out.created = created;
    return 0;
  }
  return EAGAIN;
}

std::string readAll(int fd) {
  std::string content;
  char buffer[4096];
  while (content.size() < kMostRead) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(content.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  return content;
}

int writeAllAt(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n =
        ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Six letters or digits for a temporary name, from the kernel's random source.
std::string temporaryName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTemporaryLetters] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No random source: the process and the moment make a name; a name
    // already taken is tried again by the caller.
    auto mix = static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull ^
               static_cast<unsigned long long>(
                   std::chrono::steady_clock::now().time_since_epoch().count());
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(mix & 0xFF);
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
    }
  }
  std::string name(kTemporaryPrefix);
  for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
  return name;
}

// Removes the temporary files that earlier rewrites left beside the file
// (killed in the middle of one). A temporary file that a rewrite now running
// is writing is locked by it, and is left alone.
void removeLeftovers(int dirFd) {
  Descriptor listing(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
  if (!listing.open()) return;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return;
  listing.release();  // the listing owns it now
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (isRewriteTemporary(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    Descriptor fd(
        ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.open()) continue;
    struct stat st {
    }, now{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, st))
      continue;
    ::unlinkat(dirFd, name.c_str(), 0);
  }
}

// Gives a new file the old one's owner, group and mode, then its content, and
// flushes it to the disk. A failure to give the owner means a replace would
// change who owns the file.
int fillNewFile(int fd, const struct stat& record, const std::string& line) {
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) return errno;
  if ((mine.st_uid != record.st_uid || mine.st_gid != record.st_gid) &&
      ::fchown(fd, record.st_uid, record.st_gid) != 0)
    return errno;
  if (::fchmod(fd, record.st_mode & 07777) != 0) return errno;
  if (const int e = writeAllAt(fd, line)) return e;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// A new file in the directory, complete and locked (so that no other rewrite
// takes it for a leftover), under a temporary name: an unnamed file given
// its name only once it is complete where the file system allows, a named
// one otherwise. On failure nothing is left in the directory.
int completeTemporary(int dirFd, const struct stat& record, const std::string& line, bool unnamed,
                      Descriptor& fd, std::string& name) {
#ifdef O_TMPFILE
  if (unnamed) {
    fd = Descriptor(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.open()) {
      ::flock(fd.get(), LOCK_EX);
      if (const int e = fillNewFile(fd.get(), record, line)) return e;
      const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
      for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
        name = temporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno == EEXIST) continue;
        // Without /proc, the file itself is linked (where the kernel allows).
        if (::linkat(fd.get(), "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != EEXIST) break;
      }
      fd.reset();  // not linkable here: a named file instead
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return errno;
    }
  }
#else
  (void)unnamed;
#endif
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    name = temporaryName();
    fd = Descriptor(
        ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.open()) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // Between its making and this lock another rewrite may have taken the
    // file for a leftover and removed it: then another is made.
    ::flock(fd.get(), LOCK_EX);
    struct stat st {
    }, now{};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(st, now))
      continue;
    if (const int e = fillNewFile(fd.get(), record, line)) {
      ::unlinkat(dirFd, name.c_str(), 0);
      return e;
    }
    return 0;
  }
  return EEXIST;
}

// The atomic replace: the complete new file takes the file's name in one
// step, so the name always holds either the old content or the new.
int replaceFile(int dirFd, const LockedFile& record, const std::string& line, bool unnamed) {
  Descriptor fd;
  std::string name;
  if (const int e = completeTemporary(dirFd, record.st, line, unnamed, fd, name)) return e;
  if (::renameat(dirFd, name.c_str(), dirFd, baseOf(record.target).c_str()) != 0) {
    const int e = errno;
    ::unlinkat(dirFd, name.c_str(), 0);
    return e;
  }
  // The rename itself made durable; the new file is in place either way.
  ::fsync(dirFd);
  return 0;
}

// The file written over itself: the same file, so every link, the owner
// and the mode stay. The line is written first, then the file cut to its
// length: a rewrite stopped between the two leaves the new content followed
// by the end of the old one (for the record, a line that reads as the new one).
int writeInPlace(int fd, const std::string& line) {
  if (const int e = writeAllAt(fd, line)) return e;
  if (::ftruncate(fd, static_cast<off_t>(line.size())) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

LockedRewrite rewriteLocked(const std::string& path,
                            const std::function<std::string(const std::string&)>& compose,
                            const LockedRewriteOptions& options) {
  LockedRewrite result;
  LockedFile file;
  if (const int e = openLocked(path, options.lockWaitMs, file)) {
    result.reason = reasonOf(e);
    return result;
  }
  const std::string content = compose(readAll(file.fd.get()));

  const std::string directory = directoryOf(file.target);
  Descriptor dirFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.open()) removeLeftovers(dirFd.get());

  // Replace where that keeps the file's identity: one link only (a second
  // name would go on seeing the old file). Where the replace can not be
  // done (a directory the person may not write, an owner that a new file
  // can not be given, a disk too full for a second file), in place.
  const bool replace = file.st.st_nlink == 1 && dirFd.open();
  int error = replace ? replaceFile(dirFd.get(), file, content, options.unnamedTemporary) : 0;
  if (!replace || error != 0) error = writeInPlace(file.fd.get(), content);
  if (error != 0) {
    result.reason = reasonOf(error);
    // A file made only to be locked goes again, as there was none before.
    struct stat now {};
    if (file.created && ::lstat(file.target.c_str(), &now) == 0 && sameFile(now, file.st))
      ::unlink(file.target.c_str());
    return result;
  }
  result.written = true;
  return result;
}

bool isRewriteTemporary(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryLetters ||
      name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
    return false;
  for (char c : name.substr(kTemporaryPrefix.size())) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter) return false;
  }
  return true;
}
