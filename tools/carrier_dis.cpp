// carrier-dis: shows the payload of a program file as assembler text.
#include <cstdio>
#include <iostream>
#include <string>

#include "asm/disassembler.h"
#include "asm/program_file.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "usage: carrier-dis FILE [-o OUT] [--positions] [--bare]\n"
    "\n"
    "Shows the code payload at the end of FILE (a bound program, a program built\n"
    "for Windows, or a payload written by carrier-as --payload) as assembler text.\n"
    "carrier-as turns the text back into the same payload, byte for byte.\n"
    "\n"
    "  -o OUT       write the text to OUT instead of standard output\n"
    "  --positions  end each line with a comment giving its payload position\n"
    "  --bare       FILE holds payload bytes only, without the 4-byte trailer\n"
    "  --version    the version\n"
    "  --help       this text\n";

int usageError(const std::string& message) {
  std::cerr << "carrier-dis: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  bool bare = false;
  carrier::tools::DisassembleOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << "carrier-dis " << carrier::tools::kVersion << "\n";
      return 0;
    } else if (arg == "-o") {
      if (i + 1 >= argc) return usageError("-o needs a value");
      output = argv[++i];
    } else if (arg == "--positions") {
      options.positions = true;
    } else if (arg == "--bare") {
      bare = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + arg + "'");
    } else if (input.empty()) {
      input = arg;
    } else {
      return usageError("more than one input file");
    }
  }
  if (input.empty()) return usageError("no input file");

  try {
    std::vector<uint8_t> file = carrier::tools::readWholeFile(input == "-" ? "/dev/stdin" : input);
    std::vector<uint8_t> payload = bare ? file : carrier::tools::payloadOf(file, input);
    std::string text = carrier::tools::disassemble(payload, options);
    if (output.empty() || output == "-") {
      if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
          std::fflush(stdout) != 0)
        throw carrier::tools::ToolError("cannot write standard output");
    } else {
      carrier::tools::writeWholeFile(output, std::vector<uint8_t>(text.begin(), text.end()), false);
    }
  } catch (const carrier::tools::ToolError& error) {
    std::cerr << "carrier-dis: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
