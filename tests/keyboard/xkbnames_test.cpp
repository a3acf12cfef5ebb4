/*
 * Checks how a keyboard layout's name is read from text and how the machine's own layout is found.
 * parseName turns text into a layout and variant or gives nothing, namesLayout tells whether an
 * argument asks for a layout at all, and systemLayout combines a settings file with two
 * environment variables. Those variables belong to the whole process, so the SystemLayout fixture
 * clears them around its tests.
 */
#include "keyboard/xkbnames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using layouts::LayoutName;

TEST(XkbNames, NamesAreReadWithOrWithoutThePrefix) {
  EXPECT_EQ(layouts::parseName("de"), (LayoutName{"de", ""}));
  EXPECT_EQ(layouts::parseName("xkb:de(neo)"), (LayoutName{"de", "neo"}));
  EXPECT_EQ(layouts::parseName("us(colemak_dh_iso)"), (LayoutName{"us", "colemak_dh_iso"}));
  // Empty parts, an unclosed bracket, blanks and slashes give no value.
  for (const char* bad : {"", "xkb:", "de(", "de()", "(neo)", "de(neo", "../../etc/passwd",
                          "de(../x)", "de neo", "de/neo"})
    EXPECT_FALSE(layouts::parseName(bad)) << bad;
  EXPECT_TRUE(layouts::namesLayout("system"));
  EXPECT_TRUE(layouts::namesLayout("xkb:ru"));
  // parseName takes a bare name, but here only "system" or the prefix counts.
  EXPECT_FALSE(layouts::namesLayout("ru"));
  EXPECT_FALSE(layouts::namesLayout("us.key"));
}

class SystemLayout : public ::testing::Test {
 protected:
  // Values inherited from the shell that runs the tests would win over the file.
  void SetUp() override {
    unsetenv("XKB_DEFAULT_LAYOUT");
    unsetenv("XKB_DEFAULT_VARIANT");
  }
  void TearDown() override {
    unsetenv("XKB_DEFAULT_LAYOUT");
    unsetenv("XKB_DEFAULT_VARIANT");
  }
  // Gives a path only; the tests create what stands there.
  std::string file() const { return folder_.file("keyboard"); }

  const testsupport::TempFolder folder_{"xkb"};
};

// The machine's layout: the environment first, then /etc/default/keyboard
// (shell syntax, first of a list), then us.
TEST_F(SystemLayout, ComesFromTheEnvironmentOrTheKeyboardFile) {
  // The temporary stream closes at the end of the statement, so the text is written out before
  // systemLayout reads it.
  std::ofstream(file())
      << "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr,us\"\n"
         "XKBVARIANT='bepo,'\nXKBOPTIONS=\"\"\n";
  EXPECT_EQ(layouts::systemLayout(file()), (LayoutName{"fr", "bepo"}));
  EXPECT_EQ(layouts::systemLayout(file() + ".none"), (LayoutName{"us", ""}));
  setenv("XKB_DEFAULT_LAYOUT", "de", 1);
  setenv("XKB_DEFAULT_VARIANT", "neo", 1);
  EXPECT_EQ(layouts::systemLayout(file()), (LayoutName{"de", "neo"}));
  // With the layout alone set, the variant is empty and not the file's bepo: the two sources are
  // not mixed.
  unsetenv("XKB_DEFAULT_VARIANT");
  EXPECT_EQ(layouts::systemLayout(file()), (LayoutName{"de", ""}));
}

// Only a plain file of at most 64 KB is read: a FIFO with no writer, a link
// to an endless device or a huge file gives the default as a missing file
// does, at once.
TEST_F(SystemLayout, OnlyASmallPlainFileIsRead) {
  const std::string setting = "XKBLAYOUT=\"us,de\"\nXKBVARIANT=\",neo\"\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    LayoutName expected;
  };
  const std::vector<Case> cases = {
      {"a plain file: the first of a list",
       [&](const std::string& path) { std::ofstream(path) << setting; },
       {"us", ""}},
      {"a list without quotes",
       [](const std::string& path) { std::ofstream(path) << "XKBLAYOUT=de,us\n"; },
       {"de", ""}},
      {"64 KB exactly",
       [&](const std::string& path) {
         // The setting line is 13 bytes: 13 + 65523 = 65536.
         std::ofstream(path) << "XKBLAYOUT=fr\n" << std::string(64 * 1024 - 13, '#');
       },
       {"fr", ""}},
      {"one byte more",
       [&](const std::string& path) {
         // 65537 bytes. The setting stands at the very start, so us shows that the file is refused
         // whole, not cut at the limit.
         std::ofstream(path) << "XKBLAYOUT=fr\n" << std::string(64 * 1024 - 12, '#');
       },
       {"us", ""}},
      {"a FIFO",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       {"us", ""}},
      {"a link to /dev/zero",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       {"us", ""}},
      {"a folder",
       [](const std::string& path) { std::filesystem::create_directory(path); },
       {"us", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // mkfifo and create_symlink fail on an existing path, so what the case before left goes first;
    // of a link, only the link itself is removed.
    std::filesystem::remove_all(file());
    c.make(file());
    EXPECT_EQ(layouts::systemLayout(file()), c.expected);
  }
}

}  // namespace
