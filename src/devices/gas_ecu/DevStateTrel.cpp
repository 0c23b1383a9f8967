#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

TDevStateTrel::TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState), FVars(*this, kTrelStateVars) {
  InstallStateRules(*this);
}

TUIStateTrel::TUIStateTrel(TGlobalDevState* AParent, TDevStateTrel& ADevState)
    : TDevStateTrel(AParent, &ADevState),
      FDevState(ADevState),
      FUIVars(*this, kTrelUIVars, &Vars()) {
  InstallUIStateRules(*this);
}

void TUIStateTrel::CopyExtraFromDevState() {
  CopyOriginalModel();
  Var(tvLocalTotalWorkTime)
      .SetIntValue(Var(tvRealWorkTimeOnPetrol).IntValue() + Var(tvRealWorkTimeOnGas).IntValue());
  const double rpm = FDevState.Var(tvRealRPM).DoubleValue();
  FRpmBaseMapBeep = FDevState.Var(tvMinRpmForMap).DoubleValue() <= rpm &&
                    rpm <= FDevState.Var(tvMaxRpmForMap).DoubleValue();
  // The petrol-time thresholds at which gas injection follows the engine
  // speed: the RPM period less the interval (and the hysteresis) in percent.
  const double period = Var(tvRealRpmInt).DoubleValue();
  const double interval = Var(tvGasInjFromRpmInterval).DoubleValue();
  const double hysteresis = Var(tvGasInjFromRpmHysteresis).DoubleValue();
  Var(tvLocalDriveGasInjFromRPMonTb).SetDoubleValue(period - interval * period / 100);
  Var(tvLocalDriveGasInjFromRPMoffTb)
      .SetDoubleValue(period - (interval + hysteresis) * period / 100);
}

void TUIStateTrel::CopyOriginalModel() {
  // A point is kept while it and every point before it hold times the ECU
  // can have measured; the first one that does not ends the model.
  constexpr double kLongest = 30000.0;
  constexpr TModelPointValue kEmptyPoint{65535.0, 65535.0};
  FOriginalModelLastIdx = static_cast<int>(kModelPointCount) - 1;
  for (std::size_t i = 0; i < kModelPointCount; ++i) {
    const TModelPointValue point{
        FDevState.Var(tvModelPoint, i * mpFieldCount + mpTb).DoubleValue(),
        FDevState.Var(tvModelPoint, i * mpFieldCount + mpTg).DoubleValue()};
    const bool valid = static_cast<int>(i) <= FOriginalModelLastIdx && point.Tb >= 0 &&
                       point.Tb <= kLongest && point.Tg >= 0 && point.Tg <= kLongest;
    if (!valid && static_cast<int>(i) <= FOriginalModelLastIdx)
      FOriginalModelLastIdx = static_cast<int>(i) - 1;
    FOriginalModel[i] = valid ? point : kEmptyPoint;
  }
}

}  // namespace trel
