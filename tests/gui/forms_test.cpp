// Forms on the Qt plug-in: creation defaults, the metrics model, every
// form event with its arguments and guards, modal shows, the hooked window
// procedure, and the raster on the screen.
#include <QClipboard>
#include <QEnterEvent>
#include <QTest>
#include <QTimer>

#include "exec/events.h"
#include "gui_support.h"
#include "objects/cursor_table.h"
#include "objects/event_state.h"
#include "objects/form_events.h"
#include "platform/handles.h"
#include "platform/memory.h"
#include "platform/message_pump.h"
#include "platform/metrics.h"
#include "platform/window_system.h"
#include "statements/system.h"

namespace carrier::test::gui {
namespace {

class Forms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startWindowSystem(); }
};

Code readForm(uint16_t index, uint8_t code) {
  return Code().print(member(KindForm, index, code));
}

TEST_F(Forms, NewFormReadsTheDecidedDefaults) {
  Code main = Code().append(obj::declareObject(KindForm, 0));
  for (uint8_t code : {1, 5, 6, 2, 11, 10, 13, 17, 38, 37, 43, 42, 0, 18, 19, 66})
    main.append(readForm(0, code));
  // Reading a write-only code pushes nothing: the 7 before it stays.
  main.print(Code().lng(7).append(member(KindForm, 0, 3)));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"0", "0", "320", "240", "304", "201", "-2147483633", "2", "0", "1",
                               "1", "0", "", "0", "0", "0", "7"}))
      << run.run.err();
}

TEST_F(Forms, SizesFollowTheMetricsModel) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMemberE(KindForm, 0, 6, {Code().lng(400)}))
                  .append(setMemberE(KindForm, 0, 2, {Code().lng(300)}))
                  .append(readForm(0, 11))
                  .append(readForm(0, 10))
                  // The caption bar: Height loses 23, the client area stays.
                  .append(setMember(KindForm, 0, 44))
                  .append(readForm(0, 2))
                  .append(readForm(0, 10))
                  .append(setMember(KindForm, 0, 44))  // a second removal changes nothing
                  .append(readForm(0, 2))
                  .append(setMember(KindForm, 0, 45))
                  .append(readForm(0, 2))
                  // BorderStyle 0 keeps the outer size (the client area takes
                  // it all) and ignores both.
                  .append(setMemberE(KindForm, 0, 17, {Code().lng(0)}))
                  .append(readForm(0, 2))
                  .append(readForm(0, 10))
                  .append(setMember(KindForm, 0, 45))
                  .append(readForm(0, 2));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"384", "261", "277", "261", "277", "300", "300", "300", "300"}))
      << run.run.err();
}

TEST_F(Forms, BorderIconListsChangeOnlyBitsBelowEight) {
  Code list;  // argument list: 0, 9, 1 (9 changes nothing)
  list.byte(1).expr(Code().lng(0)).byte(1).expr(Code().lng(9)).byte(1).expr(Code().lng(1)).byte(11);
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMember(KindForm, 0, 47, list))
                  .append(setMember(KindForm, 0, 46, Code().byte(11)))  // empty list
                  .print(Code().lng(1));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"1"})) << run.run.err();
  EXPECT_EQ(run.form(0).borderIcons, kBiMaximize);
}

TEST_F(Forms, MouseHandlersGetButtonPositionAndShiftCode) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 34, "down"))
                  .append(bind(0, 36, "up"))
                  .append(bind(0, 16, "click"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies =
      Code()
          .append(handlerBody("down", Code().print(Code().str("down")).append(printNumbers(4))))
          .append(handlerBody("up", Code().print(Code().str("up")).append(printNumbers(4))))
          .append(handlerBody("click", Code().print(Code().str("click"))));
  FormRun run(main, bodies);
  QWidget* w = run.widget(0);
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(10, 20));
  EXPECT_EQ(run.take(), lines({"down", "1", "10", "20", "257", "up", "1", "10", "20", "257"}));
  // The left button clicks between its down and its up; Alt is 16.
  QTest::mouseClick(w, Qt::LeftButton, Qt::AltModifier, QPoint(3, 4));
  EXPECT_EQ(run.take(), lines({"down", "0", "3", "4", "16", "click", "up", "0", "3", "4", "16"}));
  EXPECT_EQ(run.rt().events.lastMousePosition.x, 3);
  // The sender is the form: kind 30 and its Tag.
  EXPECT_EQ(run.rt().calls.slots.descriptor(0, 4).kind, KindForm);
  EXPECT_EQ(run.rt().calls.slots.descriptor(0, 4).index, 0);
}

TEST_F(Forms, MouseMovesUpdateTheLastPositionAndRespectTheGuard) {
  Code main = Code().append(obj::declareObject(KindForm, 0)).append(setMember(KindForm, 0, 3));
  FormRun run(main, Code());
  QWidget* w = run.widget(0);
  // No handler: the position is still stored.
  moveMouse(w, QPoint(30, 40));
  EXPECT_EQ(run.rt().events.lastMousePosition.x, 30);
  EXPECT_EQ(run.rt().events.lastMousePosition.y, 40);
}

TEST_F(Forms, WhileAMoveHandlerRunsMovesAndDownsAreDroppedUpsAreNot) {
  // The move handler sends a move, a down and an up to its own window.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 35, "move"))
                  .append(bind(0, 34, "down"))
                  .append(bind(0, 36, "up"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies =
      Code()
          .append(handlerBody("move", Code().print(Code().str("move")).append(printNumbers(3))))
          .append(handlerBody("down", Code().print(Code().str("down"))))
          .append(handlerBody("up", Code().print(Code().str("up")).append(printNumbers(2))));
  FormRun run(main, bodies);
  int32_t window = run.form(0).window;
  run.rt().events.mouseGuard = true;  // as inside a running move handler
  run.rt().pump.send(WindowMessage{window, wm::kMouseMove, 0, (9 << 16) | 8});
  run.rt().pump.send(WindowMessage{window, wm::kLButtonDown, 0, (9 << 16) | 8});
  run.rt().pump.send(WindowMessage{window, wm::kLButtonUp, 0, (6 << 16) | 5});
  EXPECT_EQ(run.take(), lines({"up", "0", "5"}));
  EXPECT_EQ(run.rt().events.lastMousePosition.x, 5);
  run.rt().events.mouseGuard = false;
  // A move runs its handler with the guard set, and clears it after.
  moveMouse(run.widget(0), QPoint(12, 13));
  EXPECT_EQ(run.take(), lines({"move", "12", "13", "0"}));
  EXPECT_FALSE(run.rt().events.mouseGuard);
}

TEST_F(Forms, SentInputMessagesRunTheSameRoutines) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 34, "down"))
                  .append(bind(0, 32, "keydown"))
                  .append(bind(0, 29, "press"));
  Code bodies = Code()
                    .append(handlerBody("down", printNumbers(4)))
                    .append(handlerBody("keydown", printNumbers(2)))
                    .append(handlerBody("press", printNumbers(1)));
  FormRun run(main, bodies);
  int32_t window = run.form(0).window;
  MessagePump& pump = run.rt().pump;
  // Right button, MK_SHIFT | MK_CONTROL, X -5 and Y 7 from the signed words.
  pump.send(
      WindowMessage{window, wm::kRButtonDown, 4 | 8, static_cast<int32_t>((7u << 16) | 0xFFFBu)});
  EXPECT_EQ(run.take(), lines({"1", "-5", "7", "257"}));
  pump.send(WindowMessage{window, wm::kKeyDown, 65, 0});
  pump.send(WindowMessage{window, wm::kChar, 'a', 0});
  EXPECT_EQ(run.take(), lines({"65", "0", "97"}));
  // Anything else answers 0 and runs nothing.
  EXPECT_EQ(pump.send(WindowMessage{window, 0x400, 1, 2}), 0);
  EXPECT_EQ(run.take(), "");
}

TEST_F(Forms, KeysGoThroughTheTableAndTheCodePage) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 32, "down"))
                  .append(bind(0, 61, "up"))
                  .append(bind(0, 29, "press"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies =
      Code()
          .append(handlerBody("down", Code().print(Code().str("down")).append(printNumbers(2))))
          .append(handlerBody("up", Code().print(Code().str("up")).append(printNumbers(2))))
          .append(handlerBody("press", Code().print(Code().str("press")).append(printNumbers(1))));
  FormRun run(main, bodies);
  QWidget* w = run.widget(0);
  w->activateWindow();
  // The Shift key itself goes down and up around the letter.
  QTest::keyClick(w, 'A', Qt::ShiftModifier);
  EXPECT_EQ(run.take(), lines({"down", "16", "256", "down", "65", "256", "press", "65", "up", "65",
                               "256", "up", "16", "0"}));
  QTest::keyClick(w, Qt::Key_F1);
  EXPECT_EQ(run.take(), lines({"down", "112", "0", "up", "112", "0"}));
  // A character the code page has: e acute is 233 in 1252.
  QKeyEvent eAcute(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
  QApplication::sendEvent(w, &eAcute);
  EXPECT_EQ(run.take(), lines({"press", "233"}));
  // One it does not: no key press at all.
  QKeyEvent han(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xE6\xBC\xA2"));
  QApplication::sendEvent(w, &han);
  EXPECT_EQ(run.take(), "");
}

TEST_F(Forms, ShowPaintAndResizeHandlersRun) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 30, "show"))
                  .append(bind(0, 48, "paint"))
                  .append(bind(0, 9, "resize"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies = Code()
                    .append(handlerBody("show", Code().print(Code().str("show"))))
                    .append(handlerBody("paint", Code().print(Code().str("paint"))))
                    .append(handlerBody("resize", Code().print(Code().str("resize"))));
  FormRun run(main, bodies);
  run.pump();
  std::string first = run.take();
  EXPECT_NE(first.find("show"), std::string::npos) << first;
  EXPECT_NE(first.find("paint"), std::string::npos) << first;
  run.widget(0)->resize(500, 400);
  run.pump();
  std::string resized = run.take();
  EXPECT_NE(resized.find("resize"), std::string::npos) << resized;
  EXPECT_EQ(run.form(0).clientWidth, 500);
  EXPECT_EQ(run.form(0).clientHeight, 400);
  EXPECT_GE(run.form(0).raster.width(), 500);
}

TEST_F(Forms, CloseActionGoesInAndComesBack) {
  // The handler prints the action passed in and gives back 0: the form stays.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 27, "close"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies =
      handlerBody("close", Code().append(printNumbers(1)).append(assignParam(7, 0, Code().lng(0))));
  FormRun run(main, bodies);
  run.widget(0)->close();
  EXPECT_EQ(run.take(), lines({"1"}));
  EXPECT_TRUE(run.form(0).visible);
  EXPECT_TRUE(run.widget(0)->isVisible());
  EXPECT_FALSE(run.rt().events.closeGuard);
}

TEST_F(Forms, CloseGuardSilencesTheHookUntilRepaint) {
  // No close handler: closing sets CloseGuard; the hooked procedure then
  // answers 0 without running its handler. A click on form 1 runs code 49
  // of form 0, which clears the guard.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 1))
                  .append(bind(0, 51, "hook"))
                  .append(bind(1, 16, "repaint"))
                  .append(setMember(KindForm, 0, 3))
                  .append(setMember(KindForm, 1, 3))
                  .append(setMember(KindForm, 0, 12));
  Code bodies =
      Code()
          .append(handlerBody("hook", Code().print(Code().str("hook")).append(printNumbers(2))))
          .append(handlerBody("repaint", setMember(KindForm, 0, 49)));
  FormRun run(main, bodies);
  EXPECT_TRUE(run.rt().events.closeGuard);
  EXPECT_FALSE(run.form(0).visible);
  int32_t window = run.form(0).window;
  run.take();
  EXPECT_EQ(run.rt().pump.send(WindowMessage{window, 0x400, 0, 0}), 0);
  EXPECT_EQ(run.take(), "");
  QTest::mouseClick(run.widget(1), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  EXPECT_FALSE(run.rt().events.closeGuard);
  run.rt().pump.send(WindowMessage{window, 0x401, 7, 8});
  EXPECT_EQ(run.take(), lines({"hook", std::to_string(window), "1025"}));
}

TEST_F(Forms, RepaintMemberClearsCloseGuardAndRunsThePaintHandler) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 48, "paint"))
                  .append(setMember(KindForm, 0, 12))  // closes: CloseGuard
                  .print(Code().str("closed"))
                  .append(setMember(KindForm, 0, 49))
                  .print(Code().str("after"));
  Code bodies = handlerBody("paint", Code().print(Code().str("paint")));
  FormRun run(main, bodies);
  EXPECT_EQ(run.take(), lines({"closed", "paint", "after"})) << run.run.err();
  EXPECT_FALSE(run.rt().events.closeGuard);
}

TEST_F(Forms, ModalShowReturnsTheModalResult) {
  // The show handler writes 7 into code 33: the modal show gives 7, and
  // the statement after it runs where it should.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 30, "show"))
                  .print(member(KindForm, 0, 4))
                  .print(Code().str("after"));
  Code bodies = handlerBody("show", setMemberE(KindForm, 0, 33, {Code().lng(7)}));
  FormRun run(main, bodies);
  EXPECT_EQ(run.take(), lines({"7", "after"})) << run.run.err();
  EXPECT_FALSE(run.form(0).visible);
}

TEST_F(Forms, ClosingAModalFormGivesTwo) {
  Code main = Code().append(obj::declareObject(KindForm, 0)).print(member(KindForm, 0, 4));
  // The user closes the form a moment after it opens.
  QTimer::singleShot(30, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->property("carrierWindow").isValid()) w->close();
  });
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"2"})) << run.run.err();
}

TEST_F(Forms, APumpedQuitEndsThisModalShowAndTheNextWithTwo) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .print(member(KindForm, 0, 4))
                  .print(member(KindForm, 0, 4));
  // WM_QUIT arrives while the first show waits.
  QTimer::singleShot(30, [] { carrier::currentRuntime()->pump.postQuit(0); });
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"2", "2"})) << run.run.err();
}

TEST_F(Forms, HookedProcedureSeesRealEventsAsMessages) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 1))
                  .append(bind(0, 51, "hook0"))
                  .append(bind(1, 51, "hook1"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies =
      Code()
          .append(handlerBody("hook0", Code().print(Code().str("0")).append(printNumbers(4))))
          .append(handlerBody("hook1", Code().print(Code().str("1")).append(printNumbers(2))));
  FormRun run(main, bodies);
  run.pump();
  run.take();
  // Each form keeps its own hook: form 0's messages reach hook0 only.
  QTest::mousePress(run.widget(0), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
  int32_t w0 = run.form(0).window;
  EXPECT_EQ(run.take(),
            lines({"0", std::to_string(w0), "513", "5", std::to_string((6 << 16) | 5)}));
  int32_t w1 = run.form(1).window;
  run.rt().pump.send(WindowMessage{w1, 0x400, 0, 0});
  EXPECT_EQ(run.take(), lines({"1", std::to_string(w1), "1024"}));
  EXPECT_EQ(run.rt().events.windowHook.form, 1);
  QTest::mouseRelease(run.widget(0), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
}

TEST_F(Forms, HintHandlerSeesTheLongPartAndBindingZeroRemovesIt) {
  // Form 0 has the hint; a click on form 1 binds the hint handler with 0.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 1))
                  .append(setMemberE(KindForm, 0, 40, {Code().str("short|the long part")}))
                  .append(setMemberE(KindForm, 1, 40, {Code().str("no bar")}))
                  .append(bind(0, 67, "hint"))
                  .append(bind(1, 16, "unbind"))
                  .append(setMember(KindForm, 0, 3))
                  .append(setMember(KindForm, 1, 3));
  Code bodies = Code()
                    .append(handlerBody("hint", Code().print(param(0, 0))))
                    .append(handlerBody("unbind", setMember(KindForm, 0, 67, Code().dword(0))));
  FormRun run(main, bodies);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(run.widget(0), &enter);
  EXPECT_EQ(run.take(), lines({"the long part"}));
  // The same hint again is no change.
  QApplication::sendEvent(run.widget(0), &enter);
  EXPECT_EQ(run.take(), "");
  // A hint without a bar is its own long part.
  QApplication::sendEvent(run.widget(1), &enter);
  EXPECT_EQ(run.take(), lines({"no bar"}));
  QTest::mouseClick(run.widget(1), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  QApplication::sendEvent(run.widget(0), &enter);
  EXPECT_EQ(run.take(), "");
  EXPECT_EQ(formHost(run.rt()).applicationHint, "short|the long part");
}

TEST_F(Forms, ResizeClearsCloseGuardOnlyWhereTheResizeHandlerWasBound) {
  // Form 0: not bound. Form 1: bound with 0. Form 2: bound to a handler.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 2))
                  .append(setMember(KindForm, 1, 9, Code().dword(0)))
                  .append(bind(2, 9, "resize"))
                  .append(setMember(KindForm, 0, 3))
                  .append(setMember(KindForm, 1, 3))
                  .append(setMember(KindForm, 2, 3));
  Code bodies = handlerBody("resize", Code().print(Code().str("resize")));
  FormRun run(main, bodies);
  run.pump();
  run.take();
  EventState& ev = run.rt().events;
  ev.closeGuard = true;
  run.widget(0)->resize(100, 100);
  EXPECT_TRUE(ev.closeGuard);
  run.widget(1)->resize(100, 100);
  EXPECT_FALSE(ev.closeGuard);
  // With a handler and the guard set: the guard goes, the handler is skipped.
  ev.closeGuard = true;
  run.widget(2)->resize(100, 100);
  EXPECT_FALSE(ev.closeGuard);
  EXPECT_EQ(run.take(), "");
  run.widget(2)->resize(120, 100);
  EXPECT_EQ(run.take(), lines({"resize"}));
  EXPECT_FALSE(ev.mouseGuard);
}

TEST_F(Forms, ClipboardTextAndFormats) {
  FormRun run{Code(), Code()};
  WindowSystem& ws = requireWindowSystem(run.rt());
  ASSERT_TRUE(ws.setClipboardText("line one\r\ncaf\xE9"));
  EXPECT_EQ(ws.clipboardText(), std::optional<std::string>("line one\r\ncaf\xE9"));
  std::vector<uint32_t> formats = ws.clipboardFormats();
  EXPECT_NE(std::find(formats.begin(), formats.end(), 1u), formats.end());   // CF_TEXT
  EXPECT_NE(std::find(formats.begin(), formats.end(), 13u), formats.end());  // CF_UNICODETEXT
  // Text from elsewhere with lone line feeds reads with CR LF.
  QApplication::clipboard()->setText("a\nb");
  EXPECT_EQ(ws.clipboardText(), std::optional<std::string>("a\r\nb"));
  // Printers: a list (often empty here) and a default inside it or -1.
  std::vector<std::string> printers = ws.printerNames();
  int32_t chosen = ws.defaultPrinter();
  EXPECT_TRUE(chosen == -1 || (chosen >= 0 && static_cast<size_t>(chosen) < printers.size()));
}

TEST_F(Forms, TrappedHandlerErrorsEndTheEventSilently) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(bind(0, 16, "click"))
                  .append(setMember(KindForm, 0, 3));
  Code bodies = handlerBody(
      "click", Code().print(Code().str("before")).print(Code().lng(7).lng(0).tok(TokModulo)));
  FormRun run(main, bodies);
  QTest::mouseClick(run.widget(0), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_EQ(run.take(), lines({"before"}));
  EXPECT_EQ(run.rt().callDepth, 0);
  EXPECT_FALSE(run.rt().pendingEventError);
}

TEST_F(Forms, GrabShowsTheClientAreaInTheFormsColour) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMemberE(KindForm, 0, 11, {Code().lng(200)}))
                  .append(setMemberE(KindForm, 0, 10, {Code().lng(100)}))
                  .append(setMemberE(KindForm, 0, 13, {Code().lng(0x0000FF)}))  // red
                  .append(setMember(KindForm, 0, 3));
  FormRun run(main, Code());
  run.pump();
  QImage image = run.widget(0)->grab().toImage();
  EXPECT_EQ(image.width(), 200);
  EXPECT_EQ(image.height(), 100);
  EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(255, 0, 0));
  // A pixel the program sets reaches the screen at the next pump.
  run.form(0).raster.setPixel(10, 10, 0x00FF00);
  run.form(0).composite();
  run.pump();
  image = run.widget(0)->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(0, 255, 0));
  EXPECT_EQ(run.form(0).raster.pixel(10, 10), 0x00FF00);
  EXPECT_EQ(run.form(0).raster.pixel(-1, 0), -1);
}

}  // namespace
}  // namespace carrier::test::gui

namespace carrier::test::gui {
namespace {

TEST_F(Forms, ScreenFunctionsAgreeWithTheMetrics) {
  Code main = Code()
                  .print(Code().fn(FnScreenWidth))
                  .print(Code().fn(FnScreenHeight))
                  .print(Code().fn(FnScreenCursor))
                  .append(Code().sub(SubMouseCursor).expr(Code().lng(0x1FFF5)))  // low 16 bits: -11
                  .print(Code().fn(FnScreenCursor));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"1024", "768", "0", "-11"})) << run.run.err();
  EXPECT_EQ(run.rt().metrics.value(0), 1024);
  EXPECT_EQ(run.rt().metrics.value(1), 768);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST_F(Forms, CursorHandlesAreSharedByNumber) {
  // 105 of a stock number is a cursor handle; registered under 5 with
  // SubLoadCursor, number 5 gives the same handle; an unknown number
  // gives the default cursor's; handle 0 removes the registration.
  Code main = Code()
                  .print(Code().fn(FnCursorHandle).expr(Code().lng(-21)))
                  .append(Code()
                              .sub(SubLoadCursor)
                              .expr(Code().lng(5))
                              .expr(Code().fn(FnCursorHandle).expr(Code().lng(-21))))
                  .print(Code().fn(FnCursorHandle).expr(Code().lng(5)))
                  .print(Code().fn(FnCursorHandle).expr(Code().lng(77)))
                  .print(Code().fn(FnCursorHandle).expr(Code().lng(0)))
                  .append(Code().sub(SubLoadCursor).expr(Code().lng(5)).expr(Code().lng(0)))
                  .print(Code().fn(FnCursorHandle).expr(Code().lng(5)));
  FormRun run(main, Code());
  std::string out = run.take();
  std::vector<std::string> got;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n", at);
    got.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(got.size(), 5u) << out << run.run.err();
  int32_t hand = std::stoi(got[0]);
  EXPECT_EQ(run.rt().handles.typeOf(hand), HandleType::Cursor);
  EXPECT_EQ(got[1], got[0]);
  EXPECT_EQ(got[2], got[3]);
  EXPECT_NE(got[2], got[0]);
  EXPECT_EQ(got[4], got[3]);
  EXPECT_EQ(stockCursorHandle(run.rt(), -21), hand);
}

TEST_F(Forms, FormCursorUsesTheCursorTable) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMemberE(KindForm, 0, 42, {Code().lng(0x1FFFD)}))  // -3
                  .print(member(KindForm, 0, 42));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"-3"}));
  EXPECT_EQ(run.widget(0)->cursor().shape(), Qt::CrossCursor);
}

}  // namespace
}  // namespace carrier::test::gui

namespace carrier::test::gui {
namespace {

TEST_F(Forms, DefaultHandlingOfOurOwnWindowsMessages) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(calls::declare(3, 0))
                  .append(calls::assignGlobal(3, 0, Code().lng(0x00434241)))  // "ABC" and a zero
                  .append(setMember(KindForm, 0, 3))
                  .print(Code().fn(FnAddressOf).byte(1).word(0).byte(3));
  FormRun run(main, Code());
  int32_t window = run.form(0).window;
  MessagePump& pump = run.rt().pump;
#ifndef CARRIER_SANITIZED
  // Program-visible addresses fit 32 bits only outside the sanitizer build.
  int32_t address = std::stoi(run.take());
  // WM_SETTEXT sets the caption from a zero-terminated text.
  EXPECT_EQ(pump.send(WindowMessage{window, wm::kSetText, 0, address}), 1);
  EXPECT_EQ(run.form(0).caption, "ABC");
  EXPECT_EQ(run.widget(0)->windowTitle(), QString("ABC"));
  // WM_GETTEXT copies at most wParam - 1 bytes and a zero.
  EXPECT_EQ(pump.send(WindowMessage{window, wm::kGetText, 3, address}), 2);
  char copied[4] = {};
  run.rt().system.memory.read(hostAddress(address), copied, 4);
  EXPECT_EQ(std::string(copied, 4), std::string("AB\0\0", 4));
#endif
  // WM_SYSCOMMAND: minimise and restore change WindowState.
  pump.send(WindowMessage{window, wm::kSysCommand, 0xF020, 0});
  EXPECT_EQ(run.form(0).windowState, 1);
  pump.send(WindowMessage{window, wm::kSysCommand, 0xF120, 0});
  EXPECT_EQ(run.form(0).windowState, 0);
  // WM_CLOSE closes (no close handler: hidden, CloseGuard set).
  pump.send(WindowMessage{window, wm::kClose, 0, 0});
  EXPECT_FALSE(run.form(0).visible);
  EXPECT_TRUE(run.rt().events.closeGuard);
  // A handle that is no window of ours: nothing.
  EXPECT_FALSE(pump.send(WindowMessage{0x7FFFFFF0, wm::kClose, 0, 0}).has_value());
}

TEST_F(Forms, CaptionCrossesTheCodePage) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMemberE(KindForm, 0, 0, {Code().str("caf\xE9")}))
                  .print(member(KindForm, 0, 0));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"caf\xE9"}));
  EXPECT_EQ(run.widget(0)->windowTitle(), QString::fromUtf8("caf\xC3\xA9"));
}

TEST_F(Forms, MdiChildrenLiveInTheFirstMdiFrame) {
  // Form 1 is the frame; forms 2 and 3 attach to it; form 0 stays normal.
  Code main = Code()
                  .append(obj::declareObject(KindForm, 3))
                  .append(setMemberE(KindForm, 1, 18, {Code().lng(2)}))
                  .append(setMemberE(KindForm, 2, 18, {Code().lng(1)}))
                  .append(setMemberE(KindForm, 3, 18, {Code().lng(1)}))
                  .append(setMember(KindForm, 1, 3))
                  .print(member(KindForm, 1, 21))
                  .print(member(KindForm, 0, 21))
                  .append(setMember(KindForm, 1, 23, Code().byte(0)))  // cascade
                  .append(setMember(KindForm, 0, 23, Code().byte(0)))  // not a frame: nothing
                  .append(setMemberE(KindForm, 1, 21, {Code().lng(99)}))
                  .print(Code().str("end"));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"2", "0", "end"})) << run.run.err();
  EXPECT_EQ(run.form(2).mdiFrame, 1);
  EXPECT_EQ(run.form(0).mdiFrame, -1);
}

TEST_F(Forms, MdiChildWithoutFrameStaysTopLevelAndClosesByItsIcons) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMemberE(KindForm, 0, 18, {Code().lng(1)}))
                  .append(setMember(KindForm, 0, 3))
                  .print(member(KindForm, 0, 18));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"1"}));
  EXPECT_EQ(run.form(0).mdiFrame, -1);
  EXPECT_TRUE(run.widget(0)->isWindow());
}

TEST_F(Forms, IconsAreSharedThroughTheCurrentIcon) {
  std::string path = ::testing::TempDir() + "carrier_form.ico";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    const char ico[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0};
    std::fwrite(ico, 1, sizeof ico, f);
    std::fclose(f);
  }
  Code main = Code()
                  .append(obj::declareObject(KindForm, 1))
                  .print(member(KindForm, 1, 7))  // no icon yet: handle 0
                  .append(setMemberE(KindForm, 0, 7, {Code().str(path)}))
                  .print(Code().append(member(KindForm, 0, 7)).lng(0).tok(TokGreater))
                  .append(setMemberE(KindForm, 1, 7, {Code().lng(0)}));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"0", "-1"})) << run.run.err();
  EXPECT_EQ(run.form(1).icon->bytes, run.form(0).icon->bytes);
  EXPECT_NE(run.form(1).icon->handle, 0);
  // A file that is no icon is refused.
  FormRun bad(Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMemberE(KindForm, 0, 7, {Code().str("/etc/hostname")})),
              Code());
  EXPECT_NE(bad.run.err().find("Invalid graphic format"), std::string::npos) << bad.run.err();
  std::remove(path.c_str());
}

TEST_F(Forms, CentredAtTheNextShow) {
  Code main = Code()
                  .append(obj::declareObject(KindForm, 0))
                  .append(setMember(KindForm, 0, 8))
                  .print(member(KindForm, 0, 1))
                  .append(setMember(KindForm, 0, 3))
                  .print(member(KindForm, 0, 1))
                  .print(member(KindForm, 0, 5));
  FormRun run(main, Code());
  EXPECT_EQ(run.take(), lines({"0", "352", "264"}));
}

}  // namespace
}  // namespace carrier::test::gui

namespace carrier::test::gui {
namespace {

// Presses a key in the message box once it is open.
void pressInBoxSoon(Qt::Key key) {
  QTimer::singleShot(60, [key] {
    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, key);
  });
}

TEST_F(Forms, MessageBoxesKeepThePumpRunningAndGiveTheButtonsResult) {
  FormRun run{Code(), Code()};
  WindowSystem& ws = requireWindowSystem(run.rt());
  int ticks = 0;
  int32_t timer = run.rt().pump.setTimer(10, [&ticks] { ++ticks; });
  struct Case {
    uint32_t style;
    Qt::Key key;
    int32_t result;
  } cases[] = {
      {1, Qt::Key_Escape, 2},                 // OK and Cancel: Esc is Cancel
      {0, Qt::Key_Escape, 1},                 // OK alone: Esc is OK
      {4 | 0x100, Qt::Key_Return, 7},         // Yes and No, the second the default: No
      {3 | 0x200 | 0x30, Qt::Key_Return, 2},  // the third of Yes, No, Cancel
  };
  for (const Case& c : cases) {
    pressInBoxSoon(c.key);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ws.messageBox(0, "Title", "Body text", c.style), c.result) << c.style;
    // Headless, the box also says what waits.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Title: Body text\n");
  }
  EXPECT_GT(ticks, 0);
  run.rt().pump.killTimer(timer);
}

}  // namespace
}  // namespace carrier::test::gui

namespace carrier::test::gui {
namespace {

TEST_F(Forms, AnErrorInsideTheModalLoopEndsTheShowAndReachesTheProgram) {
  // A message posted to the modal form asks it to copy its caption to an
  // address the program cannot write: the error ends the show, the form
  // is hidden and the error reaches the statement that showed it.
  Runtime* running = nullptr;
  QTimer::singleShot(30, [&running] {
    if (running == nullptr) return;
    FormObject& f = formAt(*running, 0);
    running->pump.post(WindowMessage{f.window, wm::kGetText, 10, 16});
  });
  Code main = Code().append(obj::declareObject(KindForm, 0)).print(member(KindForm, 0, 4));
  // The Runtime is known once the run starts: the declaration makes it current.
  QTimer::singleShot(0, [&running] { running = currentRuntime(); });
  FormRun run(main, Code());
  EXPECT_NE(run.run.err().find("EAccessViolation"), std::string::npos) << run.run.err();
  EXPECT_FALSE(run.form(0).visible);
  EXPECT_FALSE(run.form(0).modal);
  EXPECT_FALSE(run.widget(0)->isVisible());
}

}  // namespace
}  // namespace carrier::test::gui
