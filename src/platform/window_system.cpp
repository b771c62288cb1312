#include "platform/window_system.h"

#include <algorithm>

namespace carrier {
namespace {

class ConsoleWindowSystem final : public WindowSystem {
 public:
  bool hasCapability(WindowCapability) const override { return false; }

  bool createWindow(int32_t, const WindowSpec&) override { return false; }
  bool destroyWindow(int32_t) override { return false; }
  bool showWindow(int32_t) override { return false; }
  bool hideWindow(int32_t) override { return false; }
  bool setBounds(int32_t, const WindowBounds&) override { return false; }
  bool setCaption(int32_t, std::string_view) override { return false; }
  bool invalidate(int32_t, const std::optional<WindowRect>&) override { return false; }

  bool createMenu(int32_t, bool) override { return false; }
  bool destroyMenu(int32_t) override { return false; }
  bool insertMenuItem(int32_t, int32_t, const MenuItemSpec&) override { return false; }
  bool attachMenu(int32_t, int32_t) override { return false; }

  int32_t messageBox(int32_t, std::string_view, std::string_view, uint32_t) override { return 0; }

  std::optional<ScreenInfo> screen() const override { return std::nullopt; }

  bool setClipboardText(std::string_view) override { return false; }
  std::optional<std::string> clipboardText() override { return std::nullopt; }
  std::vector<uint32_t> clipboardFormats() override { return {}; }

  std::vector<std::string> printerNames() override { return {}; }
  int32_t defaultPrinter() override { return -1; }
};

}  // namespace

int32_t WindowSystem::messageDialog(const MessageDialogSpec& spec) {
  // The message-box button sets (MB_OK 0 ... MB_RETRYCANCEL 5), by result.
  static const std::vector<int32_t> kSets[] = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}};
  std::vector<int32_t> shown;
  for (int32_t button : spec.buttons)
    if (button != MessageDialogSpec::kHelpButton) shown.push_back(button);
  for (uint32_t set = 0; set < std::size(kSets); ++set) {
    const std::vector<int32_t>& buttons = kSets[set];
    if (!std::is_permutation(buttons.begin(), buttons.end(), shown.begin(), shown.end())) continue;
    uint32_t style = set;
    switch (spec.icon) {
      case MessageDialogSpec::Icon::Error: style |= 0x10; break;
      case MessageDialogSpec::Icon::Question: style |= 0x20; break;
      case MessageDialogSpec::Icon::Warning: style |= 0x30; break;
      case MessageDialogSpec::Icon::Information: style |= 0x40; break;
      case MessageDialogSpec::Icon::None: break;
    }
    auto at = std::find(buttons.begin(), buttons.end(), spec.defaultButton);
    if (at != buttons.end()) style |= static_cast<uint32_t>(at - buttons.begin()) << 8;
    return messageBox(spec.owner, spec.caption, spec.text, style);
  }
  return 0;
}

std::unique_ptr<WindowSystem> makeConsoleWindowSystem() {
  return std::make_unique<ConsoleWindowSystem>();
}

}  // namespace carrier
