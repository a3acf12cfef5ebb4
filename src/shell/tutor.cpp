#include "shell/tutor.h"

#include <utility>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "shell/datafiles.h"
#include "shell/demonstrate.h"

tutor::tutor(std::string sample, std::string course, std::string templ, std::string record)
    : sampleFile(std::move(sample)),
      templateFile(std::move(templ)),
      courseFile(std::move(course)),
      recordFile(std::move(record)) {}

void tutor::demonstrate() { ::demonstrate(findDataFile(templateFile), templateFile); }

void tutor::startUp() {
  clearScreen();
  setColor(color::yellow + color::blink);
  gotoXY(25, 23);
  putText("Press any key ...");
  speech::say("Morvane. Press any key");
  try {
    demonstrate();
  } catch (const vx::keypressed&) {
    // The key that cut the demonstration short is still waiting: the read
    // below takes it, so one key leads straight on to the menu.
  }
  readKey();
  menuLoop();
  setBackground(color::black);
  clearScreen();
}
