// Engine-bug assertions. A failed ASSERT is a defect of carrier itself, never
// of the program being run: program errors are EngineError exceptions.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ASSERT(cond, msg)                                                                         \
  do {                                                                                            \
    if (!(cond)) {                                                                                \
      std::fprintf(stderr, "carrier: assertion failed: %s (%s) at %s:%d\n", msg, #cond, __FILE__, \
                   __LINE__);                                                                     \
      std::abort();                                                                               \
    }                                                                                             \
  } while (0)

#define UNREACHABLE() ASSERT(false, "unreachable code reached")
