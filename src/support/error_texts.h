// Every fixed error text the engine raises, once, with the platform class it
// is raised as. Programs and tests compare these texts byte for byte.
//
// A text's placeholders take the raise site's arguments in order: %d an
// integer in decimal, %s a text, %08X an integer in upper-case hexadecimal
// padded to eight digits. AnyClass marks a text that several classes share;
// its raise site names the class.
#pragma once

// X(name, class, format)
// clang-format off
#define CARRIER_ERROR_TEXTS(X)                                                                     \
  X(IoError, EInOutError, "I/O error %d")                                                          \
  X(ListIndex, AnyClass, "List index out of bounds (%d)")                                          \
  X(ReadError, EReadError, "Stream read error")                                                    \
  X(WriteError, EWriteError, "Stream write error")                                                 \
  X(CannotOpenFile, EFOpenError, "Cannot open file %s")                                            \
  X(CannotCreateFile, EFCreateError, "Cannot create file %s")                                      \
  X(StreamExpansion, EStreamError, "Out of memory while expanding memory stream")                  \
  X(SortedListOperation, EStringListError, "Operation not allowed on sorted string list")          \
  X(DuplicateString, EStringListError, "String list does not allow duplicates")                    \
  X(TooManyDimensions, EListError, "Array with more than 5 dimensions")                            \
  X(TooManyResources, EReadError, "Program image holds more than 201 resources")                   \
  X(InvalidOp, EInvalidOp, "Invalid floating point operation")                                     \
  X(ZeroDivide, EZeroDivide, "Floating point division by zero")                                    \
  X(Overflow, EOverflow, "Floating point overflow")                                                \
  X(DivByZero, EDivByZero, "Division by zero")                                                     \
  X(IntOverflow, EIntOverflow, "Integer overflow")                                                 \
  X(InvalidArgument, EInvalidArgument, "Invalid argument")                                         \
  X(NotAFloat, EConvertError, "'%s' is not a valid floating point value")                          \
  X(InvalidNumberBase, EConvertError, "Invalid number base %d")                                    \
  X(InvalidFormat, EConvertError, "Format '%s' invalid or incompatible with argument")             \
  X(AccessViolation, EAccessViolation, "Access violation at address 00000000. %s of address %08X") \
  X(Privileged, EPrivilege, "Privileged instruction")                                              \
  X(InvalidCast, EInvalidCast, "Invalid class typecast")                                           \
  X(NoDefaultPrinter, EPrinter, "There is no default printer currently selected")                  \
  X(StackOverflow, EStackOverflow, "Stack overflow")                                               \
  X(OutOfMemory, EOutOfMemory, "Out of memory")                                                    \
  X(AddressTooWide, EOutOfResources, "Memory address does not fit 32 bits")                        \
  X(NoExternalCalls, EExternalError, "External library calls are not available")
// clang-format on
