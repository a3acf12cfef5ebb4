// Any bytes as a teacher's exam file, read for the UK keyboard, and as a
// time given to --opens. A text taken holds only lines an exam may hold:
// well-formed UTF-8 of at most 78 characters, no control character, every
// character one the keyboard types, no trailing blank, at most 90,000
// characters in all and something to type; a text refused keeps no line and
// says why with no control character of the file. A time read is a date
// and time as ISO 8601 writes it, and one in UTC reads back as written.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "base/utf8.h"
#include "check.h"
#include "classroom/exams.h"
#include "keyboard/keytable.h"
#include "shell/examcommands.h"

namespace {

std::string file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream layout(MORVANE_SOURCE_DIR "/data/uk.key");
  loadTemplate(layout);
  char folder[] = "/tmp/morvane-examtext-fuzz-XXXXXX";
  if (::mkdtemp(folder) == nullptr) std::abort();
  file = std::string(folder) + "/exam.txt";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  const ExamText text = readExamText(file, "uk.key");
  if (text.status == 0) {
    FUZZ_CHECK(!text.lines.empty(), "a text of %zu bytes was taken with no line", size);
    size_t characters = text.lines.size() - 1;
    bool something = false;
    for (const std::string& line : text.lines) {
      FUZZ_CHECK(utf8::valid(line) == line, "a line taken is not UTF-8");
      FUZZ_CHECK(line.empty() || line.back() != ' ', "a line taken ends in a blank");
      size_t count = 0;
      for (size_t i = 0; i < line.size(); ++count) {
        const auto d = utf8::decodeAt(line, i);
        const char32_t c = d->codePoint;
        FUZZ_CHECK(c >= 0x20 && c != 0x7F && !utf8::isC1(c), "U+%04X was taken",
                   static_cast<unsigned>(c));
        FUZZ_CHECK(keyboardTypes(c), "U+%04X, which the keyboard can not type, was taken",
                   static_cast<unsigned>(c));
        something = something || c != ' ';
        i += d->length;
      }
      FUZZ_CHECK(count <= stats::kExamLineLimit, "a line of %zu characters was taken", count);
      characters += count;
    }
    FUZZ_CHECK(something, "a text with nothing to type was taken");
    FUZZ_CHECK(characters <= stats::kExamTextLimit, "a text of %zu characters was taken",
               characters);
  } else {
    FUZZ_CHECK(text.status == 2 || text.status == 1, "status %d", text.status);
    FUZZ_CHECK(text.lines.empty(), "a text refused kept its lines");
    for (const char ch : text.refusal) {
      const auto c = static_cast<unsigned char>(ch);
      FUZZ_CHECK(c >= 0x20 && c != 0x7F, "the refusal holds the control character %02x", c);
    }
  }

  if (bytes.find('\0') != std::string::npos) return 0;
  if (const std::optional<int64_t> utc = parseExamTime(bytes)) {
    FUZZ_CHECK(bytes.size() >= 16 && bytes[4] == '-' && bytes[7] == '-' && bytes[13] == ':',
               "'%s' was read as a time", bytes.c_str());
    if (bytes.size() == 17 && bytes[10] == 'T' && bytes[16] == 'Z') {
      const auto t = static_cast<std::time_t>(*utc);
      std::tm tm{};
      char back[32];
      FUZZ_CHECK(gmtime_r(&t, &tm) != nullptr &&
                     std::strftime(back, sizeof back, "%Y-%m-%dT%H:%MZ", &tm) > 0 && bytes == back,
                 "'%s' was read as %lld", bytes.c_str(), static_cast<long long>(*utc));
    }
  }
  return 0;
}
