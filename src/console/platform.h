#pragma once
// The narrow interface between the tutor and the machine it runs on: the
// terminal backend for a person, the scripted backend for tests.

#include <cstdint>
#include <string>

class Screen;

// A reading of the practice clock: whole seconds and milliseconds within,
// from a fixed but unspecified start. It only ever moves forward, whatever
// happens to the calendar time; only differences between readings mean
// anything.
struct ClockReading {
  int32_t seconds = 0;
  uint16_t millis = 0;
};

// A reading as one count of milliseconds: the form a deadline is given in.
constexpr int64_t millisOf(ClockReading reading) {
  return int64_t{reading.seconds} * 1000 + reading.millis;
}

// Raised from a wait when the person interrupts the program (Ctrl-C, closing
// the window, SIGTERM). It unwinds the program in order so that the shell can
// save the record; the entry ends with status 128 + signal.
struct Interrupted {
  int signal;
};

// Raised by console::exitProgram: unwinds to the program entry, which
// restores the terminal, writes the message (if any) to standard error so the
// person sees why the program stopped, and ends with this status.
struct ProgramExit {
  int status;
  std::string message;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Blocks for one key code 0..255; an extended key is 0 followed by its scan
  // code on the next call. Nothing is echoed.
  virtual int readCode() = 0;
  // What readCodeUntil gives when the deadline came first.
  static constexpr int kNoKey = -1;
  // As readCode, but waits only until clock() reads deadlineMs (millisOf):
  // then kNoKey, with nothing consumed. A deadline already past still takes
  // a code that is waiting. The second code of an extended key is read
  // with readCode: it is there at once.
  virtual int readCodeUntil(int64_t deadlineMs) = 0;
  // What readCodeOrReady gives when the descriptor became readable first.
  static constexpr int kReady = -2;
  // As readCodeUntil, and also ends when `fd` can be read: then kReady,
  // with nothing of it read. A screen that shows what another thread
  // brings waits so on both at once; a key waiting comes first.
  virtual int readCodeOrReady(int fd, int64_t deadlineMs) = 0;
  // Whether a code is waiting; consumes nothing.
  virtual bool keyWaiting() = 0;

  virtual void soundOn(unsigned hz) = 0;
  virtual void soundOff() = 0;
  virtual void bell() = 0;
  // Whether soundOn makes a tone the person hears (a PC speaker); where it
  // does not, a sign that matters is given with bell() instead.
  virtual bool canSound() = 0;
  virtual void delay(unsigned ms) = 0;

  // The clock for durations: monotonic, never stepped when the system time
  // is set (by hand, NTP or a change of time zone), and stopped while the
  // program is (Ctrl-Z), so a line is timed as long as it was really typed.
  // Every practice second comes from here, through the stopwatch.
  virtual ClockReading clock() = 0;
  // The calendar: seconds since the epoch, which may jump back or forward
  // at any moment. Used only to seed the random generator and for dates,
  // never to measure a duration.
  virtual int64_t calendarSeconds() = 0;

  virtual void seedRandom(unsigned seed) = 0;
  // 0..32767, spread evenly.
  virtual int random() = 0;

  // Shows the screen model to the person. Called only at waits.
  virtual void present(const Screen& screen) = 0;
};
