#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "app/pages/BaseView.h"
#include "app/pages/InOutPage.h"
#include "ui/window/PlainView.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QToolButton;

namespace trel {
class TLogic;
}  // namespace trel

namespace trel::ui {

class TQtActions;
class TQtBindControls;

// The in/out control page: the four inputs (mode list, raw count, volts and
// the rich/lean mark), the switched 12 V output (mode list with its release
// gate, the temperature limit of mode 5, the pin's lamp) and the settings
// buttons. What the page decides lives in TPageInOut; this widget shows it.
class TInOutFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TInOutFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
              QWidget* parent = nullptr);

  TPageInOut& Model() { return FModel; }

  // IBasePage
  std::string PageName() const override { return FModel.PageName(); }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool PageActive) override;

 private:
  struct TInputRow {
    QLabel* Caption = nullptr;
    QComboBox* Mode = nullptr;
    QLabel* Count = nullptr;
    QLabel* Volts = nullptr;
    QLabel* Mark = nullptr;
  };
  void BuildInputs(QGroupBox& Group);
  void BuildOutputs(QGroupBox& Group);
  void BuildOut12v(QGroupBox& Group);
  void BindControls();
  void OnOut12vModeChosen(int Index);
  void ShowOut12vMode();
  void ShowOut12vLimit();
  void ShowInputMarks();
  void ShowLamp();
  void FillLists();

  TLogic& FLogic;
  TQtBindControls& FControls;
  TPageInOut FModel;
  QGroupBox* FInputsGroup = nullptr;
  QGroupBox* FOutputsGroup = nullptr;
  QGroupBox* FOut12vGroup = nullptr;
  std::array<TInputRow, 4> FInputs{};
  std::array<QLabel*, 2> FOutputCaptions{};
  std::array<QLabel*, 2> FOutputVolts{};
  QLabel* FOut12vModeCaption = nullptr;
  QComboBox* FOut12vMode = nullptr;
  QLabel* FOut12vLimitCaption = nullptr;
  QComboBox* FOut12vLimit = nullptr;
  QLabel* FOut12vLimitUnit = nullptr;
  QLabel* FOut12vLampCaption = nullptr;
  QLabel* FOut12vLamp = nullptr;
};

}  // namespace trel::ui
