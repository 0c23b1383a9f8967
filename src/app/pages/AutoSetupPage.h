#pragma once

// The auto-setup page without its widgets: which procedure the check boxes
// ask for and its parameters, continuing a procedure the ECU runs, the
// injector offset's default, the page's settings buttons, its release
// gates and the Start&Stop light; and the auto-verification panel the
// model and map pages show while the ECU verifies its model, with its
// abort.

#include <functional>
#include <string>
#include <vector>

#include "app/pages/BaseView.h"
#include "app/procedures/AutoSetup.h"

namespace trel {

class TCommon;
class TLogic;
class TModuleTrel;

inline constexpr const char* kAutoVerifyCaption = TrNoop("Auto-Setup verification in progress");

struct TStartStopLight {
  std::string Text;  // "1", "0", "-"
  bool Red = false;
};

class TAutoSetupPage {
 public:
  TAutoSetupPage(TLogic& Logic, TCommon& Common);

  // --- The procedure. "Start Auto-Setup" is enabled while a box is
  // checked; Start and Continue give the dialog's procedure, or none (a
  // beep) when refused. DialogOpen: a dialog of the procedure is shown.
  static bool StartEnabled(bool AutoConfig, bool AutoCalibration) {
    return AutoConfig || AutoCalibration;
  }
  TAutoSetupType StartMode(bool AutoConfig, bool AutoCalibration, bool DialogOpen) const;
  TAutoSetupType ContinueMode() const;
  // The parameters the dialog starts with: the page's offset (in tenths of
  // a millisecond), "Switch all cylinders at the same time" and "Mazda".
  TAutoCalibrationParams Params(int OffsetTenths, bool AllCylinders, bool Mazda) const;
  // The offset's position for the injector type and fuel of the
  // configuration.
  int DefaultOffsetTenths() const;

  // --- Page protocol: Read reads the basic and strategy settings and the
  // change history, Write writes them and the next inspection.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  TReleaseGate CalibrationMazdaGate() const;  // the calibration's "Mazda" box
  TReleaseGate NextInspectionGate() const;
  TReleaseGate EngineMazdaGate() const;  // the engine option "MAZDA"
  TReleaseGate StartStopGate() const;
  // From release C the calibration takes "Mazda" from the configuration:
  // its box is hidden and the engine option shown; before C the reverse.
  bool CalibrationMazdaVisible() const;
  TStartStopLight StartStopLight() const;
  // "Disabled", 1000 .. 30000 km.
  static std::vector<int> NextInspectionDistances();

  // The progress dialog's host: the logic's beep, timers, refresh and
  // task-bar, the common questions and waits.
  TAutoSetupHost DialogHost(
      std::function<void(TTaskbarProgress, int Position, int Maximum)> Taskbar = nullptr) const;

  // --- Auto-verification.
  bool AutoVerifyOnModel() const;
  bool AutoVerifyOnMap() const;
  std::string AutoVerifyMessage() const;
  // "Abort Auto-Setup verification": authorised (else a beep), asked, then
  // stopped and what it changed read. True when stopped.
  bool AbortAutoVerify();

 private:
  TModuleTrel& Module() const;
  bool Connected() const;
  void Beep() const;

  TLogic& FLogic;
  TCommon& FCommon;
};

}  // namespace trel
