#pragma once

// The workshop page without its widgets: what the gas ECU records of its
// service (the first PC that configured it, the last five changes with
// their PC codes, the work times) and the next inspection the fitter sets.
// The changes are shown newest first, this PC's own marked; "Set" writes
// the inspection after the question and reads the list again.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/bindings/BindingTable.h"
#include "app/pages/BaseView.h"

namespace trel {

class TLogic;
class TModuleTrel;

class TWorkshopPage {
 public:
  static constexpr const char* kPageName = "PageWorkshop";

  explicit TWorkshopPage(TLogic& Logic);
  std::string PageName() const { return kPageName; }

  // The labels and the check box bound by value.
  static std::span<const TBindingRow> Bindings();
  // The lists: the inspection's share of time (percent) and its distance
  // (km; the first item, "Disabled", is kInspectionDisabled).
  static std::vector<std::int32_t> RatioValues();
  static std::vector<std::int32_t> DistanceValues();
  static std::vector<std::string> RatioItems();
  static std::vector<std::string> DistanceItems();

  // This PC's code, as the ECU stores it with every change ("%.4X-%.4X").
  std::string ThisComputerCode() const;

  // The five rows of the changes list, newest first; a row never written
  // is blank.
  struct TChangeRow {
    std::string Date, Code;
    bool ThisComputer = false;
  };
  std::vector<TChangeRow> Changes() const;

  // The changes list needs release B, the gas block after the inspection
  // release H; off-line both are open.
  TReleaseGate ChangesGate() const;
  TReleaseGate BlockWorkOnGasGate() const;

  // "Set": after the question, the inspection is written and the list read
  // again. False when it was not (refused, not authorised, failed).
  bool SetNextInspection();

  // Read and Write, from release B: the diagnostic parameters and the
  // change history.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // While the page is shown the history is read again after every write.
  void SetThreadOptions(bool PageActive);
  void UpdateUI(bool PageActive);

 private:
  TModuleTrel& Module() const;
  bool FromReleaseB() const;
  void CopyChanges();

  TLogic& FLogic;
};

}  // namespace trel
