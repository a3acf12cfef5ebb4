/*
 * Pins the edges of the checked integer conversions: fits tells whether a value survives the
 * change of type, and narrow returns that value or throws std::out_of_range.
 */
#include "base/checked.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

TEST(Checked, AWholeNumberFitsExactlyWhereItsTargetHoldsIt) {
  // Each side of every edge: the sign, the width, and both at once.
  EXPECT_TRUE(checked::fits<size_t>(0));
  EXPECT_TRUE(checked::fits<size_t>(std::numeric_limits<int>::max()));
  EXPECT_FALSE(checked::fits<size_t>(-1));
  EXPECT_FALSE(checked::fits<uint32_t>(std::numeric_limits<int64_t>::min()));
  EXPECT_TRUE(checked::fits<int16_t>(int{-32768}));
  EXPECT_FALSE(checked::fits<int16_t>(int{-32769}));
  EXPECT_FALSE(checked::fits<int16_t>(size_t{32768}));
  EXPECT_TRUE(checked::fits<uint8_t>(char32_t{0xFF}));
  // Cut to its low byte, 0x3C3 would become 0xC3, a different character.
  EXPECT_FALSE(checked::fits<uint8_t>(char32_t{0x3C3}));
  EXPECT_FALSE(checked::fits<int>(uint32_t{0x80000000u}));
  // The width is the same on both sides here; only the sign rules the value out.
  EXPECT_FALSE(checked::fits<uint64_t>(std::numeric_limits<int64_t>::min()));
  EXPECT_FALSE(checked::fits<int64_t>(std::numeric_limits<uint64_t>::max()));
  EXPECT_TRUE(checked::fits<int64_t>(uint64_t{1} << 62));
}

TEST(Checked, NarrowKeepsTheValueOrStops) {
  EXPECT_EQ(checked::narrow<size_t>(79), 79u);
  EXPECT_EQ(checked::narrow<int16_t>(size_t{24}), 24);
  EXPECT_EQ(checked::narrow<uint8_t>(char32_t{U'é'}), 0xE9);
  EXPECT_THROW(checked::narrow<size_t>(-1), std::out_of_range);
  EXPECT_THROW(checked::narrow<uint8_t>(char32_t{U'σ'}), std::out_of_range);
  // Evaluated while compiling, so narrow must stay constexpr although it can throw.
  static_assert(checked::narrow<int>(size_t{7}) == 7, "usable where a constant is");
}
