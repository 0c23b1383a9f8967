#pragma once

// The model page without its widgets: the gas ECU's model (the gas time for
// each petrol time) moved and tilted by the fitter, set back to standard,
// compared with the template the collected maps suggest, and blocked while
// the ECU verifies it after auto-setup.
//
// Every change is the fitter's edit of the model points: marked unsent until
// the ECU took it, and written at once under automatic saving.

#include <string>
#include <vector>

#include "app/pages/BaseView.h"
#include "devices/gas_ecu/ModelTemplate.h"

namespace trel {

class TLogic;
class TModuleTrel;
class TUIStateTrel;

class TModelPage {
 public:
  static constexpr const char* kPageName = "PageModel";

  explicit TModelPage(TLogic& Logic);

  // ---- Move and tilt. Move adds or takes MoveStep ms from every point in
  // use; Tilt multiplies points 1 .. last by TiltFactor. Refused with a beep
  // without the standard action authorised or while the ECU verifies.
  static double MoveStep(bool Shift);
  static double TiltFactor(bool Up, bool Shift);
  bool Move(bool Up, bool Shift);
  bool Tilt(bool Up, bool Shift);
  // What the page shows: the gas time of point 0, and the tilt applied
  // since the model was last shown as (factor - 1) x 100, both "%.1f".
  std::string MoveText() const;
  std::string TiltText() const;
  // "Default": the standard model, not used at idle, marked as changed by
  // hand.
  bool Default();

  // ---- Auto-verification after auto-setup: while it runs, the chart shows
  // its panel and the model cannot be changed.
  bool AutoVerifyShown() const;
  std::string AutoVerifyMessage() const;
  // The calibration and idle groups, "Default" and "From file...".
  TReleaseGate EditGate() const;

  // ---- The template from the maps, and the model as it would be with it.
  std::vector<TTemplatePoint> Template() const;
  bool ApplyTemplate();

  // ---- The multiplier view: Tg / Tb of each point in use (point 0's Tg
  // where Tb is 0), against Tb.
  std::vector<TTemplatePoint> Multipliers() const;

  // Read and Write: the model and its calibration parameters (the model
  // first on a write); Standard: the standard model.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // Becoming active: the model from the device state, and the tilt shown
  // starts again from it.
  void UpdateUI(bool PageActive);

 private:
  TModuleTrel& Module() const;
  TUIStateTrel& State() const;
  bool EditAllowed();
  // Marks the gas times of the points in use (all points, both times, for
  // WholeModel) as the fitter's edit; under the variables' lock.
  void MarkModelEdited(bool WholeModel);
  std::vector<TModelPointSample> ModelAsRead() const;

  TLogic& FLogic;
  double FTilt = 1;
};

}  // namespace trel
