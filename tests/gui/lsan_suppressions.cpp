// Qt and fontconfig keep process-wide caches to the end of the process by
// design (the QApplication lives as long as the plug-in); the leak checker
// of the sanitizer build is told so, and checks everything else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\n"
         "leak:libcarrier-qt.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\n";
}
