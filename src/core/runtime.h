// The Runtime: every piece of interpreter state of one running program.
// Every routine takes Runtime&; nothing else holds mutable state, so tests
// can run many programs in one process.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/call_state.h"
#include "core/code_stream.h"
#include "core/random_generator.h"
#include "core/record_state.h"
#include "core/stores.h"
#include "platform/stdio.h"
#include "support/stack_guard.h"

namespace carrier {

// Subsystem state, held behind pointers so that a change to a subsystem's
// header does not rebuild the interpreter.
struct SystemState;
class ObjectTables;
class ConsoleHost;
struct Crt;
class PortSpace;
class PrinterOutput;
class Sockets;
class HandleTable;
class MessagePump;
class SystemMetrics;
class Audio;
class Automation;
class WindowSystem;
class SpeakerTone;
class ObjectAccess;
class ExternalCalls;
struct EventState;
struct ApplicationState;
class BlockCache;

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
  int32_t socketWaitMs =
      -1;  // blocking socket calls fail after this long (-1: wait as the system does)
  int32_t socketLimit = -1;       // sockets open at one time (-1: as many as the system gives)
  int64_t stepBudget = -1;        // statements to run before stopping (-1: no limit)
  bool endProcess = true;         // ending "at once" ends the process (else only the run, as the
                                  // terminate statement does: in-process tests and fuzzing)
  bool allowWindowSystem = true;  // graphical statements may load the window system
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
  int32_t resourceCount = 0;                           // resource records found
  CodePosition dataBase = 0;                           // first byte of the data record's body
  CodePosition dataCursor = 0;                         // next data item to read
};

class Runtime {
 public:
  explicit Runtime(HostIo io);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  CodeStream code;                       // the payload and the engine's one cursor
  ProgramImage image;                    // resources and data items
  EvalResult scratch;                    // ScratchResult: where statements evaluate operands
  EvalResult valueA;                     // ValueRegisterA
  EvalResult valueB;                     // ValueRegisterB
  bool valueIsString = false;            // the flag the two value registers share
  char decimalSeparator = '.';           // used by every number/text conversion
  std::vector<std::string> commandLine;  // entry 0 is the program path
  int32_t callDepth = 0;                 // CallDepth: the current call level, 0 in the main stream
  RandomGenerator random;                // the random generator's seed
  Stores stores;        // variable stores, descriptors, CallFrames, control-flow stacks
  RecordStore records;  // the record-instance list and the arrays of records
  CallState calls;      // ArgumentSlots, ReturnStack, FunctionResult, VarArg arrays

 private:
  // The owners of the subsystem state; the references below name them. They
  // are made in the order listed and destroyed in the reverse order: the
  // platform services come before the object tables, so that objects and
  // their peers go first, while the window system, the handle table and the
  // pump they talk to still exist.
  std::unique_ptr<SystemState> systemState_;
  std::unique_ptr<HandleTable> handleTable_;
  std::unique_ptr<MessagePump> messagePump_;
  std::unique_ptr<SystemMetrics> systemMetrics_;
  std::unique_ptr<EventState> eventState_;
  std::unique_ptr<ApplicationState> applicationState_;
  std::unique_ptr<ObjectTables> objectTables_;
  std::unique_ptr<ConsoleHost> consoleHost_;
  std::unique_ptr<Crt> crt_;
  std::unique_ptr<SpeakerTone> speakerTone_;
  std::unique_ptr<PortSpace> ports_;
  std::unique_ptr<PrinterOutput> printer_;
  std::unique_ptr<Sockets> sockets_;

 public:
  SystemState& system;  // checked raw memory, started programs, the directory search

  // Platform services.
  std::unique_ptr<WindowSystem> windows;   // the window system; see windowSystem()
  HandleTable& handles;                    // every window, menu, font, ... handle number
  MessagePump& pump;                       // messages, timers and descriptor watches
  SystemMetrics& metrics;                  // the metrics model (screen size from the window system)
  std::unique_ptr<Audio> audio;            // wave sounds and the speaker tone
  std::unique_ptr<Automation> automation;  // automation servers
  std::exception_ptr pendingEventError;    // an untrapped handler's error, until re-raised
  EventState& events;                      // guards, the last mouse position, the hook, callbacks
  ApplicationState& application;           // the application object: title, hints, help, icon

  ObjectTables& objects;  // object tables, fixed tables, stream and string-list scratch

  HostIo io;               // standard handles
  ConsoleHost& console;    // standard output and input: the screen buffer, terminal and keys
  Crt& crt;                // the console screen unit: text attribute, pages, raw-key mode
  PortSpace& ports;        // I/O ports: the emulated speaker (audio, else the console's bell)
  PrinterOutput& printer;  // the printer text device and its open flag
  Sockets& sockets;        // the program's socket handles and their descriptors

  RuntimePolicy policy;
  int64_t stepsLeft = -1;       // remaining statement budget (-1: unlimited)
  int64_t workPending = 0;      // bulk work not yet charged as a step (core/work_budget.h)
  int32_t evaluationDepth = 0;  // expressions being evaluated, nested in each other
  StackGuard stack;             // native stack left for nested runs

  // Runs translate the byte code into blocks of typed instructions and
  // run those (false: the byte interpreter alone). CARRIER_TRANSLATE=0 in
  // the environment clears it where the Runtime is made.
  bool translate = true;
  std::unique_ptr<BlockCache> blocks;  // the translated blocks by entry position

  // ---- The subsystems behind the interpreter's interfaces, chosen where
  // the Runtime is made; never null.
  std::unique_ptr<ObjectAccess> objectAccess;    // members, element indices, object declarations
  std::unique_ptr<ExternalCalls> externalCalls;  // calls of external libraries

  // Writes everything buffered for the standard handles.
  void flushOutput();

  // The window system in use: the console-only one until a graphical back
  // end is installed into windows.
  WindowSystem& windowSystem();
};

}  // namespace carrier
