#pragma once
// The terminal backend: shows the screen model in a real terminal, drawn as
// its terminfo description says (term_caps.h, frame_writer.h), and reads the
// person's keys (keydecoder.h).

#include <memory>

#include "console/platform.h"

// How the person wants the terminal to behave.
struct TerminalOptions {
  // Blinking cells shown steady (and bright), with no blink cycle at all.
  bool steadyBlink = false;
};

class TerminalPlatform : public Platform {
 public:
  // Takes over the terminal (raw keys, the alternate screen, signal
  // handlers). Throws std::runtime_error, the terminal untouched, when
  // standard input or output is not a terminal, and UnusableTerminal when
  // the terminal type is unknown or cannot address the cursor.
  explicit TerminalPlatform(TerminalOptions options = {});
  // Restores the terminal as it was found.
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Gives the terminal back now (idempotent); also done by the destructor.
  void restore();

  int readCode() override;
  int readCodeUntil(int64_t deadlineMs) override;
  int readCodeOrReady(int fd, int64_t deadlineMs) override;
  bool keyWaiting() override;
  void soundOn(unsigned hz) override;
  void soundOff() override;
  void bell() override;
  bool canSound() override;
  void delay(unsigned ms) override;
  ClockReading clock() override;
  int64_t calendarSeconds() override;
  void seedRandom(unsigned seed) override;
  int random() override;
  void present(const Screen& screen) override;

  // How many times a wait has woken (input, a signal, a blink, a deadline):
  // what a test counts to see that a wait slept until it was due.
  uint64_t wakeUps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
