#pragma once

// The return addresses of a thread's stack at one moment (glibc's
// backtrace), kept in a fixed array so that a crash handler can take them
// without allocating, and named later through libdw: the function, and the
// source file and line where the program's debug information has them.

#include <array>
#include <string>

namespace trel {

class TStackTrace {
 public:
  static constexpr int kMaxFrames = 64;

  // The caller's stack from the caller outwards, without its innermost Skip
  // frames.
  [[gnu::noinline]] static TStackTrace Capture(int Skip = 0);
  // backtrace() loads the unwinder on its first use, which allocates: done
  // once early, a signal handler's first trace does not.
  static void Prepare();

  int Count() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  void* Frame(int Index) const { return FFrames[Index]; }

  // One line per frame: "#3 0x... Function at file:line (module)"; what
  // libdw cannot name is left out of its line. Allocates.
  std::string Symbolised() const;
  // The frames with glibc's own names (module, symbol and offset), written
  // straight to a file descriptor without allocating.
  void WriteRaw(int Fd) const;

 private:
  std::array<void*, kMaxFrames> FFrames{};
  int FCount = 0;
};

}  // namespace trel
