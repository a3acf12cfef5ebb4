#pragma once
// Turns the bytes a terminal sends into the key codes of the PC console: an
// ordinary key is its character code (CP437), an extended key is 0 followed
// by its PC scan code. Fed bytes as they arrive and told when the short wait
// for the rest of a key has run out; it does no input of its own.
//
// What the person presses and what the tutor reads:
// - Enter (CR) gives 13. A line feed (Ctrl-J) stays 10: with the terminal's
//   CR-to-NL translation off every terminal sends CR for Enter, so a 10 can
//   only come from Ctrl-J, as on the PC.
// - Backspace gives 8 whether the terminal sends 8 or 127.
// - A lone Esc gives 27 once no further byte has followed within
//   kSequenceTimeoutMs. Esc Esc gives 27 and starts a fresh Esc.
// - Cursor, editing and function keys in the xterm, rxvt, Linux console and
//   screen/tmux forms (CSI and SS3, with or without modifiers) give 0 and
//   their PC scan code, Shift, Ctrl and Alt variants included.
// - Esc followed at once by a key is Alt with that key: 0 and its PC Alt scan
//   code, or kNoPcCode when the PC has none.
// - An escape sequence that is not known is swallowed whole.
// - A UTF-8 character gives its CP437 code (£ is 156); one that CP437 lacks
//   and bytes that are not valid UTF-8 are dropped. In 8-bit mode the bytes
//   160..255 are read as ISO 8859-1.
// - A NUL byte (Ctrl-Space, Ctrl-@) is the PC's Ctrl-2: 0 and 3, so that a
//   bare 0 never leaves the next key to be taken for a scan code.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class KeyDecoder {
 public:
  enum class Charset { Utf8, Latin1 };

  // How long the bytes of one key may lag behind each other.
  static constexpr int kSequenceTimeoutMs = 20;
  // The scan code of an Alt combination that the PC keyboard cannot make.
  static constexpr int kNoPcCode = 255;

  explicit KeyDecoder(Charset charset = Charset::Utf8) : charset_(charset) {}

  void feed(uint8_t byte);
  void feed(std::string_view bytes);

  // The bytes taken so far may be the start of a longer key: the caller
  // waits at most kSequenceTimeoutMs for more, then calls expire().
  bool incomplete() const { return !held_.empty(); }
  // No more bytes came in time: a lone Esc becomes 27, Esc [ and Esc O become
  // Alt+[ and Alt+O, anything else that is cut short is dropped.
  void expire();

  bool hasCode() const { return !codes_.empty(); }
  size_t codesWaiting() const { return codes_.size(); }
  // The oldest code not yet taken; hasCode() must be true.
  int takeCode();

 private:
  void start(uint8_t byte);
  void afterEsc(uint8_t byte);
  void inCsi(uint8_t byte);
  void inSs3(uint8_t byte);
  void inUtf8(uint8_t byte);
  // Ends the held bytes as swallowed and reads byte afresh.
  void abandonAndRestart(uint8_t byte);
  // Keeps a byte of a sequence; past the limit the sequence is junk.
  void hold(uint8_t byte);
  void finishCsi(uint8_t final);
  void finishSs3(uint8_t final);
  void finishUtf8();

  void plain(uint8_t code);
  void extended(int scanCode);
  void alt(uint8_t byte);

  Charset charset_;
  std::string held_;  // the bytes of the key not yet complete
  size_t utf8Needed_ = 0;
  bool overlong_ = false;
  std::deque<int> codes_;
};
