#pragma once

// Where an exception was thrown. Every throw expression, the C++ library's
// own throws included, passes through __cxa_throw, which the program
// defines here and so takes over: it keeps the stack of the latest throw of
// each thread, with the thrown object's address, and hands on to the next
// __cxa_throw in the search order (the sanitizers' interceptor or the C++
// runtime's own). A rethrow does not come through here, so the stack stays
// that of the first throw. A handler asks for the stack of exactly the
// object it caught: any other object (a later throw of the same thread, an
// exception carried over from another thread) gives none.

#include "app/core/StackTrace.h"

namespace trel {

// The stack of the latest throw of this thread if it threw Object (the
// address of the complete thrown object, dynamic_cast<const void*>), else
// nullptr.
const TStackTrace* ThrowTraceOf(const void* Object);

}  // namespace trel
