// Shared pieces of the file and system tests: a runner whose Runtime stays
// for inspection (and may be allowed to start processes), a fresh temporary
// working directory, and one-line statement and function forms.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/functions.h"
#include "core/opcodes.h"
#include "core/runtime.h"
#include "core/tokens.h"
#include "image/program.h"
#include "payload_builder.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "statements/system.h"

namespace carrier::test::sys {

struct RunSettings {
  bool allowProcesses = false;
  std::vector<std::string> arguments;
  int64_t memoryLimit = 0;     // the stores' budget in bytes; 0 keeps the default
  bool foreignWrites = false;  // raw writes may reach any writable memory
  bool windowSystem = true;    // graphical statements may load the window system
};

inline RunSettings processesAllowed() {
  RunSettings settings;
  settings.allowProcesses = true;
  return settings;
}
inline RunSettings withArguments(std::vector<std::string> arguments) {
  RunSettings settings;
  settings.arguments = std::move(arguments);
  return settings;
}

// Runs a payload's main stream (ended for you) on a Runtime kept afterwards.
class Program {
 public:
  Program(Payload payload, const Code& statements, RunSettings settings = {}) {
    rt.stack.arm(threadStackEnd());
    rt.policy.allowProcesses = settings.allowProcesses;
    rt.policy.endProcess = false;  // ending at once ends the run, not the test
    if (settings.memoryLimit > 0) rt.stores.budget.limit = settings.memoryLimit;
    rt.system.memory.allowForeignWrites(settings.foreignWrites);
    rt.policy.allowWindowSystem = settings.windowSystem;
    rt.policy.stepBudget = 1'000'000;
    rt.stepsLeft = 1'000'000;
    rt.commandLine.push_back("/test/program");
    for (const std::string& argument : settings.arguments) rt.commandLine.push_back(argument);
    Code main;
    main.append(statements).byte(OpEndBlock).byte(0);
    bool runMain = loadPayload(rt, payload.main(main).build());
    status = runLoadedProgram(rt, runMain);
    rt.flushOutput();
  }
  Program(const Code& statements, RunSettings settings = {})
      : Program(Payload(), statements, settings) {}

  const std::string& out() const { return outSink.text; }
  const std::string& err() const { return errSink.text; }

  StringSink outSink;
  StringSink errSink;
  StringSource inSource;
  Runtime rt{HostIo{&outSink, &errSink, &inSource}};
  int status = 0;
};

// A function call: TokFunction, the code, each argument as an expression.
inline Code call(uint8_t function, std::initializer_list<Code> arguments = {}) {
  Code code;
  code.fn(function);
  for (const Code& argument : arguments) code.expr(argument);
  return code;
}
inline Code text(std::string_view value) {
  return Code().str(value);
}
inline Code number(double value) {
  return Code().num(value);
}

// A statement with expression operands.
inline Code statement(uint8_t subcode, std::initializer_list<Code> operands = {}) {
  Code code;
  code.sub(subcode);
  for (const Code& operand : operands) code.expr(operand);
  return code;
}
// Prints one value and ends the line.
inline Code show(const Code& value) {
  return Code().print(value);
}

// Every test runs in a fresh temporary directory, made the current one,
// and removed with all its content afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    previous_ = previous;
    char pattern[] = "/tmp/carrier-system-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    ::nftw(
        dir_.c_str(),
        [](const char* path, const struct stat*, int, FTW*) {
          ::chmod(path, 0700);
          return ::remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }
  // Writes a file (relative to the temporary directory).
  void writeFile(const std::string& name, const std::string& content) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  }
  std::string readFile(const std::string& name) {
    std::string content;
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
    ::close(fd);
    return content;
  }
  bool exists(const std::string& name) {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
  }
  std::string cwd() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
  }

  std::string dir_;
  std::string previous_;
};

}  // namespace carrier::test::sys
