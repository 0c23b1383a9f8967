#pragma once

// The fitter's settings-file flows of the main window: save the settings to
// a file, load them from one, load a built-in default file, offer to save
// before leaving off-line work, and the save-and-restore pair offered around
// a firmware update (which resets the controller to its defaults). The logic
// does the file work; this class decides when it may run, what the fitter
// is asked, and which file was used last. What only the window can do (its
// file dialogs, the link speed, the status labels) comes through the host.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/files/SettingsFile.h"
#include "devices/BaseModule.h"
#include "model/SectionName.h"

namespace trel {

class TConfig;
class TLogic;

// Which device's settings were saved before a firmware update and wait to
// be loaded back after it.
enum class TRestoreConfigType : std::uint8_t { rctNone, rctDevice, rctAdapter };

class ISettingsFileHost {
 public:
  virtual ~ISettingsFileHost() = default;
  // The save dialog: opens in InitialDir with DefaultName, default extension
  // kSettingsFileExtension, asks before overwriting. Nullopt when cancelled.
  virtual std::optional<std::filesystem::path> AskSaveFileName(
      const std::filesystem::path& InitialDir, const std::string& DefaultName) = 0;
  // The open dialog (the file must exist), PresetName filled in when not
  // empty. Nullopt when cancelled.
  virtual std::optional<std::filesystem::path> AskOpenFileName(
      const std::filesystem::path& InitialDir, const std::string& PresetName) = 0;
  // Sends the edits the fitter has not written yet, those queued for the
  // automatic write included; the flow looks at the user-interface state's
  // modified flag and the manager's queue afterwards.
  virtual void WriteAllChangedSettingsToDevice() = 0;
  // The link at its safe speed before a long exchange.
  virtual void SetSafeBaudRate() = 0;
  virtual void ShowStatusLabel() = 0;
  // Whether the OBD and the analog in/out page groups are shown: a save
  // leaves out the settings of a group the window does not offer.
  virtual bool OBDPagesActive() const = 0;
  virtual bool InOutPagesActive() const = 0;
  // The controller's factory-reset flow (asks first); false when refused.
  virtual bool ResetFactorySettings() = 0;
};

// The file dialogs' filter (the extension is kSettingsFileExtension).
struct TFileFilter {
  std::string Text;     // translated: "Settings files (*.xsf)"
  std::string Pattern;  // "*.xsf"
};
std::vector<TFileFilter> SettingsFileFilters();

class TSettingsFileFlows {
 public:
  TSettingsFileFlows(TLogic& Logic, TConfig& Config, ISettingsFileHost& Host);

  // Names of the built-in default files in the resource folder; empty when
  // the product has none (the menu entries then only beep).
  std::string DefaultConfigFileLPG;
  std::string DefaultConfigFileCNG;

  // Save settings: true when a file was written. Refused with a beep unless
  // authorised (or off-line) and no injector test or update runs.
  bool PerformSaveConfigFile();
  // Load settings: first the question about unsaved off-line work.
  bool LoadConfig();
  // Load settings from a file the fitter picks. Without a user (the
  // restore after an update) the dialog offers the file saved last and the
  // final question is left out.
  bool LoadConfigFile(bool ByUser);
  // A built-in file of the resource folder; ResetFirmware resets the device
  // through the factory-reset flow first.
  bool FileLoadConfigResource(const std::string& FileName, bool ResetFirmware,
                              TDataTransferOption LoadOption);
  // False: the caller stops (the fitter cancelled, or the save he asked for
  // was not made). Force asks also while a device is connected.
  bool QuerySaveSettingsFile(bool Force);
  // Before a firmware update; UpgradeDevice is true for the gas ECU, false
  // for the OBD adapter. Result gets the answer (6 Yes, 7 No, 2 Cancel);
  // Cancel stops the update, also when the save asked for was not made.
  void SaveSettingsFileQuestion(bool UpgradeDevice, int& Result);
  // After a successful update: offers the file saved before it. Result is 6
  // or 7 when asked, else left as it was.
  void RestoreSettingsFileQuestion(int& Result);

  TRestoreConfigType RestoreConfigType() const { return FRestoreConfigType; }
  const std::filesystem::path& LastOpenSaveConfigPath() const { return FLastOpenSaveConfigPath; }
  const std::string& LastOpenSaveConfigFileName() const { return FLastOpenSaveConfigFileName; }

 private:
  bool Refuse();
  bool ChangesWritten();
  bool LoadAllowed(bool ByUser, bool DuringUpdate) const;
  bool RunLoadConfigFile(bool ByUser, bool DuringUpdate);
  bool SaveConfigFileDialog();
  bool SaveToChosenFile();
  bool WriteFile(const std::filesystem::path& File, const TSectionNames& Sections);
  TSectionNames SaveSections() const;
  void Remember(const std::filesystem::path& File);
  bool RestoreAvailable() const;

  TLogic& FLogic;
  TConfig& FConfig;
  ISettingsFileHost& FHost;
  TRestoreConfigType FRestoreConfigType = TRestoreConfigType::rctNone;
  std::filesystem::path FLastOpenSaveConfigPath;
  std::string FLastOpenSaveConfigFileName;
};

}  // namespace trel
