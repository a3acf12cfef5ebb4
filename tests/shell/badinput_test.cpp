// The whole tutor on bad input files and bad typed names: for every case it
// must neither crash nor hang (each run takes well under a second on the
// scripted backend), it must show what it always shows for that case, and
// the record file must be either updated correctly or left as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tutor_fixture.h"

using testsupport::attr;
using testsupport::code;
using testsupport::row;
using testsupport::text;

namespace {

constexpr std::chrono::milliseconds kTimeLimit{1000};
constexpr uint8_t kLit = 176;
constexpr uint8_t kBar = 178;
constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kEmptySample = "Sorry, the sample file may be empty.";

// The glyphs at (x, y) over the length of the UTF-8 text that should be there.
std::string at(int x, int y, std::string_view expected) {
  int glyphs = 0;
  for (char c : expected) glyphs += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return text(x, y, glyphs);
}

// The legends of the demonstration's first key row for keys whose legends
// are the given capitals, one per key, five columns apart from column 8.
std::string keyRow(std::string_view legends) {
  std::string out(7, ' ');
  for (char c : legends) out += std::string(1, c) + "    ";
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

using keyScript = std::function<void(ScriptedPlatform&)>;

// What the person types in each kind of run.
void noKeys(ScriptedPlatform&) {}
// The demonstration cut short, the total time dismissed: the main menu.
void menu(ScriptedPlatform& k) { k.key(' ').key(' '); }
// From the main menu: Exit, the spent time and the closing screen.
void exitKeys(ScriptedPlatform& k) { k.key(kEsc).key(' ').key(' '); }
void menuThenExit(ScriptedPlatform& k) {
  menu(k);
  exitKeys(k);
}

enum class kind { file, directory, fifo, unreadable };

class BadInputTest : public TutorTest {
 protected:
  void SetUp() override {
    TutorTest::SetUp();
    root = geteuid() == 0;
  }

  // Puts a bad file named name in the fixture directory.
  void make(const std::string& name, kind k, const std::string& content = {}) {
    std::filesystem::remove_all(dir / name);
    switch (k) {
      case kind::file:
        write(name, content);
        break;
      case kind::directory:
        std::filesystem::create_directory(dir / name);
        break;
      case kind::fifo:
        ASSERT_EQ(mkfifo(path(name).c_str(), 0644), 0);
        break;
      case kind::unreadable:
        write(name, content);
        chmod(path(name).c_str(), 0);
        break;
    }
  }

  // Runs the tutor on a fresh script and screen, then checks what it left
  // while that screen is still there.
  void runCase(const std::string& what, const std::vector<std::string>& args, const keyScript& keys,
               const std::function<void(const ProgramResult&, bool waiting)>& check) {
    SCOPED_TRACE(what);
    resetKeyTable();
    ScriptedConsole fresh;
    keys(fresh.script());
    ProgramResult result{-1, {}};
    bool scriptEnded = false;
    const auto start = std::chrono::steady_clock::now();
    try {
      result = runTutor(args);
    } catch (const ScriptEnd&) {
      scriptEnded = true;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kTimeLimit) << what << " took " << std::chrono::duration<double>(took).count()
                                << " s";
    check(result, scriptEnded);
  }

  // The four file arguments with one of them replaced.
  std::vector<std::string> withArgument(size_t position, const std::string& name) const {
    std::vector<std::string> args = files();
    args[position] = path(name);
    return args;
  }

  bool root = false;
};

// Templates that open but hold nothing useful, too much or odd numbers: the
// demonstration still plays the whole alphabet with what could be read, and
// the program goes on to the menu and leaves normally.
TEST_F(BadInputTest, KeyboardTemplates) {
  std::string thousandKeys = "0 0 0 0\n";
  for (int r = 0; r < 4; ++r) {
    thousandKeys += "250\n";
    for (int i = 0; i < 250; ++i) {
      const char c = static_cast<char>('a' + (r * 250 + i) % 26);
      thousandKeys +=
          std::to_string(c) + " " + std::to_string(c - 32) + " " + std::to_string(i % 10) + " ";
    }
    for (int i = 0; i < 250; ++i) thousandKeys += "7 7 ";
    thousandKeys += "\n";
  }
  thousandKeys += "1 2 3 4 5 6 7 8 9 12\n";
  // Of the 52 keys kept, all in the first row, the first 15 fit the screen;
  // the rest are drawn over each other at its edge, the 52nd (z) last.
  const std::string thousandKeysRow = keyRow("ABCDEFGHIJKLMNO") + " Z";
  std::string numbersAfter = kSmallTemplate;
  for (int i = 0; i < 5'000'000; ++i) numbersAfter += "7 ";

  const std::string smallTemplateRow = keyRow("ABCDEFGHIJKLM");
  struct Case {
    std::string name;
    std::string content;
    std::vector<std::pair<int, std::string>> rows;  // screen rows as they must read
    int barColour;                                  // of the left little finger
  } cases[] = {
      {"empty", "", {{14, ""}}, 11},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18), {{14, ""}}, 11},
      {"10 MB of blanks before the numbers",
       std::string(10'000'000, ' ') + kSmallTemplate,
       {{14, smallTemplateRow}},
       6},
      {"10 MB of numbers after the template", numbersAfter, {{14, smallTemplateRow}}, 6},
      {"all zeros",
       [] {
         std::string z;
         for (int i = 0; i < 500; ++i) z += "0 ";
         return z;
       }(),
       {{14, ""}},
       0},
      {"1000 keys", thousandKeys, {{14, thousandKeysRow}, {16, ""}}, 5},
      {"a number too large for 32 bits keeps its low 16 bits",
       "0 0 0 4294967296\n1 97 65 1 14 14\n0 0 0 2 3 4 5 6 7 8 9 10 11\n",
       {{14, "       A"}},
       6},
      {"negative and wrapping numbers",
       "-100 100000 -99999 70000\n2 70000 -5 4 97 65 1 999 -999 14 14\n0 0 0\n"
       "-1 -2 300 4 9 6 7 8 9 10\n",
       {{14, "A"}},
       9},
  };
  for (const auto& c : cases) {
    make("bad.key", kind::file, c.content);
    runCase(c.name + ": demonstration", withArgument(2, "bad.key"), noKeys,
            [&](const ProgramResult&, bool waiting) {
              EXPECT_TRUE(waiting);
              EXPECT_EQ(at(2, 11, kAlphabet), kAlphabet);
              for (const auto& [y, expected] : c.rows) {
                EXPECT_EQ(row(y), expected) << "row " << y << "\n" << testsupport::dump();
              }
              EXPECT_EQ(code(2, 23), kBar);
              EXPECT_EQ(attr(2, 23) & 0x0F, c.barColour);
            });
    std::filesystem::remove(dir / "vx.rec");
    runCase(c.name + ": to the menu and out", withArgument(2, "bad.key"), menuThenExit,
            [&](const ProgramResult& result, bool waiting) {
              EXPECT_FALSE(waiting);
              EXPECT_EQ(result.status, 0);
              EXPECT_EQ(read("vx.rec"), "1 0\n");
            });
  }
}

// Finger codes of 99 and -1 still name a finger: 99 a two-cell key struck by
// finger 9, -1 a one-cell key struck by finger 1. Letter practice lights the
// key and the finger of the letter the person picks.
TEST_F(BadInputTest, FingerCodesOutOfRange) {
  make("bad.key", kind::file,
       "0 0 0 0\n2 97 65 99 115 83 -1\n14 14 14 14\n0\n0\n0\n2 3 4 5 6 7 10 11 12 9\n");
  struct Case {
    char letter;
    int keyX;       // the cell of the letter's legend, row 12
    int barX;       // the column of its finger's bar, standing on row 20
    int barColour;  // blinking
  } cases[] = {{'a', 7, 79, 9}, {'s', 12, 8, 3}};
  for (const auto& c : cases) {
    runCase(
        std::string("letter ") + c.letter, withArgument(2, "bad.key"),
        [&](ScriptedPlatform& k) {
          menu(k);
          k.key('2').key(c.letter);
        },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          EXPECT_EQ(attr(c.keyX, 12), kLit);
          EXPECT_EQ(code(c.keyX, 12), c.letter - 32);
          EXPECT_EQ(code(c.barX, 20), kBar);
          EXPECT_EQ(attr(c.barX, 20) & 0x8F, 0x80 | c.barColour);
          // The two-cell key shows its second legend in the cell to the right.
          EXPECT_EQ(code(8, 12), 'A');
        });
  }
}

// A template that is not a plain file cannot be opened: a directory would
// read as an empty keyboard, and a pipe would hold the program before it
// has drawn anything.
TEST_F(BadInputTest, TemplateThatIsNotAPlainFile) {
  const std::pair<kind, const char*> kinds[] = {
      {kind::directory, "a directory"}, {kind::fifo, "a FIFO"}, {kind::unreadable, "unreadable"}};
  for (const auto& entry : kinds) {
    const kind k = entry.first;
    const std::string name = entry.second;
    if (k == kind::unreadable && root) {
      std::cout << "[ SKIPPED  ] unreadable template: root may read any file\n";
      continue;
    }
    make("bad.key", k);
    // Should the pipe be opened after all, a writer that comes and goes
    // lets the read end, so the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread unblock([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (k == kind::fifo && !done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (k == kind::fifo && !done) {
        const int fd = open(path("bad.key").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    });
    runCase("template, " + name, withArgument(2, "bad.key"), menu,
            [&](const ProgramResult& result, bool waiting) {
              EXPECT_FALSE(waiting);
              EXPECT_EQ(result.status, 1);
              EXPECT_EQ(result.message,
                        "Error: " + path("bad.key") + " can not open keyboard template --Quit now");
            });
    done = true;
    unblock.join();
    EXPECT_FALSE(exists("vx.rec"));
    chmod(path("bad.key").c_str(), 0644);
  }
}

// What a sample or course file holds, and the line it gives: the first line
// unless said otherwise.
struct lineCase {
  std::string name;
  std::string content;
  std::string shown;  // at column 2, row 8, or the empty-file message at (4, 10)
  std::vector<int> randoms = {0};
};

std::vector<lineCase> lineCases() {
  std::string longLine;
  for (int i = 0; i < 10'000; ++i) longLine += "abcdefghij";
  std::string manyLines;
  for (int i = 1; i <= 100'000; ++i) manyLines += "line " + std::to_string(i) + "\n";
  return {
      {"empty", "", kEmptySample},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "ëPNG"},
      {"one 100 000-character line", longLine, longLine.substr(0, 78)},
      // The last of the 1600 lines kept.
      {"100 000 lines", manyLines, "line 1600 ", {32767}},
      // A NUL ends the stored line: nothing after it is shown or to be typed.
      {"NUL bytes", std::string("a\0b\0c\n", 6), "a    "},
      {"character 26 first",
       "\x1a"
       "a line after it\n",
       kEmptySample},
      {"invalid UTF-8, taken byte for byte", "caf\xc3 na\xefve\n", "caf├ na∩ve"},
      // Glyphs of codes that the screen takes as moves cannot stand for
      // themselves: the line stays whole.
      {"UTF-8 with the glyphs of control codes", "a \xe2\x97\x99 b \xe2\x99\xaa c \xe2\x80\xa2 d\n",
       "a ? b ? c ? d"},
  };
}

void expectShown(const lineCase& c) {
  if (c.shown == kEmptySample) {
    EXPECT_EQ(at(4, 10, kEmptySample), kEmptySample) << testsupport::dump();
  } else {
    EXPECT_EQ(at(2, 8, c.shown), c.shown) << testsupport::dump();
  }
}

TEST_F(BadInputTest, SampleFiles) {
  for (const auto& c : lineCases()) {
    make("bad.txt", kind::file, c.content);
    runCase(
        "sample: " + c.name, withArgument(0, "bad.txt"),
        [&](ScriptedPlatform& k) {
          menu(k);
          k.randoms(c.randoms).key('3');
        },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          expectShown(c);
          EXPECT_FALSE(exists("vx.rec"));
        });
  }
  make("bad.txt", kind::file, "");
  runCase(
      "sample: empty, text practice", withArgument(0, "bad.txt"),
      [](ScriptedPlatform& k) {
        menu(k);
        k.key('4');
      },
      [](const ProgramResult&, bool waiting) {
        EXPECT_TRUE(waiting);
        EXPECT_EQ(at(4, 10, kEmptySample), kEmptySample);
      });
}

TEST_F(BadInputTest, CourseFiles) {
  for (const auto& c : lineCases()) {
    if (c.randoms.front() != 0) continue;  // the long course has a case of its own below
    make("bad.txt", kind::file, c.content);
    runCase(
        "course: " + c.name, withArgument(1, "bad.txt"),
        [&](ScriptedPlatform& k) {
          menu(k);
          k.key('c');                               // the course, which says so when it is empty
          if (c.shown != kEmptySample) k.key('c');  // the current line
        },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          expectShown(c);
        });
  }
  // A stored position beyond the 1600 lines kept is brought back to the last.
  std::string manyLines;
  for (int i = 1; i <= 100'000; ++i) manyLines += "line " + std::to_string(i) + "\n";
  make("bad.txt", kind::file, manyLines);
  write("vx.rec", "2000 0\n");
  runCase(
      "course: 100 000 lines", withArgument(1, "bad.txt"),
      [](ScriptedPlatform& k) {
        menu(k);
        k.key('c').key('c');
      },
      [](const ProgramResult&, bool waiting) {
        EXPECT_TRUE(waiting);
        EXPECT_EQ(at(4, 5, "The current line: 1600"), "The current line: 1600");
        EXPECT_EQ(at(2, 8, "line 1600 "), "line 1600 ");
      });
}

// Names that are not plain readable files: the sample file's or the course
// file's message, and then the program as it goes on without that file.
TEST_F(BadInputTest, InputFilesThatAreNotPlainFiles) {
  struct Case {
    kind k;
    const char* name;
  } kinds[] = {
      {kind::directory, "a directory"}, {kind::fifo, "a FIFO"}, {kind::unreadable, "unreadable"}};
  for (const auto& [fileKind, name] : kinds) {
    if (fileKind == kind::unreadable && root) {
      std::cout << "[ SKIPPED  ] unreadable sample and course files: root may read any file\n";
      continue;
    }
    make("bad", fileKind, "some line\n");
    const std::string sampleMessage = "Error: " + path("bad") + " text can not open.";
    runCase(
        std::string("sample, ") + name, withArgument(0, "bad"),
        [](ScriptedPlatform& k) { k.key(' '); },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          EXPECT_EQ(at(10, 10, sampleMessage), sampleMessage);
        });
    runCase(
        std::string("sample, ") + name + ", then Sentence", withArgument(0, "bad"),
        [](ScriptedPlatform& k) { k.key(' ').key(' ').key(' ').key('3'); },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          const std::string sorry = "Sorry, can not find the sample file, please select file.";
          EXPECT_EQ(at(15, 20, sorry), sorry);
        });

    const std::string courseMessage = "Error: " + path("bad") + " course can not open.";
    runCase(
        std::string("course, ") + name, withArgument(1, "bad"),
        [](ScriptedPlatform& k) { k.key(' '); },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          EXPECT_EQ(at(10, 10, courseMessage), courseMessage);
        });
    // The program then ends without touching the record.
    write("vx.rec", "4 321\n");
    runCase(
        std::string("course, ") + name + ", to the end", withArgument(1, "bad"),
        [](ScriptedPlatform& k) { k.key(' ').key(' '); },
        [&](const ProgramResult& result, bool waiting) {
          EXPECT_FALSE(waiting);
          EXPECT_EQ(result.status, 0);
          EXPECT_EQ(read("vx.rec"), "4 321\n");
        });
    std::filesystem::remove(dir / "vx.rec");
    chmod(path("bad").c_str(), 0644);
  }
}

// Record files: the total shown at the start, and what Exit leaves in the file.
TEST_F(BadInputTest, RecordFiles) {
  struct Case {
    std::string name;
    std::string content;
    std::string total;      // the report at the start
    std::string afterExit;  // the file after Exit
  } cases[] = {
      {"empty", "", "0 Hr 0 Min 0 Sec", "1 0\n"},
      {"negative total", "3 -100\n", "0 Hr 0 Min 0 Sec", "3 0\n"},
      // The course was not practised, so its position goes back as it came.
      {"negative position", "-7 100\n", "0 Hr 1 Min 40 Sec", "-7 100\n"},
      {"2^40 as the total", "5 1099511627776\n", "0 Hr 0 Min 0 Sec", "5 0\n"},
      {"2^40 as the position", "1099511627776 60\n", "0 Hr 0 Min 0 Sec", "1 0\n"},
      {"text", "twelve seconds\n", "0 Hr 0 Min 0 Sec", "1 0\n"},
      {"binary", std::string("\0\xff\x12\n", 4), "0 Hr 0 Min 0 Sec", "1 0\n"},
  };
  for (const auto& c : cases) {
    write("vx.rec", c.content);
    runCase(
        "record: " + c.name, files(), [](ScriptedPlatform& k) { k.key(' '); },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          const std::string report = "The total time you spent on practice was: " + c.total;
          EXPECT_EQ(at(10, 10, report), report);
        });
    runCase("record: " + c.name + ", Exit", files(), menuThenExit,
            [&](const ProgramResult& result, bool waiting) {
              EXPECT_FALSE(waiting);
              EXPECT_EQ(result.status, 0);
              EXPECT_EQ(read("vx.rec"), c.afterExit);
            });
  }
}

// A record that cannot be written: its message at Exit, and the old one left.
TEST_F(BadInputTest, RecordThatCannotBeWritten) {
  struct Case {
    std::string name;
    kind k;
  } cases[] = {{"a directory", kind::directory}, {"read-only", kind::unreadable}};
  for (const auto& c : cases) {
    if (c.k == kind::unreadable && root) {
      std::cout << "[ SKIPPED  ] read-only record: root may write any file\n";
      continue;
    }
    make("bad.rec", c.k, "3 500\n");
    if (c.k == kind::unreadable) chmod(path("bad.rec").c_str(), 0444);
    runCase(
        "record: " + c.name, withArgument(3, "bad.rec"),
        [](ScriptedPlatform& k) {
          menu(k);
          k.key(kEsc);
        },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          EXPECT_EQ(at(1, 1, "Error: can not write record file."),
                    "Error: can not write record file.");
        });
    if (c.k == kind::directory) {
      EXPECT_TRUE(std::filesystem::is_directory(dir / "bad.rec"));
    } else {
      EXPECT_EQ(read("bad.rec"), "3 500\n");
    }
  }
}

// Names typed at the File command.
TEST_F(BadInputTest, TypedFileNames) {
  // A name of exactly 58 characters, the most the field takes; what is typed
  // after them is not part of the name.
  const std::string prefix = path("");
  ASSERT_LT(prefix.size(), 50u);
  const std::string longName = std::string(58 - prefix.size() - 4, 'n') + ".txt";
  ASSERT_EQ((prefix + longName).size(), 58u);
  write(longName, "fifty-eight\n");
  write("my samples.txt", "a name with a space\n");
  make("a directory", kind::directory);
  make("a fifo", kind::fifo);

  struct Case {
    std::string name;
    std::string typed;
    std::string shown;  // at (2, 8) by Sentence afterwards
  } cases[] = {
      {"58 characters and more", prefix + longName + "zz", "fifty-eight"},
      {"with a space", path("my samples.txt"), "a name with a space"},
      // The file in use stays in use.
      {"a directory", path("a directory"), "the sample line"},
      {"a FIFO", path("a fifo"), "the sample line"},
  };
  for (const auto& c : cases) {
    const bool opens = c.shown != "the sample line";
    runCase(
        "File: " + c.name, files(),
        [&](ScriptedPlatform& k) {
          menu(k);
          k.key('5').type(c.typed).key(kEnter);
        },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          if (opens) {
            EXPECT_EQ(at(35, 10, "Main Menu"), "Main Menu");  // back without a word
          } else {
            EXPECT_EQ(at(10, 20, "Sorry, can not open this file."),
                      "Sorry, can not open this file.");
          }
        });
    runCase(
        "File: " + c.name + ", then Sentence", files(),
        [&](ScriptedPlatform& k) {
          menu(k);
          k.key('5').type(c.typed).key(kEnter);
          if (!opens) k.key(' ');
          k.key('3');
        },
        [&](const ProgramResult&, bool waiting) {
          EXPECT_TRUE(waiting);
          EXPECT_EQ(at(2, 8, c.shown), c.shown) << testsupport::dump();
        });
  }
}

}  // namespace
