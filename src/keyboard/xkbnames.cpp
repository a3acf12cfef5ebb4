#include "keyboard/xkbnames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace layouts {
namespace {

constexpr std::string_view kPrefix = "xkb:";
constexpr std::string_view kSystem = "system";
constexpr const char* kDefaultLayout = "us";
// /etc/default/keyboard holds a few lines; anything larger is no such file.
constexpr size_t kKeyboardFileLimit = 64 * 1024;

bool nameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '+' || c == '.';
}

std::string shellValue(std::string value) {
  const auto first = value.find_first_not_of(" \t");
  value.erase(0, first == std::string::npos ? value.size() : first);
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    const char quote = value.front();
    const auto end = value.find(quote, 1);
    return value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  const auto end = value.find_first_of(" \t#");
  return value.substr(0, end);
}

std::string firstOfList(const std::string& list) { return list.substr(0, list.find(',')); }

// The file's text when it is a plain file of at most kKeyboardFileLimit
// bytes; nothing otherwise. A FIFO, a device or a link to one is never
// read, so neither a writer that never comes nor an endless stream holds
// the tutor up.
std::optional<std::string> smallPlainFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<size_t>(st.st_size) <= kKeyboardFileLimit) {
    // One byte more than the limit tells a file that grew since fstat.
    std::string bytes(kKeyboardFileLimit + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got <= kKeyboardFileLimit) {
      bytes.resize(got);
      text = std::move(bytes);
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string LayoutName::text() const {
  return variant.empty() ? layout : layout + "(" + variant + ")";
}

std::optional<LayoutName> parseName(std::string_view text) {
  if (text.substr(0, kPrefix.size()) == kPrefix) text.remove_prefix(kPrefix.size());
  LayoutName name;
  const auto open = text.find('(');
  if (open == std::string_view::npos) {
    name.layout = text;
  } else {
    if (text.back() != ')') return std::nullopt;
    name.layout = text.substr(0, open);
    name.variant = text.substr(open + 1, text.size() - open - 2);
    if (name.variant.empty()) return std::nullopt;
  }
  // Only the characters of XKB's own names: a slash or a dot-dot path could
  // otherwise lead the compiler to a file outside its data.
  for (const std::string* part : {&name.layout, &name.variant})
    if (!std::all_of(part->begin(), part->end(), nameCharacter) ||
        part->find("..") != std::string::npos)
      return std::nullopt;
  if (name.layout.empty()) return std::nullopt;
  return name;
}

bool namesLayout(std::string_view templateArgument) {
  return templateArgument == kSystem || templateArgument.substr(0, kPrefix.size()) == kPrefix;
}

LayoutName systemLayout(const std::string& keyboardFile) {
  LayoutName name;
  if (const char* layout = std::getenv("XKB_DEFAULT_LAYOUT"); layout && *layout) {
    name.layout = firstOfList(layout);
    if (const char* variant = std::getenv("XKB_DEFAULT_VARIANT"))
      name.variant = firstOfList(variant);
  } else if (const std::optional<std::string> text = smallPlainFile(keyboardFile)) {
    std::string_view rest = *text;
    while (!rest.empty()) {
      const auto feed = rest.find('\n');
      const std::string line(rest.substr(0, feed));
      rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = line.substr(0, eq);
      key.erase(0, key.find_first_not_of(" \t"));
      if (key.rfind("export ", 0) == 0) key.erase(0, 7);
      if (key == "XKBLAYOUT") name.layout = firstOfList(shellValue(line.substr(eq + 1)));
      if (key == "XKBVARIANT") name.variant = firstOfList(shellValue(line.substr(eq + 1)));
    }
  }
  if (name.layout.empty()) return {kDefaultLayout, ""};
  return name;
}

std::optional<LayoutName> layoutOfArgument(std::string_view templateArgument) {
  if (templateArgument == kSystem) return systemLayout();
  return parseName(templateArgument);
}

}  // namespace layouts
