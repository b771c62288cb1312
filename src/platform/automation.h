// Automation objects: servers started or found by an identifier, their
// member names resolved to numbers, and calls, property reads and property
// writes with values of our own. Texts are program bytes; the back end
// converts them at its edge.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace carrier {

// An argument or result value.
struct AutomationValue {
  enum class Type : uint8_t { Empty, Integer, Double, String, Boolean, Object };
  Type type = Type::Empty;
  int32_t integer = 0;  // Integer, and the object number of Object
  double number = 0;    // Double
  std::string text;     // String: program bytes
  bool flag = false;    // Boolean

  static AutomationValue ofInteger(int32_t v) {
    return make(Type::Integer, [&](auto& x) { x.integer = v; });
  }
  static AutomationValue ofDouble(double v) {
    return make(Type::Double, [&](auto& x) { x.number = v; });
  }
  static AutomationValue ofString(std::string v) {
    return make(Type::String, [&](auto& x) { x.text = std::move(v); });
  }
  static AutomationValue ofBoolean(bool v) {
    return make(Type::Boolean, [&](auto& x) { x.flag = v; });
  }
  static AutomationValue ofObject(int32_t object) {
    return make(Type::Object, [&](auto& x) { x.integer = object; });
  }

 private:
  template <typename Fill>
  static AutomationValue make(Type type, Fill fill) {
    AutomationValue value;
    value.type = type;
    fill(value);
    return value;
  }
};

enum class AutomationStatus : uint8_t {
  Ok,
  ServerUnavailable,  // no automation service to reach (no session bus)
  UnknownServer,      // nothing answers to the identifier
  UnknownObject,      // the object number is not alive
  UnknownName,        // the member number is not the object's
  Failed,             // the server answered with an error; see message
};

struct AutomationResult {
  AutomationStatus status = AutomationStatus::Failed;
  int32_t object = 0;   // create and attach: the new object's number (above 0)
  std::string message;  // the server's own words for Failed, program bytes
  bool ok() const { return status == AutomationStatus::Ok; }
  static AutomationResult of(AutomationStatus status) {
    AutomationResult result;
    result.status = status;
    return result;
  }
};

enum class InvokeKind : uint8_t { Method, PropertyGet, PropertyPut };

class Automation {
 public:
  virtual ~Automation() = default;
  // Starts the server named by identifier (on machine, empty for this one)
  // and gives its object.
  virtual AutomationResult create(std::string_view identifier, std::string_view machine) = 0;
  // The object of a server of that identifier that is already running.
  virtual AutomationResult attach(std::string_view identifier) = 0;
  // The member number of name on object, or -1 when it has none.
  virtual int32_t nameId(int32_t object, std::string_view name) = 0;
  // Calls a method, reads a property or writes one (the last argument is
  // the value written); result receives what came back.
  virtual AutomationResult invoke(int32_t object, int32_t member, InvokeKind kind,
                                  std::span<const AutomationValue> arguments,
                                  AutomationValue& result) = 0;
  // Lets go of an object; false when it was not alive.
  virtual bool release(int32_t object) = 0;
};

// The console-only back end: no automation service exists, so every create
// and attach answers ServerUnavailable; it prints nothing.
std::unique_ptr<Automation> makeConsoleAutomation();

}  // namespace carrier
