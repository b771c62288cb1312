// carrier-as: assembles a text program into a code payload, and with -o
// binds it to the engine as an executable program.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "asm/assembler.h"
#include "asm/program_file.h"
#include "asm/reference.h"
#include "image/source_map.h"
#include "platform/stdio.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "usage: carrier-as FILE.cas [-o PROGRAM] [--payload OUT] [--engine PATH] [-g]\n"
    "       carrier-as --reference\n"
    "\n"
    "Assembles the text form of a program (docs/assembler.md) into a code payload.\n"
    "\n"
    "  -o PROGRAM     bind: the engine, then the payload, then its 4-byte length,\n"
    "                 written as an executable program\n"
    "  --payload OUT  write the bare payload and its 4-byte length to OUT\n"
    "                 (carrier-run and carrier-dis read it; '-' is standard output)\n"
    "  --engine PATH  the engine to bind (default: 'carrier' beside carrier-as)\n"
    "  -g             also write a source map beside each output (OUT.map): the\n"
    "                 payload position, source line and labels of every statement,\n"
    "                 read by CARRIER_TRACE=1 and carrier-run --where\n"
    "  --reference    write the reference of every statement, token, function,\n"
    "                 object kind and member (docs/reference.md) to standard output\n"
    "  --version      the version\n"
    "  --help         this text\n"
    "\n"
    "Every payload ends with a pad byte, because the engine never executes a\n"
    "payload's last byte; the directive .exact leaves it out.\n"
    "\n"
    "Without -o and --payload the bare payload goes to standard output.\n"
    "FILE may be '-' for standard input.\n";

int usageError(const std::string& message) {
  std::cerr << "carrier-as: " << message << "\n" << kUsage;
  return 2;
}

void writeOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool executable) {
  if (path == "-") {
    if (carrier::FdSink(carrier::kStandardOutputFd).isTerminal())
      throw carrier::tools::ToolError(
          "will not write a payload to a terminal; use -o or --payload");
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
      throw carrier::tools::ToolError(std::string("cannot write standard output: ") +
                                      std::strerror(errno));
    return;
  }
  carrier::tools::writeWholeFile(path, bytes, executable);
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, program, payloadOut, engine;
  bool sourceMap = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* option) -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (arg == "--version") {
        std::cout << "carrier-as " << carrier::tools::kVersion << "\n";
        return 0;
      } else if (arg == "--reference") {
        std::string text = carrier::tools::referenceText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
      } else if (arg == "-g") {
        sourceMap = true;
      } else if (arg == "-o") {
        program = value("-o");
      } else if (arg == "--payload") {
        payloadOut = value("--payload");
      } else if (arg == "--engine") {
        engine = value("--engine");
      } else if (arg.size() > 1 && arg[0] == '-') {
        return usageError("unknown option '" + arg + "'");
      } else if (input.empty()) {
        input = arg;
      } else {
        return usageError("more than one input file");
      }
    } catch (const std::invalid_argument& error) {
      return usageError(error.what());
    }
  }
  if (input.empty()) return usageError("no input file");
  if (sourceMap && program.empty() && (payloadOut.empty() || payloadOut == "-"))
    return usageError("-g writes the map beside an output file: give -o or --payload");

  try {
    std::vector<uint8_t> source =
        carrier::tools::readWholeFile(input == "-" ? "/dev/stdin" : input);
    std::string directory = ".";
    if (size_t slash = input.rfind('/'); slash != std::string::npos)
      directory = input.substr(0, slash);
    std::string sourceName = input == "-" ? "<stdin>" : input;
    carrier::tools::Assembly assembly = carrier::tools::assembleProgram(
        std::string(source.begin(), source.end()), sourceName, directory);
    for (const std::string& warning : assembly.warnings) std::cerr << warning << "\n";
    const std::vector<uint8_t>& payload = assembly.payload;
    std::vector<uint8_t> map;
    if (sourceMap) {
      carrier::SourceMap entries;
      entries.file = sourceName;
      for (const auto& label : assembly.labels)
        entries.labels.push_back({label.position, label.name, label.routine});
      for (const auto& line : assembly.lines) entries.lines.push_back({line.position, line.line});
      std::string text = entries.text();
      map.assign(text.begin(), text.end());
    }

    if (!program.empty()) {
      if (engine.empty()) engine = carrier::tools::ownDirectory() + "/carrier";
      std::vector<uint8_t> engineBytes = carrier::tools::readWholeFile(engine);
      writeOutput(program, carrier::tools::bindProgram(engineBytes, payload), true);
      if (sourceMap) writeOutput(program + ".map", map, false);
    }
    if (!payloadOut.empty()) {
      writeOutput(payloadOut, carrier::tools::withTrailer(payload), false);
      if (sourceMap && payloadOut != "-") writeOutput(payloadOut + ".map", map, false);
    }
    if (program.empty() && payloadOut.empty())
      writeOutput("-", carrier::tools::withTrailer(payload), false);
  } catch (const carrier::tools::AsmError& error) {
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const carrier::tools::ToolError& error) {
    std::cerr << "carrier-as: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
