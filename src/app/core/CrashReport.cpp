#include "app/core/CrashReport.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>

#include "app/core/ExecutionHistory.h"
#include "app/core/StackTrace.h"
#include "app/core/ThrowTrace.h"
#include "app/files/AtomicFileWriter.h"

namespace trel {
namespace {

// A text of fixed size, built without the heap; what does not fit is cut.
template <std::size_t N>
class TFixedText {
 public:
  TFixedText& Add(std::string_view Text) {
    const std::size_t count = std::min(Text.size(), N - 1 - FLength);
    std::memcpy(FText.data() + FLength, Text.data(), count);
    FLength += count;
    FText[FLength] = '\0';
    return *this;
  }
  // Decimal, with leading zeros up to Width digits.
  TFixedText& AddNumber(unsigned long long Value, int Width = 1) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + Value % 10);
      Value /= 10;
    } while (Value != 0 || count < Width);
    while (count > 0) Add(std::string_view(&digits[--count], 1));
    return *this;
  }
  TFixedText& AddHex(std::uintptr_t Value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    Add("0x");
    for (int shift = static_cast<int>(sizeof Value * 8) - 4; shift >= 0; shift -= 4)
      Add(std::string_view(&kDigits[(Value >> shift) & 0xf], 1));
    return *this;
  }
  void Clear() {
    FLength = 0;
    FText[0] = '\0';
  }
  const char* Chars() const { return FText.data(); }
  std::string_view View() const { return {FText.data(), FLength}; }
  bool Empty() const { return FLength == 0; }

 private:
  std::array<char, N> FText{};
  std::size_t FLength = 0;
};

using TPathText = TFixedText<4200>;

// Where a report's text goes: a file descriptor on the signal path, a
// string otherwise.
class TReportSink {
 public:
  virtual ~TReportSink() = default;
  virtual void Put(std::string_view Text) = 0;
  virtual void PutFrames(const TStackTrace& Trace) = 0;
};

class TFdSink : public TReportSink {
 public:
  // Symbolise: the frames' names through libdw (allocates), else glibc's.
  TFdSink(int Fd, bool Symbolise) : FFd(Fd), FSymbolise(Symbolise) {}
  void Put(std::string_view Text) override {
    while (!Text.empty()) {
      const ssize_t written = ::write(FFd, Text.data(), Text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      Text.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void PutFrames(const TStackTrace& Trace) override {
    if (FSymbolise)
      Put(Trace.Symbolised());
    else
      Trace.WriteRaw(FFd);
  }

 private:
  int FFd;
  bool FSymbolise;
};

class TStringSink : public TReportSink {
 public:
  void Put(std::string_view Text) override { FText += Text; }
  void PutFrames(const TStackTrace& Trace) override { FText += Trace.Symbolised(); }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
};

// What the signal handler reads: filled in before any crash, never freed.
struct TCrashState {
  TPathText Folder;
  TFixedText<256> Version;
  // Written in turn, so that the one a handler reads is never the one being
  // changed (unless the devices change twice during the crash).
  std::array<TFixedText<512>, 2> Devices;
  std::atomic<int> ActiveDevices{0};
  // The thread that is writing a report (its id), 0 while none is.
  std::atomic<pid_t> HandlingThread{0};
};

TCrashState GState;

// Large enough for the unwinder, the sanitizers' frames and the fork.
alignas(16) char GSignalStack[256 * 1024];

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::string_view SignalName(int Signal) {
  switch (Signal) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic error)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    default:
      return "unexpected signal";
  }
}

struct TCivilTime {
  unsigned Year, Month, Day, Hour, Minute, Second;
};

// UTC by arithmetic alone: gmtime may take a lock the crashed thread holds.
// The days to a date after H. Hinnant's civil_from_days.
TCivilTime CivilUtc(std::time_t Time) {
  const long long seconds = std::max<long long>(Time, 0);
  const long long z = seconds / 86400 + 719468;
  const long long era = z / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const long long rest = seconds % 86400;
  return {static_cast<unsigned>(year),
          static_cast<unsigned>(month),
          static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1),
          static_cast<unsigned>(rest / 3600),
          static_cast<unsigned>(rest / 60 % 60),
          static_cast<unsigned>(rest % 60)};
}

template <std::size_t N>
void AddFileName(TFixedText<N>& Text, std::time_t Time, int Number) {
  const TCivilTime t = CivilUtc(Time);
  Text.Add("crash-").AddNumber(t.Year, 4).AddNumber(t.Month, 2).AddNumber(t.Day, 2);
  Text.Add("-").AddNumber(t.Hour, 2).AddNumber(t.Minute, 2).AddNumber(t.Second, 2);
  if (Number > 1) Text.Add("-").AddNumber(static_cast<unsigned>(Number));
  Text.Add(".txt");
}

// What ended the program, in the report's words.
struct TCause {
  std::string_view Kind;  // "exception" or "signal"
  std::string_view Name;
  std::string_view Detail;
  std::string_view Where;  // which stack the trace is
};

void PutHistoryLine(void* Context, const std::string& Text) {
  auto& sink = *static_cast<TReportSink*>(Context);
  sink.Put("  ");
  sink.Put(Text);
  sink.Put("\n");
}

void WriteReport(TReportSink& Sink, std::time_t Time, const TCause& Cause,
                 const TStackTrace& Trace) {
  const TCivilTime t = CivilUtc(Time);
  TFixedText<64> time;
  time.AddNumber(t.Year, 4).Add("-").AddNumber(t.Month, 2).Add("-").AddNumber(t.Day, 2);
  time.Add(" ").AddNumber(t.Hour, 2).Add(":").AddNumber(t.Minute, 2).Add(":");
  time.AddNumber(t.Second, 2).Add(" UTC");
  const auto& devices = GState.Devices[GState.ActiveDevices.load()];
  Sink.Put("Trel Workshop crash report\n\nTime: ");
  Sink.Put(time.View());
  Sink.Put("\nProgram version: ");
  Sink.Put(GState.Version.Empty() ? "unknown" : GState.Version.View());
  Sink.Put("\nDevices: ");
  Sink.Put(devices.Empty() ? "none" : devices.View());
  Sink.Put("\nCause: ");
  Sink.Put(Cause.Kind);
  Sink.Put(" ");
  Sink.Put(Cause.Name);
  if (!Cause.Detail.empty()) {
    Sink.Put(": ");
    Sink.Put(Cause.Detail);
  }
  Sink.Put("\n\nStack trace (");
  Sink.Put(Cause.Where);
  Sink.Put("):\n");
  Sink.PutFrames(Trace);
  TFixedText<96> title;
  title.Add("\nExecution history (the last ").AddNumber(TCrashReport::kHistoryLines);
  title.Add(" steps, oldest first):\n");
  Sink.Put(title.View());
  if (!TExecutionHistory::Global().TryVisitLast(TCrashReport::kHistoryLines, &PutHistoryLine,
                                                &Sink))
    Sink.Put("  (not available: another thread held it)\n");
}

// The folder and the ones above it that are missing, one by one.
void MakeFolders(std::string_view Folder) {
  TPathText part;
  for (std::size_t i = 1; i <= Folder.size(); ++i) {
    if (i < Folder.size() && Folder[i] != '/') continue;
    part.Clear();
    part.Add(Folder.substr(0, i));
    ::mkdir(part.Chars(), 0755);
  }
}

// A name in the folder that no report has yet: false without a folder.
bool NewReportPath(std::time_t Time, TPathText& Path) {
  if (GState.Folder.Empty()) return false;
  MakeFolders(GState.Folder.View());
  for (int number = 1; number < 100; ++number) {
    Path.Clear();
    Path.Add(GState.Folder.View()).Add("/");
    AddFileName(Path, Time, number);
    if (::access(Path.Chars(), F_OK) != 0) return true;
  }
  return false;
}

// Writes Path through a temporary file beside it; Write(fd) says whether
// all was written, else the file is not put in place.
template <typename TWrite>
bool WriteAtomically(const TPathText& Path, TWrite Write) {
  TPathText temp;
  temp.Add(Path.View()).Add(".tmp");
  const int fd = ::open(temp.Chars(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = Write(fd);
  ::fsync(fd);
  ::close(fd);
  if (written && ::rename(temp.Chars(), Path.Chars()) == 0) return true;
  ::unlink(temp.Chars());
  return false;
}

void SetDefaultAction(int Signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(Signal, &action, nullptr);
}

[[noreturn]] void RaiseWithDefaultAction(int Signal) {
  SetDefaultAction(Signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, Signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(Signal);
  // Only a signal whose default action does not end the program gets here.
  ::_exit(128 + Signal);
}

void Pause(long Milliseconds) {
  struct timespec wait {
    Milliseconds / 1000, Milliseconds % 1000 * 1000000
  };
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The report again with named frames, written by a child: naming needs the
// heap and file reading, which the crash may have left locked, and a child
// that hangs is killed without holding the program up.
void SymboliseInChild(const TPathText& Path, std::time_t Time, const TCause& Cause,
                      const TStackTrace& Trace) {
  const pid_t child = ::_Fork();
  if (child == 0) {
    for (int signal : kFatalSignals) SetDefaultAction(signal);
    const bool done = WriteAtomically(Path, [&](int fd) {
      try {
        TFdSink sink(fd, true);
        WriteReport(sink, Time, Cause, Trace);
        return true;
      } catch (...) {
        return false;
      }
    });
    ::_exit(done ? 0 : 1);
  }
  if (child < 0) return;
  for (int i = 0; i < TCrashReport::kSymboliseSeconds * 20; ++i) {
    if (::waitpid(child, nullptr, WNOHANG) != 0) return;
    Pause(50);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// Not inlined: the trace leaves out exactly this frame and the handler's.
[[gnu::noinline]] void WriteSignalReport(int Signal, const siginfo_t* Info) {
  const std::time_t now = std::time(nullptr);
  // Without this function and the handler; the signal's own frame stays.
  const TStackTrace trace = TStackTrace::Capture(2);
  TFixedText<64> detail;
  if (Signal != SIGABRT && Info)
    detail.Add("at address ").AddHex(reinterpret_cast<std::uintptr_t>(Info->si_addr));
  const TCause cause{"signal", SignalName(Signal), detail.View(),
                     "from the signal handler; the frames before the signal's own frame are "
                     "where it arrived"};
  TPathText path;
  if (!NewReportPath(now, path)) {
    TFdSink sink(STDERR_FILENO, false);
    WriteReport(sink, now, cause, trace);
    return;
  }
  const bool written = WriteAtomically(path, [&](int fd) {
    TFdSink sink(fd, false);
    WriteReport(sink, now, cause, trace);
    return true;
  });
  if (!written) return;
  SymboliseInChild(path, now, cause, trace);
  TFdSink(STDERR_FILENO, false).Put("The program ended unexpectedly; a report was written to ");
  TFdSink(STDERR_FILENO, false).Put(path.View());
  TFdSink(STDERR_FILENO, false).Put("\n");
}

void OnFatalSignal(int Signal, siginfo_t* Info, void*) {
  const pid_t self = ::gettid();
  pid_t none = 0;
  if (GState.HandlingThread.compare_exchange_strong(none, self)) {
    WriteSignalReport(Signal, Info);
  } else if (none != self) {
    // Another thread is writing its report and ends the program after it.
    Pause((TCrashReport::kSymboliseSeconds + 5) * 1000L);
  }
  // A fault inside the handler itself ends the program at once.
  RaiseWithDefaultAction(Signal);
}

[[noreturn]] void OnTerminate() {
  if (std::current_exception()) TCrashReport::WriteForCurrentException();
  TCrashReport::EndProgram();
}

std::string Demangled(const char* Name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(Name, nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(Name);
}

}  // namespace

void TCrashReport::Install() {
  std::set_terminate(&OnTerminate);
  stack_t stack{};
  stack.ss_sp = GSignalStack;
  stack.ss_size = sizeof GSignalStack;
  ::sigaltstack(&stack, nullptr);
  TStackTrace::Prepare();
  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: a fault while the report is written comes straight back
  // and ends the program instead of waiting blocked.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}

void TCrashReport::SetProgramVersion(std::string_view Version) {
  GState.Version.Clear();
  GState.Version.Add(Version);
}

void TCrashReport::SetFolder(const std::filesystem::path& Folder) {
  GState.Folder.Clear();
  GState.Folder.Add(Folder.string());
}

void TCrashReport::SetDevices(std::string_view Text) {
  const int next = 1 - GState.ActiveDevices.load();
  GState.Devices[next].Clear();
  GState.Devices[next].Add(Text);
  GState.ActiveDevices.store(next);
}

std::filesystem::path TCrashReport::FolderOf(const std::filesystem::path& DataDir) {
  return DataDir / "Crash reports";
}

std::string TCrashReport::FileName(std::time_t Time) {
  TFixedText<64> name;
  AddFileName(name, Time, 1);
  return std::string(name.View());
}

std::filesystem::path TCrashReport::WriteForCurrentException() {
  std::string type = "unknown";
  std::string what;
  TStackTrace trace;
  bool thrownHere = false;
  try {
    throw;
  } catch (const std::exception& e) {
    type = Demangled(typeid(e).name());
    what = e.what();
    const TStackTrace* thrown = ThrowTraceOf(dynamic_cast<const void*>(&e));
    thrownHere = thrown != nullptr;
    trace = thrown ? *thrown : TStackTrace::Capture(1);
  } catch (...) {
    if (const std::type_info* t = abi::__cxa_current_exception_type()) type = Demangled(t->name());
    trace = TStackTrace::Capture(1);
  }
  const std::time_t now = std::time(nullptr);
  const TCause cause{"exception", type, what,
                     thrownHere ? "where it was thrown"
                                : "where it was caught; where it was thrown was not recorded"};
  TStringSink sink;
  WriteReport(sink, now, cause, trace);
  TPathText path;
  try {
    if (NewReportPath(now, path)) {
      TAtomicFileWriter writer(path.Chars());
      writer.Write(sink.Text());
      writer.Commit();
      std::fprintf(stderr, "The program ended unexpectedly; a report was written to %s\n",
                   path.Chars());
      return path.Chars();
    }
  } catch (const std::exception&) {
    // Told below with the report itself.
  }
  std::fprintf(stderr, "The program ended unexpectedly; no report could be saved:\n%s",
               sink.Text().c_str());
  return {};
}

void TCrashReport::EndProgram() { RaiseWithDefaultAction(SIGABRT); }

}  // namespace trel
