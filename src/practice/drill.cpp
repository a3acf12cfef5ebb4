#include "practice/drill.h"

#include <string_view>
#include <utility>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "keyboard/learningorder.h"
#include "practice/asking.h"

namespace {
constexpr std::string_view kTitle = "Drill";
constexpr std::string_view kHint = "Press Esc to exit";
constexpr std::string_view kKeys = "Keys: ";
constexpr int16_t kPlanX = 4;
constexpr int16_t kFocusY = 5, kKeysY = 6;
constexpr int kFocusColor = color::lightCyan;
constexpr int kKeysColor = color::cyan;
// The keys row holds this many characters after "Keys: "; a longer list
// ends in the count of the keys left out.
constexpr size_t kKeysWidth = 70;
}  // namespace

DrillPractice::DrillPractice(const stats::StrikeReader& strikes, std::istream& text,
                             DrillTarget target, std::vector<std::string> moreWords)
    : strikes_(strikes), store_(text), target_(target), moreWords_(std::move(moreWords)) {}

int16_t DrillPractice::loadSamples() {
  const int16_t result = store_.loadSamples();
  std::vector<std::string> lines;
  for (size_t i = 0; i < store_.lineCount(); ++i) lines.push_back(store_.line(i));
  lines.insert(lines.end(), moreWords_.begin(), moreWords_.end());
  bank_ = WordBank(lines);
  const std::string layout = learningOrder();
  order_.clear();
  for (char c : layout)
    if (bank_.characters().find(c) != std::string::npos) order_.push_back(c);
  // A text that holds none of the layout's characters teaches nothing: the
  // keys are then drilled on their own.
  if (order_.empty()) order_ = layout;
  return result;
}

void DrillPractice::showTitle() { drawTitle(kTitle); }

void DrillPractice::showPlan(const KeyFigureTable& figures) {
  clearLine(kPlanX, kFocusY);
  setColor(kFocusColor);
  gotoXY(kPlanX, kFocusY);
  putText(focusText(plan_, figures, target_));
  clearLine(kPlanX, kKeysY);
  setColor(kKeysColor);
  gotoXY(kPlanX, kKeysY);
  std::string list = plan_.included;
  if (list.size() > kKeysWidth) {
    const std::string more = " +" + std::to_string(list.size() - (kKeysWidth - 5));
    list = list.substr(0, kKeysWidth - 5) + more;
  }
  putText(std::string(kKeys) + list);
}

int16_t DrillPractice::nextSample() {
  const KeyFigureTable figures = keyFigures(strikes_.recentStrikes(drill::kStrikeHistory), target_);
  // Keys brought in during this run stay in, whatever their figures do.
  plan_ = planDrill(order_, figures, plan_.included);
  showPlan(figures);
  std::string line = makeDrillLine(plan_, bank_);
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
