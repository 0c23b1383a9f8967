#include "app/core/ThrowTrace.h"

#include <dlfcn.h>

#include <cstdlib>
#include <typeinfo>

namespace trel {
namespace {

struct TLatestThrow {
  const void* Object = nullptr;
  TStackTrace Trace;
};

// Plain data: a thread's first throw makes it without allocating.
thread_local TLatestThrow GLatestThrow;

using TCxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

TCxaThrow NextCxaThrow() {
  static const auto next = reinterpret_cast<TCxaThrow>(::dlsym(RTLD_NEXT, "__cxa_throw"));
  return next;
}

}  // namespace

const TStackTrace* ThrowTraceOf(const void* Object) {
  if (!Object || GLatestThrow.Object != Object) return nullptr;
  return &GLatestThrow.Trace;
}

}  // namespace trel

extern "C" {

// The C++ runtime's entry point of every throw expression.
[[noreturn]] void __cxa_throw(void* Object, std::type_info* Type, void (*Destroy)(void*)) {
  trel::GLatestThrow.Object = Object;
  trel::GLatestThrow.Trace = trel::TStackTrace::Capture();
  const trel::TCxaThrow next = trel::NextCxaThrow();
  // Without the runtime's own there is no way to throw at all.
  if (!next) std::abort();
  next(Object, Type, Destroy);
  __builtin_unreachable();
}
}
