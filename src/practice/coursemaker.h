#pragma once
// A progressive course for any layout, in the course file format (one
// sample a line): the keys in the layout's learning order, a few at a time,
// each stage drilling its new keys and then giving words of the sample text
// that use only the keys taught so far, and at the end a review in
// sentences of the sample text that uses every key.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "practice/samples.h"
#include "practice/wordbank.h"

namespace course {
// The most keys a stage brings in.
inline constexpr size_t kKeysPerStage = 2;
// The longest line: one character short of the line store's limit, since a
// line of the full length would be followed by an empty sample.
inline constexpr size_t kLineLimit = sampleStore::kMaxLength - 1;
// The most lines a course file holds.
inline constexpr size_t kMaxLines = sampleStore::kMaxLines;
// Lines of words in a stage, at most.
inline constexpr size_t kWordLines = 4;
// Sentences in the review, at least (where the sample has them).
inline constexpr size_t kReviewLines = 12;
}  // namespace course

struct CourseStage {
  size_t firstLine = 0;  // counted from 1
  std::string newKeys;   // empty for the review
};

struct Course {
  std::vector<std::string> lines;
  std::vector<CourseStage> stages;
};

// The learning order cut into the stages' new keys.
std::vector<std::string> stageKeys(std::string_view order);

// The course for a learning order, with words and sentences from the sample
// lines (console characters). Lines hold at most course::kLineLimit
// characters and no blank at either end; there are at most course::kMaxLines
// of them. The same order and sample always give the same course.
Course makeCourse(std::string_view order, const std::vector<std::string>& sampleLines);

// The course as the file holds it: each line ended by a line feed, in UTF-8
// (console characters beyond ASCII as their glyphs).
std::string courseText(const Course& c);
