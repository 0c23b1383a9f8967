#pragma once

// The gas ECU's configuration pages without their widgets: what the pages
// Basic and Advanced (compact layout) and Car params, GasECU params,
// Strategies and Advanced (simple layout) decide beyond their bindings
// (ConfigurationBindings.h). The firmware gates of single controls, the
// choices that are refused or ask first (fuel type, cylinders, RPM source,
// camshaft divider, ignition sequence), the lamps, the cut-off hints and
// the settings buttons.
//
// A refused choice never reaches its variable: the fitter is told why in a
// warning and the control shows the variable again. Every accepted choice
// is stored as the fitter's edit, so it is marked unsent until the ECU took
// it (and written at once under automatic saving).

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/BaseView.h"
#include "model/SectionName.h"

namespace trel {

class TLogic;
class TModuleTrel;
class TUIStateTrel;
class TVariable;

class TEngineConfiguration {
 public:
  explicit TEngineConfiguration(TLogic& Logic);

  // ---- Pages: the configuration sections each page reads, writes and
  // sets to standard.
  static TSectionNames PageSections(std::string_view Page);
  bool SettingsAction(std::string_view Page, TSettingsButton Button, bool Perform);
  // Becoming active: the page's sections from the device state.
  void UpdateUI(std::string_view Page, bool PageActive);

  // ---- Release gates of single controls. Off-line (no compatible gas ECU)
  // every control is enabled without a hint.
  enum class TGateRule : unsigned char {
    From,              // the release and later
    Between,           // From .. To, both included
    PetrolAdd,         // unless the ECU says adding petrol is not active
    HotStart,          // HotStartGate()
    IgnitionSequence,  // IgnitionSequenceGate()
  };
  struct TGateRow {
    std::string_view Control;
    TGateRule Rule;
    const char* From = "";
    const char* To = "";
  };
  static std::span<const TGateRow> Gates();
  TReleaseGate Gate(const TGateRow& Row) const;
  // The gate of a control of the table; enabled for any other control.
  TReleaseGate Gate(std::string_view Control) const;

  // ---- Installation
  // The fitter picks an item of "LPG", "CNG": stored, the auto-setup page
  // told (its offset depends on the fuel) and the working pressure offered.
  bool ChooseFuelType(int Item);
  std::function<void()> OnAutoSetupOffsetChanged;
  // The cylinder counts the ECU can drive: not above its injector outputs
  // (all when it has not told them).
  std::vector<std::string> CylinderItems() const;
  bool ChooseCylinders(int Item);
  bool ChooseRpmSource(int Item);
  // The RPM settings shown by source: 1 for the RPM signal, 2 for the
  // camshaft sensor, 0 (nothing more) otherwise.
  int RpmConfigurationPage() const;
  // The camshaft divider typed by the fitter, taken when the edit is left.
  bool EnterCamshaftDivider(std::string_view Text);
  // The pressure sensor's input options: only for sensor type 2.
  TReleaseGate PressureSensorOptions() const;
  // With any other sensor the input type goes back to disabled (255), as
  // the fitter's edit; true when it changed. Not from inside a binding
  // update: the edit may start a settings write.
  bool ResetPressureSensorInput();
  // The merge-mode check box: stored, and checked it explains the feature.
  void SetMergeMode(bool Checked);
  static std::string MergeModeInfo();

  // ---- Switching to gas: the hot-start temperature list shows only while
  // hot start is on.
  bool HotStartVisible() const;
  TReleaseGate HotStartGate() const;

  // ---- Strategies: the automatic return to gas is set only while active.
  bool StrategiesActive() const;

  // ---- Cut-off: the labels "Pressure letting off" and "Injection
  // enrichment" tell the fitter which advanced values are not standard.
  struct TCutOffHint {
    std::string Hint;  // rich text, empty when all are standard
    bool NonStandard = false;
  };
  TCutOffHint CutOffHint(bool Enrichment) const;
  // A double click on a label: after the question, all three standard.
  bool ResetCutOffAdvanced();

  // ---- Ignition sequence: each cylinder's position in the firing order.
  // With the safety check on, taking another running cylinder's position
  // swaps the two; a position none of them holds is refused.
  bool ChooseIgnitionPosition(int Cylinder, int Position);
  struct TSequenceText {
    std::string Text;
    bool Error = false;  // drawn red
  };
  TSequenceText IgnitionSequence() const;
  TReleaseGate IgnitionSequenceGate() const;
  // A cylinder of the engine (within the configured count).
  bool CylinderActive(int Cylinder) const;

  // ---- Lamps: "1" on red while the value is above 0, "0" otherwise, "-"
  // while no gas ECU is connected.
  struct TLamp {
    std::string Text;
    bool Red = false;
  };
  TLamp Lamp(const TVariable& Variable) const;

 private:
  TModuleTrel& Module() const;
  TUIStateTrel& State() const;
  bool Online() const;
  bool AtLeast(const char* Release) const;
  std::string VersionText(char Release) const;
  TReleaseGate FromRelease(const char* Release) const;
  void Edit(TVariable& Variable, double Value);
  void Refuse(const std::string& Text);
  bool Refused(TVariable& Variable, const std::string& Caption, const std::string& Item,
               char Since);

  TLogic& FLogic;
};

}  // namespace trel
