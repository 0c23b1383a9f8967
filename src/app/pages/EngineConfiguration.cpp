/*
 * The engine configuration page's model: it maps each page to the gas ECU sections it edits and
 * gates controls by the firmware release of the connected gas ECU. It also turns the fitter's
 * choices into variable edits, asking, refusing or swapping where a choice needs it. Every change
 * goes through the UI state's EditVariable, and refusals are warning messages. Where a refused
 * value must not stay shown, binding events are forced for the variable. Read, Write and Standard,
 * and the refresh of the active page, all work on the sections that the page table gives.
 */
#include "app/pages/EngineConfiguration.h"

#include <charconv>
#include <cstdio>
#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/ConfigurationBindings.h"
#include "app/pages/GasEcuSettingsAction.h"
#include "app/pages/ReleaseRefusal.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/Formatting.h"

namespace trel {

namespace {

using R = TEngineConfiguration::TGateRule;

// clang-format off
constexpr TEngineConfiguration::TGateRow kGates[] = {
    {"BtnConfGasInjectorsBanks",       R::From, "B"},
    {"ChBConfHotEngineStartOnGas",     R::From, "C"},
    {"ChBConfEngineMazda",             R::From, "C"},
    {"ChBConfMasterMode",              R::From, "D"},
    {"ChBConfEngineStartStop",         R::From, "F"},
    {"ChBAutoConfigDriveGasInjFromRpm", R::From, "H"},
    {"GrBRpmAvgSamplesCount",          R::From, "J"},
    {"GrBShiftedInjSystem",            R::From, "B"},
    {"GrBTbSignalFilter",              R::Between, "C", "J"},
    {"PnlTbSignalFiltration",          R::From, "D"},
    {"GrBConfPetrolAdd",               R::PetrolAdd},
    {"PnlDebugPetrolAdd",              R::From, "G"},
    {"GrBColdVag",                     R::From, "J"},
    {"GrBConfCarIsAccelTbRpm",         R::From, "F"},
    {"GrBDriveGasInjFromRPM",          R::From, "F"},
    {"PnlRpmInt",                      R::From, "F"},
    {"ChBDriveGasInjFromRpmMapCorrs",  R::From, "G"},
    {"GrBConfCarIsAccelTbInjs",        R::From, "I"},
    {"BtBClearDebugCounters1",         R::From, "I"},
    {"BtBClearDebugCounters2",         R::From, "I"},
    {"ChBAccelTbInjsPercentX10",       R::From, "J"},
    {"ChBAccelTbInjsAllCylsCutOff",    R::From, "J"},
    {"CmBConfHotEngineStartOnGas",     R::HotStart},
    {"GrBIgnitionSequence",            R::IgnitionSequence},
};

// Links a page's object name to the sections its settings live in; several pages can share one
// section, as the basic ones share snAppBasic.
struct TPageSections {
  std::string_view Page;
  TSectionNames Sections;
};
// A page missing from this table gets empty sections, so SettingsAction and UpdateUI then act on
// no section at all.
const TPageSections kPageSections[] = {
    {"PageConfigBasic",            {snAppBasic}},
    {"PageConfigStrategies",       {snAppStrategies, snAppConfExtd}},
    {"PageConfigCarParams",        {snAppBasic}},
    {"PageConfigGasECUParams",     {snAppBasic}},
    {"PageConfigStrategiesParams", {snAppStrategies}},
    {"PageConfigAdvancedParams",   {snAppStrategies, snAppConfExtd}},
};
// clang-format on

constexpr int kPressureSensorWithInput = 2;
// The input type that ResetPressureSensorInput writes when the chosen pressure sensor has no
// input.
constexpr int kInputTypeDisabled = 255;
// RPM sources that have their own page in the RPM notebook; every other source uses page 0.
constexpr int kRpmSourceSignal = 2, kRpmSourceCamshaft = 4;
// System states in which the ignition sequence cannot change: ignition on,
// engine on petrol.
constexpr int kStateIgnition = 4, kStatePetrol = 5;
// The advanced cut-off values' hint colour: maroon.
constexpr unsigned kHintColour = 0x000080;

// Yields an empty list for a control missing from the binding table, so CylinderItems then offers
// no item.
std::vector<double> ValuesOf(std::string_view Control) {
  const TConfigBindingRow* row = FindConfigurationBinding(Control);
  return row ? ConfigItemValues(*row) : std::vector<double>{};
}

// The value an item of a control's list stands for; false outside it.
bool ItemValue(std::string_view Control, int Item, double& Value) {
  return ConfigItemValue(FindConfigurationBinding(Control), Item, Value);
}

// Empty text both for a control without a binding and for an item outside the control's texts.
std::string ItemTextOf(std::string_view Control, int Item) {
  const TConfigBindingRow* row = FindConfigurationBinding(Control);
  if (!row) return {};
  const std::vector<std::string> texts = ConfigItemTexts(*row);
  return Item >= 0 && Item < static_cast<int>(texts.size()) ? texts[std::size_t(Item)]
                                                            : std::string{};
}

}  // namespace

TEngineConfiguration::TEngineConfiguration(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TEngineConfiguration::Module() const { return FLogic.Modules().ModuleTrel(); }

TUIStateTrel& TEngineConfiguration::State() const { return Module().UIStateTrel(); }

// Only a compatible module counts as online, so with an incompatible one every gate below stays
// open.
bool TEngineConfiguration::Online() const { return Module().ModuleCompatible(); }

std::string TEngineConfiguration::VersionText(char Release) const {
  return GasEcuVersionText(FLogic, Release);
}

// True off-line whatever the release, so release checks never hold back an off-line edit.
bool TEngineConfiguration::AtLeast(const char* Release) const {
  return !Online() || Module().CheckMinReleaseVersion(Release);
}

void TEngineConfiguration::Edit(TVariable& Variable, double Value) {
  FLogic.UIState().EditVariable(Variable, Value);
}

// The control shows the variable again, whatever the fitter picked.
void TEngineConfiguration::Refuse(const std::string& Text) { FLogic.Common().WarningMessage(Text); }

// A caption adds a prefix to the refusal; for example "Number of cylinders" with item "6" gives
// the translated caption, then ": 6" and a blank line. An empty caption adds no prefix, as
// ChooseRpmSource uses it.
bool TEngineConfiguration::Refused(TVariable& Variable, const std::string& Caption,
                                   const std::string& Item, char Since) {
  const std::string prefix = Caption.empty() ? "" : Tr(Caption) + ": " + Item + "\r\n\r\n";
  return RefusedBeforeRelease(FLogic, Variable, Since, prefix);
}

// ---------------------------------------------------------------------------
// Pages.

TSectionNames TEngineConfiguration::PageSections(std::string_view Page) {
  // Linear search over the table; the first row with the page's name wins.
  for (const TPageSections& row : kPageSections)
    if (row.Page == Page) return row.Sections;
  return {};
}

bool TEngineConfiguration::SettingsAction(std::string_view Page, TSettingsButton Button,
                                          bool Perform) {
  return GasEcuSettingsAction(FLogic, PageSections(Page), Button, Perform,
                              "TEngineConfiguration.SettingsAction");
}

void TEngineConfiguration::UpdateUI(std::string_view Page, bool PageActive) {
  // An inactive page returns without copying, so only the page on show follows the device state.
  if (!PageActive) return;
  // The whole copy runs under the manager's atomic section, so code that takes the same section
  // cannot interleave with it.
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState(PageSections(Page),
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

// ---------------------------------------------------------------------------
// Release gates.

std::span<const TEngineConfiguration::TGateRow> TEngineConfiguration::Gates() { return kGates; }

// Only the first character of the release string counts: "J" is checked as 'J'.
TReleaseGate TEngineConfiguration::FromRelease(const char* Release) const {
  return GasEcuGateFrom(FLogic, Release[0]);
}

TReleaseGate TEngineConfiguration::Gate(const TGateRow& Row) const {
  // Off-line the default gate is returned, the one that leaves a control enabled.
  if (!Online()) return {};
  switch (Row.Rule) {
    case TGateRule::From:
      return FromRelease(Row.From);
    case TGateRule::Between:
      // Open only between both releases inclusive; for GrBTbSignalFilter, "C" to "J", the refusal
      // reads "Available with versions:" with the version text of C, " -", and that of J.
      if (Module().CheckMinReleaseVersion(Row.From) && Module().CheckMaxReleaseVersion(Row.To))
        return {};
      return {false, Tr("Available with versions:") + VersionText(Row.From[0]) + " -" +
                         VersionText(Row.To[0])};
    case TGateRule::PetrolAdd:
      // Refused only when the module reports NoPetrolAddActive; otherwise the default open gate.
      if (!Module().NoPetrolAddActive()) return {};
      return {false, Tr("Connected with GAS ECU that does not support this feature")};
    case TGateRule::HotStart:
      return HotStartGate();
    case TGateRule::IgnitionSequence:
      return IgnitionSequenceGate();
  }
  return {};
}

TReleaseGate TEngineConfiguration::Gate(std::string_view Control) const {
  for (const TGateRow& row : kGates)
    if (row.Control == Control) return Gate(row);
  return {};
}

// ---------------------------------------------------------------------------
// Installation.

bool TEngineConfiguration::ChooseFuelType(int Item) {
  double fuel = 0;
  // An item outside the control's list changes nothing and returns false.
  if (!ItemValue("CmBConfFuelType", Item, fuel)) return false;
  // The fuel type is edited before the question, so it stays changed even when the fitter declines
  // the new pressure.
  Edit(State().Var(tvConfigFuelType), fuel);
  if (OnAutoSetupOffsetChanged) OnAutoSetupOffsetChanged();
  // Fuel value 2 suggests 2.0 as working pressure; any other fuel suggests 1.0.
  const double pressure = fuel == 2 ? 2.0 : 1.0;
  const std::string question =
      Tr("Changing fuel type to") + ": " + ItemTextOf("CmBConfFuelType", Item) + "\r\n\r\n" +
      Tr("Suggested working pressure is") + ": " + FormatPlain("%.1f", pressure) + "\r\n\r\n" +
      Tr("Do you want to change working pressure?");
  if (FLogic.Common().YesNoQuestion(question)) Edit(State().Var(tvConfigWorkingPressure), pressure);
  return true;
}

std::vector<std::string> TEngineConfiguration::CylinderItems() const {
  // With an unknown hardware count (0 or less) every value stays; with 4 outputs and values 3, 4,
  // 5, 6 and 8 only "3" and "4" remain.
  const int outputs = State().Var(tvSessionInjectorsCountHW).IntValue();
  std::vector<std::string> items;
  for (const double value : ValuesOf("CmBConfCylindersCount"))
    if (outputs <= 0 || value <= outputs) items.push_back(FloatToText(value));
  return items;
}

bool TEngineConfiguration::ChooseCylinders(int Item) {
  double count = 0;
  if (!ItemValue("CmBConfCylindersCount", Item, count)) return false;
  // The same Item indexes both the binding's values and this option list's items, whose Since
  // field gives the release the count needs.
  const TOptionList* list = FindOptionList("ConfigCylindersCount");
  const TOptionItem& item = list->Items[static_cast<std::size_t>(Item)];
  TVariable& cylinders = State().Var(tvConfigCylindersCount);
  if (Refused(cylinders, TrNoop("Number of cylinders"), FloatToText(count), item.Since))
    return false;
  Edit(cylinders, count);
  return true;
}

bool TEngineConfiguration::ChooseRpmSource(int Item) {
  double source = 0;
  if (!ItemValue("CmBConfRpmSource", Item, source)) return false;
  const TOptionList* list = FindOptionList("ConfigRpmSource");
  TVariable& variable = State().Var(tvConfigRpmSource);
  // Refused without a caption, so the warning carries no "caption: item" prefix.
  if (Refused(variable, {}, {}, list->Items[static_cast<std::size_t>(Item)].Since)) return false;
  Edit(variable, source);
  return true;
}

int TEngineConfiguration::RpmConfigurationPage() const {
  switch (State().Var(tvConfigRpmSource).IntValue()) {
    case kRpmSourceSignal:
      return 1;
    case kRpmSourceCamshaft:
      return 2;
    default:
      return 0;
  }
}

bool TEngineConfiguration::EnterCamshaftDivider(std::string_view Text) {
  constexpr int kMin = 0, kMax = 255;
  // One leading zero is dropped from a longer text: "07" reads as 7, while "0" stays "0".
  if (Text.size() > 1 && Text.front() == '0') Text.remove_prefix(1);
  int value = kMin;
  // Empty text counts as 0. Text that is not a whole number, such as "12a", or one too large for
  // an int becomes 256, out of range.
  if (!Text.empty()) {
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc{} || end != Text.data() + Text.size()) value = kMax + 1;
  }
  TVariable& divider = State().Var(tvCamshaftRpmDivider);
  if (value < kMin || value > kMax) {
    // Binding events are forced before the warning so the control shows the stored divider again
    // instead of the refused text.
    FLogic.Bindings().ForceBindingEvents(divider);
    Refuse(FormatDisplay(RuntimeFormat(Tr("Value must be between %d and %d")), kMin, kMax));
    return false;
  }
  // An unchanged value is not edited again, so entering the same divider makes no edit.
  if (divider.IntValue() != value) Edit(divider, value);
  return true;
}

TReleaseGate TEngineConfiguration::PressureSensorOptions() const {
  // The sensor type is checked first; only with the sensor that has an input does release J
  // decide.
  if (State().Var(tvConfigPressureSensor).IntValue() != kPressureSensorWithInput) {
    const TOptionList* sensors = FindOptionList("ConfigPressureSensor");
    return {false, Tr("Available with pressure sensor") + " " +
                       Tr(OptionText(*sensors, kPressureSensorWithInput))};
  }
  return FromRelease("J");
}

bool TEngineConfiguration::ResetPressureSensorInput() {
  // False when the sensor has an input or the input is already disabled; true only when it wrote
  // the disabled type.
  if (State().Var(tvConfigPressureSensor).IntValue() == kPressureSensorWithInput) return false;
  TVariable& input = State().Var(tvConfigPressureSensorInputType);
  if (input.IntValue() == kInputTypeDisabled) return false;
  Edit(input, kInputTypeDisabled);
  return true;
}

void TEngineConfiguration::SetMergeMode(bool Checked) {
  // Written as 1 or 0; the explanation shows only when the mode is switched on, not when it is
  // switched off.
  Edit(State().UIVar(tuOptionAutoConfigDriveGasInjFromRpm), Checked ? 1 : 0);
  if (Checked) FLogic.Common().WarningMessage(MergeModeInfo());
}

std::string TEngineConfiguration::MergeModeInfo() {
  return Tr("Petrol injection merge mode") + "\r\n\r\n" +
         Tr("When the petrol injections of a cylinder run into each other at high RPM, the "
            "gas ECU drives the gas injectors from the RPM instead of the petrol injection "
            "times. Use it only on cars whose petrol ECU merges injections; check the "
            "mixture on the road after switching it on.");
}

// ---------------------------------------------------------------------------
// Switching to gas.

bool TEngineConfiguration::HotStartVisible() const {
  return State().UIVar(tuOptionHotEngineStartOnGas).IntValue() != 0;
}

TReleaseGate TEngineConfiguration::HotStartGate() const { return FromRelease("K"); }

bool TEngineConfiguration::StrategiesActive() const {
  return State().UIVar(tuOptionStrategiesActive).IntValue() != 0;
}

// ---------------------------------------------------------------------------
// Cut-off.

TEngineConfiguration::TCutOffHint TEngineConfiguration::CutOffHint(bool Enrichment) const {
  // The letting-off hint covers two variables and the enrichment hint one; only those away from
  // their defaults add a line.
  struct TPart {
    TTrelStateVar Variable;
    const char* Caption;
  };
  static const TPart letting[] = {
      {tvConfigCutOffPressLettingOffTg, TrNoop("Injection for letting off")},
      {tvConfigCutOffPressLettingOffSpace, TrNoop("Space between injs.")}};
  static const TPart enrichment[] = {
      {tvConfigCutOffPressEnrichSpace, TrNoop("Space between injs.")}};
  TCutOffHint hint;
  for (const TPart& part :
       Enrichment ? std::span<const TPart>(enrichment) : std::span<const TPart>(letting)) {
    const TVariable& variable = State().Var(part.Variable);
    if (variable.IsDefaultValue()) continue;
    // Values are rounded to whole numbers: a space of 2.6 shows as "Space between injs. = 3
    // [unit]".
    const std::string line =
        FormatPlain("%s = %.0f [%s]", Tr(part.Caption), variable.DoubleValue(), variable.VarUnit());
    // Lines are joined by "<br>", so the first line has no separator in front of it.
    if (!hint.Hint.empty()) hint.Hint += "<br>";
    // The colour prints as six hex digits, "#000080".
    hint.Hint += FormatPlain("<FONT color=\"#%0.6x\">%s</FONT>", kHintColour, line);
    hint.NonStandard = true;
  }
  return hint;
}

bool TEngineConfiguration::ResetCutOffAdvanced() {
  // Nothing is asked when all three variables already hold their defaults.
  if (!CutOffHint(false).NonStandard && !CutOffHint(true).NonStandard) return false;
  const std::string question =
      Tr("Advanced gas injectors control parameters during cut-off") + "\r\n\r\n" +
      Tr("You do not have permissions to modify these parameters.") + "\r\n" +
      Tr("Continuation will result in setting default values of these options.") + "\r\n\r\n" +
      Tr("Continue?");
  if (!FLogic.Common().YesNoQuestion(question)) return false;
  // After a yes, all three are set to their defaults, including those already at them.
  for (TTrelStateVar v : {tvConfigCutOffPressLettingOffTg, tvConfigCutOffPressLettingOffSpace,
                          tvConfigCutOffPressEnrichSpace})
    Edit(State().Var(v), State().Var(v).DefaultDouble());
  return true;
}

// ---------------------------------------------------------------------------
// Ignition sequence.

bool TEngineConfiguration::ChooseIgnitionPosition(int Cylinder, int Position) {
  // Cylinders are numbered 1 to 8, positions 0 to 7; anything outside changes nothing.
  if (Cylinder < 1 || Cylinder > 8 || Position < 0 || Position > 7) return false;
  TVariable& chosen = State().Var(tvConfigIgnitionSequence, std::size_t(Cylinder - 1));
  const int old = chosen.IntValue();
  // Choosing the position a cylinder already has counts as success without an edit.
  if (old == Position) return true;
  // With the security option off the position is written as chosen, even if another cylinder holds
  // it.
  if (State().UIVar(tuLocalIgnitionSeqSecurity).IntValue() == 0) {
    Edit(chosen, Position);
    return true;
  }
  // With security on, the chosen position is swapped with the first other active cylinder holding
  // it. For example, cylinder 2 at 1 chosen to 3 while cylinder 4 sits at 3: cylinder 4 gets 1 and
  // cylinder 2 gets 3. Inactive cylinders are skipped.
  for (std::size_t other = 0; other < 8; ++other) {
    TVariable& holder = State().Var(tvConfigIgnitionSequence, other);
    if (int(other) == Cylinder - 1 || !Module().IsActiveCylinder(int(other) + 1) ||
        holder.IntValue() != Position)
      continue;
    Edit(holder, old);
    Edit(chosen, Position);
    return true;
  }
  // No running cylinder to swap with: a sequence with two cylinders on one
  // position, or one beyond the engine's, would never be whole again.
  FLogic.Bindings().ForceBindingEvents(chosen);
  return false;
}

TEngineConfiguration::TSequenceText TEngineConfiguration::IgnitionSequence() const {
  TSequenceText sequence;
  // The module fills Error through the reference while building the text.
  sequence.Text = Module().GetIgnitionSequenceString(sequence.Error);
  return sequence;
}

bool TEngineConfiguration::CylinderActive(int Cylinder) const {
  return Module().IsActiveCylinder(Cylinder);
}

TReleaseGate TEngineConfiguration::IgnitionSequenceGate() const {
  if (!Online()) return {};
  if (!Module().CheckMinReleaseVersion("K"))
    return {false, Tr("Available from version:") + VersionText('K')};
  // States 4 and 5 inclusive refuse the change; any other state leaves the control enabled.
  const int state = State().Var(tvRealSystemState).IntValue();
  if (state >= kStateIgnition && state <= kStatePetrol)
    return {false, FormatPlain("%s: [%s, %s]", Tr("Available with"), Tr("IGNITION"), Tr("PETROL"))};
  return {};
}

// ---------------------------------------------------------------------------
// Lamps.

TEngineConfiguration::TLamp TEngineConfiguration::Lamp(const TVariable& Variable) const {
  // Off-line the lamp shows "-" and is off; online any positive value lights it as "1", zero or
  // below shows "0".
  if (!Online()) return {"-", false};
  const bool on = Variable.IntValue() > 0;
  return {on ? "1" : "0", on};
}

}  // namespace trel
