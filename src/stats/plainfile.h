#pragma once
// What the statistics store may open and make into a database: plain files
// only, so that a pipe or a device in the database's place (or in that of
// its -wal, -shm or -journal file) is refused rather than waited on for
// ever; and, for a file that is no database of ours yet, only one that the
// running user owns.

#include <string>

namespace stats {

// Why the database at `path` may not be opened ("... is not a plain file"),
// or empty when it and the files beside it are plain files or absent.
std::string notPlainFile(const std::string& path);

// From the first call on, every file SQLite opens is opened without waiting
// and refused unless it is a plain file (or a directory, which SQLite opens
// to sync it), so that a pipe put in place between the check above and the
// open cannot hang the program either.
void refuseOtherFiles();
// Whether an open was refused so since the last call (and forgets it).
bool tookRefusal();

// Whether the file at `path` (through a symbolic link, the file it leads
// to) belongs to the running user.
bool ownedByUs(const std::string& path);

}  // namespace stats
