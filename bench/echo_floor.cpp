// The least a program in a terminal can do for a key: read it and echo it
// with one write. The benchmark drives this exactly as it drives the tutor,
// so that each figure of the tutor can be set against what the
// pseudo-terminal itself costs.

#include <termios.h>
#include <unistd.h>

#include <cerrno>

int main() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
  cfmakeraw(&modes);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) return 1;

  // One short line so that the start-up can be timed like the tutor's.
  static const char kReady[] = "ready\r\n";
  if (write(STDOUT_FILENO, kReady, sizeof kReady - 1) < 0) return 1;

  for (;;) {
    char key = 0;
    const ssize_t n = read(STDIN_FILENO, &key, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    if (write(STDOUT_FILENO, &key, 1) < 0) return 0;
  }
}
