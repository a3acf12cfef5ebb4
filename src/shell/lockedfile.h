#pragma once
// A small file rewritten safely while other programs may rewrite it too:
// under an advisory lock on the file itself, with symbolic links followed,
// by an atomic replace that keeps the file's owner, group and mode, or in
// place where a replace would change its identity. The record file is
// written this way.

#include <functional>
#include <string>
#include <string_view>

struct LockedRewriteOptions {
  // How long to wait for another program's lock on the file. A tutor holds
  // it only for the few milliseconds of its save; after this the file is
  // written without the lock rather than not at all.
  unsigned lockWaitMs = 3000;
  // Whether the new file may be written as an unnamed file (O_TMPFILE)
  // where the file system has them; off, a named temporary file is used,
  // as on a file system without them.
  bool unnamedTemporary = true;
};

struct LockedRewrite {
  bool written = false;
  // Why the file was not written, in the system's words.
  std::string reason;
};

// Under the lock (held only for the read and the write), gives compose what
// the file holds now (its first 64 KiB; empty for a file not there yet) and
// writes what compose returns in its place. A symbolic link (or a chain of
// them) is followed to the file it names; a name that does not exist is
// created (mode 0666 less the umask). A plain file with one link in a
// writable directory is replaced atomically by a complete new file with the
// old one's owner, group and mode; where a replace cannot keep the file's
// identity (more than one link, a directory the person may not write, an
// owner that can not be given to a new file) the content is written in
// place and flushed. Leftover temporary files of earlier rewrites beside
// the file are removed. On any failure the old file stays whole, and a file
// made only for the lock is removed again. Anything but a plain file (a
// directory, a pipe, a device) is refused without being opened.
LockedRewrite rewriteLocked(const std::string& path,
                            const std::function<std::string(const std::string&)>& compose,
                            const LockedRewriteOptions& options = {});

// Whether a file name is one of the temporary names a rewrite gives its new
// file before it takes the file's place: ".morvane-record-" and six letters
// or digits.
bool isRewriteTemporary(std::string_view name);
