// Subroutine and function calls: the ArgumentSlots, the ReturnStack, the
// FunctionResult, the variable-argument arrays and the call protocol that
// call statements, call tokens and event handlers share.
//
// A call writes its arguments into area CallDepth of the ArgumentSlots,
// pushes the position to come back to, raises CallDepth and runs a nested
// executor at target + 4; the callee reads its parameters from area
// CallDepth - 1 and leaves with a return statement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/call_state.h"
#include "core/code_stream.h"
#include "core/stores.h"

namespace carrier {

class Runtime;
struct Evaluation;

// Reads n argument items at the cursor and collects them; returns the mark
// to hand to openCallLevel. Reference items are resolved now (passed-on
// references read the caller's descriptors, element references their
// subscripts); value items are evaluated now.
size_t readArgumentItems(Runtime& rt, int count);

// Reads a marker-led expression list (m E m E ... 11) of a variable-argument
// call and collects the values; returns the mark for openCallLevel.
size_t readVarArgList(Runtime& rt);

// Opens a call level: writes the items collected since mark into area
// CallDepth (or into the VarArg arrays), pushes returnTo onto the
// ReturnStack, raises CallDepth, grows the slots, runs the executor at
// target + 4 and sets the cursor back to returnTo. When an error escapes
// the callee, CallDepth, the ReturnStack and the cursor are put back as they
// were before the call, so that a caller that catches it (an event
// boundary) continues on a consistent level.
void openCallLevel(Runtime& rt, CodePosition target, CodePosition returnTo, size_t mark);

// Opens a call level whose arguments the caller wrote into area CallDepth
// itself (event handlers and callbacks); the cursor position now is the
// position to come back to.
void runHandler(Runtime& rt, CodePosition target);

// Statement handlers.
void execCall(Runtime& rt);                  // SubCall: b n, p target, items, post-call check
void execCallAddress(Runtime& rt);           // SubCallAddress: b n, E target, items
void execCallVarArgs(Runtime& rt);           // SubCallVarArgs: b, p target, L
void execCallAddressVarArgs(Runtime& rt);    // SubCallAddressVarArgs: b, E target, L
void execSetResult(Runtime& rt);             // OpSetResult: E
void execReturn(Runtime& rt);                // OpReturn
void execExitCall(Runtime& rt);              // SubExitCall
void execAssignParameter(Runtime& rt);       // OpAssignParameter: b kind, the kind's form
void execCallExternal(Runtime& rt);          // SubCallExternal: procedure record, post-call check
void execCallExternalFunction(Runtime& rt);  // SubCallExternalFunction: function record, check

// The element index of an array element from the subscripts at the cursor
// (a count byte n, then n expressions; a count of 0 still reads one): the
// sum over descriptor d in floating point, truncated once. The object
// system's elementIndex chooses the descriptor.
int32_t readElementIndex(Runtime& rt, const ArrayDescriptor& d);

}  // namespace carrier
