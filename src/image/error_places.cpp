/*
 * Turns an error's trace into indented report lines, starting with the statement the error escaped
 * from. Each position gets a statement text, from the caller's describe function or else from the
 * opcode tables, then a bracketed source place when the map has entries. A separate environment
 * check tells callers whether to ask for these lines.
 */
#include "image/error_places.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/opcodes.h"

namespace carrier {
namespace {

constexpr int kShownBytes = 12;

std::string where(const SourceMap& map, int64_t position) {
  if (map.empty()) return {};
  std::string place;
  if (int line = map.lineAt(position); line > 0) place = map.file + ":" + std::to_string(line);
  std::string routine = map.routineAt(position);
  if (!place.empty()) place += ", ";
  place += routine.empty() ? "in the main stream" : "in " + routine;
  return "  [" + place + "]";
}

}  // namespace

std::string statementByTables(const CodeStream& code, int64_t position, int64_t end) {
  if (position < 0 || position >= code.size()) return "(outside the payload)";
  const uint8_t* bytes = code.data() + position;
  std::string name;
  // A statement opcode in the last byte has no sub code after it, so it is named as a plain
  // opcode.
  if (bytes[0] == OpStatement && position + 1 < code.size()) {
    const char* sub = subCodeInfo(bytes[1]).name;
    name = sub != nullptr ? sub : "OpStatement " + std::to_string(bytes[1]);
  } else {
    const char* op = opcodeInfo(bytes[0]).name;
    name = op != nullptr ? op : "opcode " + std::to_string(bytes[0]);
  }
  std::string hex;
  int64_t count = std::min<int64_t>(kShownBytes, code.size() - position);
  // An end of -1, the default and also the map's answer for no later statement, sets no limit
  // here.
  if (end > position) count = std::min(count, end - position);
  for (int64_t i = 0; i < count; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02x", bytes[i]);
    hex += digits;
  }
  // Dots mark a cut before the statement's known end: from 10, end 15 shows five bytes without
  // dots, end 30 shows twelve with dots.
  if (position + count < code.size() && position + count != end) hex += " ...";
  return name + " (bytes" + hex + ")";
}

std::string errorPlaces(const CodeStream& code, const EngineError& error,
                        const ErrorPlaces& places) {
  std::string out;
  const auto& trace = error.trace();
  for (size_t i = 0; i < trace.size(); ++i) {
    int64_t at = trace[i];
    std::string statement = places.describe
                                ? places.describe(code, at)
                                : statementByTables(code, at, places.map.nextStatementAfter(at));
    out += std::string(i == 0 ? "  at @" : "  called from @") + std::to_string(at) + ": " +
           statement + where(places.map, at) + "\n";
  }
  if (error.traceOmitted() > 0)
    out += "  ... and " + std::to_string(error.traceOmitted()) + " more call levels\n";
  return out;
}

bool traceRequested() {
  const char* value = std::getenv("CARRIER_TRACE");
  return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

}  // namespace carrier
