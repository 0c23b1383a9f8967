#pragma once

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/BaseView.h"
#include "app/pages/EngineConfiguration.h"
#include "ui/pages/ConfigurationForm.h"
#include "ui/window/PlainView.h"

class QComboBox;
class QLabel;

namespace trel {
class TController;
class TLogic;
struct TConfigBindingRow;
class TVariable;
class TVariableList;
}  // namespace trel

namespace trel::ui {

class TQtActions;
class TQtBindControls;
struct TConfigPageLayout;
struct TConfigSheetLayout;

// One configuration page of the main window: its groups (as the page's
// layout row says) in columns that scroll on a small screen, above the
// settings buttons. The controls are bound by the configuration table;
// what the page decides (gates, refusals, questions, lamps) is asked of the
// page's TEngineConfiguration. Every page of both layouts is one of these.
class TConfigurationFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TConfigurationFrame(TLogic& Logic, TController& Controller, TQtBindControls& Controls,
                      TQtActions& Actions, const TConfigPageLayout& Layout,
                      QWidget* parent = nullptr);

  TEngineConfiguration& Model() { return FModel; }

  // IBasePage
  std::string PageName() const override { return FPage; }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(FPage, Button, Perform);
  }
  void UpdateGUIToHardware() override;
  void UpdateUI(bool PageActive) override;

 private:
  QWidget* BuildSheet(const TConfigSheetLayout& Sheet);
  void AddDetectButton(TQtActions& Actions);
  void FillLists();
  void FillCylinderList();
  void BindControls();
  void BindDrawn(const TVariableList& State);
  void BindRules(const TVariableList& State);
  void ConnectChoices();
  void ConnectButtons();
  void ApplyGates();
  void DrawLamps();
  void DrawLamp(QLabel& Lamp, const TVariable& Variable);
  void ShowPressureSensorOptions();
  void ShowRpmConfiguration();
  void ShowHotStart();
  void ShowStrategiesActive();
  void ShowCutOffHints();
  void ShowIgnitionSequence();
  // The page's control of that name, or null when the page has none.
  template <class T = QWidget>
  T* Child(const char* Name) const {
    return findChild<T*>(QString::fromLatin1(Name));
  }
  // Binds a custom read-only handler of Variable to the named control.
  void Follow(const TVariableList& State, const char* Variable, const char* Control,
              void (TConfigurationFrame::*Show)());

  TLogic& FLogic;
  TController& FController;
  TQtBindControls& FControls;
  TEngineConfiguration FModel;
  std::string FPage;
  TConfigForm FForm;
  std::vector<std::pair<QWidget*, const TEngineConfiguration::TGateRow*>> FGated;
  std::vector<std::pair<QLabel*, const TVariable*>> FLamps;
  QWidget* FSequenceGroup = nullptr;  // gated by the engine's state too: every tick
  std::vector<std::pair<QComboBox*, const TConfigBindingRow*>> FLists;
};

}  // namespace trel::ui
