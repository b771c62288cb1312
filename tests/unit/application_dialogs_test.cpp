// The application object and the dialogs: settings and their defaults, the
// help viewer, the scripted answers of CARRIER_DIALOG_ANSWERS, and what
// the window system is asked to show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "event_program.h"
#include "objects/application.h"
#include "objects/dialogs.h"
#include "objects_support.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "platform/window_system.h"

namespace carrier::test {
namespace {

using namespace obj;

// Gives an expression that reads the member with this code, so the tests wrap it in print(). A
// write is a whole statement, built by setApp and appended as it stands.
Code app(uint8_t code) {
  return member(KindApplication, 0, code);
}
// The operands are expressions, written in the order given. Members 1 and 10 are written further
// down with setMember instead, since 1 is followed by a raw byte and 10 by nothing.
Code setApp(uint8_t code, std::initializer_list<Code> operands) {
  return setMemberE(KindApplication, 0, code, operands);
}

// ---- the application object -----------------------------------------------------

TEST(Application, SettingsReadTheirDefaults) {
  // The printed lines follow the order of the codes. Members 3 and 4 both give "program", because
  // a name without an extension is its own title, and the empty line near the end is member 9.
  Program run(Code()
                  .print(app(3))
                  .print(app(4))
                  .print(app(5))
                  .print(app(6))
                  .print(app(7))
                  .print(app(8))
                  .print(app(9))
                  .print(app(15)),
              sys::RunSettings{});
  EXPECT_EQ(run.out(), "program\r\nprogram\r\n-2147483624\r\n2500\r\n500\r\n50\r\n\r\n1\r\n")
      << run.err();
}

// The name is what follows the last slash of either kind. The title cuts at the last dot alone, so
// "run.me.now" gives "run.me", and a dot in first place starts no extension, so ".hidden" stays
// whole.
TEST(Application, ExeNameIsTheBareFileNameAndTheTitleDropsItsExtension) {
  struct Case {
    const char* path;
    const char* exeName;
    const char* title;
  };
  for (const Case& c :
       {Case{"C:\\Apps\\Tool.EXE", "Tool.EXE", "Tool"},
        Case{"/usr/bin/run.me.now", "run.me.now", "run.me"}, Case{"plain", "plain", "plain"},
        Case{"/x/.hidden", ".hidden", ".hidden"}}) {
    // What this run prints is not checked: it supplies a Runtime whose title members have already
    // been read once. The two functions must work from the path as it is when they are called, not
    // from a name kept from that run.
    Program run(Code().print(app(3)).print(app(4)));
    // The program path is entry 0 of the command line: give it and read again.
    run.rt.commandLine[0] = c.path;
    EXPECT_EQ(executableFileName(run.rt), c.exeName) << c.path;
    EXPECT_EQ(applicationTitle(run.rt), c.title) << c.path;
  }
}

TEST(Application, WrittenSettingsReadBack) {
  // Numbers are reduced to what the member holds: 255.9 in member 5 is cut to 255, and 256 in
  // member 15 comes back as 0. Member 3 is read last to show that a written title leaves the
  // executable name alone.
  Program run(Code()
                  .append(setApp(4, {text("My Title")}))
                  .append(setApp(5, {number(255.9)}))
                  .append(setApp(6, {number(100)}))
                  .append(setApp(7, {number(-1)}))
                  .append(setApp(8, {number(0)}))
                  .append(setApp(9, {text("C:\\help\\App.hlp")}))
                  .append(setApp(15, {number(256)}))
                  .print(app(4))
                  .print(app(5))
                  .print(app(6))
                  .print(app(7))
                  .print(app(8))
                  .print(app(9))
                  .print(app(15))
                  .print(app(3)));
  EXPECT_EQ(run.out(), "My Title\r\n255\r\n100\r\n-1\r\n0\r\nC:\\help\\App.hlp\r\n0\r\nprogram\r\n")
      << run.err();
  EXPECT_EQ(applicationTitle(run.rt), "My Title");
}

TEST(Application, WindowHandleIsAWindowOfItsOwn) {
  // Two reads must print one number, and applicationWindow() must return that same number after
  // the run. A handle made anew on each read would fail here.
  Program run(Code().print(app(2)).print(app(2)));
  ASSERT_EQ(run.status, 0) << run.err();
  int32_t handle = applicationWindow(run.rt);
  EXPECT_EQ(run.out(), std::to_string(handle) + "\r\n" + std::to_string(handle) + "\r\n");
  EXPECT_EQ(run.rt.handles.typeOf(handle), HandleType::Window);
  // A form's window (any other window of the table) gets another number.
  int32_t form = run.rt.handles.allocate(HandleType::Window, 0);
  EXPECT_NE(form, handle);
  // Messages to it are ours: a send answers 0, a post is queued.
  EXPECT_EQ(run.rt.pump.send({handle, 0x400, 1, 2}), 0);
  EXPECT_TRUE(run.rt.pump.post({handle, 0x400, 1, 2}));
}

TEST(Application, IconReadGivesAnIconHandleAndMissingFileRaises) {
  // Reading member 0 puts the handle in application.icon and currentIcon, and the second read
  // prints the same one again.
  Program run(Code().print(app(0)).print(app(0)));
  ASSERT_EQ(run.status, 0) << run.err();
  int32_t icon = run.rt.application.icon;
  EXPECT_EQ(run.rt.handles.typeOf(icon), HandleType::Icon);
  EXPECT_EQ(run.rt.application.currentIcon, icon);
  EXPECT_EQ(run.out(), std::to_string(icon) + "\r\n" + std::to_string(icon) + "\r\n");
  // The failed load ends the program with status 1 before "after" is printed, hence the empty
  // output.
  Program missing(Code().append(setApp(0, {text("/nonexistent/app.ico")})).print(text("after")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out(), "");
  EXPECT_NE(missing.err().find("EFOpenError"), std::string::npos) << missing.err();
  // A number assigns CurrentIcon; the resource form reads its one byte.
  Program assign(Code()
                     .append(setApp(0, {number(0)}))
                     .append(setMember(KindApplication, 0, 1, Code().byte(3)))
                     .print(text("ok")));
  EXPECT_EQ(assign.out(), "ok\r\n") << assign.err();
}

TEST(Application, TerminateInsideARunOfATestEndsTheRunAtOnce) {
  // Member 10 ends only the program under test, with status 0. The test process goes on, so the
  // checks below can still run.
  Program run(
      Code().print(text("before")).append(setMember(KindApplication, 0, 10)).print(text("after")));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out(), "before\r\n");
}

// The help members start xdg-open on the help file when it exists. A
// stand-in xdg-open on PATH records its arguments.
class ApplicationHelp : public sys::TempDirTest {
 protected:
  // The base SetUp comes first because dir_ is used for the script and for PATH. The directory
  // goes in front of the old PATH, so this xdg-open is found before an installed one.
  void SetUp() override {
    sys::TempDirTest::SetUp();
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    // The script appends one line per argument, so the runs of one test add up in "opened" and a
    // further argument would show as a further line.
    writeFile("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + dir_ + "/opened\"\n");
    ::chmod("xdg-open", 0755);
    ::setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    writeFile("App.hlp", "help");
  }
  // PATH is put back before the base class finishes, so that it no longer names the test's
  // directory.
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    sys::TempDirTest::TearDown();
  }
  // What the stand-in got, after its runs have ended.
  std::string opened(size_t lines) {
    for (int k = 0; k < 500; ++k) {
      std::string text = readFile("opened");
      if (text != "<missing>" &&
          static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
        return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readFile("opened");
  }
  std::string oldPath_;
};

TEST_F(ApplicationHelp, HelpMembersOpenAnExistingHelpFile) {
  // Member 9 must be written first, since the others open the file it names. Members 12, 13 and 14
  // each start the viewer with the full path alone: their own operands (1 and 5, 7, "topic") do
  // not reach the command line.
  Program run(Code()
                  .append(setApp(9, {text("App.hlp")}))
                  .append(setApp(12, {number(1), number(5)}))
                  .append(setApp(13, {number(7)}))
                  .append(setApp(14, {text("topic")}))
                  .append(setApp(12, {number(2), number(0)})),  // HELP_QUIT opens nothing
              sys::processesAllowed());
  ASSERT_EQ(run.status, 0) << run.err();
  std::string expected = dir_ + "/App.hlp\n";
  EXPECT_EQ(opened(3), expected + expected + expected);
}

TEST_F(ApplicationHelp, MissingHelpFileOrNoProcessesOpenNothing) {
  // Three separate reasons to open nothing: the named file does not exist, no help file is set,
  // and, for the last program, the default run settings do not allow processes. The programs still
  // carry on to print "ok".
  Program missing(Code()
                      .append(setApp(9, {text("Other.hlp")}))
                      .append(setApp(13, {number(1)}))
                      .print(text("ok")),
                  sys::processesAllowed());
  EXPECT_EQ(missing.out(), "ok\r\n") << missing.err();
  Program empty(Code().append(setApp(14, {text("x")})).print(text("ok")), sys::processesAllowed());
  EXPECT_EQ(empty.out(), "ok\r\n");
  Program refused(Code()
                      .append(setApp(9, {text("App.hlp")}))
                      .append(setApp(13, {number(1)}))
                      .print(text("ok")));
  EXPECT_EQ(refused.out(), "ok\r\n");
  // A viewer would start in the background, so its file could appear late. Without this pause the
  // check could pass before a wrongly started one had written anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(exists("opened"));
}

// ---- dialogs --------------------------------------------------------------------

// A window system that records what it is asked to show and answers with
// a fixed button.
class RecordingWindows final : public ConsoleWindowSystem {
 public:
  // Owns its strings, because messageBox() receives views that need not outlive the call.
  struct Box {
    std::string caption, text;
    uint32_t style;
  };
  std::vector<Box> boxes;
  std::vector<MessageDialogRequest> dialogs;
  int32_t answer = 1;
  // When false, messageDialog() goes to the WindowSystem version, which turns the request into a
  // messageBox() call where a button set fits.
  bool overrideDialog = true;

  bool hasCapability(WindowCapability) const override { return true; }
  int32_t messageBox(int32_t, std::string_view caption, std::string_view text,
                     uint32_t style) override {
    boxes.push_back(Box{std::string(caption), std::string(text), style});
    return answer;
  }
  int32_t messageDialog(const MessageDialogRequest& request) override {
    if (!overrideDialog) return WindowSystem::messageDialog(request);
    dialogs.push_back(request);
    return answer;
  }
};

// The environment variable set for one test and removed after it.
class DialogTest : public testing::Test {
 protected:
  void TearDown() override { ::unsetenv("CARRIER_DIALOG_ANSWERS"); }
  static void answers(const char* list) { ::setenv("CARRIER_DIALOG_ANSWERS", list, 1); }
};

// The operands are text, type, button bits and a last number that is 0 throughout these tests.
Code dialog49(const std::string& text, double type, double buttons) {
  return Code()
      .fn(FnMessageDialog)
      .expr(sys::text(text))
      .expr(number(type))
      .expr(number(buttons))
      .expr(number(0));
}
// The text comes before the caption here and in showMessageBox(), but
// RecordingWindows::messageBox() gets the caption first. Swapping them would still compile.
Code box48(const std::string& text, const std::string& caption, double flags) {
  return Code().fn(FnMessageBox).expr(sys::text(text)).expr(sys::text(caption)).expr(number(flags));
}

TEST_F(DialogTest, FunctionFortyNineWithTwelveAndWithZeroThroughScriptedAnswers) {
  // Buttons 12 are OK and Cancel: the default is OK, 2 presses Cancel; 0 is
  // OK alone, where an answer of Cancel presses the default, OK.
  answers("default, 2, 2, default");
  // Each dialog takes the next entry of the list. The four entries serve "a" to "d"; "e" finds
  // none left and reuses the last, "default", which for Yes and No is Yes, 6.
  Program run(Code()
                  .print(dialog49("a", 3, 12))
                  .print(dialog49("b", 3, 12))
                  .print(dialog49("c", 0, 0))
                  .print(dialog49("d", 0, 0))
                  .print(dialog49("e", 2, 3)));  // Yes and No: the last entry answers again
  EXPECT_EQ(run.out(), "1\r\n2\r\n1\r\n1\r\n6\r\n") << run.err();
  // Answered dialogs never asked the window system.
  EXPECT_EQ(run.rt.windows, nullptr);
}

TEST_F(DialogTest, MessageBoxAnswersFollowTheDefaultButtonBits) {
  answers("default");
  struct Case {
    uint32_t flags;
    int expected;
  };
  // The low four bits choose the button set and the bits from 0x100 up choose the default within
  // it. 0x202 is Abort, Retry, Ignore with the third as default, so 5; 0x104 is Yes, No with the
  // second, so 7. 0x305 asks for a fourth button of Retry, Cancel and falls back on the first, 4.
  // Icon bits such as 0x30 change nothing, and sets 6 and 15 do not exist, so the answer is 0.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{0x101, 2}, Case{0x202, 5}, Case{0x203, 2},
                        Case{0x104, 7}, Case{0x305, 4}, Case{0x30, 1}, Case{6, 0}, Case{0xF, 0}}) {
    Program run(Code().print(box48("t", "c", c.flags)));
    EXPECT_EQ(run.out(), std::to_string(c.expected) + "\r\n") << std::hex << c.flags;
  }
  answers("6,7,1");
  Program run(Code().print(box48("t", "c", 4)).print(box48("t", "c", 4)).print(box48("t", "c", 4)));
  EXPECT_EQ(run.out(), "6\r\n7\r\n6\r\n");  // OK names no button of Yes/No: the default
}

TEST_F(DialogTest, StatementsShowThroughTheWindowSystem) {
  auto windows = std::make_unique<RecordingWindows>();
  // The Runtime takes ownership below. This plain pointer stays valid as long as run does and is
  // used to read the records and change the answer.
  RecordingWindows* seen = windows.get();
  windows->answer = 2;
  Program run(Payload(), Code(), {});
  run.rt.windows = std::move(windows);
  run.rt.commandLine[0] = "/opt/Demo.exe";
  // The statements run after the program's own run: as handlers would.
  EXPECT_EQ(showMessageBox(run.rt, std::string("hi\0there", 8), std::string("cap"), 0x31), 2);
  ASSERT_EQ(seen->boxes.size(), 1u);
  EXPECT_EQ(seen->boxes[0].caption, "cap");
  EXPECT_EQ(seen->boxes[0].text, "hi");  // a zero-terminated copy
  EXPECT_EQ(seen->boxes[0].style, 0x31u);

  // 0x1FF sets all nine button bits. Help is bit 16, between Cancel (8) and Abort (32), yet it is
  // listed last. OK is the default although Yes is listed first, and Cancel is the escape button
  // in preference to No.
  EXPECT_EQ(showMessageDialog(run.rt, "x", 7, 0x1FF, 0), 2);
  ASSERT_EQ(seen->dialogs.size(), 1u);
  const MessageDialogRequest& all = seen->dialogs[0];
  EXPECT_EQ(all.caption, "Demo");  // type 4 and above: the application title, no icon
  EXPECT_EQ(all.icon, MessageDialogRequest::Icon::None);
  EXPECT_EQ(all.buttons,
            (std::vector<int32_t>{6, 7, 1, 2, 3, 4, 5, 8, MessageDialogRequest::kHelpButton}));
  EXPECT_EQ(all.defaultButton, 1);
  EXPECT_EQ(all.escapeButton, 2);

  struct Case {
    int type, bits;
    const char* caption;
    MessageDialogRequest::Icon icon;
    std::vector<int32_t> buttons;
    int32_t defaultButton, escapeButton;
  };
  using I = MessageDialogRequest::Icon;
  // Bits 96 are 32 + 64, Abort and Retry: the first is the default, and with no Cancel, No or OK
  // the escape button is 0. Help alone (16) gets an OK beside it, and 1024 names no button, which
  // leaves OK alone. Type -1 is treated like type 4 and above.
  const Case cases[] = {
      {0, 0, "Warning", I::Warning, {1}, 1, 1},
      {1, 3, "Error", I::Error, {6, 7}, 6, 7},
      {2, 12, "Information", I::Information, {1, 2}, 1, 2},
      {3, 96, "Confirm", I::Question, {3, 4}, 3, 0},
      {3, 16, "Confirm", I::Question, {1, MessageDialogRequest::kHelpButton}, 1, 1},
      {-1, 1024, "Demo", I::None, {1}, 1, 1},
  };
  for (const Case& c : cases) {
    // The same recorder serves all cases, so old requests are dropped to keep the new one at index
    // 0.
    seen->dialogs.clear();
    showMessageDialog(run.rt, "t", c.type, c.bits, 0);
    ASSERT_EQ(seen->dialogs.size(), 1u);
    const MessageDialogRequest& request = seen->dialogs[0];
    EXPECT_EQ(request.caption, c.caption) << c.bits;
    EXPECT_EQ(request.icon, c.icon) << c.bits;
    EXPECT_EQ(request.buttons, c.buttons) << c.bits;
    EXPECT_EQ(request.defaultButton, c.defaultButton) << c.bits;
    EXPECT_EQ(request.escapeButton, c.escapeButton) << c.bits;
  }
  // The result is unsigned 16-bit.
  seen->answer = -1;
  EXPECT_EQ(showMessageDialog(run.rt, "t", 0, 4, 0), 65535);
}

TEST_F(DialogTest, ShowMessageHasTheApplicationTitleAsCaption) {
  // The statement forms sit in named handlers, so the window system and the title can be set after
  // the program has run and before call() starts them. ShowMessage arrives as a message box of
  // style 0 with the application title, while MessageBox keeps its own caption.
  EventProgram run(
      Code(),
      {{"show", Code().sub(SubShowMessage).expr(sys::text("hello"))},
       {"box",
        Code().sub(SubMessageBox).expr(sys::text("t")).expr(sys::text("c")).expr(number(0x104))},
       {"dialog", Code()
                      .sub(SubMessageDialog)
                      .expr(sys::text("d"))
                      .expr(number(2.4))
                      .expr(number(12))
                      .expr(number(0))}});
  auto windows = std::make_unique<RecordingWindows>();
  RecordingWindows* seen = windows.get();
  run.rt().windows = std::move(windows);
  run.rt().application.title = "Titled";
  ASSERT_TRUE(run.call("show"));
  ASSERT_TRUE(run.call("box"));
  ASSERT_TRUE(run.call("dialog"));
  ASSERT_EQ(seen->boxes.size(), 2u);
  EXPECT_EQ(seen->boxes[0].caption, "Titled");
  EXPECT_EQ(seen->boxes[0].text, "hello");
  EXPECT_EQ(seen->boxes[0].style, 0u);
  EXPECT_EQ(seen->boxes[1].caption, "c");
  EXPECT_EQ(seen->boxes[1].style, 0x104u);
  ASSERT_EQ(seen->dialogs.size(), 1u);
  EXPECT_EQ(seen->dialogs[0].caption, "Information");  // the type is rounded
}

TEST_F(DialogTest, DialogsOfMessageBoxSetsFallBackOnTheMessageBox) {
  auto windows = std::make_unique<RecordingWindows>();
  RecordingWindows* seen = windows.get();
  windows->overrideDialog = false;
  Program run(Payload(), Code(), {});
  run.rt.windows = std::move(windows);
  // 3 | 8 is Yes, No and Cancel, which matches a message box set. The box's answer is passed back
  // unchanged, here 1, even though that set has no OK.
  EXPECT_EQ(showMessageDialog(run.rt, "q", 3, 3 | 8, 0), 1);  // Yes, No, Cancel
  ASSERT_EQ(seen->boxes.size(), 1u);
  EXPECT_EQ(seen->boxes[0].style, 0x23u);  // MB_YESNOCANCEL | MB_ICONQUESTION, Yes the default
  // Yes with OK matches no set, so the result is 0 and the window system is not asked: the count
  // below stays at 1.
  EXPECT_EQ(showMessageDialog(run.rt, "q", 0, 1 | 4, 0), 0);  // Yes and OK: no such box
  EXPECT_EQ(seen->boxes.size(), 1u);
}

TEST_F(DialogTest, WithoutAnswersOrAWindowSystemADialogRaisesTheClearError) {
  ::unsetenv("CARRIER_DIALOG_ANSWERS");
  // With the variable unset and no window system there is nothing to answer the dialog. The error
  // stops the program before "end", so standard output stays empty.
  sys::RunSettings noWindows;
  noWindows.windowSystem = false;
  Program run(Code().print(dialog49("a", 0, 12)).print(text("end")), noWindows);
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(),
            "Exception EExternalError: The window system is not available in this run\n");
}

}  // namespace
}  // namespace carrier::test
