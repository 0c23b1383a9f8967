#include "Record.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "Output.h"
#include "StopSignals.h"
#include "app/IniFile.h"
#include "app/Translator.h"
#include "model/DoubleVariable.h"
#include "model/Formatting.h"
#include "model/Variable.h"
#include "model/VariableList.h"
#include "recorder/DataRecorder.h"
#include "recorder/RecorderCsv.h"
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

int Record(const TOptions& Options, TManager& Manager, TModuleTrel& /*Module*/) {
  std::string problem;
  const std::optional<double> duration = Duration(Options, problem);
  if (!problem.empty()) return Fail(Options, kExitUsage, "usage", problem);
  const std::filesystem::path file =
      Options.RecordOut.empty() ? DefaultFileName() : Options.RecordOut;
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
                              std::filesystem::absolute(file).string()})
            << "\n";
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int ticks = 0;
  const TClock::time_point start = TClock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(TClock::now() - start).count(); };
  while (!StopRequested() && (!duration || elapsed() < *duration)) {
    std::this_thread::sleep_for(kStatusPause);
    std::size_t samples = 0;
    {
      const std::lock_guard lock(Manager.AtomicSection());
      samples = recorder.DataCount();
    }
    const std::string status = FormatMessage(
        Tr("%s s, %s samples"), {FormatPlain("%.1f", elapsed()), std::to_string(samples)});
    // A terminal shows one line kept up to date; a log gets a line now and then.
    if (terminal)
      std::cerr << "\r" << status << std::flush;
    else if (++ticks % kLogEvery == 0)
      std::cerr << status << "\n";
  }
  if (terminal) std::cerr << "\n";
  Manager.StopTimers();
  Manager.SetOnRecorderSample(nullptr);
  recorder.StopRecording();
  // Whatever ended the recording, what was recorded is kept.
  try {
    SaveRecorderFile(file, recorder.Buffer(), recorder.GetVariablesOrder(),
                     DisplayDecimalSeparator());
  } catch (const std::exception& e) {
    Manager.Shutdown();
    return Fail(Options, kExitDifference, "file-error", e.what());
  }
  const std::size_t samples = recorder.DataCount();
  Manager.Shutdown();
  if (Options.Json)
    std::cout << json{{"file", std::filesystem::absolute(file).string()},
                      {"port", Manager.Port().ComDevice()},
                      {"samples", samples},
                      {"seconds", elapsed()}}
                     .dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << FormatMessage(Tr("%s samples saved to %s"),
                               {std::to_string(samples), std::filesystem::absolute(file).string()})
              << "\n";
  return kExitDone;
}

// --- rec: files without a device ---------------------------------------------------

struct TLoaded {
  TVariableList Vars;  // stand-ins for the recorded variables
  TRecorderBuffer Buffer;
  TRecorderLoad Load;
};

// Reads a recording with a catalogue made of its own header names, so that
// any file can be listed and exported without a device.
std::unique_ptr<TLoaded> LoadFile(const std::filesystem::path& File) {
  auto loaded = std::make_unique<TLoaded>();
  TVariableRecList catalogue;
  std::ifstream in(File, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Date/Time|")) continue;
    std::size_t at = line.find(';');
    while (at != std::string::npos) {
      const std::size_t next = line.find(';', at + 1);
      std::string column =
          line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      if (!column.empty() && column.back() == '\r') column.pop_back();
      at = next;
      const std::size_t bar = column.find('|');
      const std::string name = column.substr(0, bar);
      if (name.empty() || name == "RecordingTime" || catalogue.Contains(name)) continue;
      std::string unit;
      if (bar != std::string::npos) {
        const std::size_t bar2 = column.find('|', bar + 1);
        unit =
            column.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1);
      }
      TVariable* variable = TDoubleVariable::CreateLocal(&loaded->Vars, name, unit, 8);
      catalogue.Add(variable, 0, 0, 0, true, true, false);
    }
  }
  TChannelOrder order;
  std::size_t position = 0;
  loaded->Load = ReadRecorderFile(
      File, loaded->Buffer, catalogue, [&](TVariableRecList& List) { List.Assign(&catalogue); },
      order, position);
  return loaded;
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
  if (first && last) seconds = std::chrono::duration<double>(last->When - first->When).count();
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

int RecExport(const TOptions& Options, const std::filesystem::path& File) {
  if (Options.RecordCsv.empty())
    return Fail(Options, kExitUsage, "usage", Tr("rec export needs --csv OUT"));
  const std::unique_ptr<TLoaded> loaded = LoadFile(File);
  if (!loaded->Load.Error.empty())
    return Fail(Options, kExitDifference, "invalid-file", loaded->Load.Error);
  if (!loaded->Load.Warning.empty()) std::cerr << loaded->Load.Warning << "\n";
  std::vector<std::string> columns;
  for (const std::string& name : Options.RecordColumns) columns.push_back(BareName(name));
  for (const std::string& name : columns) {
    bool known = false;
    for (const auto& set : loaded->Buffer.Sets()) known = known || set->RecList().Contains(name);
    if (!known)
      return Fail(Options, kExitUsage, "usage",
                  FormatMessage(Tr("the file has no variable '%s'"), {name}));
  }
  try {
    WriteFileAtomically(Options.RecordCsv, RecorderCsv(loaded->Buffer, columns));
  } catch (const std::exception& e) {
    return Fail(Options, kExitDifference, "file-error",
                FormatMessage(Tr("%s cannot be written: %s"), {Options.RecordCsv, e.what()}));
  }
  std::cout << FormatMessage(Tr("%s exported to %s"),
                             {File.string(), std::filesystem::absolute(Options.RecordCsv).string()})
            << "\n";
  return kExitDone;
}

}  // namespace

int RunRecord(const TOptions& Options) {
  return WithGasEcu(Options, "record", [&](TManager& manager, TModuleTrel& trel, IUserInterface&) {
    return Record(Options, manager, trel);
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
