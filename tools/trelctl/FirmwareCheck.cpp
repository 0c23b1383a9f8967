/*
 * Reads each update file named on the command line and checks it without a device, optionally
 * against a product customisation code, then prints one compact JSON object or one text block per
 * file. ReadCustomisation runs first, and a bad code stops the command before any file is read.
 * For each path, a TChecked holds the path as typed, the parsed file and the check's error.
 * FileJson or FileText renders that record, and Problem decides whether the file fails the
 * command. A failing file sets the exit code but does not stop the loop, so every file is always
 * reported.
 */
#include "FirmwareCheck.h"

#include <charconv>
#include <iostream>
#include <optional>

#include "Output.h"
#include "app/i18n/Translator.h"
#include "devices/Versions.h"
#include "devices/bootloader/UpdateFile.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// Upper bound of --customisation, so "255" is accepted and "256" is refused.
constexpr int kLargestCustomisation = 255;

// One file as checked. An empty Error means the file was read and passed the check, and only then
// are File's fields reported.
struct TChecked {
  std::string Given;  // the path as typed
  TUpdateFile File;
  std::string Error;
  bool WellFormed() const { return Error.empty(); }
};

// Fixed keys for JSON. Any family other than these two gives "unknown".
std::string DeviceKey(unsigned Device) {
  if (Device == pfTrel) return "gas-ecu";
  if (Device == pfAdapter) return "adapter";
  return "unknown";
}

// Null unless a minimum was asked for and the file could be read.
json MeetsMinimum(const TChecked& C, const std::optional<int>& Code) {
  // True only for the Suits verdict; every other verdict, below minimum or unknown device alike,
  // gives false.
  if (!Code || !C.WellFormed()) return nullptr;
  return C.File.Verdict == TUpdateFileVerdict::Suits;
}

// Every object carries the same keys in the same order, with nulls in place of the file's fields
// when it could not be read, so each JSON line has one shape.
json FileJson(const TChecked& C, const std::optional<int>& Code) {
  const bool read = C.WellFormed();
  const TUpdateFile& f = C.File;
  json object = {{"file", C.Given},
                 {"well_formed", read},
                 {"error", read ? json(nullptr) : json(C.Error)},
                 {"device", read ? DeviceKey(f.Device) : "unknown"},
                 {"firmware", read ? json(f.Firmware) : json(nullptr)},
                 {"bootloader", read ? json(f.Bootloader) : json(nullptr)},
                 {"built", read ? json(f.ReleaseDate) : json(nullptr)},
                 {"blocks", read ? json(f.Blocks) : json(nullptr)},
                 {"meets_minimum", MeetsMinimum(C, Code)}};
  return object;
}

// Takes the gas ECU's or the adapter's minimum from the code's pair by the file's device, after
// the unknown-device case has already returned. For code 12 and a suiting file the line reads
// "Minimum for customisation 12: <minimum> (met)".
std::string MinimumLine(const TChecked& C, int Code) {
  const TFirmwareMinimum pair = FirmwareMinimumFor(Code);
  const std::string caption =
      FormatMessage(Tr("Minimum for customisation %s:"), {std::to_string(Code)});
  if (C.File.Verdict == TUpdateFileVerdict::UnknownDevice)
    return caption + " " + Tr("none: the file is for no device the program updates");
  const std::string minimum = C.File.Device == pfTrel ? pair.GasEcu : pair.Adapter;
  const std::string verdict =
      C.File.Verdict == TUpdateFileVerdict::Suits ? Tr("met") : Tr("not met");
  return caption + " " + minimum + " (" + verdict + ")";
}

std::string FileText(const TChecked& C, const std::optional<int>& Code) {
  std::string text = C.Given + "\n";
  // Captions are marked with TrNoop where they are written and translated here when the line is
  // built.
  auto line = [&](const char* Caption, const std::string& Value) {
    text += "  " + Tr(Caption) + " " + Value + "\n";
  };
  if (!C.WellFormed()) {
    line(TrNoop("Error:"), C.Error);
    return text;
  }
  const TUpdateFile& f = C.File;
  line(TrNoop("Device:"), GetProductFamilyString(static_cast<int>(f.Device)));
  line(TrNoop("Firmware:"), f.Firmware);
  line(TrNoop("Bootloader:"), std::to_string(f.Bootloader));
  line(TrNoop("Built:"), f.ReleaseDate);
  line(TrNoop("Blocks:"), std::to_string(f.Blocks));
  // The minimum line appears only when a customisation was given.
  if (Code) text += "  " + MinimumLine(C, *Code) + "\n";
  return text;
}

// What makes the file fail the command, for the failure line; empty when it passes.
std::string Problem(const TChecked& C, const std::optional<int>& Code) {
  // A read error comes before everything else. Without a code, a readable file always passes.
  if (!C.WellFormed()) return C.Error;
  if (!Code || C.File.Verdict == TUpdateFileVerdict::Suits) return {};
  if (C.File.Verdict == TUpdateFileVerdict::UnknownDevice)
    return Tr("the file is for no device the program updates");
  return FormatMessage(Tr("older than customisation %s accepts"), {std::to_string(*Code)});
}

}  // namespace

// Absence of the option gives nullopt and leaves Problem empty, so callers tell absence from a bad
// value by Problem alone. from_chars must use up the whole text: "12x" fails on the end check, "
// 12" and "+12" fail to parse, and "-1" parses but fails the range check.
std::optional<int> ReadCustomisation(const TOptions& Options, std::string& Problem) {
  if (!Options.Customisation) return std::nullopt;
  const std::string& text = *Options.Customisation;
  int code = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (error != std::errc() || end != text.data() + text.size() || code < 0 ||
      code > kLargestCustomisation) {
    Problem = FormatMessage(
        Tr("--customisation takes a product customisation code 0 to 255, not '%s'"), {text});
    return std::nullopt;
  }
  return code;
}

int RunFirmwareCheck(const TOptions& Options, const std::vector<std::string>& Files) {
  // Usage errors are reported before any file is opened.
  if (Files.empty())
    return Fail(Options, kExitUsage, "usage", Tr("firmware check needs one or more FILEs"));
  if (!Options.Port.empty() || Options.Search)
    return Fail(Options, kExitUsage, "usage",
                Tr("firmware check reads the files alone: it takes no --port or --search"));
  std::string usage;
  const std::optional<int> code = ReadCustomisation(Options, usage);
  if (!usage.empty()) return Fail(Options, kExitUsage, "usage", usage);

  // Off-line: there is no target bootloader to hold the files to.
  const TUpdateFileCheck check(TUpdateFileContext{true, 0, code});
  int exit = kExitDone;
  for (const std::string& path : Files) {
    // Each file gets a fresh record whose Error starts empty, for Check to fill.
    TChecked c{path, TUpdateFile(path), {}};
    // The return value is not used: a failure shows only through c.Error and the file's verdict.
    check.Check(c.File, c.Error, true);
    // dump(-1) writes the object on one line, and kInvalidUtf8 governs bytes in a path that are
    // not valid UTF-8.
    if (Options.Json)
      std::cout << FileJson(c, code).dump(-1, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << FileText(c, code);
    // The report goes to stdout and the failure line to stderr. Once set, kExitDifference stays
    // set even if later files pass.
    if (const std::string problem = Problem(c, code); !problem.empty()) {
      std::cerr << "trelctl: " << path << ": " << problem << "\n";
      exit = kExitDifference;
    }
  }
  return exit;
}

}  // namespace trel::ctl
