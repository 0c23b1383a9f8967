// A program that crashes on purpose, the way the window program would: it
// sets up the crash report as main.cpp does and then, from a timer's event
// handler, throws (throw), lets an exception leave a worker thread (thread),
// raises SIGSEGV (signal), writes through a bad pointer (fault) or overflows
// its stack (overflow).
// Usage: trel_crash_child MODE FOLDER

#include <QTimer>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/core/CrashReport.h"
#include "app/core/ExecutionHistory.h"
#include "ui/window/CrashSafeApplication.h"

namespace {

[[gnu::noinline]] void ThrowFromTheTimer() {
  throw std::runtime_error("a reading arrived that no page expects");
}

[[gnu::noinline]] void ThrowFromAWorker() { throw std::out_of_range("no such cylinder: 9"); }

[[gnu::noinline]] void RaiseFromTheTimer() { std::raise(SIGSEGV); }

[[gnu::noinline]] void WriteThroughABadPointer() {
  // Far from null, so that the sanitizers' null check lets it through to
  // the processor's fault.
  *reinterpret_cast<volatile int*>(std::uintptr_t{4096}) = 1;
}

// The volatile frame and the sum after the call keep the recursion from
// becoming a loop. The stack ends long before the depth could turn negative.
[[gnu::noinline]] int Recurse(int Depth) {
  if (Depth < 0) return 0;
  volatile char frame[512];
  frame[0] = static_cast<char>(Depth);
  return Recurse(Depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trel_crash_child throw|thread|signal|fault|overflow FOLDER\n");
    return 2;
  }
  const std::string mode = argv[1];
  trel::TCrashReport::Install();
  trel::TCrashReport::SetProgramVersion("Trel Workshop - 9.8.7 (crash test)");
  trel::TCrashReport::SetFolder(argv[2]);
  trel::TCrashReport::SetDevices("gas ECU Trel VESK - 4.4K r3 (1.2 r3); OBD adapter none");
  trel::LogCall("CrashChild", "the window is up");
  trel::LogCall("CrashChild", "the timer fires next");
  trel::ui::TCrashSafeApplication app(argc, argv);
  QTimer::singleShot(0, &app, [mode] {
    if (mode == "throw") ThrowFromTheTimer();
    if (mode == "thread") std::thread(&ThrowFromAWorker).join();
    if (mode == "signal") RaiseFromTheTimer();
    if (mode == "fault") WriteThroughABadPointer();
    if (mode == "overflow") Recurse(0);
  });
  QTimer::singleShot(5000, &app, [] { QApplication::exit(3); });
  return app.exec();
}
