#pragma once

// The group boxes of the gas ECU's configuration pages, each made by one
// function, and which page of which layout shows which groups. A control
// has the same object name wherever it sits, so the bindings
// (ConfigurationBindings.h) and the release gates find it on every page.

#include <vector>

class QGroupBox;
class QWidget;

namespace trel::ui {

class TConfigForm;

enum class TConfigGroup : unsigned char {
  Installation,  // the compact layout's: car and gas system in one
  Car,
  GasSystem,
  SwitchingToGas,
  SwitchingToPetrol,
  EngineOptions,
  Acceleration,
  PetrolAdd,
  CutOff,
  InjectionSystemCorr,
  ShiftedInjection,
  SignalFilter,
  AutoReturn,
  InjectionTime,
  ColdEngine,
  AccelTbRpm,
  DriveGasInjFromRpm,
  AccelTbInjs,
  IgnitionSequence,
};

QGroupBox* BuildConfigGroup(TConfigGroup Group, TConfigForm& Form, QWidget& Parent);

// One sheet of a page: its title (none for a page of one sheet) and its
// columns of groups, top to bottom.
struct TConfigSheetLayout {
  const char* Title;
  std::vector<std::vector<TConfigGroup>> Columns;
};

struct TConfigPageLayout {
  const char* Page;
  std::vector<TConfigSheetLayout> Sheets;
};

// The six configuration pages: Basic and Advanced of the compact layout,
// then Car params, GasECU params, Strategies and Advanced of the simple one.
const std::vector<TConfigPageLayout>& ConfigPageLayouts();

}  // namespace trel::ui
