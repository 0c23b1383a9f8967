/*
 * Runs the model page's actions against the gas ECU module's UI state. Move and Tilt change the
 * model through the module and then mark the changed times dirty. Default goes back to the
 * standard settings, and the template functions combine the petrol and gas maps with the model as
 * first read. Every edit first passes EditAllowed and runs while holding TVariable's atomic
 * section. FTilt multiplies up the tilt factors applied since UpdateUI last set it to 1.
 */
#include "app/pages/ModelPage.h"

#include <algorithm>
#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

const TSectionNames kModelSections{snAppModel};
const TSectionNames kParamSections{snAppCalibrModel};

// A map's points as the template takes them.
std::vector<TMapPointSample> MapSamples(TUIStateTrel& State, TTrelStateVar Map) {
  std::vector<TMapPointSample> samples;
  // Reads 80 points, each mapFieldCount variables wide, and takes the Tb, class and local fields
  // by offset; for example, point 3's Tb is at 3 * mapFieldCount + mapTb.
  for (std::size_t i = 0; i < 80; ++i) {
    const std::size_t at = i * mapFieldCount;
    samples.push_back({State.Var(Map, at + mapTb).DoubleValue(),
                       State.Var(Map, at + mapPcolClass).IntValue(),
                       State.Var(Map, at + mapLocalPcol).DoubleValue()});
  }
  return samples;
}

}  // namespace

TModelPage::TModelPage(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TModelPage::Module() const { return FLogic.Modules().ModuleTrel(); }

TUIStateTrel& TModelPage::State() const { return Module().UIStateTrel(); }

// ---------------------------------------------------------------------------
// Move and tilt.

double TModelPage::MoveStep(bool Shift) { return Shift ? 1.0 : 0.1; }

// Up with Shift gives 1.1 and Down without Shift gives 1 / 1.01, about 0.990, so an up and a down
// tilt with the same Shift cancel out.
double TModelPage::TiltFactor(bool Up, bool Shift) {
  const double factor = Shift ? 1.1 : 1.01;
  return Up ? factor : 1 / factor;
}

// A refusal beeps when a beep handler is set and returns false, so each editing action stops
// before it touches the model.
bool TModelPage::EditAllowed() {
  if (FLogic.AuthorizedStandardAction() && !AutoVerifyShown()) return true;
  if (FLogic.OnBeep) FLogic.OnBeep();
  return false;
}

void TModelPage::MarkModelEdited(bool WholeModel) {
  // With WholeModel, all kModelPointCount points are marked; otherwise points 0 to the module's
  // last used point are marked, for example 0 to 4. Point i's fields start at i * mpFieldCount.
  const int last =
      WholeModel ? static_cast<int>(kModelPointCount) - 1 : Module().LastUsedModelPoint();
  for (int i = 0; i <= last; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * mpFieldCount;
    if (WholeModel) State().Var(tvModelPoint, at + mpTb).SetDirty(true);
    State().Var(tvModelPoint, at + mpTg).SetDirty(true);
  }
}

bool TModelPage::Move(bool Up, bool Shift) {
  if (!EditAllowed()) return false;
  const std::lock_guard variables(TVariable::AtomicSection());
  Module().MoveModel(Up ? MoveStep(Shift) : -MoveStep(Shift));
  MarkModelEdited(false);
  return true;
}

bool TModelPage::Tilt(bool Up, bool Shift) {
  if (!EditAllowed()) return false;
  const double factor = TiltFactor(Up, Shift);
  const std::lock_guard variables(TVariable::AtomicSection());
  Module().TiltModel(factor);
  MarkModelEdited(false);
  // FTilt is the product of the factors applied so far; two Shift tilts up make 1.21, which
  // TiltText shows as "21.0".
  FTilt *= factor;
  return true;
}

std::string TModelPage::MoveText() const {
  return StrFormat("%.1f", State().Var(tvModelPoint, mpTg).DoubleValue());
}

std::string TModelPage::TiltText() const { return StrFormat("%.1f", (FTilt - 1) * 100); }

bool TModelPage::Default() {
  if (!EditAllowed()) return false;
  // The standard settings are applied first, outside the variables' lock; the idle option, the
  // manual-change flag and the whole-model marks follow under it.
  FLogic.SetStandardSettings(kModelSections);
  const std::lock_guard variables(TVariable::AtomicSection());
  FLogic.UIState().EditVariable(State().UIVar(tuOptionUseOnIdleModel), 0);
  State().UIVar(tuLocalModelManualChange).SetIntValue(1);
  MarkModelEdited(true);
  FTilt = 1;
  return true;
}

// ---------------------------------------------------------------------------
// Auto-verification.

bool TModelPage::AutoVerifyShown() const {
  // All three must hold: the module is compatible, the auto-verify option is on, and the idle
  // point is ready.
  return Module().ModuleCompatible() && State().UIVar(tuOptionAutoVerifyEnabled).IntValue() != 0 &&
         State().Var(tvIdlePointIsReady).IntValue() > 0;
}

std::string TModelPage::AutoVerifyMessage() const { return Module().PrepareAutoVerifyMessage(); }

TReleaseGate TModelPage::EditGate() const {
  if (!AutoVerifyShown()) return {};
  return {false, Tr("Auto-Setup verification in progress")};
}

// ---------------------------------------------------------------------------
// Template and multipliers.

std::vector<TModelPointSample> TModelPage::ModelAsRead() const {
  std::vector<TModelPointSample> model;
  const TUIStateTrel& state = State();
  for (int i = 0; i <= state.OriginalModelLastIdx(); ++i) {
    const TModelPointValue& point = state.OriginalModel()[static_cast<std::size_t>(i)];
    model.push_back({point.Tb, point.Tg});
  }
  return model;
}

std::vector<TTemplatePoint> TModelPage::Template() const {
  TUIStateTrel& state = State();
  // Both map sample sets, their last indices and the model as read are gathered in one hold of the
  // variables' lock.
  const std::lock_guard variables(TVariable::AtomicSection());
  return ComputeModelTemplate(MapSamples(state, tvMapPetrolPoint),
                              state.UIVar(tuLocalLastPetrolMapPointIdx).IntValue(),
                              MapSamples(state, tvMapGasPoint),
                              state.UIVar(tuLocalLastGasMapPointIdx).IntValue(), ModelAsRead());
}

bool TModelPage::ApplyTemplate() {
  // The template is computed before the permission check, so an empty template returns false
  // without a beep.
  const std::vector<TTemplatePoint> points = Template();
  if (points.empty() || !EditAllowed()) return false;
  const std::vector<TModelPointSample> model = ApplyModelTemplate(ModelAsRead(), points);
  const std::lock_guard variables(TVariable::AtomicSection());
  // Every point is visited. Points the new model covers get its Tb and Tg. The rest get two 0xFF
  // bytes, unless they are already all 0xFF, so they are not edited again.
  for (std::size_t i = 0; i < kModelPointCount; ++i) {
    TVariable& tb = State().Var(tvModelPoint, i * mpFieldCount + mpTb);
    TVariable& tg = State().Var(tvModelPoint, i * mpFieldCount + mpTg);
    if (i < model.size()) {
      FLogic.UIState().EditVariable(tb, model[i].Tb);
      FLogic.UIState().EditVariable(tg, model[i].Tg);
    } else if (!tb.RawDataContainsOnly(0xFF)) {
      // Points beyond the new model are empty.
      FLogic.UIState().EditVariable(tb,
                                    [](TVariable& V) { V.SetRawData(TRawData(2, 0xFF), true); });
      FLogic.UIState().EditVariable(tg,
                                    [](TVariable& V) { V.SetRawData(TRawData(2, 0xFF), true); });
    }
  }
  State().UIVar(tuLocalModelManualChange).SetIntValue(1);
  return true;
}

std::vector<TTemplatePoint> TModelPage::Multipliers() const {
  std::vector<TTemplatePoint> points;
  const TUIStateTrel& state = State();
  // Point 0's gas time replaces the multiplier where a point's Tb is 0, which avoids dividing by
  // zero; for example, Tb 4 and Tg 5 give 1.25.
  const double foot = state.Var(tvModelPoint, mpTg).DoubleValue();
  for (int i = 0; i <= Module().LastUsedModelPoint(); ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * mpFieldCount;
    const double tb = state.Var(tvModelPoint, at + mpTb).DoubleValue();
    const double tg = state.Var(tvModelPoint, at + mpTg).DoubleValue();
    points.push_back({tb, tb == 0 ? foot : tg / tb});
  }
  return points;
}

// ---------------------------------------------------------------------------
// Settings.

bool TModelPage::SettingsAction(TSettingsButton Button, bool Perform) {
  if (Button == sbStandard) {
    // With Perform set, this runs Default, which makes its checks again and beeps if it is
    // refused.
    if (!FLogic.AuthorizedStandardAction() || AutoVerifyShown()) return false;
    return !Perform || Default();
  }
  if (!FLogic.AuthorizedAction() || !Module().ModuleCompatible()) return false;
  if (!Perform) return true;
  const TLongOperation operation(FLogic, "TModelPage.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // Because of the short-circuit, the calibration parameters are written only after the model was
  // written, and read only after the model was read.
  if (Button == sbWrite)
    return Module().WriteModel() && Module().WriteCalibrationParams(kParamSections);
  return Module().ReadModel() && Module().ReadCalibrationParams(kParamSections);
}

void TModelPage::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  // Each activation starts the tilt shown from 1 again, and both model sections are copied under
  // the manager's lock.
  FTilt = 1;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState(TSectionNames{snAppModel, snAppCalibrModel},
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
