// The file and directory statements and the file functions, run as
// programs in a fresh temporary directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "system_support.h"

namespace carrier::test {
namespace {

using namespace sys;

class Files : public TempDirTest {};

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> listFolder(const char* path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path)) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Files, ChangeDirMovesAndCurrentDirReportsIt) {
  ::mkdir("sub", 0755);
  ::mkdir("sub/deeper", 0755);
  Program run(Code()
                  .append(statement(SubChangeDir, {text("sub\\deeper")}))
                  .append(show(call(FnCurrentDir)))
                  .append(statement(SubChangeDir, {text("..")}))
                  .append(show(call(FnCurrentDir))));
  EXPECT_EQ(run.status, 0) << run.err();
  std::string base = cwd();  // the runtime left us in sub
  EXPECT_EQ(run.out(), base + "/deeper\r\n" + base + "\r\n");
  EXPECT_EQ(base.substr(base.size() - 4), "/sub");
}

TEST_F(Files, ChangeDirFailuresRaiseTheWindowsErrorNumber) {
  writeFile("plain.txt", "x");
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {
      {"missing", "Exception EInOutError: I/O error 2\n"},  // only the last part is missing
      {"missing\\deeper", "Exception EInOutError: I/O error 3\n"},
      {"plain.txt", "Exception EInOutError: I/O error 267\n"},
      {"", "Exception EInOutError: I/O error 3\n"},
  };
  for (const Case& c : cases) {
    Program run(
        Code().append(statement(SubChangeDir, {text(c.path)})).append(show(text("not reached"))));
    EXPECT_EQ(run.status, 1) << c.path;
    EXPECT_EQ(run.err(), c.error) << c.path;
    EXPECT_EQ(run.out(), "") << c.path;
  }
}

TEST_F(Files, ChangeDriveUsesTheFirstTwoCharactersAsTheRoot) {
  std::string here = cwd();
  Program run(Code()
                  .append(statement(SubChangeDrive, {text("D:\\work")}))
                  .append(show(call(FnCurrentDir))));
  EXPECT_EQ(run.out(), "/\r\n");
  EXPECT_EQ(cwd(), "/");
  ASSERT_EQ(::chdir(here.c_str()), 0);
  // Two characters that name no directory fail like a change of directory.
  Program bad(statement(SubChangeDrive, {text("qq-more")}));
  EXPECT_EQ(bad.err(), "Exception EInOutError: I/O error 2\n");
}

TEST_F(Files, MakeRemoveDeleteAndTheirIgnoredFailures) {
  writeFile("doomed.txt", "x");
  ::mkdir("full", 0755);
  writeFile("full/keep.txt", "x");
  Program run(Code()
                  .append(statement(SubMakeDir, {text("made")}))
                  .append(statement(SubMakeDir, {text("made\\inner")}))
                  .append(statement(SubMakeDir, {text("no\\such\\parent")}))  // fails quietly
                  .append(statement(SubMakeDir, {text("made")}))              // exists: quietly
                  .append(statement(SubRemoveDir, {text("made\\inner")}))
                  .append(statement(SubRemoveDir, {text("full")}))  // not empty: stays
                  .append(statement(SubDeleteFile, {text("doomed.txt")}))
                  .append(statement(SubDeleteFile, {text("never-there.txt")}))
                  .append(statement(SubDeleteFile, {text("full")}))  // a directory is not a file
                  .append(show(text("went on"))));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "went on\r\n");
  EXPECT_TRUE(exists("made"));
  EXPECT_FALSE(exists("made/inner"));
  EXPECT_FALSE(exists("no"));
  EXPECT_TRUE(exists("full/keep.txt"));
  EXPECT_FALSE(exists("doomed.txt"));
}

TEST_F(Files, RenameMovesButNeverReplaces) {
  writeFile("a.txt", "A");
  writeFile("b.txt", "B");
  ::mkdir("dir", 0755);
  Program run(
      Code()
          .append(statement(SubRenameFile, {text("a.txt"), text("b.txt")}))  // target exists
          .append(statement(SubRenameFile, {text("b.txt"), text("dir\\moved.txt")}))
          .append(statement(SubRenameFile, {text("missing"), text("x")}))
          .append(statement(SubRenameFile, {text("dir"), text("folder")}))
          .append(show(text("ok"))));
  EXPECT_EQ(run.out(), "ok\r\n");
  EXPECT_EQ(readFile("a.txt"), "A");
  EXPECT_FALSE(exists("b.txt"));
  EXPECT_EQ(readFile("folder/moved.txt"), "B");
  EXPECT_FALSE(exists("x"));
}

TEST_F(Files, RenameEvaluatesTheOldNameFirst) {
  writeFile("first", "1");
  // The new name is built from a function that reads the scratch result:
  // the old name must have been kept apart from it.
  Program run(statement(SubRenameFile, {text("first"), Code().str("sec").str("ond").tok(TokAdd)}));
  EXPECT_EQ(readFile("second"), "1");
}

TEST_F(Files, SaveResourceWritesTheBlobAndLeavesTheCursorAfterTheStatement) {
  // Resource 0's length field is at position 1, resource 1's after the
  // first record's 4 + 5 bytes and the next tag.
  Payload payload;
  payload.resource("hello").resource("").resource(std::string("\x02\0\0\0ABCD", 8));
  Program run(payload,
              Code()
                  .append(statement(SubSaveResource, {number(1), text("hello.bin")}))
                  .append(statement(SubSaveResource, {number(1 + 4 + 5 + 1), text("empty.bin")}))
                  // Inside resource 2's body lies what reads as a blob of 2 bytes.
                  .append(statement(SubSaveResource, {number(11 + 4 + 1 + 4), text("inner.bin")}))
                  .append(show(text("after"))));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(run.out(), "after\r\n");
  EXPECT_EQ(readFile("hello.bin"), "hello");
  EXPECT_EQ(readFile("empty.bin"), "");
  EXPECT_EQ(readFile("inner.bin"), "AB");
}

TEST_F(Files, SaveResourceCreatesOrOverwritesAndReportsStreamErrors) {
  ::mkdir("out", 0755);
  writeFile("out/hello.bin", "old content that is longer");
  Payload payload;
  payload.resource("hello");
  Program run(payload,
              statement(SubSaveResource, {number(1.9), text("out\\hello.bin")}));  // truncated
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(readFile("out/hello.bin"), "hello");

  // A position inside a record copies what follows as if it were a blob:
  // here the length field reads the next 4 bytes "ello" as a huge length.
  struct Case {
    double position;
    const char* name;
    const char* error;
  } cases[] = {
      {1000000, "x.bin", "Exception EReadError: Stream read error\n"},
      {-1, "x.bin", "Exception EReadError: Stream read error\n"},
      {6, "x.bin", "Exception EReadError: Stream read error\n"},
      {1, "no-dir\\x.bin", "Exception EFCreateError: Cannot create file no-dir\\x.bin\n"},
      {1, "out", "Exception EFCreateError: Cannot create file out\n"},
  };
  for (const Case& c : cases) {
    Payload again;
    again.resource("hello");
    Program failing(again, statement(SubSaveResource, {number(c.position), text(c.name)}));
    EXPECT_EQ(failing.status, 1) << c.position;
    EXPECT_EQ(failing.err(), c.error) << c.position;
  }
  EXPECT_FALSE(exists("x.bin"));
}

// The save goes to a file beside the target that is renamed over it: the
// target keeps its permission bits, a link keeps naming the file it names,
// and nothing else is left in the folder.
TEST_F(Files, SaveResourceReplacesTheFileWhole) {
  ::mkdir("out", 0755);
  writeFile("out/kept.bin", "old");
  ::chmod("out/kept.bin", 0640);
  writeFile("out/real.bin", "old");
  ASSERT_EQ(::symlink("real.bin", "out/link.bin"), 0);
  Payload payload;
  payload.resource("hello");
  Program run(payload, Code()
                           .append(statement(SubSaveResource, {number(1), text("out\\kept.bin")}))
                           .append(statement(SubSaveResource, {number(1), text("out/link.bin")})));
  EXPECT_EQ(run.status, 0) << run.err();
  EXPECT_EQ(readFile("out/kept.bin"), "hello");
  struct stat info {};
  ASSERT_EQ(::stat("out/kept.bin", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(::lstat("out/link.bin", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(readFile("out/real.bin"), "hello");
  EXPECT_EQ(listFolder("out"), (std::vector<std::string>{"kept.bin", "link.bin", "real.bin"}));
}

// A save that cannot be written whole (here: past the file-size limit)
// raises the write error and leaves the old file as it was.
TEST_F(Files, FailedSaveResourceKeepsTheOldFile) {
  writeFile("target.bin", "the old content");
  Payload payload;
  payload.resource(std::string(64 * 1024, 'n'));
  auto kept = ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  Program run(payload, statement(SubSaveResource, {number(1), text("target.bin")}));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, kept);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err(), "Exception EWriteError: Stream write error\n");
  EXPECT_EQ(readFile("target.bin"), "the old content");
  EXPECT_EQ(listFolder("."), (std::vector<std::string>{"target.bin"}));
}

TEST_F(Files, ExistenceFunctions) {
  writeFile("file.txt", "x");
  ::mkdir("folder", 0755);
  struct Case {
    uint8_t function;
    const char* path;
    const char* result;
  } cases[] = {
      {FnFileExists, "file.txt", "1"}, {FnFileExists, ".\\file.txt", "1"},
      {FnFileExists, "folder", "0"},   {FnFileExists, "nope", "0"},
      {FnFileExists, "", "0"},         {FnDirExists, "folder", "1"},
      {FnDirExists, "file.txt", "0"},  {FnDirExists, "C:\\", "1"},
      {FnDirExists, "nope", "0"},      {FnDirExists, "", "0"},
  };
  for (const Case& c : cases) {
    Program run(show(call(c.function, {text(c.path)})));
    EXPECT_EQ(run.out(), std::string(c.result) + "\r\n") << int(c.function) << " " << c.path;
  }
}

// The Windows numbers of a failed change of directory: 2 when only the last
// part of the path is missing, 3 when a directory on the way to it is, 267
// when the path names a file.
TEST_F(Files, ChangeDirErrorNumberTellsWhatIsMissing) {
  writeFile("plain.txt", "x");
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {"missing", 2},
      {"missing\\", 2},
      {"sub\\missing", 2},
      {"sub/missing/", 2},
      {"C:" + dir_ + "\\missing", 2},
      {"missing\\deeper", 3},
      {"sub\\missing\\deeper", 3},
      {"plain.txt\\x", 3},
      {"plain.txt", 267},
  };
  for (const Case& c : cases) {
    Program run(
        Code().append(statement(SubChangeDir, {text(c.path)})).append(show(text("not reached"))));
    EXPECT_EQ(run.status, 1) << c.path;
    EXPECT_EQ(run.err(), "Exception EInOutError: I/O error " + std::to_string(c.code) + "\n")
        << c.path;
    EXPECT_EQ(run.out(), "") << c.path;
  }
  EXPECT_EQ(cwd(), dir_);
}

}  // namespace
}  // namespace carrier::test
