#pragma once

// The driver-panel dialog: the panel type and gas-level sensor above three
// tabs. "Configuration" holds the page of the chosen panel type (its state
// LED), the gas level with its thresholds, the light sensor the dimming
// panels use, and the options; "Buzzer" the buzzer page of the type;
// "RGB Options" the colours of the RGB panels, drawn as the panel's LEDs,
// with their tests. Its rules live in TDriverPanelDialog.

#include <QPointer>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/pages/DriverPanelDialog.h"
#include "ui/dialogs/SettingsDialog.h"
#include "ui/pages/ConfigurationForm.h"

class QComboBox;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace trel {
class TLogic;
}

namespace trel::ui {

class TQtActions;
class TQtBindControls;

class TPanelConfigDialog : public TSettingsDialog {
  Q_OBJECT
 public:
  static constexpr const char* kName = TDriverPanelDialog::kName;

  TPanelConfigDialog(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
                     QWidget* parent = nullptr);

  TDriverPanelDialog& Model() { return FModel; }
  // The colour dialog of an LED (a click on its shape).
  void EditColour(TDriverPanelDialog::TLed Led);

  // --- IBaseView
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void UpdateGUIToHardware() override;
  void UpdateUI(bool PageActive) override;

 private:
  QWidget* BuildPanelGroup();
  QWidget* BuildConfigTab();
  QWidget* BuildStatePage(const char* Prefix);
  QWidget* BuildGasLevelGroup(QWidget& Parent);
  QWidget* BuildBuzzerTab();
  QWidget* BuildRgbTab();
  QWidget* BuildLedPicture(QWidget& Parent);
  QWidget* BuildLinInfoGroup(QWidget& Parent);
  void ButtonsRow(std::initializer_list<std::pair<const char*, const char*>> Buttons);
  void BacklightRow();
  QToolButton* LedShape(QWidget& Parent, const char* Name, const char* Speak);
  void FillLists();
  void BindControls();
  void Follow(const char* Variable, QWidget* Control, void (TPanelConfigDialog::*Show)());
  void ConnectControls();
  void ConnectAction(const char* Button, TDriverPanelDialog::TPanelAction Action);
  void Retranslated() override;

  void ShowPanelType();
  void ShowThresholdPage();
  void ShowStateColour();
  void DrawLeds();
  void ShowMalfunction();
  void ShowTests();
  void ApplyGates();

  template <class T = QWidget>
  T* Child(const char* Name) const {
    return findChild<T*>(Name);
  }

  TLogic& FLogic;
  TQtBindControls& FControls;
  TQtActions& FActions;
  TDriverPanelDialog FModel;
  TConfigForm FForm;
  QTabWidget* FTabs = nullptr;
  QStackedWidget* FConfigPages = nullptr;
  QStackedWidget* FBuzzerPages = nullptr;
  QStackedWidget* FThresholdPages = nullptr;
  std::array<QToolButton*, TDriverPanelDialog::kLeds> FLeds{};
  std::vector<std::pair<QComboBox*, const TConfigBindingRow*>> FLists;
  std::vector<std::pair<QWidget*, const TDriverPanelDialog::TGateRow*>> FGated;
};

}  // namespace trel::ui
