#pragma once

#include "app/files/SettingsFileFlows.h"

class QWidget;

namespace trel {
class TController;
}

namespace trel::ui {

class TPageTree;

// The settings-file flows' window side: Qt's file dialogs over the main
// window and the controller's link speed and status line.
class TQtSettingsFileHost : public ISettingsFileHost {
 public:
  TQtSettingsFileHost(QWidget& Window, TController& Controller, TPageTree& Pages);

  std::optional<std::filesystem::path> AskSaveFileName(const std::filesystem::path& InitialDir,
                                                       const std::string& DefaultName) override;
  std::optional<std::filesystem::path> AskOpenFileName(const std::filesystem::path& InitialDir,
                                                       const std::string& PresetName) override;
  void WriteAllChangedSettingsToDevice() override;
  void SetSafeBaudRate() override;
  void ShowStatusLabel() override;
  bool OBDPagesActive() const override;
  bool InOutPagesActive() const override;
  bool ResetFactorySettings() override;

 private:
  QWidget& FWindow;
  TController& FController;
  TPageTree& FPages;
};

}  // namespace trel::ui
