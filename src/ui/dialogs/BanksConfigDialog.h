#pragma once

// The injector banks dialog: a check box per cylinder for the injectors
// driven as bank 2, and the line of each bank, in the frame of every
// settings dialog. Its rules live in TBanksDialog.

#include <array>

#include "app/pages/BanksDialog.h"
#include "ui/dialogs/SettingsDialog.h"

class QCheckBox;
class QLabel;

namespace trel {
class TLogic;
}

namespace trel::ui {

class TQtActions;
class TQtBindControls;

class TBanksConfigDialog : public TSettingsDialog {
  Q_OBJECT
 public:
  static constexpr const char* kName = "DlgBanksConfig";

  TBanksConfigDialog(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
                     QWidget* parent = nullptr);

  TBanksDialog& Model() { return FModel; }

  // --- IBaseView
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void UpdateGUIToHardware() override { ShowBanks(); }
  void UpdateUI(bool PageActive) override;

 private:
  void Retranslated() override;
  void ShowBanks();

  TLogic& FLogic;
  TBanksDialog FModel;
  std::array<QCheckBox*, TBanksDialog::kCylinders> FChecks{};
  std::array<QLabel*, 2> FBankLines{};
};

}  // namespace trel::ui
