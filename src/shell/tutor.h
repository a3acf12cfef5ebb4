#pragma once
// The application object: the file names settled at start-up, the stored
// total practice time and the time practised in this run.

#include <cstdint>
#include <string>

#include "practice/drillplan.h"
#include "stats/stats.h"

class tutor {
 public:
  tutor(std::string sample, std::string course, std::string templ, std::string record);

  // The start screen, the keyboard demonstration, one key, then the menu.
  void startUp();
  // Loads the keyboard template and plays the alphabet on the keyboard.
  void demonstrate();
  // Everything between the start screen and the end of the program.
  void menuLoop();
  // "The total time you spent on practice was: ..." at the cursor.
  void showTotalTime();
  // "You spent ... typing this time." at the cursor.
  void showSpentTime();
  // The menu's Exit for practice begun without the menu (the drill): the
  // record written with this course position, then the time spent and the
  // closing screens.
  void leaveLikeExit(int16_t coursePosition);
  // Saves the record as an interrupt of the menu does, without a screen.
  void saveAfterInterrupt(int16_t coursePosition);

  std::string sampleFile;
  std::string templateFile;
  std::string courseFile;
  std::string recordFile;
  uint32_t totalSeconds = 0;
  uint32_t spentSeconds = 0;
  // What the menu's drill reads the person's strikes from (not owned); with
  // none, the drill plans as for a newcomer.
  const stats::StrikeReader* strikes = nullptr;
  // The drill's target speed, in standard words (five keys) a minute.
  unsigned targetWpm = DrillTarget::kDefaultWpm;
  // Why the record could not be written and how many seconds were lost,
  // for standard error once the terminal is given back; empty when saved.
  std::string recordMessage;
};
