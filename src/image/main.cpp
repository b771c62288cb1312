// The engine executable: runs the payload bound to its own file.
#include <unistd.h>

#include "image/program.h"
#include "platform/process_setup.h"
#include "platform/terminal/console_host.h"

int main(int argc, char** argv) {
  carrier::prepareProcess();
  carrier::FdSink out(STDOUT_FILENO);
  carrier::FdSink err(STDERR_FILENO);
  carrier::FdSource in(STDIN_FILENO);
  carrier::Runtime rt({&out, &err, &in});
  rt.stack.arm();
  if (isatty(STDOUT_FILENO)) rt.console.setAutoFlush(true);
  std::string self = carrier::ownExecutablePath();
  rt.commandLine.push_back(self);
  for (int i = 1; i < argc; ++i) rt.commandLine.emplace_back(argv[i]);
  // CARRIER_TRACE=1 adds the place of an error that ends the program to its
  // report, with source lines from the map carrier-as -g wrote beside it.
  if (carrier::traceRequested()) {
    carrier::ErrorPlaces places;
    places.map = carrier::readSourceMap(self + ".map");
    return carrier::runProgramFile(rt, self, &places);
  }
  return carrier::runProgramFile(rt, self);
}
