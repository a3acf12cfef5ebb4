#pragma once
// The sample line store: the lines of a text file, read lazily from a stream
// that the menu owns, for the sentence, course and text modes.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class sampleStore {
 public:
  static constexpr size_t kMaxLines = 1600;
  static constexpr size_t kMaxLength = 78;

  explicit sampleStore(std::istream& source) : source_(&source) {}

  // Reads the lines again when marked for reloading (at construction and
  // after setSource); 1 when nothing had to be read or a line was read.
  int16_t loadSamples();
  // A new stream to read; the lines are read again on the next loadSamples.
  void setSource(std::istream& source);

  uint16_t lineCount() const { return static_cast<uint16_t>(lines_.size()); }
  // Line i, 0 <= i < lineCount(), at most 78 characters in the console's
  // character set: a file saved as UTF-8 is converted to it as it is read,
  // any other file is taken byte for byte.
  const std::string& line(size_t i) const { return lines_[i]; }

 private:
  std::vector<std::string> lines_;
  std::istream* source_;
  int16_t reload_ = 1;
};
