// Any text as a connection string: what is shown of it is a connection
// string libpq reads again, shows the same once more, and sets no password
// (nor any setting libpq keeps secret).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "check.h"
#include "classroom/pgclient.h"

namespace {

// The keywords of the "key=value" words that shownConninfo writes (a value
// with a blank, a quote or a backslash in quotes, escaped by a backslash).
bool setsPassword(const std::string& shown) {
  size_t i = 0;
  while (i < shown.size()) {
    const size_t eq = shown.find('=', i);
    if (eq == std::string::npos) return false;
    if (shown.compare(i, eq - i, "password") == 0) return true;
    i = eq + 1;
    if (i < shown.size() && shown[i] == '\'') {
      for (++i; i < shown.size() && shown[i] != '\''; ++i)
        if (shown[i] == '\\') ++i;
      ++i;
    } else {
      while (i < shown.size() && shown[i] != ' ') ++i;
    }
    while (i < shown.size() && shown[i] == ' ') ++i;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Without libpq every string is refused and nothing would be tried.
  FUZZ_CHECK(stats::validConninfo("dbname=lab"), "libpq is not there: %s",
             stats::pgClientMissing().c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string conninfo(reinterpret_cast<const char*>(data), size);
  // A connection string reaches libpq as a C string.
  if (conninfo.find('\0') != std::string::npos) return 0;
  const std::string shown = stats::shownConninfo(conninfo);
  if (shown.empty()) return 0;
  FUZZ_CHECK(stats::validConninfo(conninfo), "\"%s\" refused but shown", conninfo.c_str());
  FUZZ_CHECK(stats::validConninfo(shown), "the shown \"%s\" is refused", shown.c_str());
  const std::string again = stats::shownConninfo(shown);
  FUZZ_CHECK(again == shown, "\"%s\" is shown as \"%s\"", shown.c_str(), again.c_str());
  FUZZ_CHECK(!setsPassword(shown), "\"%s\" shows a password", shown.c_str());
  return 0;
}
