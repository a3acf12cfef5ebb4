#pragma once
// The lines the drill gives: made for a plan (the keys in, the focus) from
// the words of the sample, the word list and the letter model.

#include <string>

#include "practice/drillplan.h"
#include "practice/drillwords.h"

// One line of at most kLineLimit characters for the plan, made only of
// the keys in, the focus key in it at about a fifth of its strokes: real
// words of the text (or of the word list) while at least kEnoughWords fit,
// else real words in their share and made-up words of the letter model for
// the rest; for the focus, words that hold it (a capital begins them, a
// digit comes in numbers, a symbol where a writer puts it), those dense in
// it the likeliest, made-up where real ones are few, and groups of the keys
// in where the letter model has nothing. Never empty while a key is in; the focus key is always in
// it. A pair in focus comes in words that hold it; up to kWordsAgain of the plan's words to type
// again that fit the keys in begin the line.
std::string makeDrillLine(const DrillPlan& plan, const DrillWords& words);

// A line unlike the one before: the line, or when it equals previous, the
// line with its words turned round by one (or its last word dropped).
std::string unlikePrevious(std::string line, const std::string& previous);
