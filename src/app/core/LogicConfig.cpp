// Settings files from the logic's side: the header the program writes and
// checks, which variables a file of a given firmware leaves out, and the
// save and load flows with their questions. The file format itself is
// SettingsFile.cpp.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/files/IniFile.h"
#include "app/files/SettingsLoadChecks.h"
#include "app/i18n/Translator.h"
#include "devices/HeaderResolver.h"
#include "devices/Versions.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/MapCorrs.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"
#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Caps the lists in the fitter's message boxes: EntryList shows at most this many entries and
// counts the rest.
constexpr std::size_t kListedEntries = 10;
constexpr const char* kCrLf = "\r\n";

// Upper-cases byte by byte; each char goes through unsigned char first, because std::toupper needs
// a non-negative value. ReleaseVersions and the firmware-word comparisons use it so that letter
// case does not change the result.
std::string UpperText(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return Text;
}

// The first ten entries, one per line, and "(2 more...)" for the rest.
std::string EntryList(const std::vector<std::string>& Entries) {
  // Every entry, the first included, is preceded by a line break, so callers append the list
  // straight after a heading. With 13 entries the text holds 10 lines and then "(3 more...)".
  std::string text;
  for (std::size_t i = 0; i < Entries.size() && i < kListedEntries; ++i) text += kCrLf + Entries[i];
  if (Entries.size() > kListedEntries)
    text += kCrLf + FormatPlain("(%d %s)", static_cast<int>(Entries.size() - kListedEntries),
                                Tr("more..."));
  return text;
}

// The header's SaveDate: local time as year-month-day hour:minute:second. The 32-byte buffer is
// larger than the 19 characters this format produces.
std::string LocalDateTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Flags the manager shows in the status labels, cleared on every path.
class TFlagScope {
 public:
  // Sets the manager's flag for the lifetime of the scope; the destructor clears it again, also
  // when an exception leaves SaveConfig or LoadConfig. Copying is deleted so that only one object
  // resets the flag.
  explicit TFlagScope(std::atomic<bool>& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  std::atomic<bool>& FFlag;
};

}  // namespace

// --- What the file says about the program and the device.

TReleaseVersions TLogic::ReleaseVersions() const {
  // Index 0 is the gas ECU's release and index 1 the adapter's. A module without identification
  // data gives an empty string, which compares below any non-empty minimum in
  // SkipVariableWhileSaving.
  const auto release = [](const TDeviceInfo& Info) {
    return Info.HasInfoData() ? UpperText(Info.AppReleaseVersion().Formatted()) : std::string();
  };
  return {release(Modules().ModuleTrel().DeviceInfo()),
          release(Modules().ModuleAdapter().DeviceInfo())};
}

// Off-line no module has answered, so a full load covers the gas ECU, OBD and AIO groups together.
// Otherwise the manager decides which sections a file covers.
TSectionNames TLogic::ConfigSections(bool FullLoad) const {
  if (FullLoad && FManager.OffLineMode())
    return TrelSettingsSections() | OBDSettingsSections() | AIOSettingsSections();
  return FManager.PrepareFileSections();
}

// Without identification data the firmware part falls back to the fixed text "4.0K r0".
// CheckConfigHeader and TakeFileValues split this text into words and read the second-to-last word
// as the firmware version.
std::string TLogic::CurrentDeviceText() const {
  const TDeviceInfo& info = Modules().ModuleTrel().DeviceInfo();
  const std::string version = info.HasInfoData() ? info.GetAppFirmwareVersion(foFull)
                                                 : FormatPlain("%d.%d%s r0", 4, 0, "K");
  return FCommon.VerInfo().FileDescription + " " + version;
}

// Returns exactly five lines, which WriteConfigHeader reads by position 0 to 4: program, firmware,
// firmware details, and two adapter lines that always read "(not connected)" here. The firmware
// lines depend on the mode: bootloader, an incompatible module without data, or an identified
// application with the bootloader appended after " | ".
std::vector<std::string> TLogic::ProductInfoLines() const {
  const TVersionInfo& program = FCommon.VerInfo();
  TModuleTrel& trel = Modules().ModuleTrel();
  const TDeviceInfo& info = trel.DeviceInfo();
  const std::string notConnected = Tr("(not connected)");
  const auto boot = [&] {
    return FormatPlain("%s %s, %s, %s", Tr("Bootloader:"), info.GetBootFirmwareVersion(bfoFull),
                       info.BootDateCompilation().Formatted(),
                       info.BootTimeCompilation().Formatted());
  };
  std::string firmware;
  std::string firmwareInfo;
  if (FManager.BootloaderMode()) {
    firmware = boot();
    firmwareInfo = trel.GetFullInfo(fitBootloader);
  } else if (!trel.ModuleCompatible() && !info.HasInfoData()) {
    firmware = notConnected;
    firmwareInfo = trel.GetFullInfo(fitUnknown);
  } else {
    // Either part of the product name may be empty, so trailing spaces are trimmed before the name
    // goes into the firmware line.
    std::string product =
        info.TesterProductName().Formatted() + " " + info.TesterApplicationType().Formatted();
    while (!product.empty() && product.back() == ' ') product.pop_back();
    firmware =
        FormatPlain("%s - %s: %s, %s, %s | ", info.BootCompatAppFamily().Formatted(), product,
                    info.GetAppFirmwareVersion(foFull), info.AppDateCompilation().Formatted(),
                    info.AppTimeCompilation().Formatted()) +
        boot();
    firmwareInfo = trel.GetFullInfo(fitApplication);
  }
  return {
      FormatPlain("%s, %s", FCommon.DefaultProductName() + " - " + program.FileVersion,
                  program.InternalName),
      firmware,
      firmwareInfo,
      notConnected,  // the adapter joins with its module
      notConnected,
  };
}

// Replaces the whole header. Its keys are the ones CheckConfigHeader reads back later: Device,
// SaveDate, Product and SoftVersion.
void TLogic::WriteConfigHeader(TSettingsHeader& Info) {
  const TVersionInfo& program = FCommon.VerInfo();
  const TDeviceInfo& info = Modules().ModuleTrel().DeviceInfo();
  const std::vector<std::string> lines = ProductInfoLines();
  Info = {
      {"SaveDate", LocalDateTime()},
      {"Device", CurrentDeviceText()},
      {"Version", info.FullSN(false)},
      {"CompileDate", info.AppDateCompilation().Formatted()},
      {"CompileTime", info.AppTimeCompilation().Formatted()},
      {"Product", program.ProductName},
      {"SoftVersion", program.FileVersion + " " + program.InternalName},
      {"VersionSoftware", lines[0]},
      {"VersionFirmware", lines[1]},
      {"FirmwareInfo", lines[2]},
      {"VersionAdapter", lines[3]},
      {"AdapterInfo", lines[4]},
  };
}

// True removes the variable from a saved file; the inverted form marks what the device has when a
// load looks for missing sections. The comparisons are plain string comparisons. With minimum "B",
// a gas ECU release "A" is skipped and "C" is kept.
bool TLogic::SkipVariableWhileSaving(const TReleaseVersions& Versions, const TVariable& Variable) {
  // Nothing known about the devices (off-line, never connected): keep all.
  if (!Modules().ModuleTrel().DeviceInfo().HasInfoData() &&
      !Modules().ModuleAdapter().DeviceInfo().HasInfoData())
    return false;
  const std::string& minimum = Variable.MinimumVersion();
  if (minimum.empty()) return false;
  // A one-letter minimum always refers to the gas ECU. When only the adapter is identified,
  // Versions[0] is empty and every such variable is skipped.
  if (minimum.size() == 1) return Versions[0] < minimum;
  // "gas ECU/adapter": the release of whichever hosts the OBD client.
  const std::size_t slash = minimum.find('/');
  // Exactly one slash is accepted. "C/D" compares the gas ECU against "C" when it hosts the OBD
  // client, and the adapter against "D" when the adapter hosts it.
  if (slash == std::string::npos || minimum.find('/', slash + 1) != std::string::npos)
    throw ESettingsFileError("Unsupported length of AppRelease in SkipVariableWhileSaving");
  const TModuleOBD& obd = Modules().ModuleOBD();
  if (obd.UsedOBDwithTrel()) return Versions[0] < minimum.substr(0, slash);
  if (obd.UsedOBDwithAdapter()) return Versions[1] < minimum.substr(slash + 1);
  // If neither device hosts the OBD client, a version-bound OBD variable has no device to go to,
  // so it is left out.
  return true;
}

// Runs the header checks in order and returns false at the first one the fitter declines or that
// fails. The Device words go out to the caller through the three vectors. The newer-firmware check
// only warns and never stops the load.
bool TLogic::CheckConfigHeader(const TSettingsFileText& File,
                               std::vector<std::string>& CurrentDevice,
                               std::vector<std::string>& ProgramFirmware,
                               std::vector<std::string>& FileDevice) {
  const std::string description = FCommon.VerInfo().FileDescription;
  const std::string invalid = Tr("Invalid configuration file format:") + kCrLf + kCrLf;
  const std::string incompatible =
      Tr("It may contain incompatible settings.") + kCrLf + Tr("Continue?");
  CurrentDevice = SplitHeaderWords(CurrentDeviceText());
  ProgramFirmware = CurrentDevice;
  const std::optional<std::string> device = File.Value(kSettingsInfoSection, "Device");
  std::string deviceText;
  if (device) {
    FileDevice = SplitHeaderWords(*device);
    // The file's Device value needs at least three words (description, firmware, build). The
    // vector is padded to three words before the early return, so callers can index it safely
    // either way.
    const bool complete = FileDevice.size() >= 3;
    FileDevice.resize(std::max<std::size_t>(FileDevice.size(), 3));
    if (!complete) {
      FCommon.WarningMessage(invalid + Tr("Incorrect device info."));
      return false;
    }
    deviceText = *device;
  } else {
    const std::string saveDate = File.Value(kSettingsInfoSection, "SaveDate").value_or("");
    const std::optional<std::string> product = File.Value(kSettingsInfoSection, "Product");
    // A file with neither SaveDate nor Product has no header to speak of and is refused. If only
    // Product is missing, the fitter is asked before going on.
    if (saveDate.empty() && product.value_or("").empty()) {
      FCommon.WarningMessage(invalid + Tr("Missing product and device info."));
      return false;
    }
    // The product test below passes: the file names no other product.
    deviceText = description;
    FileDevice = SplitHeaderWords(description);
    FileDevice.resize(std::max<std::size_t>(FileDevice.size(), 3));
    if (!product && !FCommon.YesNoQuestion(Tr("Found configuration file for unknown product.") +
                                               kCrLf + kCrLf + incompatible,
                                           {}, false, true))
      return false;
  }
  // The header is resolved before the product and firmware tests, and those tests run off-line as
  // well. When resolved, the gas ECU's device info and the user-interface state take the file's
  // identity.
  if (FManager.OffLineMode()) {
    // Off-line the file's header stands for the devices that wrote it.
    THeaderResolver resolver;
    if (resolver.ResolveHeader(File.InfoStrings()))
      resolver.FillTrelInfoData(Modules().ModuleTrel().DeviceInfo(), &UIState());
  }
  // Checked by prefix, so the program's description followed by any firmware text passes.
  if (!deviceText.starts_with(description) &&
      !FCommon.YesNoQuestion(Tr("Found configuration file for different product:") + kCrLf + kCrLf +
                                 "  " + deviceText + kCrLf + kCrLf + incompatible,
                             {}, true, false))
    return false;
  // SoftVersion holds "<version> <build>": "3.2 r450" splits into version "3.2" and build "r450".
  // Without a space the whole value is the version and the build is empty.
  const std::string soft = File.Value(kSettingsInfoSection, "SoftVersion").value_or("");
  const std::size_t space = soft.find(' ');
  const std::string version = soft.substr(0, space);
  const std::string build = space == std::string::npos ? std::string() : soft.substr(space + 1);
  // The builds are compared as plain strings; an empty build is never greater. The version
  // comparison may throw, and then only the build result counts.
  bool newerProgram = build > FCommon.VerInfo().InternalName;
  try {
    newerProgram = newerProgram ||
                   (!version.empty() &&
                    TCommon::SoftwareVersionCompare(version, FCommon.VerInfo().FileVersion) > 0);
  } catch (const std::exception&) {
    // A version of another shape says nothing about being newer.
  }
  if (newerProgram &&
      !FCommon.YesNoQuestion(
          Tr("* Selected file contains settings saved in newer program:") + " [" + version + " " +
              build + "]" + kCrLf + kCrLf +
              Tr("Some settings might not be loaded correctly and may not be supported by this "
                 "program.") +
              kCrLf + Tr("Continue?"),
          {}, true, true))
    return false;
  // Only a connected device has a firmware word to compare with. The file's word "4.1K" against
  // the device's "4.0L" warns because of the string order; "4.0L" against "4.0K" warns because of
  // the last letter alone.
  if (FManager.Connected()) {
    const auto firmwareWord = [](const std::vector<std::string>& Words) {
      return Words.size() >= 2 ? UpperText(Words[Words.size() - 2]) : std::string();
    };
    const std::string file = firmwareWord(FileDevice);
    const std::string current = firmwareWord(CurrentDevice);
    if (!file.empty() && !current.empty() && (file > current || file.back() > current.back()))
      FCommon.WarningMessage(
          Tr("* Selected file contains settings for newer version of device:") + " [" + file + "]" +
          kCrLf + Tr("* This device has firmware in version:") + " [" + current + "]" + kCrLf +
          kCrLf + Tr("Some settings might not be loaded correctly and may not be supported."));
  }
  return true;
}

// Checks the loaded corrections map of both banks under the variables' section. The collected
// faults are shown only after the lock is released, so the modal warning does not hold the
// section.
void TLogic::AfterLoadVariables() {
  TModuleTrel& trel = Modules().ModuleTrel();
  TUIStateTrel& state = trel.UIStateTrel();
  // The turbo option is read before the lock because CheckLoadedMapCorrs needs it to judge the map
  // ranges.
  const bool turbo = state.UIVar(tuOptionEngineTurbo).IntValue() != 0;
  std::string banks;
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    // Both banks' breakpoints as the file gave them, before a change of
    // variant in either bank recomputes them.
    const TMapCorrs::TLocalBreakpoints loaded[] = {TMapCorrs(state, 1).LocalBreakpoints(),
                                                   TMapCorrs(state, 2).LocalBreakpoints()};
    for (const int bank : {1, 2}) {
      TMapCorrs corrs(state, bank);
      corrs.CheckLoadedCorrsVariant(FManager.OffLineMode(), trel.DetectMapCorrsVariant(),
                                    loaded[bank - 1]);
      std::string lines;
      for (const TMapCorrsFault& fault : corrs.CheckLoadedMapCorrs(turbo)) {
        // Faults with Rows set are indented two spaces beneath the preceding line. Each fault
        // names the message, the axis and the default-values action, all translated.
        const std::string line =
            FormatMessage(fault.Rows ? Tr("  %s: %s --> %s") : Tr("%s: %s --> %s"),
                          {Tr(fault.Message), Tr(fault.Axis), Tr("Setting default values")});
        lines += (lines.empty() ? "" : kCrLf) + line;
      }
      // A bank without faults adds nothing, so banks stays empty and no message appears when both
      // are fine.
      if (lines.empty()) continue;
      banks += (banks.empty() ? "" : kCrLf) + std::string(bank == 1 ? Tr("Bank1") : Tr("Bank2")) +
               ":" + kCrLf + lines + kCrLf;
    }
  }
  if (!banks.empty())
    FCommon.WarningMessage(Tr("Invalid corrections map ranges detected:") + kCrLf + kCrLf + banks +
                               kCrLf +
                               Tr("Check manually other settings relevant to corrections map"),
                           Tr("Corrections map"));
}

// --- Saving.

void TLogic::SaveConfig(const std::filesystem::path& FileName, const TSectionNames& Sections,
                        const TReleaseVersions& Versions) {
  // The wait cursor is restored on both the normal path and the rethrow path. The writing flag is
  // cleared by TFlagScope.
  const bool cursor = ShowWaitCursor();
  const TFlagScope flag(FManager.FWritingSettingsToFile);
  try {
    BeforeSaveConfig();
    TSettingsHeader info;
    // The header is built outside the variables' section. Only composing the text from the
    // user-interface state holds the lock, and the file write runs after it is released.
    WriteConfigHeader(info);
    std::string text;
    {
      const std::lock_guard variables(TVariable::AtomicSection());
      text = ComposeSettingsFile(info, UIState(), Sections, [&](const TVariable& Variable) {
        return SkipVariableWhileSaving(Versions, Variable);
      });
    }
    // A new file in the same folder renamed over the old one: a failed
    // save leaves the old file as it was.
    WriteFileAtomically(FileName, text);
  } catch (...) {
    RestoreCursor(cursor);
    throw;
  }
  RestoreCursor(cursor);
}

// --- Loading.

std::vector<std::string> TLogic::MissingSections(const TSettingsFileText& File,
                                                 const TSectionNames& Sections) {
  // The versions are read before the lock is taken. The predicate keeps the variables the
  // connected devices take, so sections of other firmware never count as missing.
  const TReleaseVersions versions = ReleaseVersions();
  const std::lock_guard variables(TVariable::AtomicSection());
  // Only what the device has: its standard values would go to the device.
  return MissingSettingsSections(File, UIState(), Sections, [&](const TVariable& Variable) {
    return !SkipVariableWhileSaving(versions, Variable);
  });
}

// An empty list passes without a question; otherwise the fitter's No rejects the load.
bool TLogic::AcceptMissingSections(const std::vector<std::string>& Missing) {
  // A file cut short, or written for other firmware, lacks sections: a full
  // load would put the standard values there, never unasked.
  if (Missing.empty()) return true;
  return FCommon.YesNoQuestion(
      Tr("The file holds no settings for:") + kCrLf + EntryList(Missing) + kCrLf + kCrLf +
          Tr("A load sets them to their standard values.") + kCrLf + Tr("Continue?"),
      {}, true, false);
}

// Applies the file to the user-interface state, then tells the fitter about corrections, refused
// values and unknown lines. Returns false when the fitter declines either question.
// FLastLoadReport is filled here and read again by LoadConfig.
bool TLogic::TakeFileValues(const TSettingsFileText& File, const TSectionNames& Sections) {
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    FLastLoadReport = ApplySettingsFile(File, UIState(), Sections);
  }
  TSettingsLoadReport& report = FLastLoadReport;
  // Values the connected firmware cannot take are corrected by the
  // variable's own rule and listed.
  std::vector<std::string> corrected;
  // Only for a connected device: each loaded variable's validation hook corrects values that
  // device cannot take. A hook returning true marks the variable as corrected, and it is listed
  // with its new value.
  if (FManager.Connected()) {
    const std::lock_guard variables(TVariable::AtomicSection());
    for (TVariable* variable : report.Loaded)
      if (const auto& validate = variable->OnValidateValue(); validate && validate(*variable))
        corrected.push_back(" " + variable->Name() + " => " + variable->Formatted());
  }
  if (!corrected.empty()) {
    const std::vector<std::string> words = SplitHeaderWords(CurrentDeviceText());
    // Same firmware word as in CheckConfigHeader. It is empty when the device text has fewer than
    // two words.
    const std::string firmware = words.size() >= 2 ? UpperText(words[words.size() - 2]) : "";
    std::string text =
        Tr("Found unsupported values of parameters for firmware:") + " [" + firmware + "]" + kCrLf;
    text += corrected.size() == 1 ? Tr("Corrected setting:") + kCrLf + kCrLf + corrected[0]
                                  : Tr("Corrected settings:") + kCrLf + EntryList(corrected);
    FCommon.WarningMessage(text);
  }
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    // Both run under one lock, in this order, on the same report, before any question. The
    // questions that follow therefore already see the final values.
    RefuseUnfitValues(Modules(), FManager.Connected(), report);
    KeepDeviceValues(UIState(), FManager.Connected(), report);
  }
  // Lines that could not be used, and values a variable refused, are told
  // before anything reaches the device: those settings keep their values.
  std::vector<std::string> invalid = File.Problems();
  invalid.insert(invalid.end(), report.Invalid.begin(), report.Invalid.end());
  if (!invalid.empty() &&
      !FCommon.YesNoQuestion(Tr("Values that cannot be used were found; those settings keep "
                                "their values:") +
                                 kCrLf + EntryList(invalid) + kCrLf + kCrLf + Tr("Continue?"),
                             {}, true, false))
    return false;
  // Unrecognized names still load the rest of the file; the fitter only confirms going on.
  if (report.Unrecognized.empty()) return true;
  const std::string text = report.Unrecognized.size() == 1
                               ? Tr("Unrecognized or obsolete parameter found:") + " " +
                                     report.Unrecognized[0] + kCrLf + kCrLf + Tr("Continue?")
                               : Tr("Unrecognized or obsolete parameters found:") + kCrLf +
                                     EntryList(report.Unrecognized) + kCrLf + kCrLf +
                                     Tr("Continue?");
  return FCommon.YesNoQuestion(text, {}, true, true);
}

// Reads the file, checks its header, resets and fills the user-interface state, then either keeps
// the result off-line or writes it to the device after a question. State-change notices are held
// back throughout and restored on every exit; any exception other than ESettingsFileError is
// rethrown after the cursor and notices are restored.
bool TLogic::LoadConfig(const std::filesystem::path& FileName, const TSectionNames& Sections,
                        TDataTransferOptions Options, const TReleaseVersions& Versions,
                        const std::string& Question, bool SkipQuestion, bool SkipQuestion2) {
  const bool cursor = ShowWaitCursor();
  const bool sendChanges = SendUIStateChange();
  SetSendUIStateChange(false);
  const TFlagScope flag(FManager.FReadingSettingsFromFile);
  FLastLoadReport = {};
  bool result = false;
  // Keeps the generic error box at the end from repeating a message the fitter has already
  // answered or seen.
  bool told = false;  // the fitter heard why already
  try {
    const bool offLine = FManager.OffLineMode();
    const TSettingsFileText file = TSettingsFileText::Load(FileName);
    // Off-line there is no device, so the identity sections start from standard values before the
    // header can fill them.
    if (offLine) SetStandardSettings(IdentitySections());
    std::vector<std::string> current, program, fileDevice;
    result = CheckConfigHeader(file, current, program, fileDevice);
    if (result) {
      // A partial load is exactly the model option or exactly the petrol-maps option on its own.
      // Any other combination is a full load and resets the full-load sections to standard values
      // first.
      const bool partial = Options == TDataTransferOptions{dtoModel} ||
                           Options == TDataTransferOptions{dtoPetrolMaps};
      // The program's own files (those that skip the device question) are
      // partial on purpose: what they lack is meant to be standard.
      const std::vector<std::string> missing = !partial && !offLine && !SkipQuestion
                                                   ? MissingSections(file, Sections)
                                                   : std::vector<std::string>{};
      if (!partial) {
        SetStandardSettings(FullLoadResetSections());
        const std::lock_guard variables(TVariable::AtomicSection());
        // Every loaded mark is cleared before this file's values are taken.
        for (TVariable* variable : UIState()) variable->SetLoaded(false);
      }
      (void)Versions;  // the load takes every value the file has
      result = TakeFileValues(file, Sections);
      // The missing sections were computed before the reset and the load. They are stored in the
      // report even when the fitter goes on.
      FLastLoadReport.Missing = missing;
      // Asked once the file's own faults were told; nothing has reached
      // the device yet, and a No shows the device's values again.
      if (result && !AcceptMissingSections(missing)) {
        result = false;
        told = true;
      }
      if (result && !partial) {
        const TReleaseVersions versions = ReleaseVersions();
        const std::lock_guard variables(TVariable::AtomicSection());
        FLastLoadReport.Kept =
            SettingsKeptWithoutStandard(UIState(), Sections, [&](const TVariable& Variable) {
              return !SkipVariableWhileSaving(versions, Variable);
            });
      }
      told = told || !FLastLoadReport.Unrecognized.empty() || !FLastLoadReport.Invalid.empty() ||
             !file.Problems().empty();
    }
    if (result) {
      AfterLoadVariables();
      // Off-line the loaded values become the device state directly: writable values first, then
      // the identity sections read-only, all under the manager's section.
      if (offLine) {
        const std::lock_guard lock(FManager.AtomicSection());
        UIState().CopyToDevState(vcopyWriteOnly);
        IdentityReadOnlySections().ForEach([this](TSectionName Section) {
          UIState().CopyToDevState(SectionName(Section), vcopyReadOnly);
        });
      }
      RefreshAfterLoadConfig();
      if (offLine) {
        FCommon.InformationMessage(Tr("Configuration is loaded into Off-line mode") + kCrLf +
                                   kCrLf + Tr("Configuration WILL NOT be loaded into device!"));
      } else if (SkipQuestion || SkipQuestion2 ||
                 FCommon.WarrantyYesNoQuestion(
                     Question.empty() ? Tr("Load configuration into device?") : Question, {}, false,
                     true)) {
        // Cleared before the copy, so that values on their way to the device are not marked as
        // unsaved edits.
        UIState().SetModified(false);
        {
          const std::lock_guard lock(FManager.AtomicSection());
          UIState().CopyToDevState(vcopyWriteOnly);
        }
        WriteLoadedConfigToDevice(Options);
      } else {
        // "Cancel" goes into Unrecognized so callers that read the report can tell a declined
        // write from a failure.
        FLastLoadReport.Unrecognized.push_back(Tr("Cancel"));
        result = false;
        told = true;  // declining is no error
      }
    }
  } catch (const ESettingsFileError& e) {
    // A catalogue fault in the file is reported here with its message, so the generic box at the
    // end is suppressed.
    FCommon.WarningMessage(Tr("Error while reading configuration file.") + kCrLf + kCrLf +
                           e.what());
    told = true;
    result = false;
  } catch (...) {
    SetSendUIStateChange(sendChanges);
    RestoreCursor(cursor);
    throw;
  }
  // Every failed or declined load drops the file's values from the screen. Only when no earlier
  // message explained the failure does the generic error appear.
  if (!result) {
    // The values just read go: the screen shows the device's again.
    ForceRefreshUI();
    if (!told) FCommon.WarningMessage(Tr("Error while reading configuration file."));
  }
  SetSendUIStateChange(sendChanges);
  RestoreCursor(cursor);
  return result;
}

// Returns false, and nothing is loaded, when the name is empty, the file is missing, the reset is
// declined or authorisation fails.
bool TLogic::LoadConfigResource(const std::string& FileName, bool ResetFirmware,
                                TDataTransferOption LoadOption) {
  // No built-in file is configured for this product.
  if (FileName.empty()) {
    if (OnBeep) OnBeep();
    return false;
  }
  const std::filesystem::path file = FCommon.AppRelativeResourcePath(FileName);
  std::error_code missing;
  // The error_code overload keeps a file-system error from throwing; such an error is reported as
  // a missing file.
  if (!std::filesystem::is_regular_file(file, missing)) {
    FCommon.WarningMessage(Tr("Error while reading configuration file.") + kCrLf + kCrLf +
                           FileName + " - " + Tr("file not found!"));
    return false;
  }
  if (ResetFirmware) {
    if (!ResetFactorySettings(true)) return false;
  } else if (!AuthorizedAction()) {
    if (OnBeep) OnBeep();
    return false;
  }
  // SkipQuestion suppresses both the missing-sections question and the device question, so a
  // built-in file loads and writes without asking.
  const bool loaded =
      LoadConfig(file, ConfigSections(true), {LoadOption}, ReleaseVersions(), {}, true);
  if (loaded) FLastConfigFileName = FileName;
  return loaded;
}

std::string TLogic::SavedSectionsNote(const TSectionNames& Sections) const {
  // An adapter working alone needs no gas ECU basics, so its saves never get the note.
  if (AdapterStandalone() || Sections.Contains(snAppBasic)) return {};
  return Tr("Saved file is probably invalid");
}

}  // namespace trel
