// The standard settings: what the program puts into the user-interface
// state when the fitter asks for them, section by section. Nothing reaches
// the ECU until the settings are written.

#include <cmath>
#include <initializer_list>
#include <utility>

#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/ProductCustomisation.h"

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

void TModuleTrel::SetStandardMapCorrRanges() {
  // Type 1: petrol injection time on the rows (0, 2 .. 22 ms), engine speed
  // on the columns (500 .. 6000 r/min); in steps of each bank's axes.
  struct TBank {
    TTrelStateVar Type, RangeX, RangeY, LocalX, LocalY, StepX, StepY;
  };
  const TBank banks[] = {
      {tvConfigMapCorrsBank1MapCorrsType, tvConfigMapCorrsBank1RangeX, tvConfigMapCorrsBank1RangeY,
       tvConfigMapCorrsBank1LocalRangeX, tvConfigMapCorrsBank1LocalRangeY,
       tvConfigMapCorrsBank1MapRangeXStep, tvConfigMapCorrsBank1MapRangeYStep},
      {tvConfigMapCorrsBank2MapCorrsType, tvConfigMapCorrsBank2RangeX, tvConfigMapCorrsBank2RangeY,
       tvConfigMapCorrsBank2LocalRangeX, tvConfigMapCorrsBank2LocalRangeY,
       tvConfigMapCorrsBank2MapRangeXStep, tvConfigMapCorrsBank2MapRangeYStep},
  };
  auto raw = [](double Local, double Step) {
    return Step == 0 ? 0 : static_cast<int>(std::lround(Local / Step)) & 0xFF;
  };
  for (const TBank& b : banks) {
    FUIState.Var(b.Type).SetIntValue(1);
    const double stepX = FUIState.Var(b.StepX).DoubleValue();
    const double stepY = FUIState.Var(b.StepY).DoubleValue();
    for (std::size_t i = 0; i < 12; ++i) {
      const double x = 2.0 * static_cast<double>(i);
      const double y = 500.0 * static_cast<double>(i + 1);
      FUIState.Var(b.LocalX, i).SetDoubleValue(x);
      FUIState.Var(b.LocalY, i).SetDoubleValue(y);
      FUIState.Var(b.RangeX, i).SetIntValue(raw(x, stepX));
      FUIState.Var(b.RangeY, i).SetIntValue(raw(y, stepY));
    }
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
