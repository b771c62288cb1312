/*
 * Backs the Automation interface where there is no service to reach: create and attach fail before
 * any object number exists, so the calls that take a number have nothing to find.
 */
#include "platform/automation.h"

namespace carrier {
namespace {

class ConsoleAutomation final : public Automation {
 public:
  AutomationResult create(std::string_view, std::string_view) override { return unavailable(); }
  AutomationResult attach(std::string_view) override { return unavailable(); }
  int32_t nameId(int32_t, std::string_view) override { return -1; }
  AutomationResult invoke(int32_t, int32_t, InvokeKind, std::span<const AutomationValue>,
                          AutomationValue& result) override {
    // Clears whatever the caller's value held, so the failed call leaves Empty there and not an
    // earlier result.
    result = AutomationValue{};
    return AutomationResult::of(AutomationStatus::UnknownObject);  // no object was ever made
  }
  bool release(int32_t) override { return false; }

 private:
  static AutomationResult unavailable() {
    return AutomationResult::of(AutomationStatus::ServerUnavailable);
  }
};

}  // namespace

std::unique_ptr<Automation> makeConsoleAutomation() {
  return std::make_unique<ConsoleAutomation>();
}

}  // namespace carrier
