#pragma once
// What every command on the console shares, set up once from the command
// line: the files it names, the background colour, the record, the data
// files, the keyboard template, the statistics, the drill's target speed,
// this run's practice seconds and the record's message. A command is one
// body over a session, run by runInSession, which also turns how the body
// ended into the program's status and messages.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classroom/serverlink.h"
#include "practice/codelines.h"
#include "practice/drillplan.h"
#include "practice/speedtest.h"
#include "shell/datafiles.h"
#include "shell/examwatch.h"
#include "stats/store.h"

struct ProgramResult {
  int status = 0;
  // Written to standard error once the terminal is restored.
  std::string message;
};

// The values the positional arguments give, defaults filled in.
struct TutorFiles {
  std::string sample, course, templ, record, colour;
};
TutorFiles filesOf(const std::vector<std::string>& positional);

// The background of every screen from the colour word: blue for "color" in
// any letter case, black for any other word.
void setBackgroundFor(const std::string& colourWord);

class Session {
 public:
  explicit Session(TutorFiles files);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const TutorFiles& files() const { return files_; }

  // Opens the data file of that name (see findDataFile).
  bool openData(std::ifstream& stream, const std::string& name) const {
    return openDataFile(stream, name);
  }

  // Opens the sample text of the command line into stream; when it cannot
  // be opened, says so at (10, 10) and waits for a key. The practice goes
  // on without it.
  bool openSample(std::ifstream& stream) const;
  // Seeds the practices' random numbers from the clock, once the opening
  // screens are done.
  void seedPractice() const;

  // Loads the keyboard template of the command line into the key table.
  // When it cannot be opened, writes the error naming it at (10, 10) and
  // ends the program with status 1, the message escaped for standard error.
  void loadTemplate() const;

  // Reads the record into coursePosition and totalSeconds (see readRecord).
  void readRecord();
  // Saves this run: the total stored in the record now (another tutor may
  // have saved since this one started) plus spentSeconds, and the course
  // position given. When it can not be written, the reason and the seconds
  // lost are kept as the record message. Returns whether it was written.
  bool saveRecord(int16_t position);
  // The save of a normal end: a record that can not be written is also
  // said on the screen, at the cursor, and waits for a key.
  void saveRecordAtExit(int16_t position);
  bool recordSaved() const { return recordSaved_; }
  // Why the record could not be written and how many seconds were lost,
  // for standard error once the terminal is given back; empty when saved.
  const std::string& recordMessage() const { return recordMessage_; }

  // The statistics beside the record: every line practised goes there
  // while a body runs, and they are read back (by the drill) from here.
  stats::Store& statistics() { return statistics_; }
  // Keeps a daily goal given on the command line (0: none given) in the
  // statistics; one that cannot be written is said with their warning.
  void keepGoal(int goalMinutes);
  const std::string& databasePath() const { return statistics_.path(); }
  // Where the speed tests go and their bests come from: the statistics,
  // through the class server's link while a run with one lasts.
  stats::TestBook& tests() { return tests_ != nullptr ? *tests_ : statistics_; }
  void setTests(stats::TestBook* tests) { tests_ = tests; }

  // The drill's target speed (--target-wpm), in standard words (five keys)
  // a minute.
  unsigned targetWpm = DrillTarget::kDefaultWpm;
  // The code to practise (--code), not owned; none without it.
  const CodeText* code = nullptr;
  // The speed test's kind (--test-seconds, --test-words, --test-text) and
  // what its pace marker races (--pace).
  stats::TestKind testKind;
  PaceSetting pace;
  int16_t coursePosition = 1;
  uint32_t totalSeconds = 0;
  // The class server of this run (--server, --class) and its link, which
  // runInSession sets; none without a server.
  stats::ServerOptions server;
  stats::ServerLink* link = nullptr;
  // The open exams of the class, asked for as the tutor starts (with a
  // server and a class) or given by a test; none otherwise.
  std::unique_ptr<ExamWatch> exams;
  // The seconds practised in this run.
  uint32_t spentSeconds = 0;

 private:
  TutorFiles files_;
  stats::Store statistics_;
  stats::TestBook* tests_ = nullptr;
  bool recordSaved_ = false;
  std::string recordMessage_;
};

// Runs one command on the attached console: the session for the positional
// arguments, the background from its colour word, the lines practised going
// to its statistics. How the body ends gives the result: at its end, status
// 0; by console::exitProgram, that status and message; by an interrupt, 128
// + the signal. The record message, and the statistics' warning when they
// failed, join the message (at an exit, the exit's message alone stands
// before the warning).
// With a class server given, the lines also go there (stats/serverlink.h):
// the waiting ones at the start, each line at its end, what still waits at
// the end; the server's warning follows the statistics' one.
ProgramResult runInSession(const std::vector<std::string>& positional,
                           const std::function<void(Session&)>& body,
                           const stats::ServerOptions& server = {});
