// The message boxes and message dialogs: the show-message, message-box and
// message-dialog statements and functions 48 and 49. Each shows a modal
// dialog through the window system (events run while it is open) unless
// CARRIER_DIALOG_ANSWERS answers it at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace carrier {

class Runtime;
struct Evaluation;

// The next scripted answer for a dialog with these buttons, if the
// environment scripts one: a number that names one of the buttons, or the
// default button for "default" and for any other entry.
std::optional<int32_t> scriptedAnswer(Runtime& rt, const std::vector<int32_t>& buttons,
                                      int32_t defaultButton);

// A message box with the Win32 style bits (button set, icon, default
// button): the number of the button pressed (IDOK 1 ... IDNO 7), 0 when the
// style names no button set.
int32_t showMessageBox(Runtime& rt, const std::string& text, const std::string& caption,
                       uint32_t style);

// A message dialog of the type (0 warning, 1 error, 2 information, 3
// confirmation, anything else the application title and no icon) with the
// button bits: the modal result of the button pressed, as 16 bits.
int32_t showMessageDialog(Runtime& rt, const std::string& text, int32_t type, int32_t buttons,
                          int32_t helpContext);

void execShowMessage(Runtime& rt);                  // E text
void execMessageBox(Runtime& rt);                   // E text, E caption, E flags
void execMessageDialog(Runtime& rt);                // E text, E type, E buttons, E help context
void fnMessageBox(Runtime& rt, Evaluation& ev);     // E text, E caption, E flags
void fnMessageDialog(Runtime& rt, Evaluation& ev);  // E text, E type, E buttons, E help

}  // namespace carrier
