#include "practice/coursemaker.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "base/charset.h"
#include "base/cp437.h"

namespace {

// The keys the fingers rest on, the start of every learning order.
constexpr size_t kHomeKeys = 8;

// The course maker's own generator, so that a course depends on nothing but
// its layout and sample: the same files always give the same course.
class CourseRandom {
 public:
  uint32_t next(uint32_t range) {
    state_ = state_ * 1103515245u + 12345u;
    return ((state_ >> 16) & 0x7FFF) % range;
  }

 private:
  uint32_t state_ = 1;
};

// Words (or groups) joined by blanks while they fit a line.
class LineFiller {
 public:
  // Adds the word if it fits; false when the line is full.
  bool add(const std::string& word) {
    const size_t need = text_.empty() ? word.size() : text_.size() + 1 + word.size();
    if (word.empty() || need > course::kLineLimit) return false;
    if (!text_.empty()) text_.push_back(' ');
    text_ += word;
    return true;
  }
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

std::string repeated(char c, size_t n) { return std::string(n, c); }

// "fff jjj fff jjj fjf jfj ..." for the new keys of a stage.
std::string firstDrill(const std::string& fresh) {
  LineFiller line;
  if (fresh.size() == 1) {
    while (line.add(repeated(fresh[0], 3))) {
      if (line.text().size() > 36) break;
    }
    return line.text();
  }
  std::vector<std::string> groups;
  for (char c : fresh) groups.push_back(repeated(c, 3));
  for (size_t i = 0; i < fresh.size(); ++i) {
    const char a = fresh[i], b = fresh[(i + 1) % fresh.size()];
    groups.push_back({a, b, a});
  }
  for (int round = 0; round < 2; ++round)
    for (const auto& g : groups) line.add(g);
  return line.text();
}

// Groups of two to four keys, each with a new key among keys already taught.
std::string mixedDrill(const std::string& fresh, const std::string& taught, CourseRandom& random,
                       size_t groupLength) {
  LineFiller line;
  for (int group = 0; group < 40; ++group) {
    std::string g;
    g.push_back(fresh[random.next(static_cast<uint32_t>(fresh.size()))]);
    while (g.size() < groupLength)
      g.push_back(taught[random.next(static_cast<uint32_t>(taught.size()))]);
    // The new key anywhere in the group.
    std::swap(g[0], g[random.next(static_cast<uint32_t>(g.size()))]);
    if (!line.add(g)) break;
  }
  return line.text();
}

bool usesOnly(const std::string& text, const KeySet& keys) {
  return std::all_of(text.begin(), text.end(),
                     [&keys](char c) { return c == ' ' || keys.test(static_cast<uint8_t>(c)); });
}

bool holdsAny(const std::string& text, const std::string& keys) {
  return text.find_first_of(keys) != std::string::npos;
}

// Lines of the sample's words made of the taught keys: words with a new key
// two times in three, the words most often in the text first.
std::vector<std::string> wordLines(const WordBank& bank, const std::string& fresh,
                                   const KeySet& taught, size_t most, CourseRandom& random) {
  std::vector<std::string> withNew, others;
  for (const std::string& w : bank.wordsWithin(taught))
    (holdsAny(w, fresh) ? withNew : others).push_back(w);
  auto byUse = [&bank](const std::string& a, const std::string& b) {
    return bank.occurrences(a) > bank.occurrences(b);
  };
  std::stable_sort(withNew.begin(), withNew.end(), byUse);
  std::stable_sort(others.begin(), others.end(), byUse);
  // Too few words make a line of repeats, not of words.
  if (withNew.size() + others.size() < 3) return {};
  size_t total = 0;
  for (const auto& w : withNew) total += w.size() + 1;
  for (const auto& w : others) total += w.size() + 1;
  // A stage whose keys no word holds gets one line of the words so far.
  const size_t count =
      withNew.empty() ? std::min<size_t>(most, 1) : std::min(most, 1 + total / course::kLineLimit);

  std::vector<std::string> lines;
  size_t nextNew = 0, nextOther = 0;
  std::string before;
  for (size_t n = 0; n < count; ++n) {
    LineFiller line;
    for (int tries = 0; tries < 80; ++tries) {
      const bool fromNew = !withNew.empty() && (others.empty() || random.next(3) != 0);
      std::vector<std::string>& list = fromNew ? withNew : others;
      size_t& at = fromNew ? nextNew : nextOther;
      const std::string word = list[at++ % list.size()];
      if (word == before && withNew.size() + others.size() > 1) continue;
      if (!line.add(word)) break;
      before = word;
    }
    if (!line.empty()) lines.push_back(line.text());
  }
  return lines;
}

std::string trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

// Sentences of the sample that together use every key they can, then more
// of the richest, in the order of the sample; a drill of the keys that no
// sentence holds ends it.
std::vector<std::string> review(const std::vector<std::string>& sampleLines,
                                const std::string& order) {
  const KeySet keys = keySetOf(order);
  std::vector<std::string> usable;
  std::set<std::string> seen;
  for (const std::string& raw : sampleLines) {
    const std::string line = trimmed(raw);
    if (line.size() < 20 || line.size() > course::kLineLimit || !usesOnly(line, keys)) continue;
    if (line.find("  ") != std::string::npos || !seen.insert(line).second) continue;
    usable.push_back(line);
  }
  auto distinct = [](const std::string& line, const std::string& wanted) {
    std::set<char> found;
    for (char c : line)
      if (wanted.find(c) != std::string::npos) found.insert(c);
    return found.size();
  };
  std::vector<bool> chosen(usable.size(), false);
  std::string missing = order;
  for (;;) {
    size_t best = usable.size(), bestCount = 0;
    for (size_t i = 0; i < usable.size(); ++i) {
      if (chosen[i]) continue;
      const size_t n = distinct(usable[i], missing);
      if (n > bestCount) best = i, bestCount = n;
    }
    if (best == usable.size()) break;
    chosen[best] = true;
    std::string left;
    for (char c : missing)
      if (usable[best].find(c) == std::string::npos) left.push_back(c);
    missing = left;
  }
  size_t count = static_cast<size_t>(std::count(chosen.begin(), chosen.end(), true));
  for (size_t i = 0; i < usable.size() && count < course::kReviewLines; ++i) {
    if (!chosen[i] && distinct(usable[i], order) >= 15) {
      chosen[i] = true;
      ++count;
    }
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < usable.size(); ++i)
    if (chosen[i]) lines.push_back(usable[i]);
  LineFiller rest;
  for (char c : missing) {
    const std::string group = repeated(c, 3);
    if (!rest.add(group)) {
      lines.push_back(rest.text());
      rest = LineFiller();
      rest.add(group);
    }
  }
  if (!rest.empty()) lines.push_back(rest.text());
  return lines;
}

}  // namespace

std::vector<std::string> stageKeys(std::string_view order) {
  std::vector<std::string> stages;
  for (size_t i = 0; i < order.size(); i += course::kKeysPerStage)
    stages.emplace_back(order.substr(i, course::kKeysPerStage));
  return stages;
}

Course makeCourse(std::string_view order, const std::vector<std::string>& sampleLines) {
  Course made;
  const WordBank bank(sampleLines);
  const std::vector<std::string> stages = stageKeys(order);
  const std::vector<std::string> closing = review(sampleLines, std::string(order));
  // Three drill lines a stage at most; the word lines share what is left.
  const size_t fixed = 3 * stages.size() + closing.size();
  const size_t room = fixed < course::kMaxLines ? course::kMaxLines - fixed : 0;
  const size_t wordsEach = stages.empty() ? 0 : std::min(course::kWordLines, room / stages.size());

  CourseRandom random;
  std::string taught;
  for (const std::string& fresh : stages) {
    taught += fresh;
    made.stages.push_back({made.lines.size() + 1, fresh});
    made.lines.push_back(firstDrill(fresh));
    if (taught.size() > fresh.size()) {
      // The new keys beside the home keys and the keys of the last stages,
      // where the hand comes from.
      const size_t recentFrom =
          taught.size() > 3 * course::kKeysPerStage ? taught.size() - 3 * course::kKeysPerStage : 0;
      std::string partners = taught.substr(0, std::min<size_t>(taught.size(), kHomeKeys));
      for (char c : taught.substr(recentFrom))
        if (partners.find(c) == std::string::npos) partners.push_back(c);
      made.lines.push_back(mixedDrill(fresh, partners, random, 2));
      if (taught.size() >= 4) made.lines.push_back(mixedDrill(fresh, partners, random, 4));
    }
    for (std::string& line : wordLines(bank, fresh, keySetOf(taught), wordsEach, random))
      made.lines.push_back(std::move(line));
  }
  if (!closing.empty()) {
    made.stages.push_back({made.lines.size() + 1, ""});
    for (const std::string& line : closing) made.lines.push_back(line);
  }
  if (made.lines.size() > course::kMaxLines) made.lines.resize(course::kMaxLines);
  return made;
}

std::string courseText(const Course& c) {
  std::string text;
  for (const std::string& line : c.lines) {
    // Printable ASCII stays as it is; the letters of other layouts (ä, é, ж)
    // go out in UTF-8, which the line store reads back to the same codes.
    for (char ch : line) {
      const auto code = static_cast<uint8_t>(ch);
      if (code >= 32 && code < 127) {
        text.push_back(ch);
      } else if (code < 32) {
        text += cp437::glyphUtf8(code);
      } else {
        cp437::appendUtf8(text, charset::toCodePoint(code));
      }
    }
    text.push_back('\n');
  }
  return text;
}
