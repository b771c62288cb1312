// Loading a program image and running it from start to end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "image/error_places.h"

namespace carrier {

// Reads the payload named by the 4-byte trailer at the end of the file.
// Returns false for an empty payload (trailer 0). A missing or unreadable
// file, a trailer larger than the file or a payload cut short raise
// "Stream read error".
bool readPayloadFile(const std::string& path, std::vector<uint8_t>& payload);

// Puts the payload into the CodeStream and indexes its records: skipped
// records, resources, the data record. Returns true when a main statement
// stream follows (the position test before running).
bool loadPayload(Runtime& rt, std::vector<uint8_t> payload);

// Runs the loaded main stream, then shutdown; reports an escaping error as
// "Exception CLASS: MESSAGE" on standard error, followed by the error's
// places when places is given. Returns the exit status.
int runLoadedProgram(Runtime& rt, bool runMainStream, const ErrorPlaces* places = nullptr);

// The whole life of a bound program: read the payload from the file, index
// it, run it. Returns the process exit status.
int runProgramFile(Runtime& rt, const std::string& path, const ErrorPlaces* places = nullptr);

// Releases what the program holds: the printer output, then the output
// buffers. Not run when an error ends the program.
void shutdown(Runtime& rt);

}  // namespace carrier
