#include <algorithm>
#include <string_view>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "practice/modes.h"

namespace {
constexpr std::string_view kTitle = "Sentence Practice";
constexpr std::string_view kHint = "Press Esc to exit or Enter to go to the next sample";
constexpr uint32_t kRandomRange = 32768;
}  // namespace

void sentencePractice::showTitle() { drawTitle(kTitle); }

int16_t sentencePractice::nextSample() {
  const uint32_t r = static_cast<uint32_t>(randomNumber());
  // Each line takes an equal share of the generator's range.
  const uint32_t index = std::min<uint32_t>(r * store.lineCount() / kRandomRange,
                                            static_cast<uint32_t>(store.lineCount() - 1));
  copyText(sample, store.line(index));
  return 1;
}

void sentencePractice::run() {
  // An empty line cannot be left with Esc, so a file of empty lines alone
  // would hold the person in the mode for good: it counts as empty.
  bool anyText = false;
  for (size_t i = 0; i < store.lineCount() && !anyText; ++i) anyText = !store.line(i).empty();
  if (!anyText) {
    reportNoSamples();
    return;
  }
  drawScreen(kHint, promptX);
  practiseUntilEscape();
}
