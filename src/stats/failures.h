#pragma once
// The store's own words for a failure where SQLite has none to give.

namespace stats::failures {

inline constexpr const char* kCannotOpen = "can not open the statistics database";
inline constexpr const char* kCannotRead = "can not read the statistics database";
inline constexpr const char* kCannotUse = "can not use the statistics database";
inline constexpr const char* kCannotMake = "can not make the statistics database";
inline constexpr const char* kCannotWrite = "can not write the statistics database";

}  // namespace stats::failures
