/*
 * Runs the typing speed test and supplies the pace for the line modes. runSpeedTest puts kind,
 * pace and code into the session, then hands over to practiseCodeTest when there is code, else to
 * practiseSpeedTest with the opened sample. Both build the text first, then a SpeedTest over the
 * session's tests, and run it under a RunCredit.
 */
#include "shell/testcommands.h"

#include <fstream>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "practice/codelines.h"
#include "practice/samples.h"
#include "practice/typing.h"
#include "shell/tutor.h"

TestText testTextFor(const stats::TestKind& kind, std::istream& sample) {
  sampleStore store(sample);
  store.loadSamples();
  std::vector<std::string> lines;
  lines.reserve(store.lineCount());
  for (size_t i = 0; i < store.lineCount(); ++i) lines.push_back(store.line(i));
  if (kind.text == "sample") return sampleLinesText(lines);
  return commonWordsText(lines);
}

LinePace linePaceOf(Session& session) {
  const PaceSetting pace = session.pace;
  // An empty function, so a caller has to test it before calling.
  if (pace.kind == PaceSetting::Kind::off) return {};
  // The session is held by reference and must outlive this function; the pace is a copy, so later
  // changes to session.pace go unnoticed. Speeds are looked up at each call.
  return [&session, pace](std::string_view mode) -> std::optional<double> {
    if (pace.kind == PaceSetting::Kind::wpm) return static_cast<double>(pace.wpm);
    const stats::LineSpeeds speeds = session.statistics().lineSpeeds(std::string(mode));
    switch (pace.kind) {
      case PaceSetting::Kind::best:
        return speeds.best;
      case PaceSetting::Kind::average:
        return speeds.average;
      case PaceSetting::Kind::last:
        return speeds.last;
      default:
        return std::nullopt;
    }
  };
}

void practiseSpeedTest(Session& session, std::istream& sample) {
  SpeedTest test(session.tests(), session.testKind, testTextFor(session.testKind, sample),
                 session.pace);
  // Declared after the test, so it is destroyed first, while the test still exists, even when
  // run() throws.
  const RunCredit credit(session.spentSeconds, test);
  test.run();
}

void practiseCodeTest(Session& session) {
  stats::TestKind kind = session.testKind;
  // Set on a copy: the session's own kind keeps its text.
  kind.text = "code";
  SpeedTest test(session.tests(), kind, sampleLinesText(codeTestLines(*session.code)),
                 session.pace);
  const RunCredit credit(session.spentSeconds, test);
  test.run();
}

ProgramResult runSpeedTest(const std::vector<std::string>& positional, const stats::TestKind& kind,
                           const PaceSetting& pace, const stats::ServerOptions& server,
                           const CodeText* code) {
  return runInSession(
      positional,
      [&](Session& session) {
        session.testKind = kind;
        session.pace = pace;
        session.code = code;
        clearScreen();
        session.loadTemplate();
        session.readRecord();
        std::ifstream sample;
        if (code == nullptr && !session.openSample(sample))
          console::exitProgram(1, "morvane: no sample text to test with");
        session.seedPractice();
        try {
          if (code != nullptr)
            practiseCodeTest(session);
          else
            practiseSpeedTest(session, sample);
        } catch (const Interrupted&) {
          // Rethrowing skips leaveLikeExit below, so the record has to be saved here.
          session.saveRecord(session.coursePosition);
          throw;
        }
        leaveLikeExit(session, session.coursePosition);
        setBackground(color::black);
        clearScreen();
      },
      server);
}
