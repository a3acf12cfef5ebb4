/*
 * Draws fixed screens and time reports on the console and says the same content through speech.
 * The drawing starts at the cursor or at set positions, while spokenRows turns the padded, wrapped
 * rows into running sentences. Both time reports split their seconds through splitSeconds, once
 * for the drawn numbers and once for the spoken words, so the two agree on the units. The
 * functions here do not wait for a key, even where the speech asks for one; that is left to the
 * caller.
 */
#include "shell/screens.h"

#include <cctype>

#include "console/colors.h"
#include "console/console.h"
#include "console/helpers.h"
#include "console/speech.h"

// The row breaks shape the speech too: spokenRows ends a sentence before a row that does not start
// with a small letter, so a sentence wrapped onto the next row must go on in small letters there.
const std::array<std::string_view, 23> helpRows = {
    "                        HELP  (for QWERTY English keyboard)",
    "",
    "1. Use all your fingers to type. With your fingers curved and positioned",
    "upright, place your fingers on the home keys \"A S D F J K L ;\"; Place your",
    "thumbs slightly above the space bar.",
    "2. Hit the keys with your tips gently; Use one of your thumbs to press the",
    "space bar; Use your right little finger to press Enter, then return the",
    "finger to the typing position.",
    "3. To type a upper case character, press Shift with the little finger of",
    "one hand, while it is fully pressed, strike the letter key using a finger of",
    "the other hand, then release the Shift key.",
    "4. Always make your fingers are on the home keys after striking keys out of",
    "home.",
    "5. Never look at the keyboard. Try your best not to look at the virtual",
    "keyboard and palms, unless you forget the key location or which finger",
    "should be used.",
    "",
    "* Any time you can press the Esc key to go back to the previous status.",
    "* When you press the first character in practice, the stopwatch starts to",
    "run.",
    "* You may use the Backspace to delete.",
    "",
    "                      Press any key to continue",
};

// Rows without text here are empty views: they draw nothing, and spokenRows takes them as
// paragraph ends.
const std::array<std::string_view, 17> closingRows = {
    "                                   Morvane",
    "                            Version 4.0",
};

void showHelp() {
  setColor(color::white);
  for (size_t i = 0; i < helpRows.size(); ++i) {
    gotoXY(2, static_cast<int>(i) + 2);
    putText(helpRows[i]);
  }
  speech::say(spokenRows(helpRows.data(), helpRows.size()), speech::Cut::yes);
}

void showClosing() {
  setColor(color::white);
  drawBox(1, 1, 80, 19);
  setColor(color::yellow);
  for (size_t i = 0; i < closingRows.size(); ++i) {
    gotoXY(2, static_cast<int>(i) + 2);
    putText(closingRows[i]);
  }
  // The prompt is added to the speech alone, since closingRows does not hold it; the last of
  // helpRows does.
  speech::say(spokenRows(closingRows.data(), closingRows.size()) + " Press any key",
              speech::Cut::yes);
}

std::string spokenTime(uint32_t seconds) {
  const Hms t = splitSeconds(seconds);
  const auto part = [](uint32_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  return part(t.hours, "hour") + " " + part(t.minutes, "minute") + " " + part(t.seconds, "second");
}

// Two rows "Morvane" and "Version 4.0" give "Morvane. Version 4.0.", because the capital V ends
// the sentence before it.
std::string spokenRows(const std::string_view* rows, size_t count) {
  std::string said;
  // Adds nothing to an empty message or after an existing mark, so several blank rows in
  // succession still give one full stop.
  const auto endSentence = [&said] {
    if (!said.empty() && std::string_view(".!?:").find(said.back()) == std::string_view::npos)
      said += '.';
  };
  for (size_t i = 0; i < count; ++i) {
    std::string_view row = rows[i];
    while (!row.empty() && row.front() == ' ') row.remove_prefix(1);
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    // A blank row ends a paragraph; a row that does not go on in small
    // letters begins a sentence (or a heading) of its own.
    if (row.empty() || std::islower(static_cast<unsigned char>(row.front())) == 0) endSentence();
    if (row.empty()) continue;
    if (!said.empty()) said += ' ';
    // Spaced out on the screen, said as words.
    for (const char c : row)
      if (c != ' ' || said.empty() || said.back() != ' ') said += c;
  }
  endSentence();
  return said;
}

// Minutes and seconds stay below 60 and the hours take the rest: 3903 gives 1, 5 and 3.
Hms splitSeconds(uint32_t t) {
  const uint32_t h = t / 3600;
  const uint32_t m = (t - h * 3600) / 60;
  return {h, m, t - h * 3600 - m * 60};
}

namespace {
void writeReport(uint32_t seconds) {
  const Hms t = splitSeconds(seconds);
  printNumber(static_cast<int16_t>(t.hours & 0xFFFF));
  putText(" Hr ");
  printNumber(static_cast<int16_t>(t.minutes));
  putText(" Min ");
  printNumber(static_cast<int16_t>(t.seconds));
  putText(" Sec");
}
}  // namespace

void showTotalTime(uint32_t totalSeconds) {
  putText("The total time you spent on practice was: ");
  writeReport(totalSeconds);
  speech::say(
      "The total time you spent on practice was " + spokenTime(totalSeconds) + ". Press any key",
      speech::Cut::yes);
}

void showSpentTime(uint32_t spentSeconds) {
  putText("You spent ");
  writeReport(spentSeconds);
  putText(" typing this time.");
  speech::say("You spent " + spokenTime(spentSeconds) + " typing this time. Press any key",
              speech::Cut::yes);
}

namespace screen {

void write(int x, int y, int colour, std::string_view text) {
  gotoXY(x, y);
  setColor(colour);
  putText(text);
}

void writeRight(int end, int y, int colour, std::string_view text) {
  // The column at `end` is itself filled: 5 characters ending at 80 start at 76. The size counts
  // bytes, so each byte must take one column.
  write(end - static_cast<int>(text.size()) + 1, y, colour, text);
}

}  // namespace screen
