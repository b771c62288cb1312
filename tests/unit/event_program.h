// A program whose main stream runs its setup and ends, with named handlers
// after it that the tests run as events, after the program's own run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calls_support.h"
#include "exec/events.h"
#include "objects_support.h"

namespace carrier::test {

// The main stream of a payload starts at this position.
constexpr CodePosition kEventMainStart = 5;

// A program whose main stream runs setup and ends; named handlers follow
// it, run by the events under test or from the test itself.
class EventProgram {
 public:
  EventProgram(const Code& setup, const std::vector<std::pair<std::string, Code>>& handlers) {
    Code code = Code().append(setup).op(OpEndBlock);
    for (const auto& [name, statements] : handlers) {
      positions_[name] = kEventMainStart + static_cast<CodePosition>(code.size());
      code.append(calls::body(name, statements));
    }
    run_ = std::make_unique<obj::Program>(code);
  }
  Runtime& rt() { return run_->rt; }
  int status() const { return run_->status; }
  std::string err() const { return run_->err(); }
  std::string out() {
    run_->rt.flushOutput();
    return run_->out();
  }
  CodePosition position(const std::string& name) const { return positions_.at(name); }
  // Runs a handler as an event with no arguments.
  bool call(const std::string& name) {
    return dispatchEvent(rt(), position(name), {}, EventMode::Trapped);
  }

 private:
  std::map<std::string, CodePosition> positions_;
  std::unique_ptr<obj::Program> run_;
};

}  // namespace carrier::test
