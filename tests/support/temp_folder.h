#pragma once
// A folder of a test's own under /tmp, gone with all it holds when the test
// is: test programs run side by side, in one build and in several, so no
// two of them share a file name.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempFolder {
 public:
  // /tmp/morvane-<tag>-XXXXXX; throws where the folder cannot be made.
  explicit TempFolder(std::string_view tag = "test");
  // Removes the folder, first giving its owner back the rights a test may
  // have taken from it.
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file in the folder.
  std::string file(std::string_view name) const;
  // Writes the bytes as the file's whole content; returns its path.
  std::string write(std::string_view name, std::string_view content) const;
  // The file's whole content ("" where there is none).
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
