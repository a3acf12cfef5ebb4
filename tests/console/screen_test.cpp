#include "console/screen.h"

#include <gtest/gtest.h>

TEST(Screen, Placeholder) {
  Screen s;
  s.write("hi");
  EXPECT_EQ(s.cell(1, 1).ch, 'h');
}
