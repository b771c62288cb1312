// carrier-run: runs the payload at the end of a program file without
// binding it, the way the engine runs its own payload.
#include <cstring>
#include <iostream>
#include <string>

#include "image/program.h"
#include "platform/files.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "platform/terminal/console_host.h"

namespace {

constexpr const char* kUsage =
    "usage: carrier-run [--] FILE [ARGUMENTS...]\n"
    "\n"
    "Runs the code payload at the end of FILE: a bound program, a program built\n"
    "for Windows, or a payload written by carrier-as --payload. The program sees\n"
    "FILE's absolute path as entry 0 of its command line and ARGUMENTS after it.\n"
    "Options are read only before FILE; '--' ends them.\n"
    "\n"
    "  --help  this text\n";

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  while (first < argc && argv[first][0] == '-' && argv[first][1] != '\0') {
    std::string option = argv[first];
    if (option == "--") {
      ++first;
      break;
    }
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      return 0;
    }
    std::cerr << "carrier-run: unknown option '" << option << "'\n" << kUsage;
    return 2;
  }
  if (first >= argc) {
    std::cerr << "carrier-run: no program file\n" << kUsage;
    return 2;
  }
  std::string file = argv[first];
  carrier::FileHandle probe = carrier::openFile(file, carrier::FileAccess::Read);
  if (!probe.isOpen()) {
    std::cerr << "carrier-run: cannot open '" << file << "': " << std::strerror(probe.error())
              << "\n";
    return 2;
  }
  probe.close();

  carrier::prepareProcess();
  carrier::FdSink out(carrier::kStandardOutputFd);
  carrier::FdSink err(carrier::kStandardErrorFd);
  carrier::FdSource in(carrier::kStandardInputFd);
  carrier::Runtime rt({&out, &err, &in});
  rt.stack.arm(carrier::threadStackEnd());
  if (out.isTerminal()) rt.console.setAutoFlush(true);
  std::string path = carrier::absolutePath(file);
  rt.commandLine.push_back(path);
  for (int i = first + 1; i < argc; ++i) rt.commandLine.emplace_back(argv[i]);
  return carrier::runProgramFile(rt, path);
}
