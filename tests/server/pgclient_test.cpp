// What of a connection string may be shown to people: everything but the
// password, in either of libpq's forms, and nothing at all of a string
// libpq can not read.

#include "classroom/pgclient.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownConninfo, LeavesThePasswordOutOfEitherForm) {
  struct Case {
    const char* given;
    const char* shown;
  };
  const Case cases[] = {
      {"host=db.school port=5433 dbname=class user=alice password=sesame",
       "user=alice dbname=class host=db.school port=5433"},
      {"postgresql://alice:sesame@db.school:5433/class?sslmode=require",
       "user=alice dbname=class host=db.school port=5433 sslmode=require"},
      {"dbname=class password='two words'", "dbname=class"},
      {"service=lab", "service=lab"},
      {"dbname='lab two'", "dbname='lab two'"},
      // Every blank libpq ends a value at is quoted, so the shown string reads back.
      {"dbname='lab\ftwo' user='a\vb' host='c\rd'", "user='a\vb' dbname='lab\ftwo' host='c\rd'"},
  };
  for (const Case& c : cases) EXPECT_EQ(stats::shownConninfo(c.given), c.shown) << c.given;
}

TEST(ShownConninfo, ShowsNothingOfAStringLibpqCanNotRead) {
  for (const char* bad :
       {"password=sesame dbname", "postgresql://alice:sesame@[broken", "dbname='open"}) {
    EXPECT_FALSE(stats::validConninfo(bad)) << bad;
    EXPECT_EQ(stats::shownConninfo(bad), "") << bad;
  }
}

TEST(PgArrays, TextValuesAreQuotedAndNumbersReadBack) {
  EXPECT_EQ(stats::pgTextArray({"a b", "say \"hi\"", "back\\slash", ""}),
            R"({"a b","say \"hi\"","back\\slash",""})");
  EXPECT_EQ(stats::pgNumberArray(std::vector<int>{1, -2, 30}), "{1,-2,30}");
  EXPECT_EQ(stats::pgParseNumberArray("{97,-1,300}"), (std::vector<long long>{97, -1, 300}));
  EXPECT_TRUE(stats::pgParseNumberArray("{}").empty());
}

// Whatever the text, the reading ends (a sign without a digit once held it
// for ever) and takes the signed numbers in it.
TEST(PgArrays, ASignWithoutADigitIsPassedOver) {
  struct Case {
    const char* text;
    std::vector<long long> numbers;
  };
  const Case cases[] = {
      {"{-}", {}}, {"{1,-,2}", {1, 2}}, {"-", {}}, {"{--3}", {-3}}, {"{4-5}", {4, -5}},
  };
  for (const Case& c : cases) EXPECT_EQ(stats::pgParseNumberArray(c.text), c.numbers) << c.text;
}

}  // namespace
