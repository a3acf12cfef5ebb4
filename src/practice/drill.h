#pragma once
// The adaptive drill: line practice whose every line is made for the person
// from their statistics, aimed at their weakest key, bringing in the keys of
// the layout one at a time as they master the ones they have.

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice/drillplan.h"
#include "practice/linepractice.h"
#include "practice/samples.h"
#include "practice/wordbank.h"
#include "stats/stats.h"

class DrillPractice : public linePractice {
 public:
  // The strikes are read again before every line; the sample text gives the
  // words. The key table must be loaded before the first loadSamples.
  DrillPractice(const stats::StrikeReader& strikes, std::istream& text, DrillTarget target);

  void run() override;
  void showTitle() override;
  int16_t nextSample() override;
  std::string_view statsMode() const override { return "drill"; }

  // What row 7 says before each line (the day's practice against the
  // goal); nothing there while none is given.
  void setGoalRow(std::function<std::string()> text) { goalRow_ = std::move(text); }

  // The language's word list (readWordList), for the next loadSamples.
  void setWordList(std::vector<std::string> list) { list_ = std::move(list); }
  // The language of the layout, for the next loadSamples: when fewer than
  // kLanguageShare of the sample's words are the language's (inLanguage),
  // the drill's words come from the language's own sample and its list.
  void setLanguageSample(std::vector<std::string> lines, bool wholeList) {
    languageLines_ = std::move(lines);
    wholeList_ = wholeList;
  }
  // The text is the learner's own (their code): its words are drilled in
  // whatever language they are, never given way to the language's sample.
  void keepOwnText() { keepOwnText_ = true; }
  // What row 5 says once, on the first line, in place of the focus.
  void setNotice(std::string text) { notice_ = std::move(text); }

  // Reads the sample text and settles the words and the keys to drill
  // (drillOrder).
  int16_t loadSamples();
  // Whether the words come from the language's own sample.
  bool inLanguageSample() const { return usingLanguageSample_; }

  const DrillPlan& plan() const { return plan_; }
  const std::string& keyOrder() const { return order_; }

 private:
  void showPlan(const KeyFigureTable& figures, const PairFigureTable& pairs);

  const stats::StrikeReader& strikes_;
  sampleStore store_;
  std::vector<std::string> list_;
  std::vector<std::string> languageLines_;
  bool wholeList_ = true;
  bool usingLanguageSample_ = false;
  bool keepOwnText_ = false;
  std::string notice_;
  DrillWords words_;
  DrillTarget target_;
  std::string order_;
  std::string wordStarts_;  // wordStartLetters of the order
  DrillPlan plan_;
  std::string lastLine_;
  std::function<std::string()> goalRow_;
};
