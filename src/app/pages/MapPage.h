#pragma once

// The map page without its widgets: the window of engine speeds the gas ECU
// collects its petrol and gas maps in, the map options and the map
// adaptation (MOSA) limit, how well the gas map fits the petrol map, the
// adaptation table's cell hints, and the beep that tells the fitter the
// engine is where the maps collect.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/BaseView.h"
#include "app/pages/ConfigurationBindings.h"
#include "devices/gas_ecu/MapFit.h"

namespace trel {

class TLogic;
class TModuleTrel;
class TUIStateTrel;

class TMapPage {
 public:
  static constexpr const char* kPageName = "PageMap";
  // The adaptation table: rows of collector pressure, columns of RPM band.
  static constexpr int kAdaptRows = 5, kAdaptColumns = 5;

  explicit TMapPage(TLogic& Logic);

  static std::span<const TConfigBindingRow> Bindings();
  static const TConfigBindingRow* FindBinding(std::string_view Control);

  // ---- The collection window. Before release D the lower speeds are
  // refused with a warning and the list shows the stored value again.
  bool ChooseMinRpm(int Item);
  bool ChooseMaxRpm(int Item);

  // ---- The adaptation limit: the table is held within it and both are
  // written. Refused with a beep while the gas ECU is locked.
  bool SetAdaptationLimit(int Limit);

  // ---- How well the maps fit, and its label "Fit ratio = 97.0%, 0.03"
  // (empty while either map has too few points).
  TFitRatio FitRatio() const;
  std::string FitRatioText() const;

  // ---- The adaptation table's cells: how many petrol points of the
  // column's RPM band lie in the row's pressure class, of how many wanted.
  struct TCellPoints {
    int Count = 0, Target = 0;
  };
  TCellPoints AdaptationPoints(int Row, int Column) const;
  std::string AdaptationHint(int Row, int Column) const;

  // ---- The auto-verification panel on the map chart: as on the model's,
  // while the car runs on gas or is about to.
  bool AutoVerifyShown() const;
  // ---- "Sounds for RPM": a beep is due now.
  bool SoundDue() const;

  bool SettingsAction(TSettingsButton Button, bool Perform);
  void UpdateUI(bool PageActive);
  // The petrol and gas maps are read while a calibration page shows them.
  static void PollMaps(TLogic& Logic, bool PageActive);

 private:
  TModuleTrel& Module() const;
  TUIStateTrel& State() const;
  bool ChooseRpm(std::string_view Control, const char* Refused, int Item);

  TLogic& FLogic;
};

}  // namespace trel
