#pragma once

// The live readings panel: the column beside the page area in which the
// fitter watches the engine while working on any page. It is built once
// from a set of builder options into groups of reading cells; every cell is
// a read-only binding, so the values change whenever the logic processes
// the bindings. On top sit the warning indicators and the row of cylinder
// switches with the gas valve button.
//
// Clicks leave the panel through the hooks below; it knows no controller.
//
// The window makes the panel after the logic is prepared, connects the
// hooks, calls PrepareStandardReadingsPanel (or PrepareReadingsPanel) and
// places it in its side area; RetranslateUI follows the language and
// UpdateCyclicValues runs on every main-timer tick. The cells' bindings
// belong to no page: they are processed whatever page is shown.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/ControllerInterfaces.h"
#include "app/core/Common.h"
#include "ui/readings/ReadingsGroup.h"

class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace trel {
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TQtBindControls;

// Which optional groups the connected hardware feeds.
struct TReadingsPresence {
  bool AIOInput = false;
  bool AIOOutput = false;
  bool OBD = false;
  bool UegoCurrent = false;  // a wide-band sensor of the current kind
  bool UegoVoltage = false;
  bool operator==(const TReadingsPresence&) const = default;
  // From the window flags the controller prepares.
  static TReadingsPresence FromFlags(const TUIActiveFlags& Flags);
};

class TCtlReadingsPanel2 : public QWidget, public IOrvexReadingsPanel, public ITranslatable {
 public:
  TCtlReadingsPanel2(TLogic& Logic, TQtBindControls& Controls, QWidget* Parent = nullptr);
  ~TCtlReadingsPanel2() override;

  // --- Hooks (the controller's actions).
  std::function<void(int Number)> OnSetGasEmulatorState;
  // OpenNow: whether the valve is open now.
  std::function<void(bool OpenNow)> OnSetGasValveState;
  std::function<void(bool AllGas)> OnSetAllGasEmulatorState;
  std::function<void(bool RightButton)> OnPanelSwitch;
  std::function<void()> OnShowPanelConfigDialog;
  std::function<void()> OnDiagnosticWarningClicked;
  std::function<void()> OnOBDWarningClicked;

  // --- Building. A second build replaces the first.
  // Before a build: lay the groups out in Count columns. OwnedByPage: the
  // panel is a page's, and its cells are refreshed only while that page is
  // shown (the side panel's cells belong to no page and always are).
  void SetColumns(int Count, bool OwnedByPage);
  void PrepareReadingsPanel(TReadingsBuilderOptions Options);
  // Every option but the direct-injection petrol times and the debug
  // values; nothing at all without AllReadings.
  void PrepareStandardReadingsPanel(bool AllReadings);

  // --- Showing. False when no group of that name was built.
  bool ShowReadingsPanel(const std::string& Name, bool Visible);
  // After each reconfiguration of the module set.
  void ShowOrHideReadingsPanels(const TReadingsPresence& Presence);
  void ShowOrHideReadingsPanels(const TUIActiveFlags& Flags) {
    ShowOrHideReadingsPanels(TReadingsPresence::FromFlags(Flags));
  }
  // The adapter works alone: the gas ECU's groups and switches go.
  void HidePanelsStandaloneAtStart();

  // --- IOrvexReadingsPanel.
  void UpdateCyclicValues() override;
  void RetranslateUI() override;
  void CheckErrorsWarning() override;

  // --- ITranslatable.
  std::string ClassName() const override { return "TCtlReadingsPanel2"; }
  void Retranslate() override { RetranslateUI(); }

  // --- What is built.
  TReadingsGroup* Group(const std::string& Name) const;
  TMultiReadingsInjGroup* InjectionGroup() const { return FInjectionGroup; }
  QWidget* SwitchRow() const { return FSwitchRow; }
  QToolButton* CylinderSwitch(int Number) const;
  QToolButton* ValveButton() const { return FValveButton; }
  QToolButton* DiagnosticWarning() const { return FDiagnosticWarning; }
  QToolButton* OBDWarning() const { return FOBDWarning; }
  QMenu* SwitchMenu() const { return FSwitchMenu; }

 private:
  TVariable* FindVariable(std::string_view Name) const;
  void ClearReadings();
  void BuildSwitchRow();
  void BuildSwitchMenu();
  void BuildInjectionGroups(TReadingsBuilderOptions Options);
  void BuildGroup(const TReadingsGroupDef& Def);
  void AddGroup(std::unique_ptr<TReadingsGroup> Group);
  void LayOutGroups();
  void BindCylinderActivity();
  // Force: whatever was shown before (a click may have flipped a button).
  void RefreshSwitches(bool Force = true);
  void RefreshCylinders();
  bool CylinderActive(int Number) const;
  void RetranslateMenu();
  QToolButton* MakeWarning(const char* Name, std::function<void()>* Hook);
  void ForEachCell(const std::function<void(TReadingsInfo&)>& Visit) const;
  void ShowLiveness(bool Force);

  // What the switch row was last drawn from: the tick redraws it only when
  // one of these differs, sparing the captions and hints twenty times a
  // second.
  struct TSwitchInputs {
    bool Compatible = false;
    std::array<bool, kCylinderCount> Active{};
    std::array<bool, kCylinderCount> Gas{};
    int Pin = 0;
    bool operator==(const TSwitchInputs&) const = default;
  };
  TSwitchInputs ReadSwitchInputs() const;

  TLogic& FLogic;
  TQtBindControls& FControls;
  QVBoxLayout* FLayout;
  QToolButton* FDiagnosticWarning;
  QToolButton* FOBDWarning;
  QScrollArea* FScroll;
  // Holds the groups; replaced on every build.
  QWidget* FContent = nullptr;
  QWidget* FSwitchRow = nullptr;
  std::array<QToolButton*, kCylinderCount> FSwitches{};
  // The switches' variables, found once: the tick reads them twenty times a
  // second.
  std::array<TVariable*, kCylinderCount> FMasks{};
  TVariable* FValvePin = nullptr;
  QToolButton* FValveButton = nullptr;
  QMenu* FSwitchMenu = nullptr;
  std::vector<std::unique_ptr<TReadingsGroup>> FGroups;
  TMultiReadingsInjGroup* FInjectionGroup = nullptr;
  bool FStandalone = false;
  int FColumns = 1;
  bool FOwnedByPage = false;
  bool FOBDPresent = false;
  // The cells show what the device delivers (not "-----").
  bool FLive = false;
  std::optional<TSwitchInputs> FShownSwitches;
};

// The switches and the menu of a panel act through the controller, as the
// side panel's do.
void ConnectToController(TCtlReadingsPanel2& Panel, TController& Controller);

}  // namespace trel::ui
