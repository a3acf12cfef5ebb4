#pragma once
// The teacher's exam commands that do not take over the console: setting an
// exam from a text file, listing a class's exams and closing one early.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/program.h"

// A time as ISO 8601 gives it, a date and a time of day
// ("2027-01-18T09:00", seconds and a fraction optional, a blank in place of
// the T): local time unless it ends in Z or an offset (+01:00, -0530, +01).
// Seconds since the epoch; nothing for any other text, a date or time that
// does not exist, or a local time the clocks skip.
std::optional<int64_t> parseExamTime(const std::string& text);

// A time as the exam commands show it: local "2027-01-18 09:00".
std::string examTimeText(int64_t utc);

// An exam's text read from a file: its lines, each checked against what an
// exam may hold and what the keyboard loaded can type; or why not, with
// the status (1 the file can not be read, 2 it holds what no exam may).
struct ExamText {
  std::vector<std::string> lines;
  int status = 0;
  std::string refusal;
};
// `layout` names the loaded keyboard in the words of a refusal.
ExamText readExamText(const std::string& path, const std::string& layout);

// The title an exam takes when none is given: its file's name, without its
// folder and its extension.
std::string defaultExamTitle(const std::string& path);

// morvane --exam-set FILE --server C --class NAME --minutes M [--title T]
// [--opens WHEN] [--closes WHEN] [--layout TEMPLATE]: prints the exam's
// number. 2 for a text, title or time refused; 1 for a file or server that
// can not be read or written.
int runExamSet(const CommandLine& cl);
// morvane --exam-list --server C --class NAME: a line an exam, by opening
// time: number, state, opens, closes, minutes, results, title, parted by tabs.
int runExamList(const CommandLine& cl);
// morvane --exam-close N --server C: closes an exam now.
int runExamClose(const CommandLine& cl);
