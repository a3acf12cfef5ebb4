// The modes the main menu has always had: the four practices, File, Help,
// Exit, the drill and the results.

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "base/printable.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "practice/drill.h"
#include "shell/drillcommands.h"
#include "shell/menumode.h"
#include "shell/screens.h"
#include "shell/statsscreen.h"
#include "shell/testcommands.h"

namespace {

constexpr int16_t kFileNameLimit = 58;
constexpr std::string_view kNoResults = "Sorry, can not read the statistics:";

// Runs one practice and credits the seconds that it added to the mode's
// count; an interrupt in the middle credits what was practised so far.
template <typename Mode>
void practise(Session& session, Mode& mode) {
  const RunCredit credit(session.spentSeconds, mode);
  mode.run();
}

class CourseMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    run.course->loadSamples();
    run.course->setPace(linePaceOf(run.session));
    practise(run.session, *run.course);
    return true;
  }
};

class LetterMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    letter_.setPace(linePaceOf(run.session));
    practise(run.session, letter_);
    return true;
  }

 private:
  letterPractice letter_;
};

// Sentence and text practice: on the sample text, once there is one.
template <typename Practice>
class SampleMode : public MenuMode {
 public:
  SampleMode(MenuRun& run, std::string_view missing) : missing_(missing) {
    if (run.sampleOpen) practice_ = std::make_unique<Practice>(run.sampleStream);
  }
  bool open(MenuRun& run) override {
    if (practice_) {
      practice_->loadSamples();
      if constexpr (std::is_base_of_v<linePractice, Practice>)
        practice_->setPace(linePaceOf(run.session));
      practise(run.session, *practice_);
    } else {
      menuMessage(15, 20, missing_);
      readKey();
    }
    return true;
  }
  void sampleChanged(MenuRun& run) override {
    if (practice_) {
      practice_->setSource(run.sampleStream);
    } else {
      practice_ = std::make_unique<Practice>(run.sampleStream);
    }
  }

 private:
  std::string_view missing_;
  std::unique_ptr<Practice> practice_;
};

// Text Practice on the code of the command line, whatever the sample.
class CodeMode : public MenuMode {
 public:
  explicit CodeMode(const CodeText& code) : code_(code) {}
  bool open(MenuRun& run) override {
    practise(run.session, code_);
    return true;
  }

 private:
  codePractice code_;
};

class FileMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    clearScreen();
    setColor(color::lightGreen);
    gotoXY(10, 14);
    putText("You can input a file name where the samples can come from.");
    gotoXY(10, 15);
    putText("File name: ");
    gotoXY(10, 20);
    putText("  For example: f:\\mylove\\tylo.txt;   f:\\toeng.txt");
    gotoXY(10, 21);
    putText("This will affect function 'Sentence' and 'Text'.");
    speech::say("You can input a file name where the samples can come from. File name",
                speech::Cut::yes);
    setColor(color::white);
    drawBox(9, 16, 70, 18);
    gotoXY(10, 17);
    std::string name;
    readLine(name, kFileNameLimit);
    if (name.empty()) return true;

    const bool opened = run.session.openData(run.sampleStream, name);
    if (run.sampleOpen) {
      if (opened) {
        run.currentSample = name;
        run.sampleChanged();
      } else {
        menuMessage(10, 20, "Sorry, can not open this file.");
        readKey();
        run.session.openData(run.sampleStream, run.currentSample);
      }
    } else if (opened) {
      run.currentSample = name;
      run.sampleOpen = true;
      run.sampleChanged();
    } else {
      menuMessage(10, 18, "Sorry, can not open this file.");
      gotoXY(10, 19);
      putText("You have to declare a proper file to do sentence pratice.");
      speech::say("You have to declare a proper file to do sentence practice.");
      readKey();
    }
    return true;
  }
};

class HelpMode : public MenuMode {
 public:
  bool open(MenuRun&) override {
    clearScreen();
    showHelp();
    readKey();
    return true;
  }
};

class ExitMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    run.session.saveRecordAtExit(run.courseLine());
    return false;
  }
};

// The drill on the sample file in use (the keys alone without one) and the
// session's statistics; its seconds are credited as every mode's are.
class DrillMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    std::ifstream sample;
    std::istringstream noText;
    // With --code the code's words, as in --drill --code.
    const CodeText* code = run.session.code;
    std::istringstream codeWords(code != nullptr ? codeDrillText(*code) : std::string());
    const bool withText =
        code == nullptr && run.sampleOpen && run.session.openData(sample, run.currentSample);
    std::istream& words = code != nullptr ? static_cast<std::istream&>(codeWords)
                          : withText      ? static_cast<std::istream&>(sample)
                                          : static_cast<std::istream&>(noText);
    DrillPractice mode(run.session.statistics(), words, DrillTarget{run.session.targetWpm});
    prepareDrill(run.session, mode);
    if (code != nullptr) mode.keepOwnText();
    mode.setPace(linePaceOf(run.session));
    mode.loadSamples();
    practise(run.session, mode);
    return true;
  }
};

// The statistics screen until a key, with the practice time stored and
// practised so far in this run and the course line reached. Statistics that
// cannot be read are reported here rather than ending the tutor.
class ResultsMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    std::string failure;
    const Session& session = run.session;
    const StatisticsShown shown{session.totalSeconds + session.spentSeconds, run.courseLine()};
    if (showStatisticsScreen(session, shown, failure)) return true;
    clearScreen();
    menuMessage(15, 20, kNoResults);
    gotoXY(15, 21);
    setColor(color::lightGrey);
    putText(printable(failure).substr(0, 64));
    readKey();
    return true;
  }
};

}  // namespace

void MenuRun::sampleChanged() {
  for (const auto& mode : modes) mode->sampleChanged(*this);
}

void menuMessage(int x, int y, std::string_view text) {
  setColor(color::yellow);
  gotoXY(x, y);
  putText(text);
  speech::say(text, speech::Cut::yes);
}

std::unique_ptr<MenuMode> makeCourseMode(MenuRun&) { return std::make_unique<CourseMode>(); }
std::unique_ptr<MenuMode> makeLetterMode(MenuRun&) { return std::make_unique<LetterMode>(); }
std::unique_ptr<MenuMode> makeSentenceMode(MenuRun& run) {
  return std::make_unique<SampleMode<sentencePractice>>(
      run, "Sorry, can not find the sample file, please select file.");
}
std::unique_ptr<MenuMode> makeTextMode(MenuRun& run) {
  if (run.session.code != nullptr) return std::make_unique<CodeMode>(*run.session.code);
  return std::make_unique<SampleMode<textPractice>>(
      run, "Sorry, can not find sample file, please select file.");
}
std::unique_ptr<MenuMode> makeFileMode(MenuRun&) { return std::make_unique<FileMode>(); }
std::unique_ptr<MenuMode> makeHelpMode(MenuRun&) { return std::make_unique<HelpMode>(); }
std::unique_ptr<MenuMode> makeExitMode(MenuRun&) { return std::make_unique<ExitMode>(); }
std::unique_ptr<MenuMode> makeDrillMode(MenuRun&) { return std::make_unique<DrillMode>(); }
std::unique_ptr<MenuMode> makeResultsMode(MenuRun&) { return std::make_unique<ResultsMode>(); }
