// carrier-run: runs the payload at the end of a program file without
// binding it, the way the engine runs its own payload.
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "asm/disassembler.h"
#include "asm/program_check.h"
#include "image/error_places.h"
#include "image/program.h"
#include "image/source_map.h"
#include "platform/files.h"
#include "platform/process_setup.h"
#include "platform/stdio.h"
#include "platform/terminal/console_host.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "usage: carrier-run [--] FILE [ARGUMENTS...]\n"
    "\n"
    "Runs the code payload at the end of FILE: a bound program, a program built\n"
    "for Windows, or a payload written by carrier-as --payload. The program sees\n"
    "FILE's absolute path as entry 0 of its command line and ARGUMENTS after it.\n"
    "Options are read only before FILE; '--' ends them.\n"
    "\n"
    "FILE is checked first: a file without a payload trailer, one whose payload\n"
    "does not fit, or one whose payload follows no executable is not run\n"
    "(exit status 2).\n"
    "\n"
    "  --where    when an error ends the program, also show where: the payload\n"
    "             position, the statement, the chain of calls, and with the map\n"
    "             of carrier-as -g (FILE.map) the source lines (CARRIER_TRACE=1\n"
    "             does the same)\n"
    "  --version  the version\n"
    "  --help     this text\n";

// The disassembled statement at a payload position: the text of the
// disassembler's line for it, made once from the code as it is now.
// Labels the disassembler names L<position> are shown by their source
// names when the map has them.
class StatementTexts {
 public:
  explicit StatementTexts(const carrier::SourceMap* map) : map_(map) {}

  std::string operator()(const carrier::CodeStream& code, int64_t position) {
    if (lines_.empty()) {
      std::vector<uint8_t> payload(code.data(), code.data() + code.size());
      std::istringstream text(carrier::tools::disassemble(payload, {.positions = true}));
      std::string line;
      while (std::getline(text, line)) {
        size_t mark = line.rfind("  ; @");
        if (mark == std::string::npos) continue;
        size_t start = line.find_first_not_of(' ');
        lines_[std::stoll(line.substr(mark + 5))] = sourceLabels(line.substr(start, mark - start));
      }
    }
    auto found = lines_.find(position);
    return found != lines_.end() ? found->second : carrier::statementByTables(code, position);
  }

 private:
  std::string sourceLabels(const std::string& text) const {
    std::string word, out;
    // Strings may hold spaces: words are only replaced outside quotes.
    bool quoted = false;
    for (size_t at = 0; at < text.size();) {
      size_t end = at;
      while (end < text.size() && (quoted || (text[end] != ' ' && text[end] != ')' &&
                                              text[end] != ']' && text[end] != '}'))) {
        if (text[end] == '"' && (end == 0 || text[end - 1] != '\\')) quoted = !quoted;
        ++end;
      }
      word = text.substr(at, end - at);
      if (map_ != nullptr && word.size() > 1 && word[0] == 'L' &&
          word.find_first_not_of("0123456789", 1) == std::string::npos) {
        std::string name = map_->labelAt(std::stoll(word.substr(1)));
        if (!name.empty()) word = name;
      }
      out += word;
      if (end < text.size()) out += text[end];
      at = end + 1;
    }
    return out;
  }

  const carrier::SourceMap* map_;
  std::map<int64_t, std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool where = carrier::traceRequested();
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
    if (option == "--version") {
      std::cout << "carrier-run " << carrier::tools::kVersion << "\n";
      return 0;
    }
    if (option == "--where") {
      where = true;
      ++first;
      continue;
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
  if (std::string problem = carrier::tools::checkProgramFile(file); !problem.empty()) {
    std::cerr << "carrier-run: " << problem << "\n";
    return 2;
  }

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
  if (where) {
    carrier::ErrorPlaces places;
    places.map = carrier::readSourceMap(path + ".map");
    places.describe = StatementTexts(&places.map);
    return carrier::runProgramFile(rt, path, &places);
  }
  return carrier::runProgramFile(rt, path);
}
