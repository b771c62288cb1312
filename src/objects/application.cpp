// Application members. The object index is ignored. Only the icon members
// need the window system; the others are settings of the engine's own.
#include "objects/application.h"

#include <cstring>
#include <span>
#include <vector>

#include "core/numeric.h"
#include "core/runtime.h"
#include "expr/evaluator.h"
#include "objects/event_state.h"
#include "objects/members.h"
#include "objects/window_host.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/message_pump.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_setup.h"
#include "platform/window_system.h"
#include "statements/system.h"
#include "support/errors.h"

namespace carrier {

std::string executableFileName(const Runtime& rt) {
  if (rt.commandLine.empty()) return {};
  const std::string& path = rt.commandLine.front();
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string applicationTitle(const Runtime& rt) {
  if (rt.application.title) return *rt.application.title;
  std::string name = executableFileName(rt);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int32_t applicationWindow(Runtime& rt) {
  ApplicationState& app = rt.application;
  if (app.window == 0) app.window = rt.handles.allocate(HandleType::Window, 0);
  return app.window;
}

namespace {

constexpr uint32_t kSysCommand = 0x0112;  // WM_SYSCOMMAND
constexpr int32_t kScMinimize = 0xF020;   // SC_MINIMIZE
constexpr int32_t kHelpQuit = 2;          // HELP_QUIT: closes help, opens nothing

// The application's icon handle, made on first use; the window system is
// loaded for it.
int32_t applicationIcon(Runtime& rt) {
  requireWindowSystem(rt);
  ApplicationState& app = rt.application;
  if (app.icon == 0) app.icon = rt.handles.allocate(HandleType::Icon, 0);
  return app.icon;
}

}  // namespace

void showHelp(Runtime& rt) {
  const std::string& file = rt.application.helpFile;
  if (file.empty()) return;
  std::string path = hostPath(file);
  if (pathKind(path) != PathKind::RegularFile) return;
  rt.flushOutput();
  if (!rt.policy.allowProcesses) return;
  // An absolute path: a name that starts with "-" is never read as an option.
  rt.system.processes.startArguments({"xdg-open", absolutePath(path)});
}

namespace {

// ---- value forms ----

void readIcon(Runtime& rt, Evaluation& ev, int32_t) {
  int32_t icon = applicationIcon(rt);
  rt.application.currentIcon = icon;
  ev.pushNumber(icon);
}

void readWindow(Runtime& rt, Evaluation& ev, int32_t) {
  ev.pushNumber(applicationWindow(rt));
}

void readExeName(Runtime& rt, Evaluation& ev, int32_t) {
  ev.pushString(executableFileName(rt));
}

void readTitle(Runtime& rt, Evaluation& ev, int32_t) {
  ev.pushString(applicationTitle(rt));
}

template <int32_t ApplicationState::*Field>
void readSetting(Runtime& rt, Evaluation& ev, int32_t) {
  ev.pushNumber(rt.application.*Field);
}

void readHelpFile(Runtime& rt, Evaluation& ev, int32_t) {
  ev.pushString(rt.application.helpFile);
}

void readShowHint(Runtime& rt, Evaluation& ev, int32_t) {
  ev.pushNumber(rt.application.showHint ? 1 : 0);
}

// ---- statement forms ----

// A text loads the icon from that file; a number gives the application's
// icon the image of CurrentIcon.
void writeIcon(Runtime& rt, int32_t) {
  bool isText = evaluateScratch(rt) == kStringResult;
  std::string name = rt.scratch.text;
  int32_t icon = applicationIcon(rt);
  WindowSystem& windows = requireWindowSystem(rt);
  if (!isText) {
    int32_t current = rt.application.currentIcon;
    if (current != 0 && current != icon) windows.copyIcon(current, icon);
    return;
  }
  FileBytes file = readWholeFile(hostPath(name));
  if (file.openFailed) raiseError(ErrorText::CannotOpenFile, name);
  if (file.error != 0) raiseError(ErrorText::ReadError);
  windows.loadIcon(icon, file.bytes);
}

// One byte r: the icon from resource record r of the program image (a
// 4-byte length, then the bytes). A number that names no resource changes
// nothing.
void writeIconResource(Runtime& rt, int32_t) {
  uint8_t resource = rt.code.readByte();
  int32_t icon = applicationIcon(rt);
  const ProgramImage& image = rt.image;
  if (resource >= image.resourceCount) return;
  int64_t position = image.resourceTable[resource];
  const CodeStream& code = rt.code;
  if (position < 0 || position + 4 > code.size()) return;
  int32_t length = 0;
  std::memcpy(&length, code.data() + position, 4);
  if (length < 0 || position + 4 + length > code.size()) return;
  requireWindowSystem(rt).loadIcon(
      icon, std::span<const uint8_t>(code.data() + position + 4, static_cast<size_t>(length)));
}

void writeTitle(Runtime& rt, int32_t) {
  rt.application.title = memberText(rt);
}

template <int32_t ApplicationState::*Field>
void writeSetting(Runtime& rt, int32_t) {
  int32_t value = memberTruncated(rt);
  rt.application.*Field = value;
}

void writeHelpFile(Runtime& rt, int32_t) {
  rt.application.helpFile = memberText(rt);
}

// Ends the process on the spot: output written so far goes out, nothing
// else runs (no shutdown, no close events, no library clean-up). A run
// inside another process (tests, fuzzing) ends as the terminate statement
// ends it.
void terminateNow(Runtime& rt, int32_t) {
  try {
    rt.flushOutput();
  } catch (const EngineError&) {
  }
  if (!rt.policy.endProcess) throw ProgramExit{0};
  exitProcessNow(0);
}

// Minimises every window the forms have made, as the system command does.
void minimize(Runtime& rt, int32_t) {
  rt.application.minimized = true;
  std::vector<int32_t> windows;
  for (const auto& [form, window] : rt.events.formWindows) windows.push_back(window);
  for (int32_t window : windows) rt.pump.send(WindowMessage{window, kSysCommand, kScMinimize, 0});
}

void helpCommand(Runtime& rt, int32_t) {
  int32_t command = memberTruncated(rt);
  memberTruncated(rt);  // the command's data: the viewer opens the file as a whole
  if (command != kHelpQuit) showHelp(rt);
}

void helpContext(Runtime& rt, int32_t) {
  memberTruncated(rt);
  showHelp(rt);
}

void helpTopic(Runtime& rt, int32_t) {
  memberText(rt);
  showHelp(rt);
}

void writeShowHint(Runtime& rt, int32_t) {
  int32_t value = memberTruncated(rt);
  rt.application.showHint = (value & 0xFF) != 0;
}

using A = ApplicationState;

// clang-format off
constexpr MemberRow kRows[] = {
    {.code = 0, .name = "icon", .read = readIcon, .readOperands = "", .write = writeIcon, .writeOperands = "E"},
    {.code = 1, .name = "icon resource", .write = writeIconResource, .writeOperands = "b"},
    {.code = 2, .name = "window handle", .read = readWindow, .readOperands = ""},
    {.code = 3, .name = "exe name", .read = readExeName, .readOperands = ""},
    {.code = 4, .name = "title", .read = readTitle, .readOperands = "", .write = writeTitle, .writeOperands = "E"},
    {.code = 5, .name = "hint color", .read = readSetting<&A::hintColor>, .readOperands = "", .write = writeSetting<&A::hintColor>, .writeOperands = "E"},
    {.code = 6, .name = "hint hide pause", .read = readSetting<&A::hintHidePause>, .readOperands = "", .write = writeSetting<&A::hintHidePause>, .writeOperands = "E"},
    {.code = 7, .name = "hint pause", .read = readSetting<&A::hintPause>, .readOperands = "", .write = writeSetting<&A::hintPause>, .writeOperands = "E"},
    {.code = 8, .name = "hint short pause", .read = readSetting<&A::hintShortPause>, .readOperands = "", .write = writeSetting<&A::hintShortPause>, .writeOperands = "E"},
    {.code = 9, .name = "help file", .read = readHelpFile, .readOperands = "", .write = writeHelpFile, .writeOperands = "E"},
    {.code = 10, .name = "terminate", .write = terminateNow, .writeOperands = ""},
    {.code = 11, .name = "minimize", .write = minimize, .writeOperands = ""},
    {.code = 12, .name = "help command", .write = helpCommand, .writeOperands = "EE"},
    {.code = 13, .name = "help context", .write = helpContext, .writeOperands = "E"},
    {.code = 14, .name = "help topic", .write = helpTopic, .writeOperands = "E"},
    {.code = 15, .name = "show hint", .read = readShowHint, .readOperands = "", .write = writeShowHint, .writeOperands = "E"},
};
// clang-format on

}  // namespace

constexpr MemberTable applicationMembers{kRows};
static_assert(applicationMembers.valid());

}  // namespace carrier
