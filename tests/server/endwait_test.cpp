// The end of a run that waits for the class server, as a person sees it:
// quiet for half a second, then "Sending N lines to the class server…" on a
// screen of its own for at most five seconds, or until Esc.

#include <gtest/gtest.h>

#include <chrono>

#include "console/console.h"
#include "delay_proxy.h"
#include "outbox_fixture.h"
#include "shell/session.h"
#include "shell/tutor_fixture.h"
#include "support/screen_expect.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::row;

class EndWait : public TutorTest {};

TEST_F(EndWait, SaysWhatItSendsAndEscLeavesTheRestForTheNextRun) {
  pgtest::BlackHole hole;
  const stats::ServerOptions server{
      "host=127.0.0.1 port=" + std::to_string(hole.port()) + " dbname=x user=dana", "", false};
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "waited");
    clearScreen();
    if (esc) keys().key(27);
    const auto began = Clock::now();
    const ProgramResult r = runInSession(
        files(), [](Session&) { stats::recordLine(pgtest::typedLine("abc", 1700000000)); }, server);
    const auto took = Clock::now() - began;
    if (esc) {
      EXPECT_LT(took, 1500ms);
      EXPECT_EQ(row(10), "");
    } else {
      EXPECT_GE(took, 5s);
      EXPECT_LT(took, 6s);
      EXPECT_EQ(row(10), "         Sending 1 line to the class server\u2026");
    }
    EXPECT_NE(r.message.find(" wait"), std::string::npos) << r.message;
  }
}

// With --no-wait the end does not wait at all.
TEST_F(EndWait, NoWaitLeavesAtOnce) {
  pgtest::BlackHole hole;
  const stats::ServerOptions server{
      "host=127.0.0.1 port=" + std::to_string(hole.port()) + " dbname=x user=dana", "", true};
  const auto began = Clock::now();
  const ProgramResult r = runInSession(
      files(), [](Session&) { stats::recordLine(pgtest::typedLine("abc", 1700000000)); }, server);
  EXPECT_LT(Clock::now() - began, 500ms);
  EXPECT_EQ(r.message, "morvane: 1 line waits for the server (the server has not answered yet)");
}

}  // namespace
