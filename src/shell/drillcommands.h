#pragma once
// The drill and the course maker as the command line starts them.

#include <string>
#include <vector>

#include "classroom/serverlink.h"
#include "practice/codelines.h"
#include "practice/drill.h"
#include "practice/pace.h"
#include "shell/session.h"
#include "stats/stats.h"

// morvane --drill [SAMPLE [COURSE [TEMPLATE [RECORD [COLOUR]]]]]: straight
// into the drill on the attached console, with no start prompt, no
// demonstration and no opening time report, and out through the record, the
// time spent and the closing screens. The statuses are those of runTutor.
// A goal given (goalMinutes not 0) is kept first; row 7 shows the day's
// practice against it. With a server given, every line is also sent there.
// With code given, the drill's words are the code's (codeWordLines) in
// place of the sample's.
ProgramResult runDrill(const std::vector<std::string>& positional, unsigned targetWpm,
                       int goalMinutes = 0, const stats::ServerOptions& server = {},
                       const PaceSetting& pace = {}, const CodeText* code = nullptr);

// What the session gives a drill before its first loadSamples, wherever it
// is started: the word list of the template's language, and row 7's goal and
// streak from the session's statistics.
void prepareDrill(Session& session, DrillPractice& drill);

// The drill's body, at the session's target speed: the strikes read back
// from the reader given.
void practiseDrill(Session& session, const stats::StrikeReader& strikes);

// morvane --make-course TEMPLATE [SAMPLE]: the course for the template's
// layout, with words and sentences from the sample (vx.txt when none is
// given), on standard output. Status 0, or 1 with a message on standard
// error when a file cannot be read or the output cannot be written.
int runMakeCourse(const std::vector<std::string>& positional);
