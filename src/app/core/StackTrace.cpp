#include "app/core/StackTrace.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace trel {
namespace {

// A C++ symbol as written in the source; anything else as it is.
std::string Demangled(const char* Name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(Name, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(Name);
}

// The modules of this very process, read from /proc/self/maps, with the
// debug information found beside them or in /usr/lib/debug.
class TProcessSymbols {
 public:
  TProcessSymbols() : FDwfl(dwfl_begin(&kCallbacks)) {
    if (!FDwfl) return;
    if (dwfl_linux_proc_report(FDwfl, ::getpid()) != 0 ||
        dwfl_report_end(FDwfl, nullptr, nullptr) != 0) {
      dwfl_end(FDwfl);
      FDwfl = nullptr;
    }
  }
  ~TProcessSymbols() {
    if (FDwfl) dwfl_end(FDwfl);
  }
  TProcessSymbols(const TProcessSymbols&) = delete;
  TProcessSymbols& operator=(const TProcessSymbols&) = delete;

  std::string Describe(Dwarf_Addr Address) const {
    Dwfl_Module* module = FDwfl ? dwfl_addrmodule(FDwfl, Address) : nullptr;
    if (!module) return "";
    std::string text;
    if (const char* name = dwfl_module_addrname(module, Address)) text += Demangled(name);
    int line = 0;
    const char* file = nullptr;
    if (Dwfl_Line* source = dwfl_module_getsrc(module, Address))
      file = dwfl_lineinfo(source, nullptr, &line, nullptr, nullptr, nullptr);
    if (file) text += " at " + std::string(file) + ":" + std::to_string(line);
    const char* moduleName =
        dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (moduleName) text += std::string(" (") + moduleName + ")";
    return text;
  }

 private:
  static inline char* FDebugInfoPath = nullptr;
  static inline const Dwfl_Callbacks kCallbacks = {
      .find_elf = dwfl_linux_proc_find_elf,
      .find_debuginfo = dwfl_standard_find_debuginfo,
      .section_address = nullptr,
      .debuginfo_path = &FDebugInfoPath,
  };
  Dwfl* FDwfl;
};

}  // namespace

TStackTrace TStackTrace::Capture(int Skip) {
  TStackTrace trace;
  std::array<void*, kMaxFrames> frames{};
  const int count = ::backtrace(frames.data(), kMaxFrames);
  // The frames of backtrace itself (one more where a sanitizer intercepts
  // it) and of this function end where the caller's return address is.
  const void* caller = __builtin_return_address(0);
  int first = 0;
  while (first < count && frames[first] != caller) ++first;
  if (first == count) first = 0;
  for (int i = first + Skip; i < count; ++i) trace.FFrames[trace.FCount++] = frames[i];
  return trace;
}

void TStackTrace::Prepare() {
  std::array<void*, 2> frames{};
  ::backtrace(frames.data(), static_cast<int>(frames.size()));
}

std::string TStackTrace::Symbolised() const {
  const TProcessSymbols symbols;
  std::string text;
  for (int i = 0; i < FCount; ++i) {
    // A return address points behind its call, which may already be the
    // next line or function: the call itself is one byte before.
    const auto address = reinterpret_cast<Dwarf_Addr>(FFrames[i]);
    char head[48];
    std::snprintf(head, sizeof head, "#%-2d 0x%016llx ", i,
                  static_cast<unsigned long long>(address));
    text += head + symbols.Describe(address - 1) + "\n";
  }
  return text;
}

void TStackTrace::WriteRaw(int Fd) const { ::backtrace_symbols_fd(FFrames.data(), FCount, Fd); }

}  // namespace trel
