#pragma once

// Where an exception was thrown. Every throw of the program passes through
// __cxa_throw, which is taken over here: it keeps the stack of the latest
// throw of each thread, with the thrown object's address, and hands on to
// the next __cxa_throw in the search order (the sanitizers' interceptor or
// the C++ runtime's own). A handler that catches an exception can ask for
// the stack of exactly that object; a throw the runtime made inside its own
// library, or a rethrown copy, is not recorded, and the handler is told so.

#include "app/core/StackTrace.h"

namespace trel {

// The stack of the latest throw of this thread if it threw Object (the
// address of the complete thrown object, dynamic_cast<const void*>), else
// nullptr.
const TStackTrace* ThrowTraceOf(const void* Object);

}  // namespace trel
