#pragma once
// The signals the terminal backend reacts to, owned by one object: while it
// lives, its handlers only note a signal and write a byte to a wake-up pipe,
// so that a wait in poll() returns at once; it puts back the handlers it
// found, and closes the pipe, when it goes.
//
// The signals that would end the program (Ctrl-C, a closed window, SIGTERM,
// SIGQUIT from outside, the user and timer signals, SIGPIPE, the limits of
// CPU time and file size) become an interrupt that the waits raise, so that
// the record is saved and the terminal given back before the end. A write
// of our own past the file size limit is not one: that write fails (EFBIG)
// and the program goes on.

#include <csignal>

class SignalOwner {
 public:
  // Throws std::runtime_error when the pipe cannot be made, or when another
  // owner lives.
  SignalOwner();
  ~SignalOwner();
  SignalOwner(const SignalOwner&) = delete;
  SignalOwner& operator=(const SignalOwner&) = delete;

  // The end of the wake-up pipe that waits poll on, and its emptying.
  int wakeFd() const { return wake_[0]; }
  void drain() const;

  // The ending signal caught first, or 0. It stays until the program ends.
  static int interrupt();
  // Each of these is true once per signal caught.
  static bool takeResized();
  static bool takeSuspend();
  static bool takeContinued();
  // Whether any signal waits to be seen to.
  static bool pending();

  // Stops the program as Ctrl-Z would without us, and returns once the
  // shell continues it.
  void stopNow();

 private:
  int wake_[2] = {-1, -1};
  sigset_t previousMask_{};
};
