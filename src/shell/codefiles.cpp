/*
 * Turns the paths a person names into rows of code. readCode hands each path to one Reader, which
 * takes a named file directly and walks a folder recursively, choosing files there by name. Both
 * ways meet in take, which checks size, readability and content before codeRows gets the text. The
 * byte total and the full flag live in the Reader across all paths, so the limit holds for the
 * whole run. An unreadable path raises a counter instead of stopping the run, and readCode turns
 * the count into one last warning.
 */
#include "shell/codefiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "base/printable.h"

namespace fs = std::filesystem;

namespace {

// Source, build and markup files by their extension.
constexpr std::array<std::string_view, 78> kCodeExtensions = {
    "c",    "h",     "cc",    "cpp", "cxx",   "hpp",    "hh",     "hxx",  "ipp",  "inl",
    "cs",   "java",  "kt",    "kts", "scala", "groovy", "gradle", "go",   "rs",   "py",
    "pyi",  "rb",    "pl",    "pm",  "php",   "js",     "jsx",    "mjs",  "cjs",  "ts",
    "tsx",  "swift", "m",     "mm",  "sh",    "bash",   "zsh",    "fish", "ps1",  "lua",
    "r",    "jl",    "hs",    "ml",  "mli",   "ex",     "exs",    "erl",  "clj",  "el",
    "lisp", "scm",   "dart",  "zig", "nim",   "d",      "f90",    "pas",  "adb",  "asm",
    "s",    "sql",   "html",  "htm", "css",   "scss",   "xml",    "json", "yaml", "yml",
    "toml", "ini",   "cmake", "mk",  "md",    "rst",    "txt",    "tex",
};
// Build files known by their whole name.
constexpr std::array<std::string_view, 5> kCodeNames = {"Makefile", "GNUmakefile", "Dockerfile",
                                                        "Rakefile", "Gemfile"};

// The whole name must match case and all, while the extension is folded to lower case: `MAIN.CPP`
// matches through `cpp`, but `makefile` has no extension and matches nothing.
bool codeByName(const fs::path& p) {
  const std::string name = p.filename().string();
  if (std::find(kCodeNames.begin(), kCodeNames.end(), name) != kCodeNames.end()) return true;
  std::string ext = p.extension().string();
  // `README` and a bare dot name such as `.c` have an empty extension, and `notes.` has only the
  // dot, so nothing would be left to look up.
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return std::find(kCodeExtensions.begin(), kCodeExtensions.end(), ext) != kCodeExtensions.end();
}

// Asked only about folders met inside a walk: a hidden folder named outright is still read, and so
// is a hidden file with a known extension.
bool hidden(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.size() > 1 && name[0] == '.' && name != "..";
}

class Reader {
 public:
  explicit Reader(int tabWidth) : tabWidth_(tabWidth) {}

  void named(const std::string& given) {
    if (full_) return;
    std::error_code error;
    // This status follows links, so a link to a folder is walked when it is named outright, unlike
    // one met inside a walk.
    const fs::file_status status = fs::status(given, error);
    if (fs::is_directory(status)) {
      walk(given);
    } else if (fs::is_regular_file(status)) {
      take(given, true);
    } else {
      ++reading_.unreadable;
    }
  }

  CodeReading done() && { return std::move(reading_); }

 private:
  void walk(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
      ++reading_.unreadable;
      return;
    }
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) {
        ++reading_.unreadable;
        break;
      }
      entries.push_back(*it);
    }
    // Directory listings come in no fixed order; sorting fixes which files are read before
    // kMostCode is reached.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename() < b.path().filename();
    });
    // Held back until the loop ends, so `z.c` is read before anything in a folder `a`.
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : entries) {
      std::error_code typeError;
      // A link to a folder may lead round to where it stands.
      if (full_) return;
      // Must be asked before is_directory, which follows links and would let a linked folder into
      // the walk.
      if (e.is_symlink(typeError)) {
        const fs::file_status target = fs::status(e.path(), typeError);
        if (typeError || !fs::exists(target)) {
          // A broken link counts as unreadable only when its name is that of code.
          if (codeByName(e.path())) ++reading_.unreadable;
          continue;
        }
        if (fs::is_regular_file(target) && codeByName(e.path())) take(e.path(), false);
        continue;
      }
      if (e.is_directory(typeError)) {
        if (!hidden(e.path())) folders.push_back(e.path());
      } else if (e.is_regular_file(typeError) && codeByName(e.path())) {
        take(e.path(), false);
      }
    }
    for (const fs::path& f : folders) {
      if (full_) return;
      walk(f);
    }
  }

  // Reads one file; one named by the person hears why it is refused.
  void take(const fs::path& file, bool named) {
    if (full_) return;
    const std::string name = file.string();
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // A failed size query is not final: opening and reading the file below decide.
    if (!error && size > kLargestCodeFile) {
      if (named)
        reading_.warnings.push_back("morvane: " + printable(name) +
                                    " is larger than 1 MB and was left out");
      return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text;
    std::array<char, 65536> chunk{};
    // A file grown past the limit since its size was read is read no further.
    while (in && text.size() <= kLargestCodeFile) {
      // The last read usually falls short and sets the fail bit, yet gcount still tells how many
      // bytes came. A file of exactly 1 MiB fills 16 chunks and needs a 17th, empty read to meet
      // its end.
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      text.append(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    // A file that did not open lands here too, with no text and no end of file seen.
    if (in.bad() || (!in.eof() && text.size() <= kLargestCodeFile)) {
      ++reading_.unreadable;
      return;
    }
    // Text holds no NUL; a binary (an object file, an image) nearly always does.
    if (text.find('\0') != std::string::npos || text.size() > kLargestCodeFile) {
      if (named)
        reading_.warnings.push_back("morvane: " + printable(name) +
                                    " is not a text file and was left out");
      return;
    }
    // Reaching the limit exactly is allowed. The first file that goes over ends all reading, even
    // if a smaller one after it would still fit.
    if (total_ + text.size() > kMostCode) {
      full_ = true;
      reading_.warnings.push_back("morvane: only the first " + std::to_string(kMostCode >> 20) +
                                  " MB of the code are practised; " + printable(name) +
                                  " and the files after it were left out");
      return;
    }
    total_ += text.size();
    reading_.code.files.push_back({name, codeRows(text, tabWidth_)});
  }

  int tabWidth_;
  CodeReading reading_;
  size_t total_ = 0;   // bytes of the files taken
  bool full_ = false;  // kMostCode reached: nothing more is read
};

}  // namespace

// No list of seen paths is kept, so a file named twice is read twice and counts twice towards the
// limit.
CodeReading readCode(const std::vector<std::string>& paths, int tabWidth) {
  Reader reader(tabWidth);
  for (const std::string& p : paths) reader.named(p);
  CodeReading reading = std::move(reader).done();
  if (reading.unreadable > 0)
    reading.warnings.push_back("morvane: " + std::to_string(reading.unreadable) +
                               (reading.unreadable == 1
                                    ? " file of the code could not be read and was left out"
                                    : " files of the code could not be read and were left out"));
  return reading;
}

std::optional<std::string> codeRefusal(const CodeReading& reading) {
  if (reading.code.anyLine()) return std::nullopt;
  return std::string("morvane: the code given (--code) holds no line to type");
}
