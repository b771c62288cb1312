// Runs form programs on the Qt plug-in in this process and finds the
// widgets of their windows, for the graphical tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QWidget>
#include <string>

#include "calls_support.h"
#include "core/object_kinds.h"
#include "objects/forms.h"
#include "objects/window_host.h"
#include "objects_support.h"
#include "platform/message_pump.h"

namespace carrier::test::gui {

using namespace test::calls;
// A handler body at a label.
inline Code handlerBody(const std::string& name, const Code& statements) {
  return calls::body(name, statements);
}
using obj::member;
using obj::setMember;
using obj::setMemberE;

// The widget the plug-in made for a window handle.
inline QWidget* widgetOf(int32_t window) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->property("carrierWindow").toInt() == window) return w;
  return nullptr;
}

// A mouse move with no button and no modifier.
inline void moveMouse(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// Loads the plug-in once (so that QApplication exists before a test starts
// its own timers) and registers one font for stable metrics.
inline void startWindowSystem() {
  static bool started = false;
  if (started) return;
  started = true;
  StringSink out, err;
  StringSource in;
  Runtime rt{HostIo{&out, &err, &in}};
  requireWindowSystem(rt);
  QFontDatabase::addApplicationFont(CARRIER_TEST_FONT);
}

// A handler-position operand: the 4-byte position of a label.
inline Code handler(const std::string& label) {
  return Code().positionOf(label);
}
// A member statement binding a handler.
inline Code bind(uint16_t form, uint8_t code, const std::string& label) {
  return setMember(KindForm, form, code, handler(label));
}
// Prints number slots 0 .. count-1 of the running handler, one a line.
inline Code printNumbers(int count) {
  Code c;
  for (int k = 0; k < count; ++k) c.print(param(3, static_cast<uint8_t>(k)));
  return c;
}

// A program: its main statements end with OpEndBlock, the handler bodies
// follow; the Runtime stays for events after the main stream ended.
class FormRun {
 public:
  FormRun(const Code& main, const Code& bodies)
      : run(Code().append(main).op(OpEndBlock).append(bodies)) {}
  Runtime& rt() { return run.rt; }
  FormObject& form(int32_t index) { return formAt(run.rt, index); }
  QWidget* widget(int32_t index) { return widgetOf(form(index).window); }
  // What the program printed since the last call.
  std::string take() {
    run.rt.flushOutput();
    std::string all = run.outSink.text.substr(seen_);
    seen_ = run.outSink.text.size();
    return all;
  }
  // Lets Qt and the pump run for a moment (exposes and paints come in
  // more than one pass).
  void pump() {
    for (int k = 0; k < 5; ++k) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      run.rt.pump.processPending();
    }
  }
  KeptRun run;

 private:
  size_t seen_ = 0;
};

inline std::string lines(std::initializer_list<std::string> items) {
  std::string out;
  for (const std::string& s : items) out += s + "\r\n";
  return out;
}

}  // namespace carrier::test::gui
