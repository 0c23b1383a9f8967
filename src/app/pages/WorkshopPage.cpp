/*
 * Drives the workshop page from the gas ECU module. It binds the service labels, builds the
 * inspection lists, turns the change history into rows, and gates the changes list and the gas
 * block behind firmware releases. Writes and reads run inside a long operation under the manager's
 * atomic section, followed by copying the changes and diagnostic sections from the device state.
 * SetThreadOptions makes the worker fetch the change list only while the page is shown.
 */
#include "app/pages/WorkshopPage.h"

#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/ThreadOptions.h"
#include "devices/gas_ecu/ChangeHistory.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

// The diagnostic parameters: the gas block after the inspection is one of
// their flags.
const TSectionNames kDiagnosticSections{snAppDiagnInjsTest};

}  // namespace

TWorkshopPage::TWorkshopPage(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TWorkshopPage::Module() const { return FLogic.Modules().ModuleTrel(); }

// Unlike the release gates, this returns false off-line, so SettingsAction is closed without a
// compatible ECU.
bool TWorkshopPage::FromReleaseB() const {
  return Module().ModuleCompatible() && Module().CheckMinReleaseVersion("B");
}

std::span<const TBindingRow> TWorkshopPage::Bindings() {
  static constexpr TBindOptions kShown{boReadOnly, boFormatted};
  // clang-format off
  static constexpr TBindingRow rows[] = {
      {"FirstPCtimeAndDate",            "LabelFirstPCtimeAndDate",    "Caption", kShown},
      {"FirstPCcomputerCode",           "LabelFirstPCcomputerCode",   "Caption", kShown},
      {"LeftInspectionDistance",        "LabelLeftInspectionDistance", "Caption", kShown},
      {"RealWorkTimeOnPetrol",          "LabelRealWorkTimeOnPetrol",  "Caption", kShown},
      {"RealWorkTimeOnGas",             "LabelRealWorkTimeOnGas",     "Caption", kShown},
      {"LocalTotalWorkTime",            "LabelLocalTotalWorkTime",    "Caption", kShown},
      {"BlockWorkOnGasAfterInspection", "CheckBlockWorkOnGasAfterInspection", "Checked",
       {boReadWrite, boBoolValue}, IBindControl::kClickEvent},
  };
  // clang-format on
  return rows;
}

// This gives 20, 25, …, 100: seventeen values.
std::vector<std::int32_t> TWorkshopPage::RatioValues() {
  std::vector<std::int32_t> values;
  for (std::int32_t percent = 20; percent <= 100; percent += 5) values.push_back(percent);
  return values;
}

std::vector<std::int32_t> TWorkshopPage::DistanceValues() {
  // The list holds kInspectionDisabled, then 1000 to 10000 in steps of 1000 (ten values), then
  // 15000 to 30000 in steps of 5000 (four values): fifteen items.
  std::vector<std::int32_t> values{kInspectionDisabled};
  for (std::int32_t km = 1000; km <= 10000; km += 1000) values.push_back(km);
  for (std::int32_t km = 15000; km <= 30000; km += 5000) values.push_back(km);
  return values;
}

// Items follow the values index for index, so a list index maps straight back to its value.
std::vector<std::string> TWorkshopPage::RatioItems() {
  std::vector<std::string> items;
  for (const std::int32_t value : RatioValues()) items.push_back(std::to_string(value));
  return items;
}

std::vector<std::string> TWorkshopPage::DistanceItems() {
  std::vector<std::string> items;
  for (const std::int32_t value : DistanceValues())
    items.push_back(value == kInspectionDisabled ? Tr("Disabled") : std::to_string(value));
  return items;
}

std::string TWorkshopPage::ThisComputerCode() const {
  return FLogic.Common().GetSystemVolumeSerialNumberStr();
}

std::vector<TWorkshopPage::TChangeRow> TWorkshopPage::Changes() const {
  TChangeHistory history;
  {
    // The worker reads the list into the device state.
    const std::lock_guard variables(TVariable::AtomicSection());
    // Only the history copy is taken under the variable lock; the rows are built from that local
    // copy afterwards.
    history = ChangeHistoryOf(Module().DevStateTrel(), FromReleaseB());
  }
  const std::uint32_t mine = FLogic.Common().GetSystemVolumeSerialNumber();
  std::vector<TChangeRow> rows;
  for (const TChangeEntry& entry : history.Entries)
    rows.push_back({entry.Time, entry.CodeText, !entry.Empty() && entry.Code == mine});
  return rows;
}

TReleaseGate TWorkshopPage::ChangesGate() const {
  TReleaseGate gate = FLogic.GasEcuReleaseGate("B", "4.0B");
  // An open control keeps no hint.
  if (gate.Enabled) gate.Hint.clear();
  return gate;
}

TReleaseGate TWorkshopPage::BlockWorkOnGasGate() const {
  TReleaseGate gate = FLogic.GasEcuReleaseGate("H", "4.0H");
  if (gate.Enabled) gate.Hint.clear();
  return gate;
}

bool TWorkshopPage::SetNextInspection() {
  if (!FLogic.AuthorizedAction()) {
    // Without authorisation the page beeps, if a beep handler is set, and does nothing else.
    if (FLogic.OnBeep) FLogic.OnBeep();
    return false;
  }
  // If the question is declined, false is returned with nothing written.
  if (!FLogic.Common().WarrantyYesNoQuestion(Tr("Save inspection settings?"))) return false;
  bool done = false;
  {
    const TLongOperation operation(FLogic, "TWorkshopPage.SetNextInspection");
    const std::lock_guard lock(FLogic.Manager().AtomicSection());
    // The && means the list is not read if the action fails, and CopyChanges runs only after both
    // succeed.
    done = Module().DoAction(doACT_APP_setNextInspection) && Module().GetChangesList();
    if (done) CopyChanges();
  }
  // The modified flag is cleared only after the lock and the long operation have ended, and only
  // on success.
  if (done) FLogic.UIState().SetModified(false);
  return done;
}

bool TWorkshopPage::SettingsAction(TSettingsButton Button, bool Perform) {
  // Standard is never available on this page.
  if (Button == sbStandard) return false;
  if (!FLogic.AuthorizedAction() || !FromReleaseB()) return false;
  if (!Perform) return true;
  const TLongOperation operation(FLogic, "TWorkshopPage.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  // Write stores the diagnostic sections and then runs the set-inspection action; if either fails,
  // the list is not read.
  if (Button == sbWrite && !(Module().WriteConfiguration(kDiagnosticSections) &&
                             Module().DoAction(doACT_APP_setNextInspection)))
    return false;
  if (Button == sbRead && !Module().ReadConfiguration(kDiagnosticSections)) return false;
  // Both Read and Write end by reading the change list, and its result is returned.
  return Module().GetChangesList();
}

void TWorkshopPage::SetThreadOptions(bool PageActive) {
  TManager& manager = FLogic.Manager();
  // Only the optGetChangesList bit is added or removed; the other thread options are kept.
  const TThreadOptions changes = ThreadOption(optGetChangesList);
  const TThreadOptions options = manager.ThreadOptions();
  manager.SetThreadOptions(PageActive ? options | changes : options & ~changes);
}

// The inspection values and the diagnostic flags as the ECU holds them.
void TWorkshopPage::CopyChanges() {
  // Both callers here hold the manager's atomic section around this copy.
  FLogic.Modules().CopySectionsFromDevState(TSectionNames{snAppChanges, snAppDiagnInjsTest},
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

void TWorkshopPage::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  CopyChanges();
}

}  // namespace trel
