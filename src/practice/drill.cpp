#include "practice/drill.h"

#include <string_view>

#include "base/charset.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/phrases.h"
#include "console/speech.h"
#include "keyboard/learningorder.h"
#include "practice/drillline.h"
#include "practice/prompts.h"
#include "practice/speaking.h"

namespace {
constexpr std::string_view kTitle = "Drill";
constexpr std::string_view kHint = "Press Esc to exit";
constexpr std::string_view kKeys = "Keys: ";
constexpr int16_t kPlanX = 4;
constexpr int16_t kFocusY = 5, kKeysY = 6, kGoalY = 7;
constexpr int kFocusColor = color::lightCyan;
constexpr int kKeysColor = color::cyan;
// The keys row holds this many characters after "Keys: "; a longer list
// ends in the count of the keys left out.
constexpr size_t kKeysWidth = 70;
// The statistics keep code points; the drill's tables are by the tutor's
// codes. A character expected that this keyboard lacks is no key's; a key
// struck that it lacks is a wrong one.
std::vector<stats::KeyStrike> inCharset(std::vector<stats::KeyStrike> strikes) {
  for (stats::KeyStrike& s : strikes) {
    s.expected = charset::fromCodePoint(s.expected).value_or(0);
    s.typed = charset::fromCodePoint(s.typed).value_or(127);
  }
  return strikes;
}

}  // namespace

DrillPractice::DrillPractice(const stats::StrikeReader& strikes, std::istream& text,
                             DrillTarget target)
    : strikes_(strikes), store_(text), target_(target) {}

int16_t DrillPractice::loadSamples() {
  const int16_t result = store_.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store_.lineCount(); ++i) lines.push_back(store_.line(i));
  usingLanguageSample_ = false;
  if (!keepOwnText_ && !list_.empty() && !inLanguage(lines, list_, wholeList_)) {
    // A text in another language teaches its words, not the learner's.
    lines = languageLines_;
    usingLanguageSample_ = true;
  }
  words_ = DrillWords(lines, spreadEvenly(list_, DrillWords::kListLimit));
  order_ = drillOrder(words_);
  wordStarts_ = wordStartLetters(order_, words_);
  return result;
}

void DrillPractice::showTitle() { drawTitle(kTitle); }

void DrillPractice::showPlan(const KeyFigureTable& figures, const PairFigureTable& pairs) {
  clearLine(kPlanX, kFocusY);
  setColor(kFocusColor);
  gotoXY(kPlanX, kFocusY);
  putText(notice_.empty() ? focusText(plan_, figures, target_, &pairs) : notice_);
  notice_.clear();
  // The focus key on each new line; the line itself follows it.
  speech::say(speech::phrase("Focus key {}",
                             expectedText(static_cast<int16_t>(static_cast<uint8_t>(plan_.focus)))),
              titleSaid ? speech::Cut::no : speech::Cut::yes);
  titleSaid = true;
  clearLine(kPlanX, kKeysY);
  setColor(kKeysColor);
  gotoXY(kPlanX, kKeysY);
  std::string list = plan_.included;
  if (list.size() > kKeysWidth) {
    const std::string more = " +" + std::to_string(list.size() - (kKeysWidth - 5));
    list = list.substr(0, kKeysWidth - 5) + more;
  }
  putText(std::string(kKeys) + list);
  if (goalRow_) {
    clearLine(kPlanX, kGoalY);
    setColor(kKeysColor);
    gotoXY(kPlanX, kGoalY);
    putText(goalRow_());
  }
}

int16_t DrillPractice::nextSample() {
  // Keys brought in during this run stay in, whatever their figures do.
  const DrillStep next =
      planNextLine(order_, inCharset(strikes_.recentStrikes(drill::kStrikeHistory)), target_, plan_,
                   wordStarts_);
  plan_ = next.plan;
  showPlan(next.keys, next.pairs);
  std::string line = makeDrillLine(plan_, words_);
  line = unlikePrevious(line, lastLine_);
  copyText(sample, line);
  lastLine_ = sample;
  return 1;
}

void DrillPractice::run() {
  if (order_.empty()) {
    reportNoSamples();
    return;
  }
  drawScreen(kHint, static_cast<int16_t>(promptX + 10));
  practiseUntilEscape();
}
