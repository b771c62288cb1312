// The application object (KindApplication, a singleton): its window
// handle, icon, title, hint settings, help file and the members that end
// or minimise the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/member_table.h"

namespace carrier {

class Runtime;

// The scripted dialog answers of CARRIER_DIALOG_ANSWERS, read at the first
// dialog: entries consumed in order, the last one answering every dialog
// after the queue runs out.
struct DialogAnswers {
  bool read = false;
  std::vector<std::string> entries;
  size_t next = 0;
};

// The settings of the application object; everything the program has not
// written reads as its default.
struct ApplicationState {
  static constexpr int32_t kDefaultHintColor = -2147483624;  // clInfoBk
  static constexpr int32_t kDefaultHintHidePause = 2500;
  static constexpr int32_t kDefaultHintPause = 500;
  static constexpr int32_t kDefaultHintShortPause = 50;

  int32_t window = 0;  // the application's own window handle, made on first read
  int32_t icon = 0;    // the handle of the application's Icon, made on first use
  // The icon CurrentIcon refers to (0: the engine's own, empty one).
  int32_t currentIcon = 0;
  std::optional<std::string> title;  // none: the executable's name without its extension
  int32_t hintColor = kDefaultHintColor;
  int32_t hintHidePause = kDefaultHintHidePause;
  int32_t hintPause = kDefaultHintPause;
  int32_t hintShortPause = kDefaultHintShortPause;
  std::string helpFile;
  bool showHint = true;
  bool minimized = false;  // set by the minimise member
  DialogAnswers dialogAnswers;
};

// The running executable's file name without its directory, as it is.
std::string executableFileName(const Runtime& rt);
// The application title: the one written, else the executable's file name
// without its extension. Dialogs use it as their caption.
std::string applicationTitle(const Runtime& rt);
// The application's window handle (allocated on first use).
int32_t applicationWindow(Runtime& rt);

// Opens the help file with the desktop's viewer when it exists; nothing
// otherwise, or when the run may not start programs.
void showHelp(Runtime& rt);

extern const MemberTable applicationMembers;

}  // namespace carrier
