/*
 * Makes a uniquely named folder, reads and writes files in it by name, and deletes the whole tree
 * with the object.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempFolder::TempFolder(std::string_view tag) {
  std::string pattern = "/tmp/morvane-" + std::string(tag) + "-XXXXXX";
  // mkdtemp puts the real name over the X's in place, so the pattern is the folder's path only
  // after this call.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error_code these calls report failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(std::string_view name) const { return (path_ / name).string(); }

std::string TempFolder::write(std::string_view name, std::string_view content) const {
  const std::string at = file(name);
  // The temporary stream closes at the end of this statement, so the content is flushed before the
  // path is returned.
  std::ofstream(at, std::ios::binary) << content;
  return at;
}

std::string TempFolder::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempFolder::exists(std::string_view name) const {
  return std::filesystem::exists(path_ / name);
}

}  // namespace testsupport
