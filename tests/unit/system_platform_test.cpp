// The platform pieces under the system statements: Windows paths and
// wildcards, 8.3 names, DOS times, command-line splitting, error numbers,
// checked raw memory and started processes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/win_errors.h"
#include "support/errors.h"
#include "system_support.h"

namespace carrier::test {
namespace {

// A drive letter with its colon is dropped and the rest is taken from the root, so even "C:rel",
// without a backslash, becomes "/rel". A path without a drive stays relative. Text after a zero
// byte is ignored: the 8 bytes of the "cut" case keep their first 3.
TEST(HostPath, WindowsFormsBecomeHostPaths) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\data\\file.txt", "/data/file.txt"},
      {"c:/data", "/data"},
      {"D:", "/"},
      {"D:\\", "/"},
      {"C:rel", "/rel"},
      {"sub\\file", "sub/file"},
      {"plain/unix", "plain/unix"},
      {"", ""},
      {std::string("cut\0rest", 8), "cut"},
      {"1:\\x", "1:/x"},  // not a drive letter
  };
  for (const Case& c : cases) EXPECT_EQ(hostPath(c.in), c.out) << c.in;
}

// A pattern has to cover the whole name, so "file.txt" does not match "file.txt2" and "dat*" does
// not match "xdata". A star may run across dots, as in "*.*" against "a.b.c", and ".*" also
// matches a name that has no dot at all.
TEST(Wildcards, WindowsMatchingRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "anything.txt", true},
      {"*.*", "README", true},  // a name without an extension
      {"*.*", "a.b.c", true},
      {"*.txt", "NOTES.TXT", true},  // case is ignored
      {"*.txt", "notes.txt.bak", false},
      {"*.txt", "notes.tx", false},
      {"*.", "README", true},  // names without an extension only
      {"*.", "read.me", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?", "a", true},          // ? may match nothing at the end
      {"a?.txt", "a.txt", true},  // or before the dot
      {"name.*", "name", true},
      {"*.b.c", "a.b.c", true},
      {"dat*", "data1.bin", true},
      {"dat*", "xdata", false},
      {"file.txt", "FILE.TXT", true},
      {"file.txt", "file.txt2", false},
      {"", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

// A name counts as short with at most 8 characters, one dot and at most 3 more, in either case:
// FILE1234.DOC just fits and a.html does not. The directory entries "." and ".." pass although
// other names with a leading or trailing dot fail.
TEST(ShortNames, ValidNamesKeepNoAlternateOthersGetOne) {
  for (const char* name : {"README", "a.txt", "FILE1234.DOC", "x_y-z.c", ".", ".."})
    EXPECT_TRUE(isShortName(name)) << name;
  for (const char* name : {"longfilename.txt", "a.html", "two.dots.txt", "has space.txt", ".bashrc",
                           "plus+sign", "abc."})
    EXPECT_FALSE(isShortName(name)) << name;
  // The stem gives way to the tail so that both fit into 8 characters: ~1 leaves room for 6
  // (LONGFI~1) and ~12 for only 5 (VERYL~12). Blanks and all dots but the last are dropped, a plus
  // sign becomes an underscore, and the extension is cut to 3.
  struct Case {
    const char* name;
    int tail;
    const char* shortName;
  } cases[] = {
      {"longfilename.txt", 1, "LONGFI~1.TXT"},
      {"a.html", 1, "A~1.HTM"},
      {"two.dots.txt", 2, "TWODOT~2.TXT"},
      {"has space.txt", 1, "HASSPA~1.TXT"},
      {".bashrc", 1, "BASHRC~1"},
      {"plus+sign", 1, "PLUS_S~1"},
      {"verylongname", 12, "VERYL~12"},
  };
  for (const Case& c : cases) EXPECT_EQ(makeShortName(c.name, c.tail), c.shortName) << c.name;
}

TEST(DosTime, PacksDateHighAndTimeLowWithinItsYears) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;  // March
  when.tm_mday = 7;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  // The year counts from 1980, so 2024 is stored as 44, and the month from 1, so tm_mon 2 is
  // stored as 3. The seconds field holds steps of two: 31 becomes 15, and the odd second is lost.
  uint32_t date = (44u << 9) | (3u << 5) | 7u;
  uint32_t time = (13u << 11) | (45u << 5) | 15u;
  EXPECT_EQ(dosDateTime(when), (date << 16) | time);
  // The year has 7 bits, which reach from 1980 to 1980 + 127 = 2107. The two years tested are the
  // nearest ones outside that range and must give no value rather than wrap around.
  when.tm_year = 1979 - 1900;
  EXPECT_FALSE(dosDateTime(when).has_value());
  when.tm_year = 2108 - 1900;
  EXPECT_FALSE(dosDateTime(when).has_value());
}

// The C++ literals double each backslash and escape each quote, so the trailing comments show what
// the splitter sees. Backslashes matter only in front of a quote, which is why the server path at
// the end keeps both of its leading ones. An empty or blank line gives no arguments, not one empty
// argument.
TEST(CommandLine, SplitsByWindowsRules) {
  using List = std::vector<std::string>;
  struct Case {
    const char* line;
    List arguments;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog   a\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\\\\b", {"prog", "a\\\\b"}},        // backslashes alone are literal
      {"prog a\\\"b", {"prog", "a\"b"}},          // \" is a quote
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},  // \\" is a backslash and a group
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},      // "" inside a group
      {"prog \"\"", {"prog", ""}},                // an empty argument
      {"pro\"g x\"y z", {"prog xy", "z"}},        // quotes group the program name
      {"c:\\dir\\p.exe \\\\server\\share", {"c:\\dir\\p.exe", "\\\\server\\share"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.arguments) << c.line;
}

// The same errno value can map to two numbers depending on the role of the path: ENOENT is 2 for a
// file and 3 for a directory, and EEXIST is 80 or 183. A value without a counterpart becomes 31,
// and an unknown number has an empty text.
TEST(WindowsErrors, OneTableForErrnoValues) {
  EXPECT_EQ(windowsError(ENOENT), 2);
  EXPECT_EQ(windowsError(ENOENT, PathRole::Directory), 3);
  EXPECT_EQ(windowsError(ENOTDIR), 3);
  EXPECT_EQ(windowsError(EACCES), 5);
  EXPECT_EQ(windowsError(EPERM), 5);
  EXPECT_EQ(windowsError(EBUSY), 32);
  EXPECT_EQ(windowsError(EEXIST), 80);
  EXPECT_EQ(windowsError(EEXIST, PathRole::Directory), 183);
  EXPECT_EQ(windowsError(ENOTEMPTY), 145);
  EXPECT_EQ(windowsError(ENOSPC), 112);
  EXPECT_EQ(windowsError(EOWNERDEAD), 31);  // no counterpart
  EXPECT_STREQ(windowsErrorText(2), "The system cannot find the file specified.");
  EXPECT_STREQ(windowsErrorText(3), "The system cannot find the path specified.");
  EXPECT_STREQ(windowsErrorText(99999), "");
}

// Three pages: readable and writable, read-only, inaccessible.
class GuardedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    void* map =
        ::mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    base_ = static_cast<char*>(map);
    // Both pages have to be filled while the mapping is still writable, since the next step makes
    // the second one read-only. The tests rely on the letter a in both of them.
    std::memset(base_, 'a', 2 * page_);
    ASSERT_EQ(::mprotect(base_ + page_, page_, PROT_READ), 0);
    ASSERT_EQ(::mprotect(base_ + 2 * page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { ::munmap(base_, 3 * page_); }
  uint64_t at(uint64_t offset) const { return reinterpret_cast<uintptr_t>(base_) + offset; }
  // The address an access-violation message names.
  static std::string violation(const std::function<void()>& action) {
    // Turns the outcome into text, so that a test can compare it with message() directly. An
    // action that raises nothing gives "no error", which then shows up in the failed comparison.
    try {
      action();
    } catch (const EngineError& error) {
      EXPECT_EQ(error.errorClass(), ErrorClass::EAccessViolation);
      return error.message();
    }
    return "no error";
  }
  // Only the low 32 bits of the address are printed, in eight hexadecimal digits. The real mapping
  // may lie higher, so the expected text has to cut the address in the same way.
  static std::string message(uint64_t address, bool write) {
    char text[96];
    std::snprintf(text, sizeof text, "Access violation at address 00000000. %s of address %08X",
                  write ? "Write" : "Read", static_cast<unsigned>(address & 0xFFFFFFFFu));
    return text;
  }

  CheckedMemory memory_;
  char* base_ = nullptr;
  uint64_t page_ = 0;
};

TEST_F(GuardedPages, ChecksReadableAndWritableRanges) {
  EXPECT_TRUE(memory_.readable(at(0), 2 * page_));
  // One byte more than the read-only page holds reaches the first byte of the inaccessible page,
  // and that is enough to fail the whole range.
  EXPECT_FALSE(memory_.readable(at(page_), page_ + 1));
  EXPECT_TRUE(memory_.writable(at(0), page_));
  // Four of these bytes lie in the writable page and four in the read-only one; a range is
  // writable only if all of it is.
  EXPECT_FALSE(memory_.writable(at(page_ - 4), 8));
  EXPECT_FALSE(memory_.readable(0, 1));
  EXPECT_TRUE(memory_.readable(0, 0));  // an empty range touches nothing
}

TEST_F(GuardedPages, BadRangesRaiseNamingTheFirstBadByteAndTouchNothing) {
  // The range starts two bytes before the page border, so its third byte, at page_, is the first
  // bad one and is the address named, not the start of the range.
  EXPECT_EQ(violation([&] { memory_.fill(at(page_ - 2), 'z', 4); }), message(at(page_), true));
  EXPECT_EQ(base_[page_ - 2], 'a');  // nothing was written before the check failed
  // The target comes first and the source second. The second source byte lies in the inaccessible
  // page, so the message speaks of a read; the next line has a read-only target and so speaks of a
  // write.
  EXPECT_EQ(violation([&] { memory_.copy(at(0), at(2 * page_ - 1), 2); }),
            message(at(2 * page_), false));
  EXPECT_EQ(violation([&] { memory_.copy(at(page_), at(0), 1); }), message(at(page_), true));
  EXPECT_EQ(violation([&] { memory_.copy(16, at(0), 1); }), message(16, true));
  char into[8];
  EXPECT_EQ(violation([&] { memory_.read(at(2 * page_), into, 1); }),
            message(at(2 * page_), false));
  EXPECT_EQ(violation([&] { memory_.write(at(page_), "x", 1); }), message(at(page_), true));
}

TEST_F(GuardedPages, CopiesFillsAndMovesOverlappingRanges) {
  std::memcpy(base_, "0123456789", 10);
  // The bytes 012345 have to arrive unchanged at offset 2. A simple copy from the front would
  // overwrite its own source and give 0101010189.
  memory_.copy(at(2), at(0), 6);  // an overlapping move upwards
  EXPECT_EQ(std::string(base_, 10), "0101234589");
  memory_.copy(at(0), at(2), 6);  // and downwards
  EXPECT_EQ(std::string(base_, 10), "0123454589");
  memory_.fill(at(3), '#', 3);
  EXPECT_EQ(std::string(base_, 10), "012###4589");
  char into[4] = {};
  memory_.read(at(page_), into, 3);  // a read-only page can be read
  EXPECT_EQ(std::string(into, 3), "aaa");
}

TEST_F(GuardedPages, ComparesUpToTheFirstDifference) {
  std::memset(base_, 'a', 8);
  EXPECT_TRUE(memory_.equal(at(0), at(page_), 8));
  // The ranges now differ in their first byte, so the comparison can answer before it needs the
  // second byte of the right range, which lies in the inaccessible page. Once the a is put back,
  // it has to read on and raises.
  base_[page_ - 1] = 'b';
  // The difference lies before the inaccessible page: no violation.
  EXPECT_FALSE(memory_.equal(at(page_ - 1), at(2 * page_ - 1), 2));
  base_[page_ - 1] = 'a';
  EXPECT_EQ(violation([&] { memory_.equal(at(page_ - 1), at(2 * page_ - 1), 2); }),
            message(at(2 * page_), false));
}

TEST_F(GuardedPages, ReadsZeroTerminatedTextUpToAPageEnd) {
  // The 11 bytes are hello, the zero and world, without a terminator at the end. The result must
  // stop at the inner zero.
  std::memcpy(base_ + 100, "hello\0world", 11);
  EXPECT_EQ(memory_.readZeroTerminated(at(100)), "hello");
  // Text running into the inaccessible page without a terminator.
  EXPECT_EQ(violation([&] { memory_.readZeroTerminated(at(2 * page_ - 3)); }),
            message(at(2 * page_), false));
  EXPECT_EQ(violation([&] { memory_.readZeroTerminated(8); }), message(8, false));
}

// Ordinary heap blocks do not start at a page border, unlike the mapping above, and have to pass
// the same checks.
TEST(CheckedMemoryHeap, HeapBlocksAreCheckedAndUsed) {
  CheckedMemory memory;
  std::vector<char> block(64, 'q');
  std::vector<char> other(64, 'q');
  uint64_t a = reinterpret_cast<uintptr_t>(block.data());
  uint64_t b = reinterpret_cast<uintptr_t>(other.data());
  EXPECT_TRUE(memory.equal(a, b, 64));
  memory.fill(a + 10, 'r', 2);
  EXPECT_FALSE(memory.equal(a, b, 64));
  memory.copy(b, a, 64);
  EXPECT_EQ(other[11], 'r');
}

TEST(ProgramAddresses, FitThirtyTwoBitsOrRaise) {
  // A program address must fit a signed 32-bit number, so 0x80000000 is the first one refused. The
  // check covers the sum as well: 0x7FFFFFF0 alone would fit, but with 0x20 added it is
  // 0x80000010. In the other direction -1 becomes the unsigned 0xFFFFFFFF.
  EXPECT_EQ(programAddress(reinterpret_cast<const void*>(0x1000), 8), 0x1008);
  EXPECT_EQ(hostAddress(-1), 0xFFFFFFFFu);
  EXPECT_THROW(programAddress(reinterpret_cast<const void*>(uintptr_t{0x80000000})), EngineError);
  EXPECT_THROW(programAddress(reinterpret_cast<const void*>(uintptr_t{0x7FFFFFF0}), 0x20),
               EngineError);
}

class Processes : public sys::TempDirTest {};

// The table keeps an ended child with its exit code, so a second wait gives 3 again and the next
// process gets a different handle. A handle that the table does not know gives -1.
TEST_F(Processes, StartsWaitsAndKeepsTheExitCode) {
  ProcessTable table;
  int32_t handle = table.start("sh -c \"exit 3\"");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(table.wait(handle), 3);
  const ChildProcess* child = table.find(handle);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->ended);
  EXPECT_EQ(table.wait(handle), 3);  // the handle stays valid
  EXPECT_EQ(table.wait(handle + 1), -1);
  int32_t second = table.start("true");
  EXPECT_NE(second, handle);
  EXPECT_EQ(table.wait(second), 0);
}

TEST_F(Processes, ArgumentsArriveAsSplitWithoutAShell) {
  ProcessTable table;
  // A shell would expand $HOME and the glob; the child sees them as given.
  int32_t handle = table.start("sh -c \"printf '%s|' \\\"$0\\\" \\\"$1\\\" > out.txt\" \"a b\" *");
  ASSERT_NE(handle, 0);
  // The file is read only after the child has ended; without the wait it might still be missing or
  // empty.
  table.wait(handle);
  EXPECT_EQ(readFile("out.txt"), "a b|*|");
}

// A failed start gives the handle 0 and raises nothing, whether the line is blank, the program
// does not exist or the file lacks the execute permission.
TEST_F(Processes, ProgramsThatCannotStartGiveNoHandle) {
  ProcessTable table;
  writeFile("script.txt", "not a program\n");  // not executable
  for (const char* line :
       {"", "   ", "no-such-program-carrier", "./script.txt", "C:\\no\\such.exe"})
    EXPECT_EQ(table.start(line), 0) << line;
}

TEST_F(Processes, FindsProgramsTheWindowsWay) {
  writeFile("tool", "#!/bin/sh\nexit 7\n");
  ::chmod("tool", 0755);
  ::mkdir("my dir", 0755);
  writeFile("my dir/run", "#!/bin/sh\nexit 5\n");
  ::chmod("my dir/run", 0755);
  EXPECT_EQ(findProgram("tool"), "./tool");      // the current directory first
  EXPECT_EQ(findProgram("tool.exe"), "./tool");  // a Windows suffix the file lacks
  EXPECT_EQ(findProgram(".\\tool"), "./tool");
  // Where sh lies differs between systems, so the test asks only that some path is found.
  EXPECT_NE(findProgram("sh"), "");  // along PATH
  EXPECT_EQ(findProgram("missing-carrier"), "");
  ProcessTable table;
  int32_t handle = table.start("tool.exe arg");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(table.wait(handle), 7);
  // An unquoted name with a blank: longer prefixes are tried.
  handle = table.start("my dir/run x");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(table.wait(handle), 5);
}

// A value that is none of the three standard handles gives -1, which is no valid descriptor, so 0
// is not mistaken for standard input.
TEST(StandardHandles, NameTheStandardDescriptors) {
  EXPECT_EQ(standardHandleFd(kStdInputHandle), 0);
  EXPECT_EQ(standardHandleFd(kStdOutputHandle), 1);
  EXPECT_EQ(standardHandleFd(kStdErrorHandle), 2);
  EXPECT_EQ(standardHandleFd(0), -1);
}

}  // namespace
}  // namespace carrier::test
