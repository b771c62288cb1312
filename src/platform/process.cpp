#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/paths.h"

extern char** environ;

namespace carrier {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The program name: up to the first blank outside quotes; quotes only group.
size_t readProgramName(std::string_view line, size_t at, std::string& name) {
  bool quoted = false;
  while (at < line.size() && (quoted || !isBlank(line[at]))) {
    if (line[at] == '"')
      quoted = !quoted;
    else
      name += line[at];
    ++at;
  }
  return at;
}

// The arguments after the program name, by the backslash and quote rules.
void splitArguments(std::string_view line, size_t at, std::vector<std::string>& out) {
  for (;;) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at >= line.size()) return;
    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !isBlank(line[at]))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
      if (at < line.size() && line[at] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument += '"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
          argument += '"';  // "" inside a group
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else if (backslashes > 0) {
        argument.append(backslashes, '\\');
      } else {
        argument += line[at++];
      }
    }
    out.push_back(std::move(argument));
  }
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool hasWindowsSuffix(std::string_view name) {
  if (name.size() < 5 || name[name.size() - 4] != '.') return false;
  std::string suffix(name.substr(name.size() - 3));
  for (char& c : suffix) c = static_cast<char>(c | 0x20);
  return suffix == "exe" || suffix == "com" || suffix == "bat" || suffix == "cmd";
}

// Resets the signals the engine may ignore or catch, and the signal mask,
// so the child starts as any program started from a shell.
void prepareSignals(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU,
                  SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGWINCH, SIGCONT})
    sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
  commandLine = commandLine.substr(0, commandLine.find('\0'));
  std::vector<std::string> out;
  size_t at = 0;
  while (at < commandLine.size() && isBlank(commandLine[at])) ++at;
  if (at >= commandLine.size()) return out;
  std::string name;
  at = readProgramName(commandLine, at, name);
  out.push_back(std::move(name));
  splitArguments(commandLine, at, out);
  return out;
}

std::string findProgram(std::string_view name) {
  std::string path = hostPath(name);
  if (path.empty()) return {};
  std::vector<std::string> candidates{path};
  if (hasWindowsSuffix(path)) candidates.push_back(path.substr(0, path.size() - 4));
  if (path.find('/') != std::string::npos) {
    for (const std::string& candidate : candidates)
      if (isExecutableFile(candidate)) return candidate;
    return {};
  }
  // The current directory first, as Windows looks there, then PATH.
  std::vector<std::string> directories{"."};
  if (const char* searchPath = std::getenv("PATH")) {
    std::string_view rest = searchPath;
    for (;;) {
      size_t colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      directories.emplace_back(entry.empty() ? "." : entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const std::string& directory : directories)
    for (const std::string& candidate : candidates) {
      std::string full = directory + "/" + candidate;
      if (isExecutableFile(full)) return full;
    }
  return {};
}

int processId() {
  return static_cast<int>(::getpid());
}

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void pauseMilliseconds(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void exitProcessNow(int status) {
  ::_exit(status);
}

int standardHandleFd(int32_t handle) {
  switch (handle) {
    case kStdInputHandle: return 0;
    case kStdOutputHandle: return 1;
    case kStdErrorHandle: return 2;
    default: return -1;
  }
}

int32_t ProcessTable::start(std::string_view commandLine) {
  reap();
  commandLine = commandLine.substr(0, commandLine.find('\0'));
  std::vector<std::string> arguments = splitCommandLine(commandLine);
  if (arguments.empty() || arguments[0].empty()) return 0;
  std::string program = findProgram(arguments[0]);
  if (program.empty()) {
    // An unquoted name with blanks ("C:\Program Files\x.exe a"): longer and
    // longer prefixes of the line are tried as the program name.
    size_t start = commandLine.find_first_not_of(" \t");
    if (commandLine[start] != '"') {
      for (size_t blank = commandLine.find_first_of(" \t", start);
           blank != std::string_view::npos && program.empty();
           blank = commandLine.find_first_of(" \t", blank + 1)) {
        size_t end = commandLine.find_first_of(" \t", blank + 1);
        std::string_view name =
            commandLine.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.find('"') != std::string_view::npos) break;
        program = findProgram(name);
        if (!program.empty()) {
          arguments.assign(1, std::string(name));
          if (end != std::string_view::npos) splitArguments(commandLine, end, arguments);
        }
      }
    }
    if (program.empty()) return 0;
  }
  return spawn(program, arguments);
}

int32_t ProcessTable::startArguments(std::vector<std::string> arguments) {
  reap();
  if (arguments.empty() || arguments[0].empty()) return 0;
  std::string program = findProgram(arguments[0]);
  if (program.empty()) return 0;
  return spawn(program, arguments);
}

int32_t ProcessTable::spawn(const std::string& program, std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no inherited handles
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  prepareSignals(attributes);
  pid_t pid = 0;
  int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return 0;
  ChildProcess child;
  child.handle = nextHandle_;
  child.pid = pid;
  nextHandle_ = nextHandle_ >= 0x7FFFFFF0 ? 0x100 : nextHandle_ + 4;
  children_.push_back(child);
  return child.handle;
}

ChildProcess* ProcessTable::lookup(int32_t handle) {
  for (ChildProcess& child : children_)
    if (child.handle == handle) return &child;
  return nullptr;
}

int ProcessTable::wait(int32_t handle) {
  ChildProcess* child = lookup(handle);
  if (child == nullptr) return -1;
  while (!child->ended) {
    int status = 0;
    pid_t got = ::waitpid(child->pid, &status, 0);
    if (got == child->pid) {
      child->ended = true;
      child->exitCode = exitCodeOf(status);
    } else if (got < 0 && errno != EINTR) {
      child->ended = true;  // collected elsewhere: nothing left to wait for
    }
  }
  return child->exitCode;
}

const ChildProcess* ProcessTable::find(int32_t handle) {
  reap();
  return lookup(handle);
}

void ProcessTable::reap() {
  for (ChildProcess& child : children_) {
    if (child.ended) continue;
    int status = 0;
    pid_t got = ::waitpid(child.pid, &status, WNOHANG);
    if (got == child.pid) {
      child.ended = true;
      child.exitCode = exitCodeOf(status);
    } else if (got < 0 && errno == ECHILD) {
      child.ended = true;
    }
  }
}

}  // namespace carrier
