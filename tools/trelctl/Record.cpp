#include "Record.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "Output.h"
#include "StopSignals.h"
#include "app/i18n/Translator.h"
#include "model/DoubleVariable.h"
#include "model/Formatting.h"
#include "model/Variable.h"
#include "model/VariableList.h"
#include "recorder/DataRecorder.h"
#include "recorder/RecorderCsvExport.h"
#include "recorder/RecorderFile.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;
using TClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kStatusPause{500};
constexpr int kLogEvery = 10;  // status lines of a log: every 5 s
constexpr double kLongestDuration = 7 * 24 * 3600.0;

std::optional<double> Duration(const TOptions& Options, std::string& Problem) {
  if (!Options.Duration) return std::nullopt;
  double seconds = 0;
  const std::string& text = *Options.Duration;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) ||
      seconds > kLongestDuration) {
    Problem = FormatMessage(Tr("--duration takes a number of seconds above 0, not '%s'"), {text});
    return std::nullopt;
  }
  return seconds;
}

std::string BareName(const std::string& Name) {
  const std::size_t colon = Name.rfind(':');
  return colon == std::string::npos ? Name : Name.substr(colon + 1);
}

// The named catalogue entries (and the permanent ones) as the recorded
// variables; a problem naming an unknown one.
std::string SelectVariables(TDataRecorder& Recorder, const std::vector<std::string>& Names) {
  if (Names.empty()) return {};
  TVariableRecList chosen;
  TVariableRecList& all = Recorder.AllVariables();
  for (std::size_t i = 0; i < all.Count(); ++i)
    if (all[i].Permanent) chosen.Add(std::make_unique<TVariableRec>(all[i]));
  for (const std::string& name : Names) {
    bool found = false;
    for (std::size_t i = 0; i < all.Count() && !found; ++i)
      if (all[i].Source && all[i].Source->Name() == BareName(name)) {
        if (!chosen.Contains(all[i].Source->Name())) {
          auto rec = std::make_unique<TVariableRec>(all[i]);
          rec->Recorded = true;
          chosen.Add(std::move(rec));
        }
        found = true;
      }
    if (!found) return FormatMessage(Tr("'%s' is not a recordable variable"), {name});
  }
  Recorder.CurrentVariables().Assign(&chosen);
  return {};
}

std::string DefaultFileName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "recording-%Y%m%d-%H%M%S.rec", &local);
  return name;
}

// When the file cannot be written, the samples are not lost: they go to a
// file of their own in the temporary folder. Its path, or empty when that
// failed too.
std::filesystem::path KeepAside(const TDataRecorder& Recorder) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  std::string name = (folder / "trelctl-recording-XXXXXX.rec").string();
  const int fd = ::mkstemps(name.data(), 4);  // a name no other file has
  if (fd < 0) return {};
  ::close(fd);
  try {
    SaveRecorderFile(name, Recorder.Buffer(), Recorder.GetVariablesOrder(),
                     DisplayDecimalSeparator());
  } catch (const std::exception&) {
    std::filesystem::remove(name, ec);
    return {};
  }
  return std::filesystem::absolute(name, ec);
}

// Samples until the duration is over or a stop signal arrives, with a
// status line on stderr.
void Sample(TManager& Manager, const TDataRecorder& Recorder, std::optional<double> Duration,
            const std::function<double()>& Elapsed) {
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int ticks = 0;
  while (!StopRequested() && (!Duration || Elapsed() < *Duration)) {
    std::this_thread::sleep_for(kStatusPause);
    if (StopRequested()) break;
    std::size_t samples = 0;
    {
      const std::lock_guard lock(Manager.AtomicSection());
      samples = Recorder.DataCount();
    }
    const std::string status = FormatMessage(
        Tr("%s s, %s samples"), {FormatPlain("%.1f", Elapsed()), std::to_string(samples)});
    // A terminal shows one line kept up to date; a log gets a line now and then.
    if (terminal)
      std::cerr << "\r" << status << std::flush;
    else if (++ticks % kLogEvery == 0)
      std::cerr << status << "\n";
  }
  if (terminal) std::cerr << "\n";
}

int Record(const TOptions& Options, TManager& Manager, const std::filesystem::path& File,
           std::optional<double> Duration) {
  TDataRecorder recorder([&](TVariableRecList& List) { Manager.AddRecorderVariables(List); },
                         nullptr);
  recorder.PrepareSettings(false);
  if (const std::string bad = SelectVariables(recorder, Options.RecordNames); !bad.empty())
    return Fail(Options, kExitUsage, "usage", bad);
  recorder.ClearBuffer(true);
  recorder.StartRecording();
  Manager.SetOnRecorderSample([&recorder] { recorder.AddSample(); });
  Manager.SetThreadOptions(ThreadOption(optRealVariables));

  const TStopSignals signals;
  {
    const TStopSignalsBlocked blocked;
    Manager.StartTimerThread();
  }
  std::cerr << FormatMessage(Tr("Recording %s variables to %s, Ctrl-C ends"),
                             {std::to_string(recorder.CurrentVariables().Count()),
                              std::filesystem::absolute(File).string()})
            << "\n";
  const TClock::time_point start = TClock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(TClock::now() - start).count(); };
  Sample(Manager, recorder, Duration, elapsed);
  Manager.StopTimers();
  Manager.SetOnRecorderSample(nullptr);
  recorder.StopRecording();
  const std::size_t samples = recorder.DataCount();
  // Whatever ended the recording, what was recorded is kept.
  try {
    SaveRecorderFile(File, recorder.Buffer(), recorder.GetVariablesOrder(),
                     DisplayDecimalSeparator());
  } catch (const std::exception& e) {
    Manager.Shutdown();
    const std::filesystem::path kept = KeepAside(recorder);
    if (kept.empty()) return Fail(Options, kExitDifference, "file-error", e.what());
    return FailWith(Options, json{{"kept", kept.string()}, {"samples", samples}}, kExitDifference,
                    "file-error",
                    std::string(e.what()) + ". " +
                        FormatMessage(Tr("The samples are kept in %s."), {kept.string()}));
  }
  Manager.Shutdown();
  if (Options.Json)
    std::cout << json{{"file", std::filesystem::absolute(File).string()},
                      {"port", Manager.Port().ComDevice()},
                      {"samples", samples},
                      {"seconds", elapsed()}}
                     .dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << FormatMessage(Tr("%s samples saved to %s"),
                               {std::to_string(samples), std::filesystem::absolute(File).string()})
              << "\n";
  return kExitDone;
}

// --- rec: files without a device ---------------------------------------------------

struct TLoaded {
  TVariableList Vars;  // stand-ins for the recorded variables
  TRecorderBuffer Buffer;
  TRecorderLoad Load;
};

// A variable for every name a file writes, so that any file can be listed
// and exported without a device.
TRecorderStandIn StandInsIn(TVariableList& Vars) {
  return [&Vars](const std::string& Name, const std::string& Unit) -> TVariable* {
    // The colon in front leaves the section empty, so that the name is the
    // file's whole: a colon inside would otherwise part a section off, and
    // "A:Rpm" and "B:Rpm" would be one variable.
    return TDoubleVariable::CreateLocal(&Vars, ":" + Name, Unit, 8);
  };
}

std::unique_ptr<TLoaded> LoadFile(const std::filesystem::path& File) {
  auto loaded = std::make_unique<TLoaded>();
  TChannelOrder order;
  std::size_t position = 0;
  loaded->Load = ReadRecorderFile(File, loaded->Buffer, StandInsIn(loaded->Vars), order, position);
  return loaded;
}

// The time between two samples, to the millisecond.
double SecondsBetween(const TRecDataArray& First, const TRecDataArray& Last) {
  using std::chrono::milliseconds;
  const auto ms = [](TRecTime When) {
    return std::chrono::floor<milliseconds>(When.time_since_epoch()).count();
  };
  return static_cast<double>(ms(Last.When) - ms(First.When)) / 1000;
}

int RecInfo(const TOptions& Options, const std::filesystem::path& File) {
  const std::unique_ptr<TLoaded> loaded = LoadFile(File);
  if (!loaded->Load.Error.empty())
    return Fail(Options, kExitDifference, "invalid-file", loaded->Load.Error);
  if (!loaded->Load.Warning.empty()) std::cerr << loaded->Load.Warning << "\n";
  json sets = json::array();
  std::string text;
  std::size_t total = 0;
  for (const auto& set : loaded->Buffer.Sets()) {
    json variables = json::array();
    std::size_t samples = 0;
    for (const auto& block : set->Blocks()) samples += block->Count();
    total += samples;
    std::string names;
    for (std::size_t i = 0; i < set->RecList().Count(); ++i) {
      const TVariable* v = set->RecList()[i].Source;
      variables.push_back({{"name", v->Name()}, {"unit", v->VarUnit()}});
      names += (names.empty() ? "" : ", ") + v->Name() +
               (v->VarUnit().empty() ? "" : " [" + v->VarUnit() + "]");
    }
    sets.push_back(
        {{"blocks", set->Blocks().size()}, {"samples", samples}, {"variables", variables}});
    text += FormatMessage(Tr("set: %s blocks, %s samples: %s"),
                          {std::to_string(set->Blocks().size()), std::to_string(samples), names}) +
            "\n";
  }
  std::string span;
  const TRecDataArray* first = loaded->Buffer.FindSample(0);
  const TRecDataArray* last = total ? loaded->Buffer.FindSample(total - 1) : nullptr;
  double seconds = 0;
  if (first && last) seconds = SecondsBetween(*first, *last);
  if (Options.Json)
    std::cout << json{{"file", std::filesystem::absolute(File).string()},
                      {"sets", sets},
                      {"samples", total},
                      {"seconds", seconds},
                      {"warning", loaded->Load.Warning}}
                     .dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << text
              << FormatMessage(Tr("%s samples over %s s"),
                               {std::to_string(total), FormatPlain("%.3f", seconds)})
              << "\n";
  return kExitDone;
}

// A column is named as the file writes it; "AppReadings:RealPcol" also
// finds the RealPcol this program writes. The name no variable has, or
// empty.
std::string ResolveColumns(const TVariableList& Vars, const std::vector<std::string>& Names,
                           std::vector<std::string>& Columns) {
  for (const std::string& name : Names) {
    if (Vars.VariableByName(name))
      Columns.push_back(name);
    else if (Vars.VariableByName(BareName(name)))
      Columns.push_back(BareName(name));
    else
      return name;
  }
  return {};
}

// A column the file does not have; its damaged lines are told first, as
// for a file that is exported.
int RefuseColumn(const TOptions& Options, TRecorderCsvExport& Recording,
                 const std::string& Unknown) {
  const TRecorderLoad load = Recording.ReadSamples();
  if (!load.Error.empty()) return Fail(Options, kExitDifference, "invalid-file", load.Error);
  if (!load.Warning.empty()) std::cerr << load.Warning << "\n";
  return Fail(Options, kExitUsage, "usage",
              FormatMessage(Tr("the file has no variable '%s'"), {Unknown}));
}

// The rows go to the file as the recording is read: an hour's recording
// is never held whole, nor its table.
int RecExport(const TOptions& Options, const std::filesystem::path& File) {
  if (Options.RecordCsv.empty())
    return Fail(Options, kExitUsage, "usage", Tr("rec export needs --csv OUT"));
  TVariableList vars;
  TRecorderCsvExport recording(File, StandInsIn(vars));
  if (!recording.Headers().Error.empty())
    return Fail(Options, kExitDifference, "invalid-file", recording.Headers().Error);
  std::vector<std::string> columns;
  if (const std::string unknown = ResolveColumns(vars, Options.RecordColumns, columns);
      !unknown.empty())
    return RefuseColumn(Options, recording, unknown);
  const TRecorderCsvResult result = recording.Write(columns, Options.RecordCsv);
  if (!result.Load.Error.empty())
    return Fail(Options, kExitDifference, "invalid-file", result.Load.Error);
  if (!result.Load.Warning.empty()) std::cerr << result.Load.Warning << "\n";
  if (!result.WriteError.empty())
    return Fail(
        Options, kExitDifference, "file-error",
        FormatMessage(Tr("%s cannot be written: %s"), {Options.RecordCsv, result.WriteError}));
  std::cout << FormatMessage(Tr("%s exported to %s"),
                             {File.string(), std::filesystem::absolute(Options.RecordCsv).string()})
            << "\n";
  return kExitDone;
}

}  // namespace

int RunRecord(const TOptions& Options) {
  std::string problem;
  const std::optional<double> duration = Duration(Options, problem);
  if (!problem.empty()) return Fail(Options, kExitUsage, "usage", problem);
  const std::filesystem::path file =
      Options.RecordOut.empty() ? DefaultFileName() : Options.RecordOut;
  // Before the device is even asked: a recording that cannot be saved
  // there must not run its whole duration first.
  try {
    CheckRecorderFileTarget(file);
  } catch (const std::exception& e) {
    return Fail(Options, kExitDifference, "file-error", e.what());
  }
  return WithGasEcu(Options, "record", [&](TManager& manager, TModuleTrel&, IUserInterface&) {
    return Record(Options, manager, file, duration);
  });
}

int RunRec(const TOptions& Options) {
  const std::vector<std::string>& words = Options.RecWords;
  const std::string what = words.empty() ? std::string() : words[0];
  if ((what != "info" && what != "export") || words.size() != 2)
    return Fail(Options, kExitUsage, "usage",
                Tr("rec needs info FILE, or export FILE --csv OUT [--columns NAME...]"));
  if (what == "export" && Options.RecordCsv.empty())
    return Fail(Options, kExitUsage, "usage", Tr("rec export needs --csv OUT"));
  if (!std::filesystem::exists(words[1]))
    return Fail(Options, kExitDifference, "file-error",
                FormatMessage(Tr("%s cannot be read: %s"), {words[1], Tr("no such file")}));
  return what == "info" ? RecInfo(Options, words[1]) : RecExport(Options, words[1]);
}

}  // namespace trel::ctl
