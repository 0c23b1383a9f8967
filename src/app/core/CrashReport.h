#pragma once

// The report a crash leaves for the support desk: a text file in the
// "Crash reports" folder of the user's data folder, named by the time
// (crash-20261214-161503.txt, UTC), written to a temporary name and renamed.
// It holds the time, the program version, the devices connected, what ended
// the program (an exception's type and text, or a signal), the last steps
// of the execution history and the stack, named through libdw.
//
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) is handled on a
// stack of its own, so a stack overflow is caught too. The handler first
// writes the report with glibc's raw frame names, which needs no memory from
// the heap (the heap may be what broke), and puts it in place; a child
// process then writes it again with the names, file and line of each frame,
// and is killed when it does not finish in time. The signal is then raised
// again with its default action, so the program ends with the status the
// signal gives.
//
// Only the main thread has the signal stack: a stack overflow in another
// thread ends the program without a report.
//
// The report is not translated, nor the line on standard error that names
// it: the support desk reads it, and the translator's lock may be what the
// crashed thread held.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace trel {

// Where the fitter's crash reports go by e-mail; the only place it is kept.
inline constexpr const char* kSupportMailAddress = "support@trel-workshop.example";

class TCrashReport {
 public:
  // How long the child that names the frames may take.
  static constexpr int kSymboliseSeconds = 10;
  // How many steps of the execution history a report shows.
  static constexpr std::size_t kHistoryLines = 60;

  // Early in main: the handlers of the fatal signals and their stack, and
  // of std::terminate (an exception that left a thread, or main, is
  // reported as one). Until a folder is set, a report goes to standard
  // error.
  static void Install();
  static void SetProgramVersion(std::string_view Version);
  // The folder the reports go to (created when a report is written).
  static void SetFolder(const std::filesystem::path& Folder);
  // The devices connected, as FormatConnectedDevices gives them; kept in a
  // fixed buffer that the signal handler reads as it is ("none" at first).
  static void SetDevices(std::string_view Text);

  // The "Crash reports" folder of a data folder.
  static std::filesystem::path FolderOf(const std::filesystem::path& DataDir);
  // "crash-YYYYMMDD-HHMMSS.txt" of a time, in UTC.
  static std::string FileName(std::time_t Time);

  // Inside a catch block: writes the report of the exception being handled,
  // with the stack of its throw where that was recorded, else the stack
  // here. Returns the report's path, empty when none could be written (it
  // went to standard error then).
  static std::filesystem::path WriteForCurrentException();
  // Ends the program after a report: its state is unknown, so nothing is
  // saved and no destructor runs; the status is that of SIGABRT.
  [[noreturn]] static void EndProgram();
};

}  // namespace trel
