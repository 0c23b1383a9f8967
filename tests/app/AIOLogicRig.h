#pragma once

// The application logic with its analog in/out module and no device
// behind it: a gas ECU of a chosen release "answers" by its module's
// compatibility and identity, the unit on it likewise; the unit's values
// are put straight into its states.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LogicRig.h"
#include "devices/aio/ModuleAIO.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {

struct TAIOLogicRig : TLogicRig {
  TModuleAIO& AIO() { return Logic->Modules().ModuleAIO(); }
  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }
  TUIStateAIO& State() { return AIO().UIStateAIO(); }
  TDevStateAIO& Device() { return AIO().DevStateAIO(); }
  TVariable& Var(TAIOStateVar V) { return State().Var(V); }
  // A live voltage as the unit sends it: signed millivolts, high byte first.
  void SetVolts(TAIOStateVar V, double Volts) {
    const auto mv = static_cast<std::int16_t>(std::lround(Volts * 1000));
    const std::uint8_t raw[2] = {static_cast<std::uint8_t>(static_cast<std::uint16_t>(mv) >> 8),
                                 static_cast<std::uint8_t>(mv & 0xFF)};
    Var(V).SetRawData(raw, true);
  }

  // A gas ECU of release Release answers and carries the unit.
  void ConnectGasEcu(char Release) {
    Trel().DeviceInfo().AppReleaseVersion().SetIntValue(Release);
    Trel().SetModuleCompatible(true);
    AIO().SetParent(&Trel());
    AIO().SetEnabled(true);
    AIO().SetModuleCompatible(true);
  }
  // The gas ECU stops answering (the unit goes with it).
  void LoseGasEcu() { Trel().SetModuleCompatible(false); }
  void GoOffLine() { Manager.SetOffLineMode(true); }

  // The warning boxes shown so far.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& box : UI.Shown())
      if (box.Type == TMsgDlgType::mtWarning) texts.push_back(box.Text);
    return texts;
  }
};

}  // namespace trel::test
