// Dialogs. The engine decides every button, default and answer; the window
// system only shows them. Texts go out as zero-terminated copies (a text
// ends at its first zero byte). Output written so far goes out before a
// dialog opens, and an untrapped handler's error left while it was open is
// raised after it closes.
#include "objects/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "builtins/arguments.h"
#include "core/numeric.h"
#include "core/runtime.h"
#include "exec/events.h"
#include "expr/evaluator.h"
#include "objects/application.h"
#include "objects/window_host.h"
#include "platform/window_system.h"

namespace carrier {
namespace {

constexpr int32_t kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7,
                  kAll = 8;

// The message-box button sets MB_OK 0 ... MB_RETRYCANCEL 5, in the order
// shown.
const std::vector<int32_t> kBoxSets[] = {
    {kOk},       {kOk, kCancel},   {kAbort, kRetry, kIgnore}, {kYes, kNo, kCancel},
    {kYes, kNo}, {kRetry, kCancel}};

std::string zeroTerminated(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

void readAnswers(DialogAnswers& answers) {
  answers.read = true;
  const char* value = std::getenv("CARRIER_DIALOG_ANSWERS");
  if (value == nullptr || *value == '\0') return;
  std::string list = value;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(',', start);
    answers.entries.push_back(trimmed(list.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// The number an entry names, when it is a whole decimal number.
std::optional<int32_t> entryNumber(const std::string& entry) {
  if (entry.empty() || entry.size() > 10) return std::nullopt;
  size_t at = entry[0] == '-' || entry[0] == '+' ? 1 : 0;
  if (at == entry.size()) return std::nullopt;
  for (size_t k = at; k < entry.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(entry[k]))) return std::nullopt;
  long long number = std::atoll(entry.c_str());
  if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(number);
}

// Before a dialog: operands are read; what was printed goes out first.
void beforeDialog(Runtime& rt) {
  rt.flushOutput();
}

int32_t afterDialog(Runtime& rt, int32_t result) {
  raisePendingEvent(rt);
  return result;
}

}  // namespace

std::optional<int32_t> scriptedAnswer(Runtime& rt, const std::vector<int32_t>& buttons,
                                      int32_t defaultButton) {
  DialogAnswers& answers = rt.application.dialogAnswers;
  if (!answers.read) readAnswers(answers);
  if (answers.entries.empty()) return std::nullopt;
  const std::string& entry = answers.entries[std::min(answers.next, answers.entries.size() - 1)];
  if (answers.next < answers.entries.size()) ++answers.next;
  std::optional<int32_t> number = entryNumber(entry);
  // NOTE: an entry that names no button of this dialog (or is no number)
  // presses the default button: a script cannot make a dialog give a
  // result it could not give.
  if (number && std::find(buttons.begin(), buttons.end(), *number) != buttons.end()) return *number;
  return defaultButton;
}

int32_t showMessageBox(Runtime& rt, const std::string& text, const std::string& caption,
                       uint32_t style) {
  beforeDialog(rt);
  uint32_t set = style & 0xF;
  // NOTE: a style that names no button set (above MB_RETRYCANCEL) shows
  // nothing and gives 0, as a failed message box does.
  if (set >= std::size(kBoxSets)) return 0;
  const std::vector<int32_t>& buttons = kBoxSets[set];
  size_t defaultIndex = (style >> 8) & 0xF;
  int32_t defaultButton = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
  if (std::optional<int32_t> answer = scriptedAnswer(rt, buttons, defaultButton)) return *answer;
  WindowSystem& windows = requireWindowSystem(rt);
  int32_t result = windows.messageBox(0, zeroTerminated(caption), zeroTerminated(text), style);
  return afterDialog(rt, result);
}

int32_t showMessageDialog(Runtime& rt, const std::string& text, int32_t type, int32_t bits,
                          int32_t helpContext) {
  beforeDialog(rt);
  MessageDialogRequest request;
  request.text = zeroTerminated(text);
  using Icon = MessageDialogRequest::Icon;
  switch (type) {
    case 0:
      request.caption = "Warning";
      request.icon = Icon::Warning;
      break;
    case 1:
      request.caption = "Error";
      request.icon = Icon::Error;
      break;
    case 2:
      request.caption = "Information";
      request.icon = Icon::Information;
      break;
    case 3:
      request.caption = "Confirm";
      request.icon = Icon::Question;
      break;
    default:
      request.caption = zeroTerminated(applicationTitle(rt));
      request.icon = Icon::None;
      break;
  }
  // The buttons in the order the dialog shows them, Help last.
  struct Bit {
    int32_t bit;
    int32_t button;
  };
  static constexpr Bit kOrder[] = {
      {1, kYes},      {2, kNo},     {4, kOk},
      {8, kCancel},   {32, kAbort}, {64, kRetry},
      {128, kIgnore}, {256, kAll},  {16, MessageDialogRequest::kHelpButton}};
  for (const Bit& b : kOrder)
    if ((bits & b.bit) != 0) request.buttons.push_back(b.button);
  // NOTE: bits that name no closing button (0, or Help alone, or only
  // unknown bits) show OK alone: a dialog nobody could close would hang.
  auto closing = [&](int32_t button) { return button != MessageDialogRequest::kHelpButton; };
  if (std::none_of(request.buttons.begin(), request.buttons.end(), closing))
    request.buttons.insert(request.buttons.begin(), kOk);
  auto has = [&](int32_t button) {
    return std::find(request.buttons.begin(), request.buttons.end(), button) !=
           request.buttons.end();
  };
  request.defaultButton = has(kOk) ? kOk : has(kYes) ? kYes : request.buttons.front();
  request.escapeButton = has(kCancel) ? kCancel : has(kNo) ? kNo : has(kOk) ? kOk : 0;
  std::vector<int32_t> closingButtons;
  for (int32_t button : request.buttons)
    if (closing(button)) closingButtons.push_back(button);
  int32_t result;
  if (std::optional<int32_t> answer = scriptedAnswer(rt, closingButtons, request.defaultButton)) {
    result = *answer;
  } else {
    // Help shows the help file and leaves the dialog open.
    (void)helpContext;
    request.help = [&rt] { showHelp(rt); };
    result = afterDialog(rt, requireWindowSystem(rt).messageDialog(request));
  }
  return static_cast<uint16_t>(result);
}

void execShowMessage(Runtime& rt) {
  std::string text = textArgument(rt);
  showMessageBox(rt, text, applicationTitle(rt), 0);
}

void execMessageBox(Runtime& rt) {
  std::string text = textArgument(rt);
  std::string caption = textArgument(rt);
  int32_t flags = truncatedArgument(rt);
  showMessageBox(rt, text, caption, static_cast<uint32_t>(flags));
}

void execMessageDialog(Runtime& rt) {
  std::string text = textArgument(rt);
  int32_t type = roundedArgument(rt);
  int32_t buttons = roundedArgument(rt);
  int32_t help = roundedArgument(rt);
  showMessageDialog(rt, text, type, buttons, help);
}

void fnMessageBox(Runtime& rt, Evaluation& ev) {
  std::string text = textArgument(rt);
  std::string caption = textArgument(rt);
  int32_t flags = truncatedArgument(rt);
  ev.pushNumber(showMessageBox(rt, text, caption, static_cast<uint32_t>(flags)));
}

void fnMessageDialog(Runtime& rt, Evaluation& ev) {
  std::string text = textArgument(rt);
  int32_t type = roundedArgument(rt);
  int32_t buttons = roundedArgument(rt);
  int32_t help = roundedArgument(rt);
  ev.pushNumber(showMessageDialog(rt, text, type, buttons, help));
}

}  // namespace carrier
