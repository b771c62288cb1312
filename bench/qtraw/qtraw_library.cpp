// The Qt side of qtraw: a QApplication with a private argv and one widget.
#include <QApplication>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int qtrawStart() {
  static int argc = 1;
  static char name[] = "qtraw";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);
  auto* widget = new QWidget();
  widget->resize(304, 201);
  (void)app;
  return widget->width() > 0 ? 1 : 0;
}
