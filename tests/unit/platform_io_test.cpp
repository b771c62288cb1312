// The platform's descriptor reads and writes (partial transfers, signals,
// end of input, errors), its file handles and file functions, and the
// smaller host queries: module bases, stack bounds, broken-down times and
// locale conventions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fd_io.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/process_setup.h"
#include "system_support.h"

namespace carrier::test {
namespace {

// Both ends of a pipe, closed at the end of the test.
struct Pipe {
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  // Setting -1 makes a second close harmless. Without it the destructor could close a descriptor
  // number that the system had meanwhile given to another file.
  void closeRead() {
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
  }
  void closeWrite() {
    if (writeEnd >= 0) ::close(writeEnd);
    writeEnd = -1;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

// Counted in a signal handler on one thread and read on another, hence atomic.
std::atomic<int> signalsCaught{0};

// SIGUSR1 handled without SA_RESTART, so that it interrupts a blocked call
// with EINTR; the previous action comes back at the end of the test.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    // A lambda without captures converts to the plain function pointer that sigaction needs. It
    // does nothing but add to the atomic, since little else is allowed inside a signal handler.
    action.sa_handler = [](int) { signalsCaught.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &previous_);
    signalsCaught = 0;
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }

  // Signals the thread every 2 ms until done is set (or a second passes).
  static void pester(std::thread& thread, const std::atomic<bool>& done) {
    // A signal that arrives before the thread blocks in its call interrupts nothing, so one is not
    // enough and they are repeated. The second test of done, after the sleep, avoids signalling a
    // thread that has finished. The thread must not be joined yet, or its native handle is no
    // longer valid.
    for (int i = 0; i < 500 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!done) pthread_kill(thread.native_handle(), SIGUSR1);
    }
  }

 private:
  struct sigaction previous_ {};
};

std::vector<uint8_t> patternBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  // The term i / 251 shifts the sequence, which would otherwise repeat after 256 bytes: byte 0 is
  // 0 but byte 256 is 1792 + 1, stored as 1. A lost or doubled block of 256 bytes therefore shows
  // up in a comparison.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(FdIo, SignalsInterruptARawReadButNotReadSome) {
  InterruptingSignal interrupting;
  // The setup does interrupt: a plain read gives up with EINTR.
  {
    Pipe pipe;
    std::atomic<bool> done{false};
    ssize_t got = 0;
    int error = 0;
    char buffer[8];
    std::thread reader([&] {
      got = ::read(pipe.readEnd, buffer, sizeof buffer);
      // errno belongs to the thread, so it has to be saved here; the main thread would see its own
      // value.
      error = errno;
      done = true;
    });
    InterruptingSignal::pester(reader, done);
    // The join orders the reader's writes to got and error before the checks below.
    reader.join();
    ASSERT_EQ(got, -1);
    ASSERT_EQ(error, EINTR);
  }
  // The helper reads on until the data comes.
  Pipe pipe;
  std::atomic<bool> done{false};
  long got = 0;
  char buffer[8] = {};
  std::thread reader([&] {
    got = readSome(pipe.readEnd, buffer, sizeof buffer);
    done = true;
  });
  // No data is in the pipe yet, so these signals hit a reader that must go back to waiting. The
  // loop ends early if the helper wrongly returns.
  for (int i = 0; i < 10 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pthread_kill(reader.native_handle(), SIGUSR1);
  }
  // Taken before the write, so the count covers signals that arrived while there was still nothing
  // to read.
  int caught = signalsCaught;
  ASSERT_EQ(::write(pipe.writeEnd, "late", 4), 4);
  reader.join();
  // More than one signal is required: a helper that retried just once would otherwise pass.
  EXPECT_GT(caught, 1);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST(FdIo, WriteAllGoesOnThroughPartialWritesAndSignals) {
  InterruptingSignal interrupting;
  Pipe pipe;
  const std::vector<uint8_t> sent = patternBytes(1 << 20);  // far beyond the pipe's capacity
  std::atomic<bool> done{false};
  IoResult result;
  std::thread writer([&] {
    result = writeAll(pipe.writeEnd, sent.data(), sent.size());
    done = true;
    // The reading loop below ends at end of input, which comes once the write end is closed; left
    // open, the last read would block for ever.
    pipe.closeWrite();  // the reader then finds the end, however far the writer came
  });
  // The writer blocks on the full pipe while signals arrive, then the
  // reader drains it in small pieces.
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Signals arrive while the writer has already moved part of the data, the case where a write
    // returns a short count or EINTR and the rest must follow from the right offset.
    if (!done) pthread_kill(writer.native_handle(), SIGUSR1);
  }
  std::vector<uint8_t> received;
  uint8_t piece[3000];
  for (;;) {
    // A result of 0 is the normal end and a negative one an error; both leave the loop, but the
    // error fails the expectation.
    long got = readSome(pipe.readEnd, piece, sizeof piece);
    if (got <= 0) {
      EXPECT_EQ(got, 0);
      break;
    }
    received.insert(received.end(), piece, piece + got);
  }
  // The result belongs to the writer until the join, so it must not be read earlier.
  writer.join();
  EXPECT_GT(signalsCaught.load(), 0);
  EXPECT_FALSE(result.failed());
  EXPECT_EQ(result.count, sent.size());
  EXPECT_TRUE(received == sent);
}

TEST(FdIo, ATransferThatStopsReportsWhatItMoved) {
  // A full non-blocking pipe: the bytes that fit, then EAGAIN.
  {
    Pipe pipe;
    ::fcntl(pipe.writeEnd, F_SETFL, O_NONBLOCK);
    int capacity = ::fcntl(pipe.writeEnd, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // Twice the capacity guarantees that the pipe fills before all is written, and nobody reads
    // it.
    std::vector<uint8_t> bytes = patternBytes(static_cast<size_t>(capacity) * 2);
    IoResult result = writeAll(pipe.writeEnd, bytes.data(), bytes.size());
    EXPECT_EQ(result.error, EAGAIN);
    // The count is exact even though the call failed, so a caller can tell how far the transfer
    // came.
    EXPECT_EQ(result.count, static_cast<size_t>(capacity));
    // The failing errno is still in place after the call, besides being stored in the result.
    EXPECT_EQ(errno, EAGAIN);
  }
  // A pipe without a reader: EPIPE (SIGPIPE ignored as the engine does).
  {
    Pipe pipe;
    pipe.closeRead();
    struct sigaction ignore {};
    struct sigaction previous {};
    // Without this the default action of SIGPIPE would end the whole test process before writeAll
    // could report EPIPE.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    IoResult result = writeAll(pipe.writeEnd, "x", 1);
    // Signal actions belong to the process, so the former one is put back before the checks.
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(result.error, EPIPE);
    EXPECT_EQ(result.count, 0u);
  }
  // A descriptor that is not open.
  char buffer[4];
  EXPECT_EQ(readSome(-1, buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(readFully(-1, buffer, sizeof buffer).error, EBADF);
  EXPECT_EQ(writeAll(-1, buffer, sizeof buffer).error, EBADF);
  EXPECT_EQ(readFullyAt(-1, 0, buffer, sizeof buffer).error, EBADF);
}

TEST(FdIo, ReadsStopAtTheEndOfInputWithoutAnError) {
  Pipe pipe;
  ASSERT_EQ(::write(pipe.writeEnd, "abc", 3), 3);
  ASSERT_EQ(::write(pipe.writeEnd, "de", 2), 2);
  // With the write end open, a request for 16 bytes would wait for more after the first 5; closing
  // it turns the wait into end of input.
  pipe.closeWrite();
  char buffer[16] = {};
  IoResult result = readFully(pipe.readEnd, buffer, sizeof buffer);
  // A short count without an error means that the input ended: 3 + 2 bytes of the 16 asked for.
  // Callers must compare the count, not just test for failure.
  EXPECT_EQ(result.count, 5u);
  EXPECT_FALSE(result.failed());
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  EXPECT_EQ(readSome(pipe.readEnd, buffer, sizeof buffer), 0);
  // Nothing asked, nothing read.
  EXPECT_EQ(readFully(pipe.readEnd, buffer, 0).count, 0u);
}

class PlatformFiles : public sys::TempDirTest {};

TEST_F(PlatformFiles, ReadsAtAnOffsetLeaveThePositionAlone) {
  writeFile("digits", "0123456789");
  FileHandle file = openFile("digits", FileAccess::Read);
  ASSERT_TRUE(file.isOpen());
  struct Case {
    uint64_t offset;
    size_t size;
    std::string expected;
  };
  // Near the end the read is cut short: offset 8 asks for 4 bytes and gets "89". At the end, 10,
  // and beyond it, 99, the result is empty and still no error.
  for (const Case& c : {Case{3, 4, "3456"}, Case{8, 4, "89"}, Case{10, 4, ""}, Case{99, 1, ""}}) {
    char buffer[8] = {};
    IoResult result = readFullyAt(file.fd(), c.offset, buffer, c.size);
    EXPECT_FALSE(result.failed()) << c.offset;
    EXPECT_EQ(std::string(buffer, result.count), c.expected) << c.offset;
  }
  // Four reads at various offsets have not moved the file position, so they can be mixed with
  // sequential reads on the same descriptor.
  EXPECT_EQ(seekFile(file.fd(), 0, SeekOrigin::Current), 0);
}

TEST_F(PlatformFiles, HandlesCloseOnceAndMoveTheirDescriptor) {
  writeFile("a", "x");
  FileHandle first = openFile("a", FileAccess::Read);
  ASSERT_TRUE(first.isOpen());
  int fd = first.fd();
  FileHandle second(std::move(first));
  // The source gives up its descriptor; if it kept it, both destructors would close the same
  // number.
  EXPECT_FALSE(first.isOpen());
  EXPECT_EQ(second.fd(), fd);
  FileHandle third;
  third = std::move(second);
  EXPECT_EQ(third.fd(), fd);
  EXPECT_EQ(third.close(), 0);
  EXPECT_EQ(third.close(), 0);  // a second close does nothing
  // F_GETFD fails on a number that is not open, so -1 shows that the descriptor was really closed
  // and not merely forgotten.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  {
    FileHandle scoped = openFile("a", FileAccess::Read);
    // The number is copied out because the handle is gone when it is checked again after the
    // block.
    fd = scoped.fd();
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // never passed to children
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed with its handle
}

TEST_F(PlatformFiles, OpenOptionsCreateRefuseDirectoriesAndNeverWait) {
  FileHandle missing = openFile("missing", FileAccess::Read);
  EXPECT_FALSE(missing.isOpen());
  EXPECT_EQ(missing.error(), ENOENT);

  writeFile("old", "old content");
  FileHandle created = openFile("old", FileAccess::Write, {.create = true, .permissions = 0600});
  ASSERT_TRUE(created.isOpen());
  // The create option also truncates: a file that exists loses its old content.
  EXPECT_EQ(fileSize(created.fd()), 0);  // emptied
  FileHandle fresh =
      openFile("fresh", FileAccess::ReadWrite, {.create = true, .permissions = 0600});
  ASSERT_TRUE(fresh.isOpen());
  struct stat info {};
  ASSERT_EQ(::stat("fresh", &info), 0);
  // Mode 0600 has no group or other bits, so a usual umask does not alter the expected value.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ::mkdir("dir", 0755);
  // The system lets a directory be opened for reading, so this succeeds unless refusal is asked
  // for.
  EXPECT_TRUE(openFile("dir", FileAccess::Read).isOpen());
  FileHandle refused = openFile("dir", FileAccess::Read, {.refuseDirectory = true});
  EXPECT_FALSE(refused.isOpen());
  EXPECT_EQ(refused.error(), EISDIR);

  // A named pipe without a partner: reading finds the end at once, writing
  // fails; neither waits, and the open descriptor blocks as usual again.
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  // Without noWait this open would block until some process opened the pipe for writing.
  FileHandle reading = openFile("fifo", FileAccess::Read, {.noWait = true});
  ASSERT_TRUE(reading.isOpen());
  // The non-blocking flag matters during the open and must be gone afterwards, or later reads
  // could return EAGAIN where callers expect to wait.
  EXPECT_EQ(::fcntl(reading.fd(), F_GETFL) & O_NONBLOCK, 0);
  char byte;
  EXPECT_EQ(readSome(reading.fd(), &byte, 1), 0);
  // The reader has to be closed first: with one still open, opening for writing would succeed and
  // ENXIO would not appear.
  reading.close();
  FileHandle writing = openFile("fifo", FileAccess::Write, {.noWait = true});
  EXPECT_FALSE(writing.isOpen());
  EXPECT_EQ(writing.error(), ENXIO);
}

TEST_F(PlatformFiles, WholeFilesAndTheFailureThatStoppedThem) {
  std::vector<uint8_t> bytes = patternBytes(200 * 1024);  // several reads long
  writeFile("big", std::string(bytes.begin(), bytes.end()));
  FileBytes whole = readWholeFile("big");
  EXPECT_EQ(whole.error, 0);
  EXPECT_TRUE(whole.bytes == bytes);

  writeFile("empty", "");
  EXPECT_EQ(readWholeFile("empty").bytes.size(), 0u);
  EXPECT_EQ(readWholeFile("empty").error, 0);

  FileBytes missing = readWholeFile("missing");
  // The flag separates a failure to open from a failure while reading; the error number alone does
  // not say which step failed.
  EXPECT_TRUE(missing.openFailed);
  EXPECT_EQ(missing.error, ENOENT);

  ::mkdir("dir", 0755);
  FileBytes directory = readWholeFile("dir");
  // The directory opens, and the first read then fails with EISDIR, so the error is set while
  // openFailed stays false.
  EXPECT_FALSE(directory.openFailed);
  EXPECT_EQ(directory.error, EISDIR);
  EXPECT_TRUE(directory.bytes.empty());
}

TEST_F(PlatformFiles, SeeksSizesAndKinds) {
  writeFile("ten", "0123456789");
  FileHandle file = openFile("ten", FileAccess::Read);
  EXPECT_EQ(fileSize(file.fd()), 10);
  EXPECT_EQ(fileSize(-1), -1);
  struct Case {
    int64_t offset;
    SeekOrigin origin;
    int64_t expected;
  };
  // The cases build on each other, as the position carries over: 4, then 4 + 2 = 6, then 10 - 3 =
  // 7, then 10 + 5 = 15, which is past the end and allowed. The last would reach 15 - 100 and is
  // refused with -1.
  for (const Case& c : {Case{4, SeekOrigin::Begin, 4}, Case{2, SeekOrigin::Current, 6},
                        Case{-3, SeekOrigin::End, 7}, Case{5, SeekOrigin::End, 15},
                        Case{-100, SeekOrigin::Current, -1}})
    EXPECT_EQ(seekFile(file.fd(), c.offset, c.origin), c.expected) << c.offset;

  ::mkdir("dir", 0755);
  EXPECT_EQ(pathKind("ten"), PathKind::RegularFile);
  EXPECT_EQ(pathKind("dir"), PathKind::Directory);
  EXPECT_EQ(pathKind("dir/"), PathKind::Directory);
  EXPECT_EQ(pathKind("/dev/null"), PathKind::Other);
  EXPECT_EQ(pathKind("missing"), PathKind::Missing);
  // A path that goes through a regular file counts as missing too, so callers need not tell it
  // from an absent name.
  EXPECT_EQ(pathKind("ten/inside"), PathKind::Missing);
  EXPECT_EQ(pathKind(""), PathKind::Missing);
}

TEST_F(PlatformFiles, ReplacingRenamesAndDirectoryErrors) {
  writeFile("from", "new");
  writeFile("to", "old");
  // These file functions return 0 or the error number itself, so no errno has to be read
  // afterwards. An existing target is overwritten.
  EXPECT_EQ(replaceFile("from", "to"), 0);
  EXPECT_EQ(readWholeFile("to").bytes, std::vector<uint8_t>({'n', 'e', 'w'}));
  EXPECT_EQ(pathKind("from"), PathKind::Missing);
  EXPECT_EQ(replaceFile("from", "to"), ENOENT);

  EXPECT_EQ(makeDirectory("made"), 0);
  EXPECT_EQ(makeDirectory("made"), EEXIST);
  // Deleting refuses a directory, even an empty one, and leaves it in place for removeDirectory
  // below.
  EXPECT_EQ(deleteFile("made"), EISDIR);  // files only
  EXPECT_EQ(removeDirectory("made"), 0);
  EXPECT_EQ(removeDirectory("made"), ENOENT);
  EXPECT_EQ(deleteFile("to"), 0);
  EXPECT_EQ(deleteFile("to"), ENOENT);

  char here[PATH_MAX];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(currentDirectory(), here);
}

TEST(HostQueries, ModuleBasesAndStackBounds) {
  auto code = reinterpret_cast<uintptr_t>(&readWholeFile);
  uintptr_t base = moduleBaseOf(reinterpret_cast<const void*>(&readWholeFile));
  EXPECT_NE(base, 0u);
  // The base is the lowest address of the module, so a function inside it cannot lie below.
  EXPECT_LE(base, code);
  int onStack = 0;
  EXPECT_EQ(moduleBaseOf(&onStack), 0u);  // no module holds the stack

  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t end = threadStackEnd();
  // The stack grows downwards on this platform: its end is the lowest address, below the current
  // frame.
  EXPECT_LT(end, frame);
  // At least 256 KiB must remain between frame and end, which catches a bound that lies too close,
  // such as one page below.
  EXPECT_GE(frame - end, uintptr_t{256} << 10);
  // A thread of its own has its own, smaller stack.
  uintptr_t threadFrame = 0, threadEnd = 0;
  // The temporary thread is joined in the same statement, so capturing the locals by reference is
  // sound and both values are ready below.
  std::thread([&] {
    threadFrame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    threadEnd = threadStackEnd();
  }).join();
  EXPECT_LT(threadEnd, threadFrame);
  // An upper limit of 64 MiB would expose a result taken from the main thread's stack or from
  // another mapping far away.
  EXPECT_LE(threadFrame - threadEnd, uintptr_t{64} << 20);
}

TEST(HostQueries, BrokenDownTimes) {
  struct Case {
    time_t seconds;
    int year, month, day, hour, minute, second;
  };
  // The rows are the epoch, the leap day of 2000 (a century year divisible by 400), and the last
  // second of 2099, which no longer fits in a signed 32-bit time.
  for (const Case& c : {Case{0, 1970, 1, 1, 0, 0, 0}, Case{951782400, 2000, 2, 29, 0, 0, 0},
                        Case{4102444799, 2099, 12, 31, 23, 59, 59}}) {
    std::tm when{};
    ASSERT_TRUE(brokenDownTime(c.seconds, false, when)) << c.seconds;
    EXPECT_EQ(when.tm_year + 1900, c.year) << c.seconds;
    EXPECT_EQ(when.tm_mon + 1, c.month) << c.seconds;
    EXPECT_EQ(when.tm_mday, c.day) << c.seconds;
    // Compares the time of day as one number of seconds; 23:59:59 becomes 86399.
    EXPECT_EQ(when.tm_hour * 3600 + when.tm_min * 60 + when.tm_sec,
              c.hour * 3600 + c.minute * 60 + c.second)
        << c.seconds;
  }
  std::tm local{};
  EXPECT_TRUE(brokenDownTime(0, true, local));
  // In zones west of Greenwich the epoch still falls on 31 December 1969, so tm_year may be 69 as
  // well as 70.
  EXPECT_GE(local.tm_year, 69);
  EXPECT_EQ(processId(), static_cast<int>(::getpid()));
}

TEST(HostQueries, LocaleConventionsOfNamedLocales) {
  LocaleConventions plain;
  ASSERT_TRUE(readLocaleConventions("C", plain));
  EXPECT_FALSE(plain.utf8);
  EXPECT_EQ(plain.thousandsSeparator, "");
  EXPECT_EQ(plain.currencySymbol, "");
  // The C locale leaves the layout open: values outside every range.
  for (int value :
       {plain.positiveSymbolPrecedes, plain.positiveSeparatedBySpace, plain.negativeSymbolPrecedes,
        plain.negativeSeparatedBySpace, plain.negativeSignPosition})
    EXPECT_TRUE(value < 0 || value > 4) << value;

  LocaleConventions missing;
  // A marker value: a failed read must leave the caller's structure untouched, so defaults set
  // beforehand remain usable.
  missing.currencySymbol = "kept";
  EXPECT_FALSE(readLocaleConventions("no_SUCH.locale", missing));
  EXPECT_EQ(missing.currencySymbol, "kept");

  LocaleConventions wide;
  // Not every system has this locale, so its absence is accepted and the check is skipped.
  if (readLocaleConventions("C.UTF-8", wide)) {
    EXPECT_TRUE(wide.utf8);
  }
}

// Sets LC_ALL for one test and puts back what was there.
class LocaleVariable {
 public:
  explicit LocaleVariable(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) {
      // Copied at once, because the pointer from getenv may become invalid when setenv changes the
      // variable.
      previous_ = old;
      had_ = true;
    }
    ::setenv("LC_ALL", value, 1);
  }
  ~LocaleVariable() {
    // A variable that was unset must be removed again; restoring an empty string would leave it
    // set.
    if (had_)
      ::setenv("LC_ALL", previous_.c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }

 private:
  std::string previous_;
  bool had_ = false;
};

TEST(HostQueries, CollatorsFollowTheUserLocale) {
  {
    // Must be declared before the collator, which picks its locale when it is built. Destruction
    // runs in reverse order, so the variable is restored last.
    LocaleVariable variable("C");
    LocaleCollator collator;
    EXPECT_TRUE(collator.plain());
  }
  {
    LocaleVariable variable("no_SUCH.locale");
    LocaleCollator collator;
    EXPECT_TRUE(collator.plain());  // falls back to the C locale
  }
  LocaleVariable variable("C.UTF-8");
  LocaleCollator collator;
  // plain() here means that the locale could not be loaded and the fallback is in use, so the
  // folding checks below would not apply.
  if (collator.plain()) GTEST_SKIP() << "no C.UTF-8 locale on this system";
  EXPECT_TRUE(collator.utf8());
  // Folded first: "a" before "B" although 'B' < 'a' as bytes.
  EXPECT_LT(collator.compareFolded(std::wstring(L"a"), std::wstring(L"B")), 0);
  // Case folding reaches beyond ASCII: capital and small a with diaeresis are equal, as are the x
  // and X after them.
  EXPECT_EQ(collator.compareFolded(std::wstring(L"\u00C4x"), std::wstring(L"\u00E4X")), 0);
  EXPECT_GT(collator.compareFolded(std::string("b"), std::string("A")), 0);
  // The narrow overload folds case as well, and gives exactly 0 for texts that differ in case
  // alone.
  EXPECT_EQ(collator.compareFolded(std::string("Abc"), std::string("aBC")), 0);
}

}  // namespace
}  // namespace carrier::test
