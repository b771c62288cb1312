// The place of an error that ends a program, for people: the statement it
// escaped from and the chain of calls that led there, with source lines
// when a source map is at hand. Reported only when asked for (CARRIER_TRACE=1,
// carrier-run --where); the standard report is unchanged without it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/code_stream.h"
#include "image/source_map.h"
#include "support/errors.h"

namespace carrier {

struct ErrorPlaces {
  SourceMap map;
  // The text of the statement at a payload position; when empty, the
  // statement's name from the vocabulary tables and its first bytes.
  std::function<std::string(const CodeStream& code, int64_t position)> describe;
};

// The lines that follow "Exception CLASS: MESSAGE", each ending in '\n':
//   "  at @57: SubPrint (TokVariable 0 7) 0  [prog.cas:12, in f]"
//   "  called from @31: SubCall 0 f  [prog.cas:5]"
std::string errorPlaces(const CodeStream& code, const EngineError& error,
                        const ErrorPlaces& places);

// The statement's name and its first bytes in hex (at most up to end when
// end is past position), from the tables alone.
std::string statementByTables(const CodeStream& code, int64_t position, int64_t end = -1);

// True when the environment asks for the places (CARRIER_TRACE set to
// anything but empty or "0").
bool traceRequested();

}  // namespace carrier
