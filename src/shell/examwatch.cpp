/*
 * Asks the class server for open exams on a background thread and lets the menu's thread look at
 * the answer without blocking. The thread fills exams_ and then sets answered_; readers test that
 * flag first, and the list is not changed afterwards, so it needs no lock. taken_ has no such
 * guard and belongs to the thread that calls offer and taken. A query that fails leaves an empty
 * list, which looks the same as no open exam.
 */
#include "shell/examwatch.h"

#include <algorithm>
#include <chrono>

#include "base/utf8.h"
#include "classroom/exams.h"
#include "classroom/pgclient.h"
#include "console/console.h"
#include "console/helpers.h"

namespace {

// A text from the server as characters, a byte that is not UTF-8 as U+FFFD
// and a control as '?'.
std::u32string charactersOf(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto d = utf8::decodeAt(text, i);
    // Steps one byte on after a bad one, so each gets its own U+FFFD: the bytes 41 FF 42 become A,
    // U+FFFD, B. The zero length is caught here too, as it would keep the loop in place.
    if (!d || d->incomplete || d->length == 0) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    const char32_t c = d->codePoint;
    out.push_back(c < 0x20 || c == 0x7F || utf8::isC1(c) ? U'?' : c);
    i += d->length;
  }
  return out;
}

std::u32string ascii(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

ExamQuery serverExamQuery(std::string conninfo, std::string className) {
  return [conninfo = std::move(conninfo),
          className = std::move(className)](const std::atomic<bool>& stop) {
    std::vector<ExamOffer> exams;
    stats::PgConnection c;
    if (!c.startConnect(conninfo)) return exams;
    // The connection and the answer are moved on in slices, so that the end
    // of a run that comes first stops them without waiting for the network.
    const int limit = stats::serverIdentity(conninfo).connectTimeoutSeconds;
    // A limit of zero or less becomes 10 seconds, so the wait for the connection has an end.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(limit > 0 ? limit : 10);
    // Ends 50 ms from now or at giveUp, if that is sooner. It holds giveUp by reference, so the
    // later deadline for the answer applies to it without a new lambda.
    const auto slice = [&giveUp] {
      return std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(50), giveUp);
    };
    for (;;) {
      if (stop.load()) return exams;
      const auto progress = c.pollConnect(slice());
      if (progress == stats::PgConnection::Progress::done) break;
      if (progress == stats::PgConnection::Progress::failed) return exams;
      if (std::chrono::steady_clock::now() >= giveUp) return exams;
    }
    // The answer gets as long as the sender's does.
    giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    if (!c.send(stats::openExamsQuery(), {className})) return exams;
    stats::PgResult r;
    for (;;) {
      if (stop.load()) return exams;
      const auto progress = c.pollResult(slice(), r);
      if (progress == stats::PgConnection::Progress::done) break;
      if (progress == stats::PgConnection::Progress::failed) return exams;
      if (std::chrono::steady_clock::now() >= giveUp) return exams;
    }
    const stats::OpenExams answer = stats::openExamsOf(r);
    for (const stats::OpenExam& o : answer.exams) {
      // Checked before the cast to unsigned, which would turn -1 into 4294967295 minutes.
      if (o.minutes < 1 || o.minutes > 60) continue;
      ExamOffer e;
      e.id = o.id;
      e.title = charactersOf(o.title);
      e.minutes = static_cast<uint32_t>(o.minutes);
      e.lines = o.lines;
      exams.push_back(std::move(e));
    }
    return exams;
  };
}

ExamWatch::ExamWatch(ExamQuery query)
    : thread_([this, query = std::move(query)] {
        // An exception that left the thread's function would end the program. It is caught, and
        // answered_ is set all the same, so that readKeyAsExamsCome stops polling.
        try {
          exams_ = query(stop_);
        } catch (...) {
          exams_.clear();
        }
        // The release pairs with the acquire in answered(): a thread that sees true also sees the
        // finished exams_.
        answered_.store(true, std::memory_order_release);
      }) {}

ExamWatch::~ExamWatch() {
  // Set before the join, which would otherwise wait for the query to run its full time.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

const ExamOffer* ExamWatch::offer() const noexcept {
  if (!answered()) return nullptr;
  // Goes in the server's order: with exams 5 and 8 open and 5 taken, it gives 8. The pointer is
  // into exams_ and lasts as long as the watch.
  for (const ExamOffer& e : exams_)
    if (std::find(taken_.begin(), taken_.end(), e.id) == taken_.end()) return &e;
  return nullptr;
}

int16_t readKeyAsExamsCome(const ExamWatch* watch, const std::function<void()>& came) {
  int16_t key = 0;
  while (watch != nullptr && !watch->answered()) {
    // A key that comes first is returned at once, and a later call takes up the watching again.
    // Without a watch, or once it has answered, only the plain readKey below is left.
    if (readKeyUntil(key, millisOf(clockNow()) + kExamLookMs)) return key;
    if (watch->answered() && came) came();
  }
  readKey(key);
  return key;
}

std::u32string examOpenLine(const ExamOffer& exam, int x) {
  const std::u32string before = ascii("Exam open: ");
  const std::u32string after =
      ascii(", " + std::to_string(exam.minutes) + " min. Press X at the menu.");
  const size_t room = static_cast<size_t>(std::max(0, 80 - x)) - before.size() - after.size();
  std::u32string title = exam.title;
  if (title.size() > room) {
    // One place is kept for the '~'. At x = 2 with 30 minutes, the room is 78 - 11 - 30 = 37, so a
    // title of 40 characters keeps 36 and the line fills columns 2 to 79.
    title.resize(room > 0 ? room - 1 : 0);
    title.push_back(U'~');
  }
  return before + title + after;
}
