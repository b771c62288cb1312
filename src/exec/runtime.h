// The Runtime: every piece of interpreter state of one running program.
// Every routine takes Runtime&; nothing else holds mutable state, so tests
// can run many programs in one process.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builtins/random_generator.h"
#include "console/crt.h"
#include "exec/calls.h"
#include "exec/external_calls.h"
#include "exec/object_access.h"
#include "exec/records.h"
#include "exec/stores.h"
#include "image/code_stream.h"
#include "objects/object_tables.h"
#include "platform/ports.h"
#include "platform/printer.h"
#include "platform/sockets.h"
#include "platform/stdio.h"
#include "platform/terminal/console_host.h"
#include "statements/system.h"
#include "support/stack_guard.h"

namespace carrier {

// An expression's value: a number and a string; the ResultKind says which.
struct EvalResult {
  double number = 0;
  std::string text;
};

// What a run may do to the world outside the process. The engine allows
// everything; the fuzz target and tests narrow it.
struct RuntimePolicy {
  bool allowProcesses = true;  // may start other programs
  bool loopbackOnly = false;   // sockets may reach 127.0.0.0/8 only
  int32_t socketWaitMs = -1;   // blocking socket calls fail after this long (-1: wait as the system does)
  int32_t socketLimit = -1;    // sockets open at one time (-1: as many as the system gives)
  int64_t stepBudget = -1;     // statements to run before stopping (-1: no limit)
};

// The standard handles of a run: the process's own, or strings in tests.
struct HostIo {
  ByteSink* out = nullptr;
  ByteSink* err = nullptr;
  ByteSource* in = nullptr;
};

// The program image's index, built by the loader.
struct ProgramImage {
  static constexpr int kMaxResources = 201;
  std::array<int32_t, kMaxResources> resourceTable{};  // position of each record's length field
  int32_t resourceCount = 0;                            // resource records found
  CodePosition dataBase = 0;                            // first byte of the data record's body
  CodePosition dataCursor = 0;                          // next data item to read
};

class Runtime {
 public:
  explicit Runtime(HostIo io);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  CodeStream code;          // the payload and the engine's one cursor
  ProgramImage image;       // resources and data items
  EvalResult scratch;       // ScratchResult: where statements evaluate operands
  EvalResult valueA;        // ValueRegisterA
  EvalResult valueB;        // ValueRegisterB
  bool valueIsString = false;  // the flag the two value registers share
  char decimalSeparator = '.';  // used by every number/text conversion
  std::vector<std::string> commandLine;  // entry 0 is the program path
  int32_t callDepth = 0;    // CallDepth: the current call level, 0 in the main stream
  RandomGenerator random;   // the random generator's seed
  Stores stores;            // variable stores, descriptors, CallFrames, control-flow stacks
  RecordStore records;      // the record-instance list and the arrays of records
  CallState calls;          // ArgumentSlots, ReturnStack, FunctionResult, VarArg arrays
  SystemState system;       // checked raw memory, started programs, the directory search
  ObjectTables objects;     // object tables, fixed tables, stream and string-list scratch

  HostIo io;                // standard handles
  ConsoleHost console;      // standard output and input: the screen buffer, terminal and keys
  Crt crt;                  // the console screen unit: text attribute, pages, raw-key mode
  PortSpace ports{&console};  // I/O ports: the emulated speaker sounds through the console
  PrinterOutput printer;    // the printer text device and its open flag
  Sockets sockets;          // the program's socket handles and their descriptors

  RuntimePolicy policy;
  int64_t stepsLeft = -1;   // remaining statement budget (-1: unlimited)
  StackGuard stack;         // native stack left for nested runs

  // ---- The subsystems behind the interpreter's interfaces, chosen where
  // the Runtime is made; never null.
  std::unique_ptr<ObjectAccess> objectAccess;    // members, element indices, object declarations
  std::unique_ptr<ExternalCalls> externalCalls;  // calls of external libraries

  // Writes everything buffered for the standard handles.
  void flushOutput();
};

}  // namespace carrier
