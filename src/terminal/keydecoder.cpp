#include "terminal/keydecoder.h"

#include <array>
#include <optional>
#include <vector>

#include "base/charset.h"
#include "base/cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kNone = KeyDecoder::kNoPcCode;
// Longest sequence kept; anything longer is junk and is swallowed whole.
constexpr size_t kMaxHeld = 32;

// The keys that terminals send as sequences, with their PC scan codes plain
// and with Shift, Ctrl and Alt held (the PC takes Alt before Ctrl before Shift).
// clang-format off
enum Key { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
           Home, Up, PgUp, Left, Centre, Right, End, Down, PgDn, Ins, Del };
// clang-format on

struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, 23> kScanCodes = {{
    {59, 84, 94, 104},    {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},    {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112},   {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},   {72, 72, 141, 152}, {73, 73, 132, 153},   {75, 75, 115, 155},
    {76, 76, 143, kNone}, {77, 77, 116, 157}, {79, 79, 117, 159},   {80, 80, 145, 160},
    {81, 81, 118, 161},   {82, 82, 146, 162}, {83, 83, 147, 163},
}};

// Modifier bits as terminals number them: parameter value - 1.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

int scanCode(Key key, int modifiers) {
  const ScanCodes& s = kScanCodes[key];
  if (modifiers & (kAlt | kMeta)) return s.alt;
  if (modifiers & kCtrl) return s.ctrl;
  if (modifiers & kShift) return s.shift;
  return s.plain;
}

// The modifier bits carried by a parameter value (1 or absent: none).
int modifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

template <typename Entry, size_t N, typename Name>
const Entry* find(const std::array<Entry, N>& table, Name name) {
  for (const Entry& e : table) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

struct Named {
  char name;
  Key key;
};

// Keys named by the final letter of CSI and SS3 sequences.
constexpr std::array<Named, 12> kLetterKeys = {{
    {'A', Up},
    {'B', Down},
    {'C', Right},
    {'D', Left},
    {'E', Centre},
    {'G', Centre},
    {'F', End},
    {'H', Home},
    {'P', F1},
    {'Q', F2},
    {'R', F3},
    {'S', F4},
}};

// rxvt sends the arrows in lower case: Shift with CSI, Ctrl with SS3.
constexpr std::array<Named, 4> kRxvtArrows = {{{'a', Up}, {'b', Down}, {'c', Right}, {'d', Left}}};

// Keys of the CSI n ~ form, with the Shift that the Linux console and rxvt
// fold into the numbers above F12.
struct Numbered {
  int name;
  Key key;
  int modifiers;
};
constexpr std::array<Numbered, 28> kTildeKeys = {{
    {1, Home, 0},     {7, Home, 0},     {2, Ins, 0},       {3, Del, 0},      {4, End, 0},
    {8, End, 0},      {5, PgUp, 0},     {6, PgDn, 0},      {11, F1, 0},      {12, F2, 0},
    {13, F3, 0},      {14, F4, 0},      {15, F5, 0},       {17, F6, 0},      {18, F7, 0},
    {19, F8, 0},      {20, F9, 0},      {21, F10, 0},      {23, F11, 0},     {24, F12, 0},
    {25, F3, kShift}, {26, F4, kShift}, {28, F5, kShift},  {29, F6, kShift}, {31, F7, kShift},
    {32, F8, kShift}, {33, F9, kShift}, {34, F10, kShift},
}};

// The numeric parameters of a sequence ("1;5" gives 1 and 5, an empty field
// gives -1), or nothing when it holds anything but digits and semicolons.
std::optional<std::vector<int>> parameters(std::string_view text) {
  std::vector<int> out{-1};
  for (char c : text) {
    if (c == ';') {
      out.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& v = out.back();
      v = v < 0 ? 0 : v;
      if (v < 10000) v = v * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// The PC Alt scan code of a key pressed with Alt, by the US layout.
int altScanCode(uint8_t byte) {
  static constexpr std::string_view kRowQ = "qwertyuiop";
  static constexpr std::string_view kRowA = "asdfghjkl";
  static constexpr std::string_view kRowZ = "zxcvbnm";
  static constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
  static constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./";
  if (byte == '\r') return 28;
  if (byte == '\t') return 165;
  if (byte == 8 || byte == 127) return 14;
  char c = static_cast<char>(byte);
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (const size_t i = kShifted.find(c); i != std::string_view::npos) c = kUnshifted[i];
  if (const size_t i = kRowQ.find(c); i != std::string_view::npos) return 16 + static_cast<int>(i);
  if (const size_t i = kRowA.find(c); i != std::string_view::npos) return 30 + static_cast<int>(i);
  if (const size_t i = kRowZ.find(c); i != std::string_view::npos) return 44 + static_cast<int>(i);
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  struct Punctuation {
    char name;
    int scanCode;
  };
  // Alt+] is left out: it is 27 on the PC, which a caller reading codes one
  // by one would take for Esc.
  static constexpr std::array<Punctuation, 12> kPunctuation = {{
      {'0', 129},
      {'-', 130},
      {'=', 131},
      {'[', 26},
      {';', 39},
      {'\'', 40},
      {'`', 41},
      {'\\', 43},
      {',', 51},
      {'.', 52},
      {'/', 53},
      {' ', 57},
  }};
  const Punctuation* p = find(kPunctuation, c);
  return p != nullptr ? p->scanCode : kNone;
}

// How many continuation bytes a UTF-8 lead byte announces (0: not a lead).
size_t utf8Continuations(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// Whether byte may follow the bytes so far; the second byte also rules out
// overlong forms, surrogates and code points above U+10FFFF.
bool utf8Continues(std::string_view sofar, uint8_t byte) {
  if (byte < 0x80 || byte > 0xBF) return false;
  if (sofar.size() != 1) return true;
  switch (static_cast<uint8_t>(sofar[0])) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
    default:
      return true;
  }
}

char32_t utf8CodePoint(std::string_view bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  char32_t cp = bytes.size() == 2 ? lead & 0x1F : bytes.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t i = 1; i < bytes.size(); ++i)
    cp = (cp << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
  return cp;
}

// The code of the tutor's character set a typed character arrives as. The glyphs of the control
// codes (such as the arrow of 27 or the note of 13) are not taken: as codes
// they are keys (Esc, Enter), not characters.
std::optional<uint8_t> typedCharacter(char32_t cp) {
  const std::optional<uint8_t> code = charset::fromCodePoint(cp);
  if (!code || *code < 127) return std::nullopt;
  return code;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<uint8_t>(c));
}

void KeyDecoder::feed(uint8_t byte) {
  if (held_.empty()) {
    start(byte);
  } else if (static_cast<uint8_t>(held_[0]) != kEsc) {
    inUtf8(byte);
  } else if (held_.size() == 1) {
    afterEsc(byte);
  } else if (held_[1] == '[') {
    inCsi(byte);
  } else if (held_[1] == 'O') {
    inSs3(byte);
  } else {
    inUtf8(byte);  // Alt with a non-ASCII character
  }
}

void KeyDecoder::expire() {
  if (held_ == "\x1b") {
    plain(kEsc);
  } else if (held_ == "\x1b[" || held_ == "\x1bO") {
    alt(static_cast<uint8_t>(held_[1]));
  }
  held_.clear();
  utf8Needed_ = 0;
  overlong_ = false;
}

int KeyDecoder::takeCode() {
  const int code = codes_.front();
  codes_.pop_front();
  return code;
}

void KeyDecoder::start(uint8_t byte) {
  if (byte == kEsc) {
    held_.assign(1, static_cast<char>(byte));
  } else if (byte < 0x80) {
    plain(byte);
  } else if (charset_ == Charset::Latin1) {
    if (byte >= 0xA0) {
      if (const auto code = typedCharacter(byte)) codes_.push_back(*code);
    }
  } else if (const size_t n = utf8Continuations(byte); n > 0) {
    held_.assign(1, static_cast<char>(byte));
    utf8Needed_ = n;
  }
  // Anything else is not the start of a character and is dropped.
}

void KeyDecoder::afterEsc(uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    held_.push_back(static_cast<char>(byte));
  } else if (byte == kEsc) {
    plain(kEsc);  // the held Esc was a key of its own; the new one waits
  } else if (byte < 0x80) {
    held_.clear();
    alt(byte);
  } else if (charset_ == Charset::Latin1) {
    if (byte >= 0xA0 && typedCharacter(byte)) {
      held_.clear();
      extended(kNoPcCode);
    }
  } else if (const size_t n = utf8Continuations(byte); n > 0) {
    held_.push_back(static_cast<char>(byte));
    utf8Needed_ = n;
  }
}

void KeyDecoder::inCsi(uint8_t byte) {
  // The Linux console's F1..F5: Esc [ [ and one letter.
  if (held_ == "\x1b[" && byte == '[') {
    held_.push_back('[');
    return;
  }
  if (held_.size() == 3 && held_[2] == '[') {
    held_.clear();
    if (byte >= 'A' && byte <= 'E') {
      extended(scanCode(static_cast<Key>(F1 + (byte - 'A')), 0));
    } else if (byte < 0x20 || byte > 0x7E) {
      feed(byte);
    }
    return;
  }
  // rxvt ends Shift+key with $, which is otherwise an intermediate byte.
  const bool rxvtShift = byte == '$' && held_.size() > 2 &&
                         held_.find_first_not_of("0123456789", 2) == std::string::npos;
  if (byte >= 0x40 && byte <= 0x7E) {
    finishCsi(byte);
  } else if (rxvtShift) {
    finishCsi(byte);
  } else if (byte >= 0x20 && byte <= 0x3F) {
    hold(byte);
  } else {
    abandonAndRestart(byte);
  }
}

void KeyDecoder::inSs3(uint8_t byte) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    hold(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finishSs3(byte);
  } else {
    abandonAndRestart(byte);
  }
}

void KeyDecoder::inUtf8(uint8_t byte) {
  const size_t leadAt = static_cast<uint8_t>(held_[0]) == kEsc ? 1 : 0;
  const std::string_view sofar = std::string_view(held_).substr(leadAt);
  if (!utf8Continues(sofar, byte)) {
    abandonAndRestart(byte);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (--utf8Needed_ == 0) finishUtf8();
}

void KeyDecoder::abandonAndRestart(uint8_t byte) {
  held_.clear();
  utf8Needed_ = 0;
  overlong_ = false;
  feed(byte);
}

void KeyDecoder::hold(uint8_t byte) {
  if (held_.size() < kMaxHeld) {
    held_.push_back(static_cast<char>(byte));
  } else {
    overlong_ = true;
  }
}

void KeyDecoder::finishCsi(uint8_t final) {
  const std::string body = held_.substr(2);
  const bool overlong = overlong_;
  held_.clear();
  overlong_ = false;
  const auto params = parameters(body);
  if (!params || overlong) return;  // private, with intermediates or junk: not a key
  const int first = (*params)[0];
  const int second = params->size() > 1 ? (*params)[1] : -1;

  if (final == 'Z' && params->size() == 1) {
    extended(15);  // Shift+Tab
  } else if (const Named* letter = find(kLetterKeys, static_cast<char>(final))) {
    // xterm sends "1;m"; some older forms put the modifier first.
    const int modifiers = params->size() > 1 ? modifierBits(second) : modifierBits(first);
    extended(scanCode(letter->key, modifiers));
  } else if (const Named* arrow = find(kRxvtArrows, static_cast<char>(final));
             arrow != nullptr && first < 0) {
    extended(scanCode(arrow->key, kShift));
  } else if (final == '~' || final == '$' || final == '^' || final == '@') {
    const Numbered* tk = find(kTildeKeys, first);
    if (tk == nullptr) return;
    int modifiers = tk->modifiers | modifierBits(second);
    if (final == '$') modifiers |= kShift;
    if (final == '^' || final == '@') modifiers |= kCtrl;
    extended(scanCode(tk->key, modifiers));
  }
}

void KeyDecoder::finishSs3(uint8_t final) {
  const std::string body = held_.substr(2);
  const bool overlong = overlong_;
  held_.clear();
  overlong_ = false;
  const auto params = parameters(body);
  if (!params || overlong) return;
  const int modifiers = modifierBits(params->back());
  // The keypad in application mode sends its characters as SS3 letters.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final == 'M') {
    plain('\r');
  } else if (final == 'X') {
    plain('=');
  } else if (final >= 'j' && final <= 'y') {
    plain(static_cast<uint8_t>(kKeypad[final - 'j']));
  } else if (const Named* letter = find(kLetterKeys, static_cast<char>(final))) {
    extended(scanCode(letter->key, modifiers));
  } else if (const Named* arrow = find(kRxvtArrows, static_cast<char>(final))) {
    extended(scanCode(arrow->key, kCtrl));
  }
}

void KeyDecoder::finishUtf8() {
  const bool withAlt = static_cast<uint8_t>(held_[0]) == kEsc;
  const auto code = typedCharacter(utf8CodePoint(std::string_view(held_).substr(withAlt ? 1 : 0)));
  held_.clear();
  if (!code) return;
  if (withAlt) {
    extended(kNoPcCode);
  } else {
    codes_.push_back(*code);
  }
}

void KeyDecoder::plain(uint8_t code) {
  if (code == 0) {
    extended(3);
  } else {
    codes_.push_back(code == 127 ? 8 : code);
  }
}

void KeyDecoder::extended(int scanCode) {
  codes_.push_back(0);
  codes_.push_back(scanCode);
}

void KeyDecoder::alt(uint8_t byte) { extended(altScanCode(byte)); }
