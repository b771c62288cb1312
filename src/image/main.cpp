// The engine executable: runs the payload bound to its own file.
#include "image/program.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "platform/terminal/console_host.h"

int main(int argc, char** argv) {
  carrier::prepareProcess();
  carrier::FdSink out(carrier::kStandardOutputFd);
  carrier::FdSink err(carrier::kStandardErrorFd);
  carrier::FdSource in(carrier::kStandardInputFd);
  carrier::Runtime rt({&out, &err, &in});
  rt.stack.arm(carrier::threadStackEnd());
  if (out.isTerminal()) rt.console.setAutoFlush(true);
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
