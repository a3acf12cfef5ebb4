#pragma once
// What a class's name may be: text a teacher's report shows as it is, the
// same on every terminal. 1 to 64 characters of UTF-8, none of them a
// control character, a direction mark or override, or one that shows
// nothing (zero-width), and no blank at either end.

#include <cstddef>
#include <string>

namespace stats {

inline constexpr size_t kClassNameLimit = 64;  // characters

// Why the name can not be a class's ("is not valid UTF-8"), or empty when
// it can.
std::string classNameFault(const std::string& name);

// The same for an exam's title: 1 to `limit` characters of UTF-8, no control
// character, direction mark or zero-width character (blanks anywhere).
std::string titleFault(const std::string& title, size_t limit);

}  // namespace stats
