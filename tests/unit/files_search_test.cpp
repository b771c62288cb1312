// The directory search functions over a directory the test makes: names in
// order, the attribute mask, sizes, attributes, 8.3 names and DOS times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include "system_support.h"

namespace carrier::test {
namespace {

using namespace sys;

class Search : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ::mkdir("tree", 0755);
    writeFile("tree/alpha.txt", "12345");
    writeFile("tree/Beta.TXT", "");
    ::chmod("tree/Beta.TXT", 0444);
    writeFile("tree/.hidden", "abc");
    ::mkdir("tree/subdir", 0755);
    writeFile("tree/longfilename.html", "0123456789");
    writeFile("tree/longfilename.htm2", "x");
  }

  // FindFirst, then FindNext until the empty string, one name per line.
  static std::string listing(const std::string& pattern, double mask) {
    Code code;
    code.label("first").append(show(call(FnFindFirst, {text(pattern), number(mask)})));
    for (int i = 0; i < 10; ++i) code.append(show(call(FnFindNext)));
    Program run(code);
    EXPECT_EQ(run.status, 0) << run.err();
    // Everything up to the first empty line.
    std::string out = run.out();
    size_t end = out.find("\r\n\r\n");
    return end == std::string::npos ? out : out.substr(0, end + 2);
  }
};

TEST_F(Search, TheMaskSelectsHiddenEntriesAndDirectories) {
  EXPECT_EQ(listing("tree\\*.*", 0),
            "alpha.txt\r\nBeta.TXT\r\nlongfilename.htm2\r\nlongfilename.html\r\n");
  EXPECT_EQ(listing("tree/*.txt", 0), "alpha.txt\r\nBeta.TXT\r\n");
  EXPECT_EQ(listing("tree\\*", 2),
            ".hidden\r\nalpha.txt\r\nBeta.TXT\r\nlongfilename.htm2\r\nlongfilename.html\r\n");
  EXPECT_EQ(
      listing("tree\\*", 16),
      ".\r\n..\r\nalpha.txt\r\nBeta.TXT\r\nlongfilename.htm2\r\nlongfilename.html\r\nsubdir\r\n");
  EXPECT_EQ(listing("tree\\sub*", 16.4), "subdir\r\n");  // the mask is rounded
  EXPECT_EQ(listing("tree\\sub*", 0), "\r\n");
  EXPECT_EQ(listing("tree\\subdir", 0x10), "subdir\r\n");
  EXPECT_EQ(listing("tree\\nothing*", 63), "\r\n");
  EXPECT_EQ(listing("missing\\*.*", 63), "\r\n");
  EXPECT_EQ(listing("tree\\", 63), "\r\n");
}

TEST_F(Search, NextAfterTheEndStaysEmpty) {
  Program run(Code()
                  .append(show(call(FnFindFirst, {text("tree\\a*"), number(0)})))
                  .append(show(call(FnFindNext)))
                  .append(show(call(FnFindNext)))
                  .append(show(call(FnFoundName))));  // the most recent match stays
  EXPECT_EQ(run.out(), "alpha.txt\r\n\r\n\r\nalpha.txt\r\n");
  Program none(show(call(FnFindNext)));  // no search was started
  EXPECT_EQ(none.out(), "\r\n");
}

TEST_F(Search, FieldsOfEachMatch) {
  struct Case {
    const char* pattern;
    double mask;
    const char* fields;  // name, size, attributes, short name
  } cases[] = {
      {"tree\\alpha.txt", 0, "alpha.txt|5|32|"},
      {"tree\\beta.txt", 0, "Beta.TXT|0|33|"},  // read-only; the name's case is ignored
      {"tree\\.hid*", 2, ".hidden|3|34|HIDDEN~1"},
      {"tree\\subdir", 16, "subdir|0|16|"},
      {"tree\\*.html", 0, "longfilename.html|10|32|LONGFI~2.HTM"},  // ~1 went to .htm2
      {"tree\\*.htm2", 0, "longfilename.htm2|1|32|LONGFI~1.HTM"},
  };
  for (const Case& c : cases) {
    Program run(Code()
                    .append(show(call(FnFindFirst, {text(c.pattern), number(c.mask)})))
                    .print(call(FnFoundName), false)
                    .print(text("|"), false)
                    .print(call(FnFoundSize), false)
                    .print(text("|"), false)
                    .print(call(FnFoundAttr), false)
                    .print(text("|"), false)
                    .print(call(FnFoundShortName)));
    EXPECT_EQ(run.out().substr(run.out().find("\r\n") + 2), std::string(c.fields) + "\r\n")
        << c.pattern;
  }
}

// A fixed time zone five hours behind UTC, restored afterwards.
class SearchTimes : public Search {
 protected:
  void SetUp() override {
    Search::SetUp();
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone, hadZone_ = true;
    ::setenv("TZ", "EST5", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadZone_)
      ::setenv("TZ", savedZone_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    Search::TearDown();
  }
  void setWriteTime(const char* path, int year, int month, int day, int hour, int minute,
                    int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    timespec times[2] = {{::timegm(&when), 0}, {::timegm(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0);
  }
  static std::string timeFields(const char* pattern) {
    Program run(Code()
                    .append(show(call(FnFindFirst, {text(pattern), number(0)})))
                    .print(call(FnFoundDate), false)
                    .print(text("|"), false)
                    .print(call(FnFoundTime), false)
                    .print(text("|"), false)
                    .print(call(FnFoundStamp)));
    return run.out().substr(run.out().find("\r\n") + 2);
  }
  std::string savedZone_;
  bool hadZone_ = false;
};

TEST_F(SearchTimes, DateOfTheUtcTimeTimeAndStampOfTheLocalTime) {
  // 02:30:10 UTC on 7 March is 21:30:10 on 6 March five hours behind.
  setWriteTime("tree/alpha.txt", 2024, 3, 7, 2, 30, 10);
  uint32_t date = (44u << 9) | (3u << 5) | 6u;
  uint32_t time = (21u << 11) | (30u << 5) | 5u;
  EXPECT_EQ(timeFields("tree\\alpha.txt"),
            "3-7-2024|21:30|" + std::to_string((date << 16) | time) + "\r\n");
  setWriteTime("tree/alpha.txt", 2023, 11, 20, 14, 5, 0);
  date = (43u << 9) | (11u << 5) | 20u;
  time = (9u << 11) | (5u << 5);
  EXPECT_EQ(timeFields("tree\\alpha.txt"),
            "11-20-2023|9:05|" + std::to_string((date << 16) | time) + "\r\n");
}

TEST_F(SearchTimes, TimesBeforeNineteenEightyHaveNoDosForm) {
  setWriteTime("tree/alpha.txt", 1975, 6, 1, 12, 0, 0);
  EXPECT_EQ(timeFields("tree\\alpha.txt"), "||0\r\n");
}

TEST_F(Search, FieldsBeforeAnySearchAreEmpty) {
  Program run(Code()
                  .print(call(FnFoundName), false)
                  .print(text("|"), false)
                  .print(call(FnFoundSize), false)
                  .print(text("|"), false)
                  .print(call(FnFoundDate), false)
                  .print(text("|"), false)
                  .print(call(FnFoundTime), false)
                  .print(text("|"), false)
                  .print(call(FnFoundStamp)));
  EXPECT_EQ(run.out(), "|0|||0\r\n");
}

class SearchMask : public TempDirTest {};

// The attribute mask is the low 8 bits of the rounded number: 272 selects
// directories as 16 does, 256 selects nothing beyond plain files.
TEST_F(SearchMask, MaskIsTheLowEightBitsOfTheRoundedValue) {
  ASSERT_EQ(::mkdir("tree", 0755), 0);
  ASSERT_EQ(::mkdir("tree/sub", 0755), 0);
  writeFile("tree/file.txt", "abc");
  struct Case {
    double mask;
    const char* first;
  } cases[] = {
      {272, "sub"}, {256, ""}, {15.6, "sub"}, {16.5, "sub"}, {17.5, "sub"}, {-240, "sub"},
  };
  for (const Case& c : cases) {
    Program run(show(call(FnFindFirst, {text("tree\\s*"), number(c.mask)})));
    EXPECT_EQ(run.out(), std::string(c.first) + "\r\n") << c.mask;
  }
}

}  // namespace
}  // namespace carrier::test
