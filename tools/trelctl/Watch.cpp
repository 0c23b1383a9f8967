#include "Watch.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>

#include "Names.h"
#include "Output.h"
#include "StopSignals.h"
#include "app/core/Manager.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/SectionName.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel::ctl {

namespace {

using namespace std::chrono_literals;

// How often the printing thread looks at the stop flag and the link while
// no readings arrive (a lost device, a slow line).
constexpr auto kWake = 100ms;
// Samples the worker keeps while stdout does not take them (a pager that
// waits): the oldest go first, the watch stays current.
constexpr std::size_t kMaxPending = 256;
constexpr long kMaxCount = 1000000000;
constexpr long kMaxInterval = 60000;
constexpr int kDefaultWidth = 80;
// Blanks between two columns of the table.
constexpr std::size_t kColumnGap = 3;

// "AppReadings" of "AppReadings:RealRPM"; empty without a section.
std::string_view SectionOf(std::string_view Name) {
  const std::size_t colon = Name.find(':');
  return colon == std::string_view::npos ? std::string_view() : Name.substr(0, colon);
}

// Characters a terminal shows for Text: the units and the values' texts may
// be translated, so count UTF-8 sequences rather than bytes.
std::size_t DisplayWidth(std::string_view Text) {
  return static_cast<std::size_t>(
      std::count_if(Text.begin(), Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Text cut to Width characters, never inside a UTF-8 sequence.
std::string CutToWidth(const std::string& Text, std::size_t Width) {
  std::size_t shown = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if ((Text[i] & 0xC0) == 0x80) continue;
    if (shown++ == Width) return Text.substr(0, i);
  }
  return Text;
}

std::string PadRight(const std::string& Text, std::size_t Width) {
  const std::size_t width = DisplayWidth(Text);
  return width >= Width ? Text : Text + std::string(Width - width, ' ');
}

std::string PadLeft(const std::string& Text, std::size_t Width) {
  const std::size_t width = DisplayWidth(Text);
  return width >= Width ? Text : std::string(Width - width, ' ') + Text;
}

std::string Seconds(double Value) { return StrFormat("%.3f", Value); }

// Up to Limit catalogue names that contain Typed (in any case), or the
// first Limit when none does: what the user may have meant.
std::string Suggestions(std::string_view Typed, std::size_t Limit,
                        const std::vector<TWatchName>& Catalogue) {
  const std::string typed = Lower(BareName(Typed));
  std::vector<std::string> names;
  for (const TWatchName& name : Catalogue)
    if (!typed.empty() && Lower(BareName(name.Name)).find(typed) != std::string::npos &&
        names.size() < Limit)
      names.push_back(name.Name);
  if (names.empty())
    for (const TWatchName& name : Catalogue) {
      if (names.size() == Limit) break;
      names.push_back(name.Name);
    }
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// The catalogue's name for Typed: exact first, else the one that matches in
// any case; nothing when none (or more than one) does. A section in front
// must be the name's own, in any case; without one every section is looked
// in.
const TWatchName* FindCatalogueName(std::string_view Typed,
                                    const std::vector<TWatchName>& Catalogue) {
  const std::size_t colon = Typed.find(':');
  const bool sectioned = colon != std::string_view::npos;
  const std::string section = sectioned ? Lower(Typed.substr(0, colon)) : std::string();
  const std::string_view bare = sectioned ? Typed.substr(colon + 1) : Typed;
  const TWatchName* folded = nullptr;
  int foldedCount = 0;
  for (const TWatchName& name : Catalogue) {
    if (sectioned && Lower(SectionOf(name.Name)) != section) continue;
    if (BareName(name.Name) == bare) return &name;
    if (Lower(BareName(name.Name)) == Lower(bare)) {
      folded = &name;
      ++foldedCount;
    }
  }
  return foldedCount == 1 ? folded : nullptr;
}

std::string WholeOption(const std::string& Option, const std::string& Text, long Min, long Max,
                        std::optional<long>& Value) {
  long value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() || value < Min ||
      value > Max)
    return FormatMessage(Tr("%s takes a whole number from %s to %s, not '%s'"),
                         {Option, std::to_string(Min), std::to_string(Max), Text});
  Value = value;
  return {};
}

// --- Handing samples over ---------------------------------------------------------

// Shared by the worker's callback and the printing thread; the callback
// keeps it alive for as long as the manager may still call it.
struct TSampleQueue {
  std::mutex Lock;
  std::condition_variable Ready;
  std::deque<TWatchSample> Samples;

  void Add(TWatchSample Sample) {
    {
      std::lock_guard lock(Lock);
      if (Samples.size() >= kMaxPending) Samples.pop_front();
      Samples.push_back(std::move(Sample));
    }
    Ready.notify_one();
  }
};

// The values of Variables as they stand, a hidden one without its number.
TWatchSample TakeSample(const std::vector<TVariable*>& Variables,
                        const std::function<bool(const TVariable&)>& Hidden, double Seconds) {
  TWatchSample sample;
  sample.Seconds = Seconds;
  std::lock_guard vars(TVariable::AtomicSection());
  for (const TVariable* variable : Variables) {
    sample.Values.push_back(WatchValueOf(*variable));
    if (Hidden && Hidden(*variable)) sample.Values.back().Value = nullptr;
  }
  return sample;
}

// --- Printing -----------------------------------------------------------------------

int TerminalWidth() {
  winsize size = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultWidth;
}

class TWatchPrinter {
 public:
  explicit TWatchPrinter(bool Json) : FJson(Json), FTerminal(!Json && ::isatty(STDOUT_FILENO)) {}

  void Print(const TWatchSample& Sample) {
    std::string text;
    if (FJson) {
      text = WatchJson(Sample).dump(-1, ' ', false, kInvalidUtf8) + "\n";
    } else if (!FTerminal) {
      text = WatchLine(Sample) + "\n";
    } else {
      // Back over the table drawn last; each line clears what the longer
      // one before it left, and whatever is below the new table goes.
      if (FShownLines > 0) text = "\x1b[" + std::to_string(FShownLines) + "A\r";
      const std::vector<std::string> lines = WatchTable(Sample, TerminalWidth(), FValueWidth);
      for (const std::string& line : lines) text += line + "\x1b[K\n";
      text += "\x1b[J";
      FShownLines = lines.size();
    }
    std::cout << text << std::flush;
  }

  // A message went to the terminal under the table: the next table is
  // drawn below it instead of over it.
  void MessageShown() { FShownLines = 0; }

 private:
  bool FJson;
  bool FTerminal;
  std::size_t FShownLines = 0;
  std::size_t FValueWidth = 0;
};

}  // namespace

// --- Before connecting ---------------------------------------------------------

const std::vector<TWatchName>& WatchCatalogue() {
  // The user-interface state holds the device state's variables, then its
  // own (the one-bit views of the readings' flag bytes among them).
  static const std::vector<TWatchName> catalogue = [] {
    std::vector<TWatchName> names;
    auto add = [&names](const auto& Rows) {
      for (const TVariableDescriptor& row : Rows)
        if (row.Section == snAppReadings) names.push_back({DescriptorName(row), row.MinRelease});
    };
    add(kTrelStateVars);
    add(kTrelUIVars);
    return names;
  }();
  return catalogue;
}

std::string UnknownReading(std::string_view Typed, const std::vector<TWatchName>& Catalogue) {
  return FormatMessage(Tr("unknown reading '%s' (readings are named like %s)"),
                       {std::string(Typed), Suggestions(Typed, 6, Catalogue)});
}

TWatchSelection SelectWatchNames(const std::vector<std::string>& Given,
                                 const std::vector<TWatchName>& Catalogue) {
  TWatchSelection selection;
  for (const std::string& typed : Given) {
    const TWatchName* name = FindCatalogueName(typed, Catalogue);
    if (!name) {
      selection.Problem = UnknownReading(typed, Catalogue);
      selection.Names.clear();
      return selection;
    }
    if (std::find(selection.Names.begin(), selection.Names.end(), name->Name) ==
        selection.Names.end())
      selection.Names.push_back(name->Name);
  }
  return selection;
}

std::string ReadWatchLimits(const std::optional<std::string>& Count,
                            const std::optional<std::string>& Interval, TWatchLimits& Limits) {
  if (Count)
    if (std::string problem = WholeOption("--count", *Count, 1, kMaxCount, Limits.Count);
        !problem.empty())
      return problem;
  if (Interval)
    if (std::string problem =
            WholeOption("--interval", *Interval, 0, kMaxInterval, Limits.Interval);
        !problem.empty())
      return problem;
  return {};
}

// --- Once connected ----------------------------------------------------------------

TWatchVariables FindWatchVariables(TModuleTrel& Module, const std::vector<std::string>& Names) {
  TWatchVariables found;
  const TUIStateTrel& state = Module.UIStateTrel();
  const std::string section(SectionName(snAppReadings));
  if (Names.empty()) {
    for (TVariable* variable : state)
      if (variable->Section() == section &&
          Module.CheckMinReleaseVersion(variable->MinimumVersion()))
        found.Variables.push_back(variable);
    return found;
  }
  for (const std::string& name : Names) {
    TVariable* variable = state.VariableByName(BareName(name));
    if (!variable || variable->Section() != section) {
      found.Problem = UnknownReading(name, WatchCatalogue());
      break;
    }
    // Older firmware leaves the reading out of its answer: its value would
    // never change, which a fitter would take for the engine's.
    if (std::string lacks = ReleaseLacks(Module, *variable, name); !lacks.empty()) {
      found.Problem = std::move(lacks);
      break;
    }
    found.Variables.push_back(variable);
  }
  if (!found.Problem.empty()) found.Variables.clear();
  return found;
}

TWatchValue WatchValueOf(const TVariable& Variable) {
  TWatchValue value;
  value.Name =
      Variable.Section().empty() ? Variable.Name() : Variable.Section() + ":" + Variable.Name();
  // Counts, codes and flag bytes are whole numbers; a script comparing a
  // flag byte must not have to round.
  if (dynamic_cast<const TDoubleVariable*>(&Variable))
    value.Value = Variable.DoubleValue();
  else if (dynamic_cast<const TStringVariable*>(&Variable))
    value.Value = nullptr;
  else
    value.Value = Variable.IntValue();
  value.Text = Variable.Formatted();
  value.Unit = Variable.VarUnit();
  return value;
}

nlohmann::ordered_json WatchJson(const TWatchSample& Sample) {
  nlohmann::ordered_json readings = nlohmann::ordered_json::object();
  for (const TWatchValue& value : Sample.Values)
    readings[value.Name] = {{"value", value.Value}, {"text", value.Text}, {"unit", value.Unit}};
  return {{"t", std::round(Sample.Seconds * 1000) / 1000}, {"readings", std::move(readings)}};
}

std::string WatchLine(const TWatchSample& Sample) {
  std::string line = "t=" + Seconds(Sample.Seconds);
  for (const TWatchValue& value : Sample.Values) {
    line += " " + std::string(BareName(value.Name)) + "=" + value.Text;
    if (!value.Unit.empty()) line += " " + value.Unit;
  }
  return line;
}

std::vector<std::string> WatchTable(const TWatchSample& Sample, int Width,
                                    std::size_t& ValueWidth) {
  // One character short of the width: a line that fills the last column
  // leaves some terminals waiting to wrap, and the redraw would count wrong.
  const std::size_t usable = static_cast<std::size_t>(std::max(Width - 1, 1));
  std::size_t nameWidth = 0, unitWidth = 0;
  for (const TWatchValue& value : Sample.Values) {
    nameWidth = std::max(nameWidth, DisplayWidth(BareName(value.Name)));
    ValueWidth = std::max(ValueWidth, DisplayWidth(value.Text));
    unitWidth = std::max(unitWidth, DisplayWidth(value.Unit));
  }
  const std::size_t cellWidth = nameWidth + 1 + ValueWidth + (unitWidth > 0 ? 1 + unitWidth : 0);
  const std::size_t columns =
      std::max<std::size_t>(1, (usable + kColumnGap) / (cellWidth + kColumnGap));
  const std::size_t count = Sample.Values.size();
  const std::size_t rows = (count + columns - 1) / columns;

  std::vector<std::string> lines{"t=" + Seconds(Sample.Seconds)};
  for (std::size_t row = 0; row < rows; ++row) {
    std::string line;
    // Down the first column, then the next, as ls lists names.
    for (std::size_t at = row; at < count; at += rows) {
      const TWatchValue& value = Sample.Values[at];
      if (!line.empty()) line += std::string(kColumnGap, ' ');
      line += PadRight(std::string(BareName(value.Name)), nameWidth) + " " +
              PadLeft(value.Text, ValueWidth);
      if (unitWidth > 0) line += " " + PadRight(value.Unit, unitWidth);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(CutToWidth(line, usable));
  }
  return lines;
}

int RunWatchLoop(TManager& Manager, TModuleTrel& Module, const TWatchRun& Run) {
  TWatchSource source;
  source.Answers = [&Module] { return Module.ReadingsCount(); };
  source.Present = [&Module] { return Module.ModuleCompatible(); };
  source.ThreadOptions = ThreadOption(optRealVariables);
  source.Heading = TrNoop("Watching the readings on %s (%s shown), Ctrl-C ends");
  return RunWatchLoop(Manager, source, Run);
}

int RunWatchLoop(TManager& Manager, const TWatchSource& Source, const TWatchRun& Run) {
  const auto queue = std::make_shared<TSampleQueue>();
  const auto start = std::chrono::steady_clock::now();
  // Only answers decoded from now on count: the first line shows the
  // first fresh set of values, not what connecting left.
  Manager.SetOnRecorderSample([queue, answers = Source.Answers, hidden = Source.Hidden,
                               variables = Run.Variables, start,
                               seen = Source.Answers()]() mutable {
    // On the worker, under the manager's section, right after the poll
    // step: nothing writes the values while they are copied.
    const std::uint64_t count = answers();
    if (count == seen) return;
    seen = count;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    queue->Add(TakeSample(variables, hidden, seconds));
  });
  Manager.SetThreadOptions(Source.ThreadOptions);
  if (Run.Limits.Interval)
    Manager.TimerThread().SetInterval(static_cast<int>(*Run.Limits.Interval));

  TWatchPrinter printer(Run.Json);
  auto note = [&printer](const std::string& Text) {
    std::cerr << Text << "\n" << std::flush;
    printer.MessageShown();
  };
  const TStopSignals signals;
  {
    const TStopSignalsBlocked blocked;
    Manager.StartTimerThread();
  }
  note(FormatMessage(Tr(Source.Heading),
                     {Manager.Port().ComDevice(), std::to_string(Run.Variables.size())}));

  long printed = 0;
  auto done = [&] { return StopRequested() || (Run.Limits.Count && printed >= *Run.Limits.Count); };
  int lostSeen = Manager.SessionTotals().LostConnections;
  bool away = false;
  while (!done()) {
    std::deque<TWatchSample> ready;
    {
      std::unique_lock lock(queue->Lock);
      queue->Ready.wait_for(lock, kWake,
                            [&] { return !queue->Samples.empty() || StopRequested(); });
      ready.swap(queue->Samples);
    }
    for (const TWatchSample& sample : ready) {
      if (done()) break;
      printer.Print(sample);
      ++printed;
    }
    // The worker reconnects by itself; say once that the values stand
    // still, and again when they move on.
    const bool there =
        Manager.DeviceCompatible() && !Manager.InitCommunicationInProgress() && Source.Present();
    const int lost = Manager.SessionTotals().LostConnections;
    if (!away && (!there || lost != lostSeen)) {
      note(Tr("connection lost, waiting for the device"));
      away = true;
    }
    lostSeen = lost;
    if (away && there) {
      note(Tr("the device is back, watching again"));
      away = false;
    }
  }
  Manager.StopTimers();
  // The worker must be gone before the variables and the module it copies
  // from are.
  Manager.Shutdown();
  return 0;
}

}  // namespace trel::ctl
