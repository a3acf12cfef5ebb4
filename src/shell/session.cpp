#include "shell/session.h"

#include <cstddef>
#include <utility>

#include "base/printable.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/platform.h"
#include "console/speech.h"
#include "shell/record.h"

namespace {
// The order is that of the positional arguments and of the TutorFiles members; filesOf matches
// them by index alone.
constexpr const char* kDefaults[] = {"vx.txt", "vxcourse.txt", "uk.key", "vx.rec", "color"};
}  // namespace

TutorFiles filesOf(const std::vector<std::string>& positional) {
  std::string values[5];
  for (size_t i = 0; i < 5; ++i) values[i] = i < positional.size() ? positional[i] : kDefaults[i];
  return {values[0], values[1], values[2], values[3], values[4]};
}

void setBackgroundFor(const std::string& colourWord) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  std::string word;
  for (const char c : colourWord) word += lower(c);
  setBackground(word == "color" ? color::blue : color::black);
}

// files_ has to stay declared before statistics_ in the class: members are built in that order,
// and the database path is derived from files_.record.
Session::Session(TutorFiles files)
    : files_(std::move(files)), statistics_(stats::databasePathFor(files_.record)) {}

void Session::loadTemplate() const {
  loadKeyTemplateOrQuit(files_.templ, findDataFile(files_.templ));
}

bool Session::openSample(std::ifstream& stream) const {
  if (openData(stream, files_.sample)) return true;
  gotoXY(10, 10);
  putText("Error: " + files_.sample + " text can not open.");
  speech::say("Error: " + files_.sample + " text can not open.", speech::Cut::yes);
  readKey();
  return false;
}

void Session::seedPractice() const {
  seedRandom(static_cast<unsigned>(calendarSeconds() & 0xFFFF));
}

void Session::readRecord() { ::readRecord(files_.record, coursePosition, totalSeconds); }

// Call it once per run: spentSeconds is not reset, so a second save would add the same seconds to
// the stored total again. recordSaved_ tells that a save was tried, even one that failed, and
// totalSeconds takes in this run's seconds either way.
bool Session::saveRecord(int16_t position) {
  recordSaved_ = true;
  const RecordSave saved = ::saveRecord(files_.record, position, totalSeconds, spentSeconds);
  totalSeconds = saved.totalSeconds;
  if (!saved.written) {
    recordMessage_ = "morvane: can not write record file '" + printable(files_.record) +
                     "': " + saved.reason + "; " + std::to_string(spentSeconds) +
                     (spentSeconds == 1 ? " second" : " seconds") + " of this run not saved";
  }
  return saved.written;
}

void Session::saveRecordAtExit(int16_t position) {
  if (!saveRecord(position)) {
    putText("Error: can not write record file.");
    speech::say("Error: can not write record file.", speech::Cut::yes);
    readKey();
  }
}

void Session::keepGoal(int goalMinutes) {
  if (goalMinutes != 0) statistics_.setGoalMinutes(goalMinutes);
}

namespace {

constexpr std::string_view kSending = " to the class server";

// The end of a run that waits for the class server says so ("Sending 3
// lines and 1 test"), on a screen of its own, and Esc stops the wait.
bool showSending(const std::string& waiting) {
  try {
    while (keyWaiting())
      if (getKey() == 27) return false;
    setBackground(color::black);
    setColor(color::lightGrey);
    clearScreen();
    gotoXY(10, 10);
    putText("Sending " + waiting + std::string(kSending));
    putCodePoint(U'\u2026');
    showNow();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

ProgramResult runInSession(const std::vector<std::string>& positional,
                           const std::function<void(Session&)>& body,
                           const stats::ServerOptions& server) {
  Session session(filesOf(positional));
  setBackgroundFor(session.files().colour);
  // Ready before the first line, so that its end does not wait for it.
  session.statistics().prepareToWrite();
  stats::ServerLink link(session.statistics(), session.databasePath(), server);
  session.server = server;
  session.link = &link;
  ProgramResult result;
  {
    stats::SinkScope lines(link.sink());
    session.setTests(&link.tests());
    link.start();
    try {
      body(session);
      // A record that could not be written at the end was shown on the
      // screen; the reason follows on standard error, and the status says
      // that a file could not be written.
      result = {session.recordMessage().empty() ? 0 : 1, session.recordMessage()};
    } catch (const ProgramExit& e) {
      result = {e.status, e.message};
    } catch (const Interrupted& e) {
      result = {128 + e.signal, session.recordMessage()};
    }
  }
  // Lines that met a database held by another program get one last try,
  // then the lines for the class server theirs.
  session.setTests(nullptr);
  session.statistics().finish();
  link.finish([&link](uint64_t) { return showSending(link.waitingText()); });
  for (const std::string& warning : {session.statistics().warning(), link.warning()})
    if (!warning.empty()) result.message += (result.message.empty() ? "" : "\n") + warning;
  // Lines the statistics could not keep are lost; those for the class
  // server wait in the outbox for the next run.
  if (result.status == 0 && !session.statistics().warning().empty()) result.status = 1;
  return result;
}
