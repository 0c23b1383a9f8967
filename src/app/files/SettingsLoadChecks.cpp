/*
 * Checks a settings load against the connected devices before anything is written.
 * RefuseUnfitValues works on a TSettingsLoadReport the loader has filled: each value or table the
 * device may not take moves from Loaded to Refused, with a text in Invalid. KeepDeviceValues must
 * run after that, because it gives the refused variables the device's bytes again (or, off-line,
 * their standard values). The two list functions report, for a full load, what the file left out:
 * settings that keep the device's value, and sections that are reset to standard.
 */
#include "app/files/SettingsLoadChecks.h"

#include <algorithm>
#include <optional>

#include "app/core/ModuleSet.h"
#include "app/files/OptionRefusal.h"
#include "app/i18n/Translator.h"
#include "devices/aio/AIORectRanges.h"
#include "devices/aio/ModuleAIO.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TableAxes.h"
#include "devices/gas_ecu/TrelCommands.h"
#include "model/Formatting.h"

namespace trel {

namespace {

constexpr TSectionName kCorrectionSections[] = {snAppCorrPsys, snAppCorrTgas, snAppCorrRpm,
                                                snAppCorrPcol, snAppCorrTred};

// Erases every occurrence of Variable from Loaded and adds it to Refused only once, so a variable
// refused by both a value check and a table check is listed a single time.
void Refuse(TSettingsLoadReport& Report, TVariable* Variable) {
  Report.Loaded.erase(std::remove(Report.Loaded.begin(), Report.Loaded.end(), Variable),
                      Report.Loaded.end());
  if (std::find(Report.Refused.begin(), Report.Refused.end(), Variable) == Report.Refused.end())
    Report.Refused.push_back(Variable);
}

// A file's value the device holds already is no change, even where no page
// would offer it: a file saved from a car loads back into it clean.
bool HeldByDevice(const TDevStateTrel& Device, const TVariable& Variable) {
  const TVariable* held = Device.VariableByName(Variable.Name());
  // Held means the same raw bytes; a name the device state has no entry for never counts as held.
  return held && std::ranges::equal(held->RawData(), Variable.RawData());
}

void RefuseUnofferedValues(TModuleTrel& Trel, TSettingsLoadReport& Report) {
  const TOptionContext context = OptionContextOf(Trel);
  // A copy, because Refuse erases from Report.Loaded and would break an iteration over it.
  const std::vector<TVariable*> loaded = Report.Loaded;
  for (TVariable* variable : loaded) {
    const TOptionList* list = FindOptionList(variable->Name());
    // A value the ECU keeps to itself is never written: nothing to refuse.
    if (!list || list->Kind == TOptionKind::KeptByEcu) continue;
    if (HeldByDevice(Trel.DevStateTrel(), *variable)) continue;
    // An empty text means a page would offer the value in this context; otherwise the text goes to
    // Invalid and the variable is refused.
    if (std::string refused = HeldValueRefusal(*list, *variable, variable->Name(), context);
        !refused.empty()) {
      Report.Invalid.push_back(std::move(refused));
      Refuse(Report, variable);
    }
  }
}

// A table whose axis is at fault goes whole: its loaded lines are refused.
void RefuseTable(TSettingsLoadReport& Report, const std::optional<TAxisFault>& Fault,
                 TSectionName Section, const std::function<bool(const TVariable&)>& Held) {
  if (!Fault) return;
  const std::string section(SectionName(Section));
  std::vector<TVariable*> lines;
  bool changes = false;
  // Every line of the section is collected, even after changes has turned true, so that all of
  // them can be refused together.
  for (TVariable* variable : Report.Loaded)
    if (variable->Section() == section) {
      lines.push_back(variable);
      changes = changes || !Held(*variable);
    }
  // The fault lies in what the device holds already, not in the file.
  if (!changes) return;
  Report.Invalid.push_back(AxisFaultText(*Fault, FloatToText(Fault->Breakpoint->DoubleValue())));
  // Held lines go too, with one message for the table: a model table with 16 loaded lines where
  // only one breakpoint differs still loses all 16.
  for (TVariable* variable : lines) Refuse(Report, variable);
}

}  // namespace

void RefuseUnfitValues(TModuleSet& Modules, bool Connected, TSettingsLoadReport& Report) {
  // Off-line nothing reaches a device: the values are the file's to show,
  // and they meet these checks when a load brings them to one.
  if (!Connected) return;
  TModuleTrel& trel = Modules.ModuleTrel();
  RefuseUnofferedValues(trel, Report);
  const TUIStateTrel& ui = trel.UIStateTrel();
  // The ECU tables are compared with the gas ECU's device state, and the emulation rectangles
  // below with the AIO unit's own state.
  const auto heldByEcu = [&](const TVariable& Variable) {
    return HeldByDevice(trel.DevStateTrel(), Variable);
  };
  RefuseTable(Report, ModelAxisFault(ui), snAppModel, heldByEcu);
  for (std::uint8_t block = CORRECTION_BLOCK_Psys; block <= CORRECTION_BLOCK_Tred; ++block)
    RefuseTable(Report, CorrectionAxisFault(ui, block), kCorrectionSections[block], heldByEcu);
  TModuleAIO& aio = Modules.ModuleAIO();
  const auto heldByUnit = [&](const TVariable& Variable) {
    const TVariable* held = aio.DevStateAIO().VariableByName(Variable.Name());
    return held && std::ranges::equal(held->RawData(), Variable.RawData());
  };
  // Rectangles 1 and 2 are checked separately, so a fault in one refuses only that rectangle's
  // section.
  RefuseTable(Report, RectRangesFault(aio.UIStateAIO(), 1), snAIOLam1EmuRect, heldByUnit);
  RefuseTable(Report, RectRangesFault(aio.UIStateAIO(), 2), snAIOLam2EmuRect, heldByUnit);
}

void KeepDeviceValues(TGlobalUIState& State, bool Connected, const TSettingsLoadReport& Report) {
  TVariableList* device = State.DevState();
  for (TVariable* variable : Report.Refused) {
    // Cleared first, so SettingsKeptWithoutStandard no longer treats the setting as taken from the
    // file.
    variable->SetLoaded(false);
    const TVariable* held = device ? device->VariableByName(variable->Name()) : nullptr;
    // A variable with neither a device value nor a standard value keeps what it holds now.
    if (Connected && held)
      variable->SetRawData(held->RawData(), true);
    else if (variable->HasStandardValue())
      variable->ResetDefault(true);
  }
}

std::vector<std::string> SettingsKeptWithoutStandard(
    const TGlobalUIState& State, const TSectionNames& Sections,
    const std::function<bool(const TVariable&)>& HasPlace) {
  std::vector<std::string> kept;
  for (const TVariable* variable : State) {
    const std::optional<TSectionName> section = SectionFromName(variable->Section());
    // Skipped: sections outside Sections, settings a file cannot set, those with a standard value
    // (a full load resets them), those the file did set, and those the firmware lacks.
    if (!section || !Sections.Contains(*section) || !SettableFromFile(*variable) ||
        variable->HasStandardValue() || variable->Loaded() || !HasPlace(*variable))
      continue;
    kept.push_back(variable->Section() + ":" + variable->Name());
  }
  return kept;
}

std::vector<std::string> MissingSettingsSections(
    const TSettingsFileText& File, const TGlobalUIState& State, const TSectionNames& Sections,
    const std::function<bool(const TVariable&)>& HasPlace) {
  const TSectionNames reset = FullLoadResetSections();
  std::vector<std::string> missing;
  Sections.ForEach([&](TSectionName Section) {
    const std::string name(SectionName(Section));
    // Only sections a full load resets count, and a section with any line in File is not missing.
    if (!reset.Contains(Section) || File.Find(name)) return;
    const bool standard = std::any_of(State.begin(), State.end(), [&](const TVariable* v) {
      return v->Section() == name && SettableFromFile(*v) && v->HasStandardValue() && HasPlace(*v);
    });
    // Reported only when at least one placeable, file-settable setting has a standard value, so a
    // section the reset would not change is left out.
    if (standard) missing.push_back(name);
  });
  return missing;
}

std::string AxisFaultText(const TAxisFault& Fault, const std::string& Value) {
  const std::string& name = Fault.Breakpoint->Name();
  // Outside quotes the axis maximum; every other kind quotes the previous breakpoint that the
  // value fails to exceed.
  if (Fault.Kind == TAxisFaultKind::Outside)
    return FormatMessage(Tr("%s = %s lies outside the axis (0 to %s)"),
                         {name, Value, FloatToText(Fault.Maximum)});
  return FormatMessage(Tr("%s = %s is not above the breakpoint before it (%s): the axis must rise"),
                       {name, Value, FloatToText(Fault.Previous)});
}

}  // namespace trel
