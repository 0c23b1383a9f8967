#include "app/files/SettingsFileFlows.h"

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "app/core/Common.h"
#include "app/core/Config.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/core/UserInterface.h"
#include "app/files/IniFile.h"
#include "app/files/SettingsFile.h"
#include "app/i18n/Translator.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {

// A manager flag the status labels show, set for the flow and cleared on
// every way out.
class TStatusFlag {
 public:
  TStatusFlag(std::atomic<bool>& Flag, ISettingsFileHost& Host) : FFlag(Flag), FHost(Host) {
    Set();
  }
  ~TStatusFlag() {
    FFlag = false;
    FHost.ShowStatusLabel();
  }
  TStatusFlag(const TStatusFlag&) = delete;
  TStatusFlag& operator=(const TStatusFlag&) = delete;
  // The logic's own file work clears the flag when it is done; the flow
  // may go on with the device.
  void Set() {
    FFlag = true;
    FHost.ShowStatusLabel();
  }

 private:
  std::atomic<bool>& FFlag;
  ISettingsFileHost& FHost;
};

std::string SaveQuestionText(bool UpgradeDevice) {
  const std::string target =
      UpgradeDevice ? Tr("Attention! Update process will write default settings into Gas ECU.")
                    : Tr("Attention! Update process will write default settings into OBD Adapter.");
  return target + "\n" +
         Tr("It is recommended to save settings to a file and load them back after update.") +
         "\n\n" + Tr("Save current settings to file?");
}

std::string RestoreQuestionText(TRestoreConfigType Type) {
  return Tr("Update finished successfully.") + "\n\n" +
         (Type == TRestoreConfigType::rctDevice
              ? Tr("Load settings saved before Gas ECU update?")
              : Tr("Load settings saved before OBD Adapter update?"));
}

}  // namespace

std::vector<TFileFilter> SettingsFileFilters() {
  return {{Tr("Settings files (*.xsf)"), "*.xsf"}, {Tr("All files (*.*)"), "*.*"}};
}

TSettingsFileFlows::TSettingsFileFlows(TLogic& Logic, TConfig& Config, ISettingsFileHost& Host)
    : FLogic(Logic), FConfig(Config), FHost(Host) {}

bool TSettingsFileFlows::Refuse() {
  if (FLogic.OnBeep) FLogic.OnBeep();
  return false;
}

void TSettingsFileFlows::Remember(const std::filesystem::path& File) {
  if (File.has_parent_path()) FConfig.SetDataDir(File.parent_path());
  FLastOpenSaveConfigPath = File;
  FLastOpenSaveConfigFileName = File.filename().string();
}

// --- Saving.

bool TSettingsFileFlows::PerformSaveConfigFile() {
  if (!FLogic.AuthorizedStandardAction() || FLogic.SkipBecauseOfInjTestOrUpdate()) return Refuse();
  // The automatic write runs on the worker: unsent edits go before it stops.
  if (!ChangesWritten()) return false;
  const TLongOperation operation(FLogic, "PerformSaveConfigFile");
  FHost.SetSafeBaudRate();
  return SaveConfigFileDialog();
}

// A file must hold what the device holds: edits not yet written go first,
// and if they cannot, nothing is saved and the fitter is told why.
bool TSettingsFileFlows::ChangesWritten() {
  const auto unsent = [this] {
    return FLogic.UIState().Modified() || FLogic.Manager().GetPendingSettingsWrite();
  };
  if (!unsent()) return true;
  FHost.WriteAllChangedSettingsToDevice();
  if (!unsent()) return true;
  FLogic.Common().WarningMessage(
      Tr("The changed settings could not be written to the device. Nothing was saved."));
  return false;
}

bool TSettingsFileFlows::SaveConfigFileDialog() {
  // The file saved before an update is the one offered after it: the
  // dialog must not suggest an older one, but a cancelled dialog keeps it.
  const bool restorePending = FRestoreConfigType != TRestoreConfigType::rctNone;
  std::filesystem::path heldPath;
  std::string heldName;
  if (restorePending) {
    heldPath = std::exchange(FLastOpenSaveConfigPath, {});
    heldName = std::exchange(FLastOpenSaveConfigFileName, {});
  }
  const bool saved = SaveToChosenFile();
  if (restorePending && FLastOpenSaveConfigPath.empty()) {
    FLastOpenSaveConfigPath = std::move(heldPath);
    FLastOpenSaveConfigFileName = std::move(heldName);
    FRestoreConfigType = TRestoreConfigType::rctNone;
  }
  return saved;
}

TSectionNames TSettingsFileFlows::SaveSections() const {
  TSectionNames sections = FLogic.ConfigSections(false);
  const auto exclude = [&sections](TSectionNames Group) {
    Group.ForEach([&sections](TSectionName Section) { sections.Exclude(Section); });
  };
  if (!FHost.OBDPagesActive()) exclude(OBDSettingsSections());
  if (!FHost.InOutPagesActive()) exclude(AIOSettingsSections());
  return sections;
}

bool TSettingsFileFlows::SaveToChosenFile() {
  const std::optional<std::filesystem::path> file =
      FHost.AskSaveFileName(FConfig.DataDir(), FLastOpenSaveConfigFileName);
  if (!file) return false;
  TStatusFlag writing(FLogic.Manager().FWritingSettingsToFile, FHost);
  if (file->has_parent_path()) FConfig.SetDataDir(file->parent_path());
  const TSectionNames sections = SaveSections();
  const std::string note = FLogic.SavedSectionsNote(sections);
  // Only a file that was written is the last one used (and the one
  // offered back after an update).
  if (!WriteFile(*file, sections)) return false;
  Remember(*file);
  if (!note.empty()) FLogic.Common().WarningMessage(note);
  return true;
}

bool TSettingsFileFlows::WriteFile(const std::filesystem::path& File,
                                   const TSectionNames& Sections) {
  std::string reason;
  try {
    FLogic.SaveConfig(File, Sections, FLogic.ReleaseVersions());
    return true;
  } catch (const EIniFileError& e) {
    reason = e.Reason();
  } catch (const ESettingsFileError& e) {
    reason = e.what();
  } catch (const std::system_error& e) {
    reason = e.what();
  }
  // The file is replaced whole or not at all: an older file stays as it was.
  FLogic.Common().ErrorMessage(
      FormatMessage(Tr("Cannot write the settings file %s: %s"), {File.string(), reason}));
  return false;
}

bool TSettingsFileFlows::QuerySaveSettingsFile(bool Force) {
  TModuleSet& modules = FLogic.Modules();
  const bool identity = modules.ModuleTrel().DeviceInfo().HasInfoData() ||
                        modules.ModuleAdapter().DeviceInfo().HasInfoData();
  if ((FLogic.Manager().Connected() && !Force) || !identity || FLogic.AdapterStandalone())
    return true;
  switch (FLogic.Common().YesNoCancelQuestion(Tr("Do you want to save settings to file?"), {},
                                              false, false)) {
    case mrYes:
      return PerformSaveConfigFile();
    case mrNo:
      return true;
    default:
      // Cancelled, or not asked because another box is open: keep the work.
      return false;
  }
}

// --- Loading.

bool TSettingsFileFlows::LoadConfig() {
  if (!QuerySaveSettingsFile(false)) return false;
  return LoadConfigFile(true);
}

bool TSettingsFileFlows::LoadConfigFile(bool ByUser) { return RunLoadConfigFile(ByUser, false); }

bool TSettingsFileFlows::LoadAllowed(bool ByUser, bool DuringUpdate) const {
  if (ByUser && FLogic.Manager().Connected() && !FLogic.AuthorizedAction()) return false;
  if (FLogic.Modules().ModuleTrel().WorkTypeGasInjsEfficiencyTestActive()) return false;
  // The restore after an update runs while the update still holds its flag.
  return DuringUpdate || !FLogic.SkipBecauseOfInjTestOrUpdate();
}

bool TSettingsFileFlows::RunLoadConfigFile(bool ByUser, bool DuringUpdate) {
  if (!LoadAllowed(ByUser, DuringUpdate)) return Refuse();
  const TLongOperation operation(FLogic, "ActFileLoadConfigFile");
  FHost.SetSafeBaudRate();
  if (!FLastOpenSaveConfigPath.empty() && FLastOpenSaveConfigPath.has_parent_path())
    FConfig.SetDataDir(FLastOpenSaveConfigPath.parent_path());
  // The restore offers the file saved before the update, named by the path
  // so that a built-in file loaded since cannot stand in for it.
  const std::string preset = ByUser ? std::string() : FLastOpenSaveConfigPath.filename().string();
  const std::optional<std::filesystem::path> file =
      FHost.AskOpenFileName(FConfig.DataDir(), preset);
  if (!file) return false;
  TManager& manager = FLogic.Manager();
  TStatusFlag reading(manager.FReadingSettingsFromFile, FHost);
  Remember(*file);
  const bool loaded = FLogic.LoadConfig(*file, FLogic.ConfigSections(true), {dtoAllOptions},
                                        FLogic.ReleaseVersions(), {}, false, !ByUser);
  if (loaded && manager.Connected()) {
    reading.Set();
    manager.InitCommunication(false);
  }
  return loaded;
}

bool TSettingsFileFlows::FileLoadConfigResource(const std::string& FileName, bool ResetFirmware,
                                                TDataTransferOption LoadOption) {
  // No built-in file is configured for this product.
  if (FileName.empty()) return Refuse();
  TCommon& common = FLogic.Common();
  const std::filesystem::path file = common.AppRelativeResourcePath(FileName);
  std::error_code missing;
  if (!std::filesystem::is_regular_file(file, missing)) {
    common.WarningMessage(Tr("Error while reading configuration file.") + "\n\n" + FileName +
                          " - " + Tr("file not found!"));
    return false;
  }
  // Defaults written under a running injector test or update would upset
  // both.
  if (FLogic.SkipBecauseOfInjTestOrUpdate()) return Refuse();
  if (ResetFirmware) {
    if (!FHost.ResetFactorySettings()) return false;
  } else if (!FLogic.AuthorizedAction()) {
    return Refuse();
  }
  const TLongOperation operation(FLogic, "FileLoadConfigResource");
  const bool loaded = FLogic.LoadConfig(file, FLogic.ConfigSections(false), {LoadOption},
                                        FLogic.ReleaseVersions(), {}, true);
  if (loaded) FLastOpenSaveConfigFileName = FileName;
  return loaded;
}

// --- Around a firmware update.

void TSettingsFileFlows::SaveSettingsFileQuestion(bool UpgradeDevice, int& Result) {
  const TModalResult answer =
      FLogic.Common().YesNoCancelQuestion(SaveQuestionText(UpgradeDevice), {}, false, true);
  // A box that could not be shown must not let the update wipe the
  // settings unasked.
  Result = answer == mrYes || answer == mrNo ? answer : mrCancel;
  if (answer != mrYes) return;
  FRestoreConfigType =
      UpgradeDevice ? TRestoreConfigType::rctDevice : TRestoreConfigType::rctAdapter;
  if (PerformSaveConfigFile()) return;
  // Nothing was saved for this update: nothing to offer after it.
  FRestoreConfigType = TRestoreConfigType::rctNone;
  Result = mrCancel;
}

bool TSettingsFileFlows::RestoreAvailable() const {
  if (FLastOpenSaveConfigPath.empty()) return false;
  const TModuleSet& modules = FLogic.Modules();
  switch (FRestoreConfigType) {
    case TRestoreConfigType::rctDevice:
      return modules.ModuleTrel().ModuleCompatible();
    case TRestoreConfigType::rctAdapter:
      return modules.ModuleAdapter().ModuleCompatible();
    case TRestoreConfigType::rctNone:
      break;
  }
  return false;
}

void TSettingsFileFlows::RestoreSettingsFileQuestion(int& Result) {
  if (!RestoreAvailable()) return;
  const TRestoreConfigType type = std::exchange(FRestoreConfigType, TRestoreConfigType::rctNone);
  if (!FLogic.Common().YesNoQuestion(RestoreQuestionText(type), Tr("Load settings after update"),
                                     false, true)) {
    Result = mrNo;
    return;
  }
  Result = mrYes;
  RunLoadConfigFile(false, true);
}

}  // namespace trel
