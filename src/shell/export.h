#pragma once
// The line history of the statistics on standard output, for spreadsheets
// (CSV with a header row) and scripts (JSON, one object a line).

#include <string>
#include <vector>

#include "classroom/classreport.h"
#include "classroom/exams.h"
#include "stats/store.h"

// The CSV header row and one line's row (each ending in CR LF, as CSV has it).
std::string csvHeader();
std::string csvRow(const stats::StoredLine& line);
// One line as one JSON object on one line (ending in LF).
std::string jsonRow(const stats::StoredLine& line);

// The speed tests, one row a test: the CSV header, a test's row, a test
// as one JSON object on one line.
std::string csvTestHeader();
std::string csvTestRow(const stats::StoredTest& test);
std::string jsonTestRow(const stats::StoredTest& test);

// morvane --export FORMAT [RECORD]: the history of the database beside the
// record. 0 when written; 1, with a message on standard error, when there is
// no database, it cannot be read or standard output cannot be written.
// With tests, the speed tests in place of the lines.
int runExport(const std::string& format, const std::vector<std::string>& positional,
              bool tests = false);

// The same for the lines on a class server, the columns `learner` and
// `class` first: the role's own lines for a learner, everyone's for a
// teacher (row-level security decides).
std::string csvServerHeader();
std::string csvServerRow(const stats::ServerLine& line);
std::string jsonServerRow(const stats::ServerLine& line);

// morvane --export FORMAT --server CONNINFO: every line the role may read.
// className: the one class to export, or empty for every class.
int runServerExport(const std::string& format, const std::string& conninfo,
                    const std::string& className = "");

// An exam's report, one row a learner as the report screen orders them:
// the exam's number, class and title, the learner, whether they took it and
// their result's figures and strikes (nothing for one who did not).
std::string csvExamHeader();
std::string csvExamRow(const stats::Exam& exam, const stats::ExamReportRow& row);
std::string jsonExamRow(const stats::Exam& exam, const stats::ExamReportRow& row);

// morvane --export FORMAT --exam N --server CONNINFO. 0 when written; 1 with
// a message on standard error when the server can not be read, has no such
// exam for the role, or standard output can not be written.
int runExamExport(const std::string& format, const std::string& conninfo, int64_t id);
