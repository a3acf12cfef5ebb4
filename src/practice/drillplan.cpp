#include "practice/drillplan.h"

#include <algorithm>
#include <array>

#include "base/charset.h"
#include "keyboard/learningorder.h"

namespace {

bool isLetterCode(uint8_t c) { return charset::isLetter(charset::toCodePoint(c)); }

// A letter of the words' language as it is written inside words: capitals,
// marks and digits are not.
bool isSmallLetter(char c) {
  const char32_t cp = charset::toCodePoint(static_cast<uint8_t>(c));
  return charset::isLetter(cp) && charset::lowerCase(cp) == cp;
}

}  // namespace

std::string drillOrder(const DrillWords& words) {
  const std::string layout = frequencyOrder(words.letterWeights(), drill::kFirstKeys);
  std::string order;
  for (char c : layout)
    if (words.carries(static_cast<uint8_t>(c))) order.push_back(c);
  // A text that holds none of the layout's characters teaches nothing: the
  // keys are then drilled on their own.
  return order.empty() ? learningOrder() : order;
}

std::string wordStartLetters(std::string_view order, const DrillWords& words) {
  std::array<bool, 256> begins{};
  for (const auto* list : {&words.sample().words(), &words.listWords()})
    for (const std::string& w : *list)
      if (!w.empty()) begins[static_cast<uint8_t>(w.front())] = true;
  std::string starts;
  for (char c : order) {
    const auto letter = static_cast<uint8_t>(c);
    if (isSmallLetter(c) && (begins[letter] || words.model().leadsOn(letter))) starts.push_back(c);
  }
  return starts;
}

namespace {

// A holding key is back as the focus for a while in every spacing of its
// own strikes.
bool returning(const DrillKeyFigures& f) {
  return f.holding &&
         (f.sinceBest - drill::kPlateauStrikes) % drill::kReturnSpacing < drill::kReturnStrikes;
}

// The key's own share in a pair's trouble: a pair is to blame, not its
// second key, when it is slower than that key by kPairBlame, or wrong more
// often than twice as often.
constexpr double kPairBlame = 1.25;
bool pairToBlame(const DrillKeyFigures& pair, const DrillKeyFigures& second) {
  if (pair.confidence >= 1.0 || pair.timed < drill::kPairStrikes) return false;
  const bool slower = second.timed > 0 && pair.emaMs > kPairBlame * second.emaMs;
  const bool wronger = pair.errorRate() > 1.0 - DrillTarget::kAccuracy &&
                       pair.errorRate() > 2.0 * second.errorRate();
  return slower || wronger;
}

}  // namespace

DrillPlan planDrill(std::string_view order, const KeyFigureTable& figures, std::string_view keptIn,
                    const PairFigureTable* pairs, std::string_view settledBefore,
                    std::string_view wordStarts) {
  auto figuresOf = [&figures](char c) -> const DrillKeyFigures& {
    return figures[static_cast<uint8_t>(c)];
  };
  // A key holding on a plateau lets the next key in: more of it now would
  // block the course.
  auto settledNow = [&](char c) {
    const DrillKeyFigures& f = figuresOf(c);
    return f.confidence >= 1.0 || f.holding || f.reached || f.nearTarget;
  };
  // With many keys in, some one of them is nearly always a little below
  // the target after a night or three slips in fifty: asking them all to
  // be there at once would bring the next key in ever more rarely.
  auto settled = [&](char c) {
    return settledNow(c) || settledBefore.find(c) != std::string_view::npos;
  };
  std::vector<bool> in(order.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    in[i] = i < drill::kFirstKeys || figuresOf(order[i]).strikes >= drill::kLearnedStrikes ||
            keptIn.find(order[i]) != std::string_view::npos;
  }
  bool allSettled = true;
  for (size_t i = 0; i < order.size(); ++i)
    if (in[i] && !settled(order[i])) allSettled = false;
  if (allSettled) {
    const auto next = std::find(in.begin(), in.end(), false);
    if (next != in.end()) *next = true;
  }

  DrillPlan plan;
  for (size_t i = 0; i < order.size(); ++i)
    if (in[i]) plan.included.push_back(order[i]);
  for (char c : plan.included)
    if (settled(c)) plan.settled.push_back(c);
  plan.weakest = plan.included;
  // A key struck and still below criterion (slow, or wrong in any mode)
  // and a holding key on its return come before a key never yet typed,
  // unless every such key is near the target: keys near it would otherwise
  // keep a key in but never typed from its first strike for good. Then the
  // keys at the target; a holding key away last.
  auto weakNotNear = [&](char c) {
    const DrillKeyFigures& f = figuresOf(c);
    if (f.holding) return returning(f);
    return f.strikes > 0 && f.confidence < 1.0 && !f.nearTarget;
  };
  const bool someWeakNotNear = std::any_of(plan.included.begin(), plan.included.end(), weakNotNear);
  auto tier = [&](char c) {
    const DrillKeyFigures& f = figuresOf(c);
    if (f.holding) return returning(f) ? 0 : 3;
    if (f.confidence >= 1.0) return 2;
    return f.strikes == 0 && someWeakNotNear ? 1 : 0;
  };
  // Once every letter is in, a letter below the target or not yet typed
  // (a night takes
  // more from a letter typed seldom) comes before the capitals, marks and
  // digits that follow the letters in the order: those come into the
  // letters' words anyway, while a letter the words seldom hold gets back
  // to the target only as the focus.
  bool lettersAllIn = true;
  for (size_t i = 0; i < order.size(); ++i)
    if (!in[i] && isSmallLetter(order[i])) lettersAllIn = false;
  auto weakLetter = [&](char c) {
    const DrillKeyFigures& f = figuresOf(c);
    return isSmallLetter(c) && f.confidence < 1.0 && (!f.holding || returning(f));
  };
  const bool review =
      lettersAllIn && std::any_of(plan.included.begin(), plan.included.end(), weakLetter);
  std::stable_sort(plan.weakest.begin(), plan.weakest.end(), [&](char a, char b) {
    if (review && weakLetter(a) != weakLetter(b)) return weakLetter(a);
    if (tier(a) != tier(b)) return tier(a) < tier(b);
    return figuresOf(a).confidence < figuresOf(b).confidence;
  });
  if (!plan.weakest.empty()) plan.focus = plan.weakest.front();
  if (pairs == nullptr || plan.weakest.empty()) {
    plan.holding = plan.focus != 0 && figuresOf(plan.focus).holding;
    return plan;
  }
  const bool everyKeyLearned =
      plan.included.size() == order.size() && std::all_of(order.begin(), order.end(), settledNow);
  const DrillKeyFigures& focusKey = figuresOf(plan.focus);
  auto weakerThanFocus = [&](const DrillKeyFigures& f, char second) {
    return focusKey.strikes == 0 || f.confidence < focusKey.confidence || second == plan.focus;
  };
  // The weakest pair of two letters in: at any stage one that is to blame
  // for its trouble and weaker than the focus key (or ends in it); once
  // every key is in and settled, any pair below the target. A letter at the
  // start of a word is such a pair too, of a blank and the letter, once the
  // letter's key is within the target: the words of a language begin with
  // some letters seldom, so that their start stays new and slow while the
  // key itself has long been fast.
  const DrillKeyFigures* weakestPair = nullptr;
  double weakestConfidence = 0;
  auto consider = [&](const std::string& candidate, const DrillKeyFigures& f) {
    if (weakestPair == nullptr || f.confidence < weakestConfidence ||
        (f.confidence == weakestConfidence && candidate < plan.focusPair)) {
      weakestPair = &f;
      weakestConfidence = f.confidence;
      plan.focusPair = candidate;
    }
  };
  for (const auto& [pair, f] : *pairs) {
    const auto a = static_cast<char>(pair >> 8), b = static_cast<char>(pair & 0xFF);
    if (a == drill::kWordStart || f.timed < drill::kPairStrikes || (f.holding && !returning(f)) ||
        !isLetterCode(static_cast<uint8_t>(a)) || !isLetterCode(static_cast<uint8_t>(b)) ||
        plan.included.find(a) == std::string::npos || plan.included.find(b) == std::string::npos)
      continue;
    const bool blamed = pairToBlame(f, figuresOf(b)) && weakerThanFocus(f, b);
    if (!blamed && !everyKeyLearned) continue;
    consider(std::string{a, b}, f);
  }
  // A letter's start of a word, by its pair with a blank: known (struck
  // often enough there) and below the target; or, once every letter is in,
  // hardly struck there at all, as new as a start gets.
  static const DrillKeyFigures kNeverTyped{};
  for (char b : plan.included) {
    if (wordStarts.find(b) == std::string_view::npos || figuresOf(b).confidence < 1.0) continue;
    const auto at = pairs->find(static_cast<uint16_t>(
        static_cast<uint8_t>(drill::kWordStart) * 256 + static_cast<uint8_t>(b)));
    const DrillKeyFigures& f = at == pairs->end() ? kNeverTyped : at->second;
    if (f.confidence >= 1.0 || (f.holding && !returning(f))) continue;
    // A start hardly typed waits, as a key never typed does, while the
    // focus key is struck, weak and not near the target.
    const bool known = f.strikes >= drill::kLearnedStrikes;
    if (!known && !(lettersAllIn && f.timed < drill::kPairStrikes && !weakNotNear(plan.focus)))
      continue;
    if (!weakerThanFocus(f, b) && !everyKeyLearned) continue;
    consider(std::string{drill::kWordStart, b}, f);
  }
  if (weakestPair != nullptr)
    plan.focus = plan.focusPair[0] == drill::kWordStart ? plan.focusPair[1] : plan.focusPair[0];
  plan.holding = plan.focusPair.empty() && figuresOf(plan.focus).holding;
  return plan;
}

DrillStep planNextLine(std::string_view order, const std::vector<stats::KeyStrike>& strikes,
                       const DrillTarget& target, const DrillPlan& previous,
                       std::string_view wordStarts) {
  DrillStep step;
  step.keys = keyFigures(strikes, target);
  step.pairs = pairFigures(strikes, target);
  const std::string_view keptIn = previous.included;
  step.plan = planDrill(order, step.keys, keptIn, &step.pairs, previous.settled, wordStarts);
  // Before every key is in, a pair has every other line at most: the weak
  // key that pairs would crowd out keeps its lines, and the next key its
  // way in. Told by the previous line's plan, not by the lines among the
  // strikes: a window of the latest strikes drops a line for each it
  // gains, and their count would stop alternating.
  if (!step.plan.focusPair.empty() && step.plan.included.size() < order.size() &&
      !previous.focusPair.empty())
    step.plan = planDrill(order, step.keys, keptIn, nullptr, previous.settled);
  // A letter at word starts has one line in kStartSpacing at most: its
  // words are ones the text seldom has, and spaced out they leave the
  // lines between to read as the language does.
  auto atWordStarts = [](const DrillPlan& p) {
    return p.focusPair.size() == 2 && p.focusPair[0] == drill::kWordStart;
  };
  if (atWordStarts(step.plan) && previous.sinceWordStart + 1 < drill::kStartSpacing) {
    step.plan = planDrill(order, step.keys, keptIn, &step.pairs, previous.settled);
    if (!step.plan.focusPair.empty() && step.plan.included.size() < order.size() &&
        !previous.focusPair.empty())
      step.plan = planDrill(order, step.keys, keptIn, nullptr, previous.settled);
  }
  step.plan.sinceWordStart = atWordStarts(step.plan) ? 0 : previous.sinceWordStart + 1;
  step.plan.again = wordsToRepeat(strikes);
  return step;
}

std::string focusText(const DrillPlan& plan, const KeyFigureTable& figures,
                      const DrillTarget& target, const PairFigureTable* pairs) {
  DrillKeyFigures key = figures[static_cast<uint8_t>(plan.focus)];
  std::string text = "Focus: ";
  const bool wordStart =
      pairs != nullptr && !plan.focusPair.empty() && plan.focusPair[0] == drill::kWordStart;
  if (!plan.focusPair.empty() && pairs != nullptr) {
    const auto at = pairs->find(static_cast<uint16_t>(
        static_cast<uint8_t>(plan.focusPair[0]) * 256 + static_cast<uint8_t>(plan.focusPair[1])));
    key = at == pairs->end() ? DrillKeyFigures{} : at->second;
    if (wordStart) {
      text.push_back(plan.focusPair[1]);
      text += drill::kWordStartHint;
    } else {
      text += plan.focusPair;
    }
  } else {
    text.push_back(plan.focus);
  }
  text += "   ";
  // Until the key has a time there is nothing to measure it by.
  if (key.timed == 0) {
    text += wordStart ? drill::kNewWordStartHint : drill::kNewKeyHint;
    return text;
  }
  if (plan.holding)
    return text + "holding at " + std::to_string(static_cast<unsigned>(key.emaMs + 0.5)) +
           " ms: " + std::string(drill::kHoldingHint);
  text += key.timed == 0 ? std::string("-") : std::to_string(static_cast<unsigned>(key.emaMs));
  text += " ms  ";
  text += key.recent == 0 ? std::string("-")
                          : std::to_string(static_cast<unsigned>((key.recent - key.recentWrong) *
                                                                 100 / key.recent));
  text += " %   target " + std::to_string(target.shownMs()) + " ms  " +
          std::to_string(static_cast<unsigned>(DrillTarget::kAccuracy * 100 + 0.5)) + " %";
  return text;
}
