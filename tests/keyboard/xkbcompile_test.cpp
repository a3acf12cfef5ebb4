#include "keyboard/xkbcompile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "keyboard/keytable.h"
#include "keyboard/learningorder.h"
#include "keyboard/xkbregistry.h"
#include "support/key_table_loader.h"

namespace {

using layouts::LayoutName;

// Loads the template text a layout gives into the key table.
std::string loadLayout(const LayoutName& name) {
  std::string error;
  const auto layout = layouts::compileLayout(name, error);
  if (!layout) return error;
  resetKeyTable();
  std::istringstream in(layouts::templateText(*layout));
  loadTemplate(in);
  return {};
}

// The legends (levels 1 and 2) of the key at a row and column, as UTF-8.
std::u32string legendsAt(int row, int column) {
  for (int e = 0; e < entryCount; e += 2) {
    const keyDef& k = keyTable[static_cast<size_t>(e)];
    if (k.row == row && k.column == column)
      return {static_cast<char32_t>(k.character),
              static_cast<char32_t>(keyTable[static_cast<size_t>(e) + 1].character)};
  }
  return {};
}

// The first legends of the home row, _ for a key without one.
std::u32string homeRowLetters() {
  std::u32string row;
  for (int e = 0; e < entryCount; e += 2)
    if (keyTable[static_cast<size_t>(e)].row == homeRow()) {
      const int32_t c = keyTable[static_cast<size_t>(e)].character;
      row += c == 0 ? U'_' : static_cast<char32_t>(c);
    }
  return row;
}

struct LayoutCase {
  LayoutName name;
  std::u32string digitRowSecond;  // AE01 (row 1, column 2), both legends
  std::u32string topFirst;        // AD01
  std::u32string home;            // the home row, level 1
  std::u32string orderStart;      // the first keys of the learning order
};

TEST(XkbLayouts, LayoutsGiveTheirLegendsHomeRowAndLearningOrder) {
  // Greek's AC10 gives dead keys only: it stays a key without legends, so
  // the keys after it keep their places. An ISO keyboard's BKSL ends the
  // home row (de, cz, tr, ua, gr, ge); elsewhere it ends the top row (ru
  // gives / on BKSL and LSGT alike, so it is taught without LSGT).
  const std::vector<LayoutCase> cases = {
      {{"us", ""}, U"1!", U"qQ", U"asdfghjkl;'", U"fjdksla;gh'r"},
      {{"de", ""}, U"1!", U"qQ", U"asdfghjklöä#", U"fjdkslaöghä#"},
      {{"de", "neo"}, U"1°", U"xX", U"uiaeosnrtdy", U"enaritudosyc"},
      {{"fr", "bepo"}, U"\"1", U"bB", U"auie,ctsrnmç", U"etisuran,cmç"},
      {{"pl", ""}, U"1!", U"qQ", U"asdfghjkl;'", U"fjdksla;gh'r"},
      {{"cz", ""}, U"+1", U"qQ", U"asdfghjklů§_", U"fjdkslaůgh§r"},
      {{"tr", ""}, U"1!", U"qQ", U"asdfghjklşi,", U"fjdkslaşghi,"},
      {{"ru", ""}, U"1!", U"йЙ", U"фывапролджэ", U"аовлыдфжпрэк"},
      {{"ua", ""}, U"1!", U"йЙ", U"фівапролджєґ", U"аовлідфжпрєґ"},
      {{"gr", ""}, U"1!", U";:", U"ασδφγηξκλ_'\\", U"φξδκσλαγη'\\ρ"},
      {{"il", ""}, U"1!", U"/Q", U"שדגכעיחלךף,", U"כחגלדךשףעי,ר"},
      {{"ge", ""}, U"1!", U"ქQ", U"ასდფგჰჯკლ;'\\", U"ფჯდკსლა;გჰ'\\"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name.text());
    ASSERT_EQ(loadLayout(c.name), "");
    EXPECT_EQ(legendsAt(1, 2), c.digitRowSecond);
    EXPECT_EQ(legendsAt(2, 1), c.topFirst);
    EXPECT_EQ(homeRow(), 3);
    EXPECT_EQ(homeRowLetters(), c.home);
    EXPECT_EQ(learningOrderOfCodePoints().substr(0, c.orderStart.size()), c.orderStart);
  }
  resetKeyTable();
}

// A character two keys give keeps the key easiest to strike it on: unshifted
// over shifted (ru(typewriter-legacy) gives _ on 8 and with Shift on -), then
// the home row (Greek's Σ stays with σ, not with ς above it; Colemak-DH ISO's
// \ stays on the home row's end, not left of K), then the first in reading
// order. The other key keeps its place and shows what it still gives in its
// own cell.
TEST(XkbLayouts, ACharacterOnTwoKeysKeepsTheEasierKey) {
  struct Case {
    LayoutName name;
    int row, column;
    std::u32string keeps;
    int loserRow, loserColumn;
    std::u32string loserKeeps;
  };
  const std::vector<Case> cases = {
      {{"gr", ""}, 3, 2, U"σΣ", 2, 2, std::u32string{U'ς', 0}},
      {{"ru", "typewriter-legacy"}, 1, 9, U"_8", 1, 12, std::u32string{U'-', 0}},
      {{"us", "colemak_dh_iso"}, 3, 12, U"\\|", 4, 6, std::u32string{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.text());
    ASSERT_EQ(loadLayout(c.name), "");
    EXPECT_EQ(legendsAt(c.row, c.column), c.keeps);
    EXPECT_EQ(legendsAt(c.loserRow, c.loserColumn), c.loserKeeps);
    for (int e = 0; e < entryCount; e += 2) {
      const keyDef& k = keyTable[static_cast<size_t>(e)];
      if (k.row == c.loserRow && k.column == c.loserColumn) {
        EXPECT_EQ(k.place, 1);
      }
    }
  }
  resetKeyTable();
}

// The legends a key of a layout gets and whether they take two cells: a key
// of one level gives its character with Shift too (one cell), and a key
// that lost a legend to another key shows what it keeps in its own cell.
TEST(XkbLayouts, AKeysLegendsAndItsCells) {
  struct Case {
    LayoutName name;
    const char* position;
    char32_t first, second;
    bool twoCells;
  };
  const Case cases[] = {
      {{"in", "ben"}, "AE01", U'\u09E7', U'\u09E7', false},  // one level
      {{"kz", "latin"}, "AB07", U'm', 0, true},  // M kept by another key: m in its own cell
      {{"us", ""}, "AC01", U'a', U'A', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.text() + " " + c.position);
    std::string error;
    const auto layout = layouts::compileLayout(c.name, error);
    ASSERT_TRUE(layout) << error;
    const layouts::LayoutKey* key = nullptr;
    for (const auto& row : layout->rows)
      for (const layouts::LayoutKey& k : row)
        if (k.position == c.position) key = &k;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->levels[0], c.first);
    EXPECT_EQ(key->levels[1], c.second);
    EXPECT_EQ(key->twoCells, c.twoCells);
  }
}

// Every layout and variant the registry lists is compiled and loaded; a
// template counts when every character on it leads back to its own key (the
// legends through findEntry, levels 3 and 4 through findLevel). The rest are
// listed with why.
TEST(XkbLayouts, TheWholeRegistryCompilesAndMapsBack) {
  const std::vector<layouts::RegistryEntry>& entries = layouts::registry();
  ASSERT_GT(entries.size(), 500u);
  size_t good = 0;
  std::string rest;
  for (const layouts::RegistryEntry& entry : entries) {
    const std::string error = loadLayout(entry.name);
    std::string why = error;
    for (int e = 0; why.empty() && e < entryCount; ++e) {
      const int32_t c = keyTable[static_cast<size_t>(e)].character;
      if (c > 32 && findEntry(c) / 2 != e / 2)
        why = std::to_string(c) + " on keys " + std::to_string(findEntry(c) / 2 + 1) + " and " +
              std::to_string(e / 2 + 1);
    }
    for (int k = 0; why.empty() && k < entryCount / 2; ++k)
      for (int level = 0; level < kLevelsBeyond; ++level) {
        const int32_t c = keyLevels[static_cast<size_t>(k)][static_cast<size_t>(level)];
        const LevelKey at = findLevel(c);
        if (c > 32 && (findEntry(c) >= 0 || at.key != k || at.level != level + 3))
          why = "level " + std::to_string(level + 3) + " character " + std::to_string(c) +
                " of key " + std::to_string(k + 1) + " found elsewhere";
      }
    if (why.empty() && entryCount == 0) why = "no keys";
    if (why.empty()) {
      ++good;
    } else {
      rest += "  " + entry.name.text() + ": " + why + "\n";
    }
  }
  resetKeyTable();
  std::cout << good << " of " << entries.size() << " layouts map back; the rest:\n" << rest;
  // 577 of the 578 of xkb-data 2.35 (custom names no data); fewer means a
  // layout now reads wrongly.
  EXPECT_GE(good, 577u);
}

// XKB compiles what no list offers ("us+de" puts two layouts' symbols
// together); such a name is refused as an unknown layout is.
TEST(XkbLayouts, OnlyLayoutsTheRegistryListsAreMade) {
  struct Case {
    LayoutName name;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"nosuchlayout", ""}, "the XKB data has no keyboard layout 'nosuchlayout'"},
      {{"de", "nosuchvariant"}, "the XKB data has no keyboard layout 'de(nosuchvariant)'"},
      {{"us+de", ""}, "the XKB data has no keyboard layout 'us+de'"},
      {{"us+inet", "evdev"}, "the XKB data has no keyboard layout 'us+inet(evdev)'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(layouts::compileLayout(c.name, error)) << c.name.text();
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_FALSE(layouts::templateForArgument("xkb:us+de", error));
  EXPECT_EQ(error, "the XKB data has no keyboard layout 'us+de' (try --list-layouts)");
  EXPECT_TRUE(layouts::templateForArgument("xkb:de(neo)", error)) << error;
}

// The template a layout gives is the one a person can edit: written with
// --make-template, read back as every template is, it is the same keyboard.
TEST(XkbLayouts, TheTemplateReadsBackToTheLayout) {
  std::string error;
  const auto pl = layouts::compileLayout({"pl", ""}, error);
  ASSERT_TRUE(pl) << error;
  const std::string text = layouts::templateText(*pl);
  // The US keyboard of us.key, with Polish letters on AltGr.
  std::ifstream us(MORVANE_SOURCE_DIR "/data/us.key");
  const std::string usText((std::istreambuf_iterator<char>(us)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, usText.size()), usText);
  EXPECT_NE(text.find("27 U+0105 U+0104\n"), std::string::npos) << text;  // AC01: ą Ą

  const loadedTemplate keys(text);
  EXPECT_EQ(findEntry('a'), 2 * 26);
  EXPECT_EQ(findLevel(U'ą').key, 26);
  EXPECT_EQ(findLevel(U'ą').level, 3);
  EXPECT_EQ(findLevel(U'Ą').level, 4);
  EXPECT_EQ(findLevel(U'ł').key, findEntry('l') / 2);
  EXPECT_FALSE(levelThreeElsewhere);
  // Characters of level 3 come last in the learning order.
  const std::u32string order = learningOrderOfCodePoints();
  EXPECT_GT(order.find(U'ą'), order.find(U'?'));
  EXPECT_LT(order.find(U'ą'), order.find(U'Ą'));

  // Neo reaches level 3 with CapsLock and #, not AltGr.
  const auto neo = layouts::compileLayout({"de", "neo"}, error);
  ASSERT_TRUE(neo) << error;
  const loadedTemplate neoKeys(layouts::templateText(*neo));
  EXPECT_TRUE(levelThreeElsewhere);
}

// A character only a dead key gives is on no key of the template, so it is
// not practised; the count per layout is shown.
TEST(XkbLayouts, CharactersOnlyADeadKeyGivesAreLeftOut) {
  std::map<std::string, size_t> counts;
  for (const char* l :
       {"us", "de", "de(neo)", "fr(bepo)", "pl", "cz", "tr", "ru", "ua", "gr", "il", "ge"}) {
    const LayoutName name = *layouts::parseName(l);
    const auto only = layouts::deadKeyOnlyCharacters(name);
    ASSERT_TRUE(only) << l;
    counts[l] = only->size();
    ASSERT_EQ(loadLayout(name), "");
    const std::u32string order = learningOrderOfCodePoints();
    for (const char32_t c : *only)
      EXPECT_EQ(order.find(c), std::u32string::npos) << l << " " << static_cast<int>(c);
  }
  resetKeyTable();
  std::cout << "characters only a dead key gives:";
  for (const auto& [layout, n] : counts) std::cout << " " << layout << " " << n;
  std::cout << "\n";
  EXPECT_EQ(counts["us"], 0u) << "us has no dead keys";
  EXPECT_EQ(counts["ru"], 0u);
  EXPECT_GT(counts["de"], 20u) << "â ê î ô û, á é ..., à è ... come only through dead keys";
  const auto de = layouts::deadKeyOnlyCharacters({"de", ""});
  EXPECT_NE(de->find(U'â'), std::u32string::npos);
  EXPECT_EQ(de->find(U'ä'), std::u32string::npos) << "ä has a key of its own";
}

// A layout is compiled and made a template well within a start-up.
TEST(XkbLayouts, CompilingALayoutIsQuick) {
  for (const LayoutName& name : {LayoutName{"de", "neo"}, LayoutName{"ru", ""}}) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto layout = layouts::compileLayout(name, error);
    ASSERT_TRUE(layout) << error;
    const std::string text = layouts::templateText(*layout);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LT(ms.count(), 250) << name.text();  // 50 ms on the bench; sanitizers are slower
  }
}

}  // namespace
