#pragma once

// The gas injectors test page without its widgets: the page protocol
// around TGasInjectorsTest, which the window's host (the logic's
// authorisation and beep, the common questions and waits, the logic's
// timers) drives.

#include <cstdint>

#include "app/pages/BaseView.h"
#include "app/procedures/GasInjectorsTest.h"

namespace trel {

class TCommon;
class TLogic;
class TModuleTrel;

class TGasInjectorsTestPage {
 public:
  TGasInjectorsTestPage(TLogic& Logic, TCommon& Common);

  TGasInjectorsTest& Test() { return FTest; }

  // From release B, and not while the test runs: Read reads the bank and
  // test settings and the test's readings, Write writes the settings;
  // there are no standard values.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // The settings from the device state while the page is shown.
  void UpdateUI(bool PageActive);
  // The test's check boxes: bit n-1 for cylinder n.
  std::uint8_t SelectedCylinders() const;
  // The whole page needs release B of a connected ECU.
  TReleaseGate PageGate() const;
  // Every main-timer tick.
  TGasInjectorsTestView UpdateCyclicValues(std::uint64_t NowMs);

 private:
  TModuleTrel& Module() const;
  bool Connected() const;

  TLogic& FLogic;
  TGasInjectorsTest FTest;
};

}  // namespace trel
