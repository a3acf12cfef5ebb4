// The code --code names: which files of a folder are taken and in what
// order, what is refused and counted, the program's refusal when nothing
// is left to type, and Text Practice on the code in the whole tutor.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/codefiles.h"
#include "shell/drillcommands.h"
#include "stats/store.h"
#include "tutor_fixture.h"

using testsupport::dump;
using testsupport::inside;

namespace {

// Adds to the tutor's fixture what the tests of readCode share. File names are compared relative
// to the fixture's folder, so the expected lists hold wherever that folder lies.
class CodeTest : public TutorTest {
 protected:
  void mkdir(const std::string& name) const { std::filesystem::create_directories(dir / name); }
  // Keeps the order of r.code.files, because the tests check the order of reading as well as the
  // choice of files.
  std::vector<std::string> taken(const CodeReading& r) const {
    std::vector<std::string> names;
    for (const CodeFile& f : r.code.files)
      names.push_back(std::filesystem::relative(f.name, dir).string());
    return names;
  }
};

TEST_F(CodeTest, AFolderGivesItsTextFilesInNameOrder) {
  mkdir("src/sub");
  mkdir("src/.hidden");
  mkdir("src/.git");
  // b.c is written before a.h, so the expected list can only come from sorting by name, not from
  // the order of creation.
  write("src/b.c", "int b;\n");
  write("src/a.h", "int a;\n");
  write("src/Makefile", "all:\n");
  write("src/notes", "no extension\n");
  write("src/logo.png", "\x89PNG\r\n");
  write("src/sub/z.py", "z = 1\n");
  write("src/.hidden/h.c", "int h;\n");
  write("src/.git/g.c", "int g;\n");
  // The length 7 is given because the NUL would otherwise end the literal after "int". The seven
  // bytes are i, n, t, NUL, x, semicolon and newline.
  write("src/nul.c", std::string("int\0x;\n", 7));
  // One byte over the limit is left out, while limit.c just below, of exactly kLargestCodeFile
  // bytes, is taken.
  write("src/big.c", std::string(kLargestCodeFile + 1, 'x'));
  write("src/limit.c", std::string(kLargestCodeFile, 'y'));
  // A link to nowhere cannot be read; a link to a folder is not followed.
  std::filesystem::create_symlink(dir / "gone.c", dir / "src/dangling.c");
  // The link leads back to a folder above it, so a walk that followed it would come round to the
  // same files again.
  std::filesystem::create_directory_symlink(dir / "src", dir / "src/sub/loop");

  const CodeReading r = readCode({path("src")}, 4);
  // Capitals sort before small letters here, so Makefile stands ahead of a.h. The file notes has
  // no extension and is left out, though Makefile has none either.
  EXPECT_EQ(taken(r), (std::vector<std::string>{"src/Makefile", "src/a.h", "src/b.c", "src/limit.c",
                                                "src/sub/z.py"}));
  // Only the dangling link counts. The picture, the file with a NUL and the oversized one are
  // passed over in a folder without a count or a warning.
  EXPECT_EQ(r.unreadable, 1u);
  EXPECT_EQ(
      r.warnings,
      (std::vector<std::string>{"morvane: 1 file of the code could not be read and was left out"}));
  EXPECT_EQ(codeRefusal(r), std::nullopt);
}

TEST_F(CodeTest, NamedFilesAreReadInTheirOrderAndRefusalsSaid) {
  write("one.txt", "first\n");
  write("two", "second\n");  // named: taken whatever its name
  // The literal is split because a hex escape takes every hex digit that follows: E and F would be
  // read as part of \x7f. The length 6 keeps the two NULs at the end.
  write("bin.c", std::string("\x7f"
                             "ELF\0\0",
                             6));
  write("huge.c", std::string(kLargestCodeFile + 1, 'x'));
  const CodeReading r = readCode({path("two"), path("bin.c"), path("missing.c"), path("huge.c"),
                                  path("one.txt"), path("also-missing")},
                                 4);
  EXPECT_EQ(taken(r), (std::vector<std::string>{"two", "one.txt"}));
  EXPECT_EQ(r.unreadable, 2u);
  // A named file that is refused gets a warning of its own, unlike one found in a folder. Missing
  // files are only counted, in one line after the others.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "morvane: " + path("bin.c") + " is not a text file and was left out",
                            "morvane: " + path("huge.c") + " is larger than 1 MB and was left out",
                            "morvane: 2 files of the code could not be read and were left out"}));
}

TEST_F(CodeTest, ReadingStopsAtTheMostCodeWithAWarning) {
  mkdir("big");
  std::string row(69, 'm');
  row += '\n';
  // Filled with whole rows of 70 bytes up to the largest multiple of 70 that a single file may
  // hold, so no file is refused for its own size.
  std::string file;
  while (file.size() + row.size() <= kLargestCodeFile) file += row;
  const size_t fit = kMostCode / file.size();
  // Writes fit + 2 files, so two are over the total. Numbering from 100 keeps three digits in each
  // name, which makes name order the same as number order.
  for (size_t i = 0; i <= fit + 1; ++i) write("big/f" + std::to_string(100 + i) + ".c", file);
  const CodeReading r = readCode({path("big"), path("vx.txt")}, 4);
  // vx.txt is named after the folder and is left out too: once the total is reached, a later file
  // is not taken.
  ASSERT_EQ(r.code.files.size(), fit);
  EXPECT_EQ(r.warnings,
            (std::vector<std::string>{"morvane: only the first 16 MB of the code are practised; " +
                                      path("big/f" + std::to_string(100 + fit) + ".c") +
                                      " and the files after it were left out"}));
}

TEST_F(CodeTest, NoLineToTypeIsTheProgramsStatusOne) {
  write("blank.c", "\n  \n\t\n");
  mkdir("empty");
  struct Case {
    std::vector<std::string> paths;
    bool refused;
  };
  // The last case shows that a missing file and a blank one do not refuse the whole as long as
  // another path gives a line to type.
  const Case cases[] = {
      {{path("blank.c")}, true},
      {{path("empty")}, true},
      {{path("nothing-here")}, true},
      {{path("nothing-here"), path("blank.c"), path("vx.txt")}, false},
  };
  for (const Case& c : cases) {
    CommandLine cl = parseCommandLine({"--code", c.paths[0]});
    // The whole list replaces the single path that was parsed, so loadCode sees all the paths of
    // the case.
    cl.codePaths = c.paths;
    std::vector<std::string> warnings;
    const std::optional<std::string> refusal = loadCode(cl, warnings);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.paths.size();
    EXPECT_EQ(cl.code != nullptr, !c.refused);
    if (refusal) {
      EXPECT_EQ(*refusal, "morvane: the code given (--code) holds no line to type");
    }
  }
}

// The whole tutor: item 4 types the code, the line is kept as mode "code".
TEST_F(CodeTest, TextPracticeTypesTheCode) {
  write("hello.c", "main\n{\n\tput hello\n}\n");
  CommandLine cl = parseCommandLine({"--code", path("hello.c")});
  std::vector<std::string> warnings;
  // loadCode fills cl.code, and runTutor gets only a plain pointer to it, so cl has to outlive the
  // run.
  ASSERT_EQ(loadCode(cl, warnings), std::nullopt);
  // The blank after "main" finishes the line and is not counted as a key of it: the record checked
  // below has 4 keys.
  toMenu(keys()).key('4').type("main").key(' ');
  // "{" has no key on the small keyboard: passed over, the next row comes.
  keys().type("put").key(kEsc);
  // The keys that leave the program are scripted before runTutor starts, as the run uses up the
  // script and throws ScriptEnd if it runs out.
  exitFromMenu(keys());
  ended = false;
  ProgramResult result;
  try {
    result = runTutor(files(), 0, {}, 35, {}, {}, cl.code.get());
  } catch (const ScriptEnd&) {
    ended = true;
  }
  ASSERT_FALSE(ended) << dump();
  EXPECT_EQ(result.status, 0);

  stats::Store db(path("vx.db"), stats::Store::Access::read);
  std::vector<stats::LineRecord> lines;
  db.forEachLine([&](const stats::StoredLine& l) {
    lines.push_back(l.line);
    return true;
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].mode, "code");
  EXPECT_EQ(lines[0].keys, 4u);
  EXPECT_EQ(lines[0].end, stats::LineEnd::done);
  EXPECT_EQ(lines[1].mode, "code");
  // Esc after "put" still leaves a record, with its three strikes, but marked as escaped rather
  // than done.
  EXPECT_EQ(lines[1].end, stats::LineEnd::escaped);
  EXPECT_EQ(lines[1].strikes.size(), 3u);
}

// --drill --code: the drill's lines are made of the code's words, not the
// sample's.
TEST_F(CodeTest, TheDrillTakesItsWordsFromTheCode) {
  write("vx.txt", "the sample line tells a tale\nhat hit hot\n");
  std::string source;
  for (int i = 0; i < 40; ++i) source += "netStat(tense_nets, sentTeens); nest->tent;\n";
  write("net.c", source);
  CommandLine cl = parseCommandLine({"--drill", "--code", path("net.c")});
  std::vector<std::string> warnings;
  ASSERT_EQ(loadCode(cl, warnings), std::nullopt);
  // The words as the drill cuts them: netStat at its inner capital, tense_nets at the underscore,
  // and the arrow as a word by itself.
  std::set<std::string> codeWords = {"net",   "Stat", "tense", "nets", "sent",
                                     "Teens", "nest", "tent",  "->"};
  ended = false;
  try {
    runDrill(files(), 35, 0, {}, {}, cl.code.get());
  } catch (const ScriptEnd&) {
    ended = true;
  }
  // No key is scripted, so the drill stops at its first wait for one and the line it made is still
  // on the screen to be read.
  ASSERT_TRUE(ended);
  const std::string line = inside(8);
  ASSERT_FALSE(line.empty()) << dump();
  size_t fromCode = 0, fromSample = 0;
  std::istringstream words(line);
  for (std::string w; words >> w;) {
    if (codeWords.count(w) > 0) ++fromCode;
    if (w == "the" || w == "tells" || w == "tale" || w == "hat" || w == "hit" || w == "hot")
      ++fromSample;
  }
  EXPECT_GT(fromCode, 0u) << line;
  EXPECT_EQ(fromSample, 0u) << line;
}

}  // namespace
