#pragma once

// The OBD live-data page without its widgets: which readings the client
// asks the car for ("Read from OBD", the allow bits), the readings the
// adaptation needs locked while it runs, the extra reading's release gate,
// the UEGO caption's toggle, and the page's settings buttons over the allow
// masks and the client's settings.

#include <cstdint>

#include "app/pages/BaseView.h"

namespace trel {

class TLogic;
class TModuleOBD;

class TOBDLiveDataPage {
 public:
  explicit TOBDLiveDataPage(TLogic& Logic);

  // The PIDs the VAZ adaptation reads: their boxes stay as they are while
  // the adaptation is enabled.
  static constexpr std::uint8_t kAdaptationPids[] = {0x03, 0x06, 0x07, 0x08, 0x09, 0x14,
                                                     0x18, 0x24, 0x28, 0x34, 0x38};
  static bool AdaptationNeeds(std::uint8_t Pid);

  // The box of PID Pid: ticked while its allow bit is set.
  bool ReadFromOBD(std::uint8_t Pid) const;
  bool CanChangeReadFromOBD(std::uint8_t Pid) const;
  // Sets the allow bit and writes the allow masks to the client at once.
  // False (the box goes back) when it may not change or the client refused;
  // a refused write leaves the change marked unsent.
  bool SetReadFromOBD(std::uint8_t Pid, bool Value);

  // The extra reading (fuel, rail or barometric pressure, ethanol) comes
  // with the extended readings.
  TReleaseGate ExtraLiveDataGate() const;
  // A click on either UEGO caption: currents <-> voltages.
  void ToggleUegoType();

  // Read, Write and Standard over the allow masks and the settings.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // Becoming active: the OBD sections from the device state, shown afresh.
  void UpdateUI(bool PageActive);

 private:
  TModuleOBD& Module() const;
  bool Connected() const;

  TLogic& FLogic;
};

}  // namespace trel
