// Every keyboard template that ships with the tutor must be one that a person
// can practise on: all letters and digits present once, every finger used,
// and the whole keyboard on screen where the tutor draws it.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "keyboard/keytable.h"

namespace {

class ShippedLayout : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    resetKeyTable();
    std::ifstream in(std::string(MORVANE_SOURCE_DIR "/data/") + GetParam());
    ASSERT_TRUE(in.is_open()) << GetParam();
    loadTemplate(in);
    // Every value read, and nothing after the finger colours.
    ASSERT_FALSE(in.fail());
    in >> std::ws;
    EXPECT_TRUE(in.eof()) << "values left after the finger colours";
  }
  void TearDown() override { resetKeyTable(); }

  static int keys() { return entryCount / 2; }
  static int keysCarrying(int16_t ch) {
    int n = 0;
    for (int k = 0; k < keys(); ++k) {
      const auto e = static_cast<size_t>(2 * k);
      if (keyTable[e].character == ch || keyTable[e + 1].character == ch) ++n;
    }
    return n;
  }
};

// The whole file reads as a template of as many keys as it loads.
TEST_P(ShippedLayout, ReadsWholeAsATemplate) {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR "/data/") + GetParam(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(templateKeys(text), keys());
}

TEST_P(ShippedLayout, HasFourRowsOfAtMost52Keys) {
  EXPECT_LE(keys(), kMaxKeys);
  std::set<int> rows;
  for (int e = 0; e < entryCount; ++e) rows.insert(keyTable[static_cast<size_t>(e)].row);
  EXPECT_EQ(rows, (std::set<int>{1, 2, 3, 4}));
}

TEST_P(ShippedLayout, CarriesEveryLetterAndDigitOnExactlyOneKey) {
  for (char c = 'a'; c <= 'z'; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(keysCarrying(c), 1);
    EXPECT_EQ(keysCarrying(static_cast<int16_t>(c - 'a' + 'A')), 1);
    // Both cases on the same key, so either shows the same legend.
    const int lower = findEntry(c), upper = findEntry(static_cast<int16_t>(c - 'a' + 'A'));
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    EXPECT_EQ(lower / 2, upper / 2);
  }
  for (char c = '0'; c <= '9'; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(keysCarrying(c), 1);
  }
}

// The thumbs (0 and 5) strike only the space bar, which has no key entry.
TEST_P(ShippedLayout, UsesEveryFingerButTheThumbs) {
  std::set<int> used;
  for (int k = 0; k < keys(); ++k) used.insert(keyFinger[static_cast<size_t>(k)]);
  EXPECT_EQ(used, (std::set<int>{1, 2, 3, 4, 6, 7, 8, 9}));
}

TEST_P(ShippedLayout, ColoursShowOnBlackAndOnBlue) {
  std::set<int> distinct;
  for (int16_t c : fingerColor) {
    EXPECT_GE(c, 2);
    EXPECT_LE(c, 15);
    distinct.insert(c);
  }
  EXPECT_EQ(distinct.size(), 10u) << "finger bars must tell the fingers apart";
  for (int e = 0; e < entryCount; ++e) {
    const int16_t c = keyColor[static_cast<size_t>(e)];
    EXPECT_TRUE(c >= 2 && c <= 15) << "entry " << e << " colour " << c;
  }
}

TEST_P(ShippedLayout, FitsTheScreenAtBothOrigins) {
  for (const auto& [x, y] : {std::pair<int16_t, int16_t>{2, 10}, {3, 12}}) {
    SCOPED_TRACE(testing::Message() << "origin " << x << "," << y);
    std::set<std::pair<int, int>> cells;
    for (int e = 0; e < entryCount; ++e) {
      const keyDef& key = keyTable[static_cast<size_t>(e)];
      const int column =
          x + 5 * key.column + rowIndent[static_cast<size_t>(key.row)] + (key.place == 2 ? 1 : 0);
      const int row = y + 2 * key.row;
      EXPECT_GE(column, 1) << "entry " << e;
      EXPECT_LE(column, 80) << "entry " << e;
      // The two entries of a one-cell key share a cell; no two keys do.
      if (key.place != 0 || e % 2 == 0) {
        EXPECT_TRUE(cells.insert({column, row}).second) << "entry " << e << " overlaps";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedLayout,
                         ::testing::Values("uk.key", "us.key", "de.key", "fr.key", "dvorak.key",
                                           "colemak.key", "colemakdh.key", "workman.key"),
                         [](const auto& test) {
                           std::string name = test.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
