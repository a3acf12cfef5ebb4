// X on the main menu: the class's open exam, taken once, as a speed test of
// its length on its text; the result kept here first and sent on.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "base/cp437.h"
#include "base/utf8.h"
#include "classroom/pgclient.h"
#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"
#include "keyboard/keytable.h"
#include "shell/menumode.h"
#include "shell/testcommands.h"

namespace {

constexpr std::string_view kTitle = "Exam";
constexpr std::string_view kOneAttempt =
    "One attempt: leaving before the end hands in what you typed.";
constexpr std::string_view kAskStart = "Enter starts the exam, Esc goes back to the menu.";
constexpr std::string_view kTestHint = "Esc hands in what you typed";
constexpr std::string_view kSent = "Result: sent";
constexpr std::string_view kWillBeSent = "Result: will be sent";
constexpr std::string_view kRefused = "Result: refused: ";
constexpr std::string_view kNotKept = "Result: could not be kept on this computer";

std::string utf8Of(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) cp437::appendUtf8(out, c);
  return out;
}

std::string minutesText(uint32_t minutes) {
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Whether the keyboard in use types the character: a blank always, any
// other by a legend or on a third or fourth level.
bool typeable(char32_t c) {
  if (c == U' ') return true;
  if (!charset::fromCodePoint(c)) return false;
  const auto point = static_cast<int32_t>(c);
  return findEntry(point) >= 0 || findLevel(point).key >= 0;
}

// The exam's lines in the tutor's character set, what the keyboard can not
// type passed over.
std::vector<std::string> typeableLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::string kept;
    for (size_t i = 0; i < line.size();) {
      const auto d = utf8::decodeAt(line, i);
      if (!d || d->incomplete || d->length == 0) {
        ++i;
        continue;
      }
      i += d->length;
      if (!typeable(d->codePoint)) continue;
      kept.push_back(static_cast<char>(*charset::fromCodePoint(d->codePoint)));
    }
    out.push_back(std::move(kept));
  }
  return out;
}

// The title and the length, and whether to start.
bool askToStart(const ExamOffer& exam) {
  clearScreen();
  setColor(color::lightBlue);
  drawBox(1, 1, 80, 24);
  setColor(color::yellow);
  gotoXY(2, 2);
  putText(kTitle);
  setColor(color::white);
  gotoXY(3, 5);
  for (const char32_t c : exam.title) putCodePoint(c);
  setColor(color::lightGrey);
  gotoXY(3, 7);
  putText(minutesText(exam.minutes));
  gotoXY(3, 9);
  putText(kOneAttempt);
  setColor(color::lightGreen);
  gotoXY(3, 11);
  putText(kAskStart);
  speech::say(std::string(kTitle) + ". " + utf8Of(exam.title) + ". " + minutesText(exam.minutes) +
                  ". " + std::string(kOneAttempt) + " " + std::string(kAskStart),
              speech::Cut::yes);
  for (;;) {
    int16_t key = 0;
    readKey(key);
    if (key == keycode::enter) return true;
    if (key == keycode::esc) return false;
  }
}

// Where the exam's result goes: the local store, stamped with its exam, its
// learner and server, and the time it started; then on to the server.
class ExamBook : public stats::TestBook {
 public:
  ExamBook(Session& session, const ExamOffer& exam, int64_t startedUtc)
      : session_(session), exam_(exam), startedUtc_(startedUtc) {}

  bool recordTest(const stats::TestRecord& test) noexcept override {
    try {
      stats::TestRecord started = test;
      started.whenUtc = startedUtc_;
      const stats::ServerIdentity id = stats::serverIdentity(session_.server.conninfo);
      started.learner = id.learner;
      started.server = id.server;
      started.className = session_.server.className;
      localId_ = session_.statistics().recordExamResult(
          {.exam = exam_.id, .title = utf8Of(exam_.title), .minutes = exam_.minutes}, started);
      if (session_.link != nullptr) session_.link->start();
      return localId_ != 0;
    } catch (...) {
      return false;
    }
  }
  std::optional<double> bestNetWpm(const stats::TestKind&) const override { return std::nullopt; }
  std::vector<double> recentNetWpm(const stats::TestKind&, size_t) const override { return {}; }

  TestRules::Note note() const {
    if (localId_ == 0) return {std::string(kNotKept), true};
    const stats::ExamResultState state = session_.statistics().examResultState(localId_);
    if (state.sent) return {std::string(kSent), true};
    if (!state.refused.empty()) return {std::string(kRefused) + state.refused, true};
    return {std::string(kWillBeSent), false};
  }

 private:
  Session& session_;
  const ExamOffer& exam_;
  int64_t startedUtc_;
  int64_t localId_ = 0;
};

void takeExam(Session& session, const ExamOffer& exam) {
  ExamBook book(session, exam, calendarSeconds());
  TestRules rules;
  rules.title = std::string(kTitle);
  rules.hint = std::string(kTestHint);
  rules.kindSaid = utf8Of(exam.title) + ", " + minutesText(exam.minutes);
  rules.tabRestarts = false;
  rules.handIn = true;
  rules.raceBest = false;
  rules.sayLeftEveryMs = 60000;
  rules.resultNote = [&book] { return book.note(); };
  const stats::TestKind kind{stats::TestKind::Unit::seconds, exam.minutes * 60, "exam"};
  SpeedTest test(book, kind, linesOnceText(typeableLines(exam.lines)), {}, std::move(rules));
  const RunCredit credit(session.spentSeconds, test);
  test.run();
}

class ExamMode : public MenuMode {
 public:
  bool open(MenuRun& run) override {
    const ExamOffer* offered = run.examOffered();
    if (offered == nullptr) return true;
    if (!askToStart(*offered)) return true;
    // The attempt is used from here, however it ends.
    const ExamOffer exam = *offered;
    run.exams->taken(exam.id);
    takeExam(run.session, exam);
    return true;
  }
};

}  // namespace

std::unique_ptr<MenuMode> makeExamMode(MenuRun&) { return std::make_unique<ExamMode>(); }
