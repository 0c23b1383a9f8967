#pragma once

// The gas ECU's installation tests page without its widgets: the gas valve
// and the eight cylinder emulators the fitter switches by hand, the
// counters of emergency starts, PCB temperature and resets with their
// resets, the limit of emergency starts and the page's settings buttons.
// The page draws what the views here say and passes its clicks on; the
// outputs themselves are switched by the logic's workshop outputs, which
// put them back when the program ends or the link is lost.
//
// The injectors cleaning procedure of the same page is TInjectorCleaning.

#include <array>
#include <cstdint>
#include <string>

#include "app/pages/BaseView.h"
#include "model/Translator.h"
#include "model/VariableHandlers.h"

namespace trel {

class TCommon;
class TLogic;
class TModuleTrel;

// Colours of the output indicators (RGB).
inline constexpr TColor kIndicatorBlack = 0x000000;
inline constexpr TColor kIndicatorWhite = 0xFFFFFF;
inline constexpr TColor kIndicatorOlive = 0x808000;
inline constexpr TColor kIndicatorYellow = 0xFFFF00;
inline constexpr TColor kIndicatorRed = 0xFF0000;
inline constexpr TColor kIndicatorGreen = 0x00FF00;

inline constexpr int kInstallationTestCylinders = 8;

// One indicator as the page draws it: a coloured panel with its caption.
struct TOutputIndicatorView {
  bool Visible = true;
  // Clicks switch the output: a compatible gas ECU is connected.
  bool Enabled = false;
  std::string Caption;
  std::string Hint;
  TColor Color = kIndicatorBlack;  // the panel
  TColor TextColor = kIndicatorWhite;
  bool operator==(const TOutputIndicatorView&) const = default;
};

// The ECU's counters as the labels show them.
struct TEcuCountersView {
  std::string EmergencyStarts;
  std::string HighestTempPCB;  // "41.5 [C.deg]"
  std::string Resets;
};

enum class TEcuCounter : std::uint8_t { EmergencyStarts, HighestTempPCB, Resets };

inline constexpr const char* kResetCounterQuestion = TrNoop("Reset information in device?");

class TInstallationTests {
 public:
  // Common asks the questions (with the warranty warning of the first
  // change of a run); beeps go to the logic's OnBeep.
  TInstallationTests(TLogic& Logic, TCommon& Common);

  // --- Outputs. Bound to RealValvePin and the one-bit views
  // RealEmulatorMask1..8 of the user-interface state.
  TOutputIndicatorView ValveIndicator() const;
  // Cylinder 1..8; hidden above the configured number of cylinders.
  TOutputIndicatorView EmulatorIndicator(int Cylinder) const;
  std::array<TOutputIndicatorView, kInstallationTestCylinders> EmulatorIndicators() const;
  // The clicks: the valve toggles, a cylinder toggles between gas and
  // petrol, or all of them go one way. False when refused (a beep) or not
  // done.
  bool ValveClicked();
  bool EmulatorClicked(int Cylinder);
  bool SwitchAllEmulators(bool AllGas);

  // --- Counters.
  TEcuCountersView Counters() const;
  // The "Reset" button of a counter: authorised (else a beep), asked, and
  // on Yes cleared in the ECU. True when the ECU took it.
  bool ResetCounter(TEcuCounter Counter);
  // The arrows of the "Max:" edit of MaxEmergencyStarts: 1 a step, 5 with
  // Shift held; a result outside 0..255 is ignored. True when changed.
  bool StepMaxEmergencyStarts(bool Up, bool Shift);

  // --- Page protocol.
  // Read, Write and Standard of the diagnostic tests section; all three
  // apply.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // The page's section from the device state while the page is active.
  void UpdateUI(bool PageActive);
  // The limit of emergency starts needs release J of a connected ECU.
  TReleaseGate MaxEmergencyStartsGate() const;

 private:
  TModuleTrel& Module() const;
  bool Connected() const;
  void Beep() const;

  TLogic& FLogic;
  TCommon& FCommon;
};

}  // namespace trel
