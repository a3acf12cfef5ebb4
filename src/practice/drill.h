#pragma once
// The adaptive drill: line practice whose every line is made for the person
// from their statistics, aimed at their weakest key, bringing in the keys of
// the layout one at a time as they master the ones they have.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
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
  // moreWords: lines of further words (a dictionary of the layout's
  // language), in the tutor's character set, taken with the sample's.
  DrillPractice(const stats::StrikeReader& strikes, std::istream& text, DrillTarget target,
                std::vector<std::string> moreWords = {});

  void run() override;
  void showTitle() override;
  int16_t nextSample() override;
  std::string_view statsMode() const override { return "drill"; }

  // Reads the sample text and settles the keys to drill: the learning order
  // of the layout, kept to the characters the sample's words use (all of it
  // when the sample gives no words).
  int16_t loadSamples();

  const DrillPlan& plan() const { return plan_; }
  const std::string& keyOrder() const { return order_; }

 private:
  void showPlan(const KeyFigureTable& figures);

  const stats::StrikeReader& strikes_;
  sampleStore store_;
  WordBank bank_;
  DrillTarget target_;
  std::string order_;
  std::vector<std::string> moreWords_;
  DrillPlan plan_;
  std::string lastLine_;
};
