#include "shell/tutor.h"

#include <memory>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "shell/demonstrate.h"

void practiseTutor(Session& session) {
  // The open exams are asked for first, so that the answer has the opening
  // screens' time to come.
  if (!session.exams && session.server.given() && !session.server.className.empty())
    session.exams = std::make_unique<ExamWatch>(
        serverExamQuery(session.server.conninfo, session.server.className));
  clearScreen();
  setColor(color::yellow + color::blink);
  gotoXY(25, 23);
  putText("Press any key ...");
  speech::say("Morvane. Press any key");
  try {
    session.loadTemplate();
    demonstrate();
  } catch (const vx::keypressed&) {
    // The key that cut the demonstration short is still waiting: the read
    // below takes it, so one key leads straight on to the menu.
  }
  readKey();
  menuLoop(session);
  setBackground(color::black);
  clearScreen();
}
