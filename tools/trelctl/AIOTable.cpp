// aio table: an emulation channel's threshold table to and from a CSV file
// a fitter edits in a spreadsheet:
//
//   MAP \ RPM,500,1000,...,6000   the twelve RPM ranges
//   0.30,0.50,0.50,...            a MAP range in bar, then its twelve thresholds in V
//   ...                           four such rows
//   low,0.10                      the output's low level in V
//   high,0.80                     and its high level
//
// The values are written in the unit's whole steps (0.02 V, 0.01 bar,
// 100 rpm), finer than the pages show them, so that an exported table
// imports back to the same bytes. A file separated by ';' (what
// spreadsheets save where the comma is the decimal mark) may use decimal
// commas.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AIO.h"
#include "Names.h"
#include "Output.h"
#include "app/core/ModuleSet.h"
#include "app/files/IniFile.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/aio/AIOLayouts.h"
#include "devices/aio/ModuleAIO.h"
#include "model/Formatting.h"
#include "model/VariableDescriptor.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kCornerLabel = "MAP \\ RPM";
constexpr const char* kLowLabel = "low";
constexpr const char* kHighLabel = "high";
// One header line, one line per MAP range, then the low and the high line; CheckShape uses kLines
// - 1 and kLines to spot the last two.
constexpr std::size_t kLines = 3 + kLamEmuRectMapRanges;
// The label column plus one column per RPM range, the width of the header and of every MAP line.
constexpr std::size_t kWideColumns = 1 + kLamEmuRectRpmRanges;
// The raw steps are one byte each.
constexpr int kMaxRaw = 255;

// How a raw byte maps to the unit: Size is the value of one step, Decimals the digits StepText
// prints, Unit the word shown in messages.
struct TStep {
  double Size;
  int Decimals;
  const char* Unit;
};
// ParseTable tells RPM and MAP cells apart by comparing a cell's Step with the addresses of kRpm
// and kBar, so cells must point at these objects, not at copies.
constexpr TStep kVolts{0.02, 2, "V"}, kBar{0.01, 2, "bar"}, kRpm{100, 0, "rpm"};

// One number of the file, 1-based where it stands, and the variable it is.
struct TCell {
  // Both are 1-based, matching what a spreadsheet shows; TableCsv and ParseTable subtract one to
  // index.
  std::size_t Line, Column;
  TAIOStateVar Variable;
  const TStep* Step;
};

// Lists the cells in a fixed order: the header's RPM ranges left to right, then for each MAP line
// its range in column 1 followed by its thresholds, then low and high. TableCsv appends cells to
// their lines in this order, so the columns come out right; ParseTable's rising check relies on it
// to compare RPMs left to right and MAPs top to bottom.
std::vector<TCell> Cells(int Channel) {
  // Any channel other than 1 selects the channel-2 variables; ParseRequest only lets 1 or 2
  // through.
  const bool one = Channel == 1;
  std::vector<TCell> cells;
  for (int r = 0; r < kLamEmuRectRpmRanges; ++r)
    cells.push_back({1, std::size_t(r) + 2,
                     AIOAt(one ? avLam1EmuRectRpmRange : avLam2EmuRectRpmRange, r), &kRpm});
  for (int m = 0; m < kLamEmuRectMapRanges; ++m) {
    const std::size_t line = std::size_t(m) + 2;
    cells.push_back(
        {line, 1, AIOAt(one ? avLam1EmuRectMapRange : avLam2EmuRectMapRange, m), &kBar});
    for (int r = 0; r < kLamEmuRectRpmRanges; ++r)
      cells.push_back({line, std::size_t(r) + 2, AIOThreshold(Channel, m, r), &kVolts});
  }
  // Low and high go in column 2 of the last two lines, after the labels TableCsv puts in column 1.
  cells.push_back({kLines - 1, 2, one ? avLam1EmuRectMin : avLam2EmuRectMin, &kVolts});
  cells.push_back({kLines, 2, one ? avLam1EmuRectMax : avLam2EmuRectMax, &kVolts});
  return cells;
}

// Prints a raw step in the unit, e.g. raw 25 of kVolts gives "0.50" and raw 12 of kRpm gives
// "1200".
std::string StepText(int Raw, const TStep& Step) {
  return StrFormat("%.*f", Step.Decimals, Raw * Step.Size);
}

// Converts a variable's value back to whole steps, rounding to the nearest step, e.g. 0.50 V /
// 0.02 = 25.
int RawOf(const TVariable& Variable, const TStep& Step) {
  return static_cast<int>(std::lround(Variable.DoubleValue() / Step.Size));
}

// Returns one raw value per cell, parallel to Cells, which Diff and TableCsv index in step with
// it.
std::vector<int> RawTable(const TDevStateAIO& State, const std::vector<TCell>& Cells) {
  std::vector<int> raw;
  for (const TCell& cell : Cells) raw.push_back(RawOf(State.Var(cell.Variable), *cell.Step));
  return raw;
}

// Labels are pushed before any cell, so they land in column 1; the values follow in Cells order.
std::string TableCsv(const std::vector<TCell>& Cells, const std::vector<int>& Raw) {
  std::vector<std::vector<std::string>> lines(kLines);
  lines[0].push_back(kCornerLabel);
  lines[kLines - 2].push_back(kLowLabel);
  lines[kLines - 1].push_back(kHighLabel);
  for (std::size_t i = 0; i < Cells.size(); ++i)
    lines[Cells[i].Line - 1].push_back(StepText(Raw[i], *Cells[i].Step));
  std::string csv;
  for (const std::vector<std::string>& line : lines) {
    // Always joins with commas and never quotes, since no label or number printed here contains a
    // comma.
    for (std::size_t c = 0; c < line.size(); ++c) csv += (c ? "," : "") + line[c];
    csv += "\n";
  }
  return csv;
}

// --- Reading a file --------------------------------------------------------------

struct TFault {
  std::size_t Line = 0, Column = 0;
  std::string Text;
};

// Raw holds one value per cell, in Cells order, only when Fault is empty; on a fault Raw is
// cleared.
struct TParsed {
  std::vector<int> Raw;
  std::optional<TFault> Fault;
};

// Strips spaces and tabs, then one pair of enclosing double quotes; a cell of only blanks gives an
// empty string.
std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // find_last_not_of cannot miss here, since a non-blank character was found above.
  std::string cell = Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
  // A spreadsheet quotes a cell that holds a separator or a quote.
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
    cell = cell.substr(1, cell.size() - 2);
  return cell;
}

// Splits at each separator and trims every piece; an empty line yields one empty cell.
std::vector<std::string> SplitLine(const std::string& Line, char Separator) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t at; (at = Line.find(Separator, start)) != std::string::npos; start = at + 1)
    cells.push_back(Trimmed(Line.substr(start, at - start)));
  cells.push_back(Trimmed(Line.substr(start)));
  // Spreadsheets pad short rows to the widest one.
  while (cells.size() > 1 && cells.back().empty()) cells.pop_back();
  return cells;
}

// Trailing lines of only blanks, separators or quotes are dropped, as spreadsheets export empty
// rows; a blank line in the middle stays and fails CheckShape.
std::vector<std::string> TextLines(std::string_view Text) {
  if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);  // the byte order mark editors add
  std::vector<std::string> lines;
  for (const std::string_view line : SplitTextLines(Text)) lines.emplace_back(line);
  while (!lines.empty() && lines.back().find_first_not_of(" \t,;\"") == std::string::npos)
    lines.pop_back();
  return lines;
}

// The raw step of a cell's text; the fault's text when it is none.
std::string ParseCell(std::string Text, const TStep& Step, bool DecimalComma, int& Raw) {
  // The text as typed is kept for the messages, before decimal commas are turned into points.
  const std::string typed = Text;
  // Only in a ';' file, where a comma cannot be a separator; in a ',' file a comma has already
  // split the cell.
  if (DecimalComma) std::replace(Text.begin(), Text.end(), ',', '.');
  double value = 0;
  // The whole text must be one number: "0.5 V" or "0,5" in a ',' file stops short of the end and
  // is refused, as is a leading '+', which from_chars does not accept.
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() ||
      !std::isfinite(value))
    return typed.empty() ? Tr("a number is missing")
                         : FormatMessage(Tr("'%s' is no number"), {typed});
  // The unit keeps whole steps: a value between two goes to the nearer, a
  // half step to the even one (1250 rpm is sent as 1200), and the change
  // shows what is sent.
  const double steps = RoundHalfEven(value / Step.Size);
  // 255 steps are the limit: 5.10 V, 2.55 bar or 25500 rpm; the message gives the limits in the
  // cell's unit.
  if (steps < 0 || steps > kMaxRaw)
    return FormatMessage(Tr("%s is outside %s .. %s %s"),
                         {typed, StepText(0, Step), StepText(kMaxRaw, Step), Step.Unit});
  // Raw is set only on success, so on a fault the caller's value is left as it was.
  Raw = static_cast<int>(steps);
  return {};
}

// The label and the number of cells of one line; the fault's text, or
// nothing.
std::optional<TFault> CheckShape(std::size_t Line, const std::vector<std::string>& Cells) {
  // The header and MAP lines need kWideColumns cells; the low and high lines need two, the label
  // and one value.
  const std::size_t wanted = Line == 1 || Line < kLines - 1 ? kWideColumns : 2;
  const char* label = Line == 1            ? kCornerLabel
                      : Line == kLines - 1 ? kLowLabel
                      : Line == kLines     ? kHighLabel
                                           : nullptr;
  // MAP lines get no label check, since their column 1 holds a range value.
  if (label && Lower(Cells.front()) != Lower(label))
    return TFault{Line, 1,
                  FormatMessage(Tr("'%s' where the table has '%s'"), {Cells.front(), label})};
  // The fault column is the first missing or first extra cell, e.g. 11 cells where 13 are wanted
  // gives column 12, and 15 gives column 14.
  if (Cells.size() != wanted)
    return TFault{Line, std::min(Cells.size(), wanted) + 1,
                  FormatMessage(Tr("the line has %s cells, the table %s"),
                                {std::to_string(Cells.size()), std::to_string(wanted)})};
  return std::nullopt;
}

// Works in stages and stops at the first fault: lines, shape of each line, line count, each cell's
// number, then the rising ranges. The fault carries the line and column the spreadsheet shows.
TParsed ParseTable(const std::string& Csv, const std::vector<TCell>& Cells) {
  TParsed parsed;
  const std::vector<std::string> lines = TextLines(Csv);
  if (lines.empty()) {
    parsed.Fault = TFault{1, 1, Tr("the file is empty")};
    return parsed;
  }
  // The separator is judged from the header line alone: any ';' in it makes the whole file
  // ';'-separated with decimal commas.
  const bool semicolons = lines.front().find(';') != std::string::npos;
  const char separator = semicolons ? ';' : ',';
  std::vector<std::vector<std::string>> split;
  // Shapes are checked before the line count, so a wrong label or width within the table is
  // reported ahead of a missing or extra line.
  for (std::size_t l = 0; l < lines.size() && l < kLines; ++l) {
    split.push_back(SplitLine(lines[l], separator));
    if (auto fault = CheckShape(l + 1, split.back())) {
      parsed.Fault = std::move(fault);
      return parsed;
    }
  }
  if (lines.size() != kLines) {
    const bool short_ = lines.size() < kLines;
    // The fault points at the first line missing, or at the first line past the table, e.g. kLines
    // + 1 for an extra line.
    parsed.Fault = TFault{short_ ? lines.size() + 1 : kLines + 1, 1,
                          FormatMessage(short_ ? Tr("the table ends early: it has %s lines")
                                               : Tr("more lines than the table's %s"),
                                        {std::to_string(kLines)})};
    return parsed;
  }
  for (const TCell& cell : Cells) {
    int raw = 0;
    // The index is in range: CheckShape has made every line exactly as wide as the cells Cells
    // places on it.
    const std::string& text = split[cell.Line - 1][cell.Column - 1];
    if (std::string problem = ParseCell(text, *cell.Step, semicolons, raw); !problem.empty()) {
      parsed.Fault = TFault{cell.Line, cell.Column, std::move(problem)};
      parsed.Raw.clear();
      return parsed;
    }
    parsed.Raw.push_back(raw);
  }
  // The unit finds a threshold between the ranges around the readings: the
  // RPM ranges and the MAP ranges must each rise, step by step.
  std::optional<int> previous[2];
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    const TCell& cell = Cells[i];
    if (cell.Step != &kRpm && cell.Step != &kBar) continue;
    std::optional<int>& before = previous[cell.Step == &kRpm ? 0 : 1];
    if (before && parsed.Raw[i] <= *before) {
      parsed.Fault = TFault{cell.Line, cell.Column,
                            FormatMessage(Tr("%s %s is not above the range before it (%s %s)"),
                                          {StepText(parsed.Raw[i], *cell.Step), cell.Step->Unit,
                                           StepText(*before, *cell.Step), cell.Step->Unit})};
      parsed.Raw.clear();
      return parsed;
    }
    before = parsed.Raw[i];
  }
  return parsed;
}

// --- Changes ---------------------------------------------------------------------

struct TChange {
  // Points into the Cells vector, which must outlive the change.
  const TCell* Cell;
  std::string Name, Old, New;
  // The raw step written, compared with the read-back step to set Taken.
  int Wanted = 0;
  // Empty until the table has been read back after writing; Taken means nothing before that.
  std::optional<std::string> ReadBack;
  bool Taken = true;
};

// Compares raw steps, so a file value typed as 0.5 and one printed as 0.50 count as the same; only
// cells that differ become changes.
std::vector<TChange> Diff(const std::vector<TCell>& Cells, const std::vector<int>& Old,
                          const std::vector<int>& New) {
  std::vector<TChange> changes;
  for (std::size_t i = 0; i < Cells.size(); ++i)
    if (Old[i] != New[i])
      changes.push_back({&Cells[i],
                         std::string(BareName(DescriptorName(kAIOStateVars[Cells[i].Variable]))),
                         StepText(Old[i], *Cells[i].Step), StepText(New[i], *Cells[i].Step), New[i],
                         std::nullopt, true});
  return changes;
}

std::string ChangeLines(const std::vector<TChange>& Changes) {
  std::string text;
  for (const TChange& change : Changes)
    text += "  " +
            FormatMessage(Tr("line %s, column %s"), {std::to_string(change.Cell->Line),
                                                     std::to_string(change.Cell->Column)}) +
            ": " + change.Old + " -> " + change.New + " " + change.Cell->Step->Unit + " (" +
            change.Name + ")\n";
  return text;
}

// read_back and taken are null until the table has been read back.
json ChangesJson(const std::vector<TChange>& Changes) {
  json list = json::array();
  for (const TChange& change : Changes)
    list.push_back({{"name", change.Name},
                    {"line", change.Cell->Line},
                    {"column", change.Cell->Column},
                    {"old", change.Old},
                    {"new", change.New},
                    {"unit", change.Cell->Step->Unit},
                    {"read_back", change.ReadBack ? json(*change.ReadBack) : json()},
                    {"taken", change.ReadBack ? json(change.Taken) : json()}});
  return list;
}

// --- The command ---------------------------------------------------------------

std::string Absolute(const std::string& File) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(File, error);
  return error ? File : path.string();
}

struct TTableRequest {
  int Channel = 1;
  bool Import = false;
  std::string File;
};

std::string TableUsage() {
  return Tr("aio table needs a channel, what to do and a file: table 1|2 export|import FILE.csv");
}

// Both helpers read or write the whole rectangle table of the channel, through the module's
// user-interface state.
bool ReadRect(TModuleAIO& Module, int Channel) {
  return Channel == 1 ? Module.ReadLam1EmuRect() : Module.ReadLam2EmuRect();
}
bool WriteRect(TModuleAIO& Module, int Channel) {
  return Channel == 1 ? Module.WriteLam1EmuRect() : Module.WriteLam2EmuRect();
}

// Writes what the UI state holds, which RunAIOTable has just read from the unit. A failed write
// ends with kExitDifference and the error's text.
int Export(const TOptions& Options, const TTableRequest& Request, TManager& Manager,
           TModuleSet& Modules, TModuleAIO& Module, const std::vector<TCell>& Cells) {
  try {
    WriteFileAtomically(Request.File, TableCsv(Cells, RawTable(Module.UIStateAIO(), Cells)));
  } catch (const std::exception& e) {
    return Fail(Options, kExitDifference, "file-error",
                FormatMessage(Tr("%s cannot be written: %s"), {Request.File, e.what()}));
  }
  if (Options.Json)
    std::cout << json{{"channel", Request.Channel},
                      {"file", Absolute(Request.File)},
                      {"port", Manager.Port().ComDevice()},
                      {"host", AIOHostKey(Modules)}}
                     .dump(2, ' ', false, kInvalidUtf8)
              << "\n";
  else
    std::cout << FormatMessage(Tr("threshold table %s exported to %s"),
                               {std::to_string(Request.Channel), Absolute(Request.File)})
              << "\n";
  return kExitDone;
}

// Puts the wanted values on the user-interface state, writes the table,
// reads it back and marks the cells the unit did not take.
std::string WriteTable(TManager& Manager, TModuleAIO& Module, int Channel,
                       std::vector<TChange>& Changes, bool& Written) {
  // Only changed cells are set; the others keep what ReadRect loaded, so the table written is the
  // unit's table with the file's changes.
  TUIStateAIO& state = Module.UIStateAIO();
  for (const TChange& change : Changes)
    state.Var(change.Cell->Variable).SetDoubleValue(change.Wanted * change.Cell->Step->Size);
  if (std::string problem =
          RunDeviceSteps(Manager, Tr("the analog in/out unit did not take the table"),
                         {[&] { return WriteRect(Module, Channel); }});
      !problem.empty())
    return problem;
  // Set before the read-back, so Import can tell a refused write ("device-error") from a write
  // whose read-back failed ("read-back").
  Written = true;
  if (std::string problem = RunDeviceSteps(Manager, Tr("the table could not be read back"),
                                           {[&] { return ReadRect(Module, Channel); }});
      !problem.empty())
    return FormatMessage(Tr("written, but not read back: %s"), {problem});
  for (TChange& change : Changes) {
    // Compared in raw steps after reading back, so a cell counts as taken only if the unit holds
    // exactly the step written.
    const int held = RawOf(state.Var(change.Cell->Variable), *change.Cell->Step);
    change.ReadBack = StepText(held, *change.Cell->Step);
    change.Taken = held == change.Wanted;
  }
  return {};
}

int Import(const TOptions& Options, const TTableRequest& Request, TManager& Manager,
           TModuleSet& Modules, TModuleAIO& Module, IUserInterface& UI,
           const std::vector<TCell>& Cells, const std::vector<int>& Wanted) {
  // The old values are the ones just read from the unit into the UI state, not the ones from an
  // earlier session.
  std::vector<TChange> changes = Diff(Cells, RawTable(Module.UIStateAIO(), Cells), Wanted);
  auto report = [&](bool Written) {
    return json{{"channel", Request.Channel},         {"file", Absolute(Request.File)},
                {"port", Manager.Port().ComDevice()}, {"host", AIOHostKey(Modules)},
                {"dry_run", Options.DryRun},          {"written", Written},
                {"changes", ChangesJson(changes)}};
  };
  // Nothing is written on a dry run or when nothing differs; the note goes to stderr so stdout
  // stays the JSON or the change list.
  if (changes.empty() || Options.DryRun) {
    if (changes.empty())
      std::cerr << Tr("nothing to import: the unit holds the file's values already") << "\n";
    std::cout << (Options.Json ? report(false).dump(2, ' ', false, kInvalidUtf8) + "\n"
                               : ChangeLines(changes));
    return kExitDone;
  }
  // The user confirms the changed cells before anything is sent; declining ends with
  // kExitNotConfirmed and the report shows written as false.
  if (!ConfirmChange(
          Manager, UI,
          FormatMessage(Tr("Write %s changed cells of threshold table %s to the analog "
                           "in/out unit?"),
                        {std::to_string(changes.size()), std::to_string(Request.Channel)}),
          ChangeLines(changes)))
    return FailWith(Options, report(false), kExitNotConfirmed, "not-confirmed",
                    Tr("the table was not written: not confirmed (--yes writes it)"));
  bool written = false;
  if (const std::string problem = WriteTable(Manager, Module, Request.Channel, changes, written);
      !problem.empty())
    return FailWith(Options, report(written), kExitDeviceRefused,
                    written ? "read-back" : "device-error", problem);
  // A written table can still differ from the file when the unit holds another value; each such
  // cell is printed and the exit is kExitDifference.
  if (!std::all_of(changes.begin(), changes.end(), [](const TChange& c) { return c.Taken; })) {
    for (const TChange& change : changes)
      if (!change.Taken) PrintNotTakenLine(change.Name, change.New, change.ReadBack);
    return FailWith(Options, report(true), kExitDifference, "not-taken",
                    Tr("the analog in/out unit reports other values than were written"));
  }
  std::cout << (Options.Json ? report(true).dump(2, ' ', false, kInvalidUtf8) + "\n"
                             : ChangeLines(changes) + Tr("written and read back") + "\n");
  return kExitDone;
}

// The words after "table"; the usage failure's text, or nothing.
std::string ParseRequest(const TOptions& Options, const std::vector<std::string>& Words,
                         TTableRequest& Request) {
  // Exactly three words are accepted: channel, command, file.
  if (Words.size() != 3) return TableUsage();
  if (Words[0] != "1" && Words[0] != "2")
    return FormatMessage(Tr("the emulation channel is 1 or 2, not '%s'"), {Words[0]});
  if (Words[1] != "export" && Words[1] != "import")
    return FormatMessage(Tr("unknown aio table command '%s' (export, import)"), {Words[1]});
  Request.Channel = Words[0] == "1" ? 1 : 2;
  Request.Import = Words[1] == "import";
  Request.File = Words[2];
  // A dry run only means something for import, which is the only command that writes to the unit.
  if (Options.DryRun && !Request.Import) return Tr("aio table export does not take --dry-run");
  return {};
}

// The file whole; the reason it cannot be read, or nothing.
std::string ReadTableFile(const std::string& File, std::string& Text) {
  std::error_code error;
  // An error from the folder check is ignored; opening the file then reports it.
  if (std::filesystem::is_directory(File, error)) return Tr("it is a folder");
  std::ifstream in(File, std::ios::binary);
  // errno holds the reason the open failed, e.g. no such file.
  if (!in) return std::strerror(errno);
  Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only a stream error counts; reaching the end of the file is expected.
  return in.bad() ? Tr("the file could not be read whole") : std::string();
}

}  // namespace

// A usage error stops before anything else. For an import the file is read and parsed before the
// unit is opened, so a bad file never reaches it. Inside the unit the release is checked, then the
// channel's table is read into the UI state, which both Export and Import rely on.
int RunAIOTable(const TOptions& Options, const std::vector<std::string>& Words) {
  TTableRequest request;
  if (const std::string problem = ParseRequest(Options, Words, request); !problem.empty())
    return Fail(Options, kExitUsage, "usage", problem);
  const std::vector<TCell> cells = Cells(request.Channel);
  std::vector<int> wanted;
  if (request.Import) {
    // The file is checked whole before the line is opened.
    std::string text;
    if (const std::string problem = ReadTableFile(request.File, text); !problem.empty())
      return Fail(Options, kExitDifference, "file-error",
                  FormatMessage(Tr("%s cannot be read: %s"), {request.File, problem}));
    TParsed parsed = ParseTable(text, cells);
    if (parsed.Fault)
      return FailWith(
          Options,
          json{{"channel", request.Channel},
               {"file", Absolute(request.File)},
               {"line", parsed.Fault->Line},
               {"column", parsed.Fault->Column}},
          kExitDifference, "invalid-file",
          FormatMessage(Tr("%s would not be imported, nothing was sent: line %s, column %s: %s"),
                        {request.File, std::to_string(parsed.Fault->Line),
                         std::to_string(parsed.Fault->Column), parsed.Fault->Text}));
    wanted = std::move(parsed.Raw);
  }
  return WithAIOUnit(
      Options, "table",
      [&](TManager& manager, TModuleSet& modules, TModuleAIO& aio, IUserInterface& ui) {
        // Units older than kAIORectRelease have no threshold table, so neither command is tried on
        // them.
        if (!aio.CheckMinReleaseTrel(kAIORectRelease))
          return Fail(Options, kExitDeviceRefused, "not-supported",
                      FormatMessage(Tr("threshold table %s"), {std::to_string(request.Channel)}) +
                          ": " + Tr("Available from version:") + " 4.0" + kAIORectRelease);
        if (const std::string problem =
                RunDeviceSteps(manager, Tr("the table could not be read"),
                               {[&] { return ReadRect(aio, request.Channel); }});
            !problem.empty())
          return Fail(Options, kExitDeviceRefused, "device-error", problem);
        // Only import passes wanted, which is empty for an export.
        if (!request.Import) return Export(Options, request, manager, modules, aio, cells);
        return Import(Options, request, manager, modules, aio, ui, cells, wanted);
      });
}

}  // namespace trel::ctl
