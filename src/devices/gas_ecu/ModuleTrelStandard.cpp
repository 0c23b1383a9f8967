// The standard settings: what the program puts into the user-interface
// state when the fitter asks for them, section by section. Nothing reaches
// the ECU until the settings are written.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "devices/gas_ecu/MapCorrs.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/ProductCustomisation.h"
#include "model/Formatting.h"

namespace trel {

namespace {

// The standard model: idle points and model points as (Tb, Tg) in ms; the
// points not listed stay as the reset to defaults left them (empty).
constexpr std::pair<double, double> kIdlePoints[] = {{3, 4}, {6, 7}};
constexpr std::pair<double, double> kModelPoints[] = {{0, 1},   {2, 2.5}, {4, 5},  {8, 9},
                                                      {12, 13}, {15, 16}, {25, 26}};

// A linear correction table: the ranges of points 0..18 (the program keeps
// point 19's range to itself), the values of points 0..19.
struct TStandardCorrection {
  TTrelStateVar Table;
  TSectionName Section;
  double FirstRange, RangeStep;  // ranges not listed follow the step
  std::initializer_list<double> Ranges;
  std::initializer_list<int> Values;  // empty: all 0
};

const TStandardCorrection kCorrections[] = {
    {tvCorrPsys,
     snAppCorrPsys,
     0,
     0,
     {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9,
      2.5},
     {102, 80, 60, 47, 33, 23, 15, 9, 0, -5, -10, -12, -16, -18, -22, -24, -26, -28, -36, -36}},
    {tvCorrTgas,
     snAppCorrTgas,
     0,
     0,
     {-30, -20, -10, -5, 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80},
     {-8, -7, -6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 1, 1, 2, 2, 3, 4, 5}},
    {tvCorrTred, snAppCorrTred, 0, 5, {}, {}},
    {tvCorrRpm, snAppCorrRpm, 500, 500, {}, {0, 0, 0,  0,  0,  0,  1,  2,  3,  4,
                                             5, 8, 10, 11, 12, 13, 14, 15, 16, 17}},
    {tvCorrPcol, snAppCorrPcol, 0.2, 0.1, {}, {}},
};

// Error records whose reaction the standard sets: 1 for most, 2 for two.
constexpr int kErrorsReaction1[] = {0, 1, 2, 3, 4, 5, 6, 7, 22, 23, 28};
constexpr int kErrorsReaction2[] = {24, 25};

}  // namespace

void TModuleTrel::SetStandardSettings(const TSectionNames& Sections) {
  auto wanted = [&Sections](TSectionName Section) {
    return Sections.Empty() || Sections.Contains(Section);
  };
  FUIState.UIVar(tuLocalBaudRate).SetIntValue(static_cast<int>(Manager().CurrentBaudRate()));
  if (wanted(snAppBasic)) {
    FUIState.Var(tvConfigGasInjectors).SetIntValue(kProductCustomisation.StandardGasInjector);
    FUIState.Var(tvConfigReducerTempSensor)
        .SetIntValue(kProductCustomisation.StandardReducerTempSensor);
    FUIState.Var(tvConfigPressureSensor).SetIntValue(kProductCustomisation.StandardPressureSensor);
    // The drive of the standard injector, also when it was chosen already.
    ApplyGasInjectorDrive();
  }
  if (wanted(snAppPanel)) {
    FUIState.Var(tvConfigGasLevelSensor).SetIntValue(kProductCustomisation.StandardGasLevelSensor);
    FShowWrongPanelDialog = false;
  }
  if (wanted(snAppModel)) SetStandardModel();
  for (const TStandardCorrection& c : kCorrections) {
    if (!wanted(c.Section)) continue;
    for (std::size_t i = 0; i < 19; ++i) {
      const double range = c.Ranges.size() > i
                               ? *(c.Ranges.begin() + i)
                               : c.FirstRange + c.RangeStep * static_cast<double>(i);
      FUIState.Var(c.Table, i * cpFieldCount + cpRange).SetDoubleValue(range);
    }
    for (std::size_t i = 0; i < 20; ++i)
      FUIState.Var(c.Table, i * cpFieldCount + cpValue)
          .SetDoubleValue(c.Values.size() > i ? *(c.Values.begin() + i) : 0);
  }
  if (wanted(snAppMapCorrsRanges)) SetStandardMapCorrRanges();
  if (wanted(snAppErrors)) {
    for (int e : kErrorsReaction1)
      FUIState.Var(tvEepromError, static_cast<std::size_t>(e) * eeFieldCount + eeAction)
          .SetIntValue(1);
    for (int e : kErrorsReaction2)
      FUIState.Var(tvEepromError, static_cast<std::size_t>(e) * eeFieldCount + eeAction)
          .SetIntValue(2);
  }
}

void TModuleTrel::CalculateStandardPsysInt(double AWorkPress) {
  struct TPoint {
    int Range;  // hundredths of a bar
    int Factor;
  };
  // clang-format off
  static constexpr TPoint kPoints[19] = {
      {20, 128}, {30, 114}, {40, 102}, {50, 92}, {60, 83}, {70, 80}, {80, 75}, {90, 70},
      {100, 65}, {110, 60}, {120, 50}, {130, 42}, {140, 38}, {150, 36}, {160, 35}, {170, 34},
      {180, 32}, {190, 30}, {250, 24}};
  // clang-format on
  const int w = static_cast<int>(RoundHalfEven(AWorkPress * 100));
  const auto field = [this](std::size_t Point, TCorrectionPointField Field) -> TVariable& {
    return FUIState.Var(tvCorrPsys, Point * cpFieldCount + Field);
  };
  for (std::size_t i = 0; i < std::size(kPoints); ++i) {
    // The product in full width: cut to 16 bits, as a high working pressure
    // would be, it turns into a large correction of the wrong sign.
    const long product = static_cast<long>(w - kPoints[i].Range) * kPoints[i].Factor;
    const long value = std::clamp<long>(product / 100, -127, 127);  // truncated toward zero
    field(i, cpRange).SetDoubleValue(kPoints[i].Range / 100.0);
    field(i, cpValue).SetIntValue(static_cast<std::int32_t>(value));
  }
  field(19, cpValue).SetIntValue(field(18, cpValue).IntValue());
}

int TModuleTrel::LastUsedModelPoint() const {
  for (std::size_t i = 0; i < 15; ++i)
    if (FUIState.Var(tvModelPoint, i * mpFieldCount + mpTb).RawDataContainsOnly(0xFF))
      return static_cast<int>(i) - 1;
  return 14;
}

void TModuleTrel::MoveModel(double Delta) {
  for (int i = 0; i <= LastUsedModelPoint(); ++i) {
    TVariable& tg = FUIState.Var(tvModelPoint, static_cast<std::size_t>(i) * mpFieldCount + mpTg);
    tg.SetDoubleValue(std::max(0.0, tg.DoubleValue() + Delta));
  }
  FUIState.UIVar(tuLocalModelManualChange).SetIntValue(1);
}

void TModuleTrel::TiltModel(double Factor) {
  // Point 0 is the model's foot: it stays where it is.
  for (int i = 1; i <= LastUsedModelPoint(); ++i) {
    TVariable& tg = FUIState.Var(tvModelPoint, static_cast<std::size_t>(i) * mpFieldCount + mpTg);
    tg.SetDoubleValue(std::max(0.0, tg.DoubleValue() * Factor));
  }
  FUIState.UIVar(tuLocalModelManualChange).SetIntValue(1);
}

void TModuleTrel::SetCorrectionPreset(TCorrectionPreset Preset) {
  // clang-format off
  static constexpr std::int8_t kValues[6][20] = {
      {-8, -7, -6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 1, 1, 2, 2, 3, 4, 5},
      {-16, -15, -14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 1, 1, 1, 2, 2, 3, 4, 5},
      {-15, -16, -14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 0, 2, 3, 4, 6, 10, 14, 15},
      {-6, -6, -5, -5, -4, -4, -3, -3, -2, -1, 0, 1, 1, 2, 2, 2, 3, 3, 4, 5},
      {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5},
      {-14, -12, -10, -9, -8, -5, -4, -2, -1, 0, 0, 2, 3, 4, 6, 8, 10, 12, 14, 15},
  };
  // clang-format on
  const bool gas = Preset <= cpsTgasHigh;
  // The standard ranges of the table first.
  SetStandardSettings({gas ? snAppCorrTgas : snAppCorrTred});
  const TTrelStateVar table = gas ? tvCorrTgas : tvCorrTred;
  for (std::size_t i = 0; i < 20; ++i)
    FUIState.Var(table, i * cpFieldCount + cpValue).SetIntValue(kValues[Preset][i]);
}

void TModuleTrel::SetStandardMapCorrRanges() {
  // Type 1: petrol injection time on the rows (0, 2 .. 22 ms), engine speed
  // on the columns (500 .. 6000 r/min).
  // In the steps of the connected firmware's variant.
  for (const int bank : {1, 2}) {
    if (ModuleCompatible())
      FUIState
          .Var(bank == 1 ? tvConfigMapCorrsBank1MapCorrsVariant
                         : tvConfigMapCorrsBank2MapCorrsVariant)
          .SetIntValue(DetectMapCorrsVariant());
    TMapCorrs(FUIState, bank).SetStandardMapCorrRanges();
  }
}

void TModuleTrel::SetStandardModel() {
  for (std::size_t i = 0; i < std::size(kIdlePoints); ++i) {
    FUIState.Var(tvIdlePoint, i * mpFieldCount + mpTb).SetDoubleValue(kIdlePoints[i].first);
    FUIState.Var(tvIdlePoint, i * mpFieldCount + mpTg).SetDoubleValue(kIdlePoints[i].second);
  }
  for (std::size_t i = 0; i < std::size(kModelPoints); ++i) {
    FUIState.Var(tvModelPoint, i * mpFieldCount + mpTb).SetDoubleValue(kModelPoints[i].first);
    FUIState.Var(tvModelPoint, i * mpFieldCount + mpTg).SetDoubleValue(kModelPoints[i].second);
  }
}

}  // namespace trel
