/*
 * Keeps a working selection of trouble codes in FSelection and mirrors it into the OBD client's
 * user-table variables. Each read of the selection first calls FollowChangedSettings. That
 * compares a snapshot of all kUserTableSize entries with FSeenTable and rebuilds the selection
 * from the table only when they differ. WriteSelectionToTable refreshes FSeenTable after its own
 * writes, so those writes are never taken for outside changes. Select, RemoveSelected and
 * RemoveAll check the standard authorisation, run as long operations and write the compacted
 * selection back. The offered codes come from the code texts' list, or from the built-in codes
 * when that list is empty.
 */
#include "app/pages/OBDAutoClear.h"

#include <algorithm>
#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/OBDPageSupport.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDAutoClearCodes.h"
#include "devices/obd/OBDLayouts.h"
#include "devices/obd/OBDTroubleCode.h"

namespace trel {

namespace {

const TSectionNames kSettingsSections{snOBDSettings};

std::string Trimmed(const std::string& Text) {
  // A line of only spaces and tabs gives an empty string, which OBDAutoClearAllowedCodes turns
  // into 0.
  const auto first = Text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = Text.find_last_not_of(" \t");
  return Text.substr(first, last - first + 1);
}

// The panel's texts for a host below the gate: the version it needs and
// what to upgrade.
struct TUpgradeTexts {
  TOBDAppReleaseStatus Status;
  const char* Version;
  const char* Upgrade;
};

// Gives each failing release status its required-version hint and its upgrade advice; Availability
// looks up the status here.
constexpr TUpgradeTexts kUpgradeTexts[] = {
    {obdAppRel_Trel_PASS_ADAPTER_FAIL, TrNoop("Adapter: 2.0D"),
     TrNoop("Upgrade Adapter firmware!")},
    {obdAppRel_Trel_FAIL_ADAPTER_PASS, "4.0J", TrNoop("Upgrade Gas ECU firmware!")},
    {obdAppRel_Trel_FAIL_ADAPTER_FAIL, TrNoop("4.0J / Adapter: 2.0D"),
     TrNoop("Upgrade Gas ECU / Adapter firmware!")},
    {obdAppRel_ADAPTER_STANDALONE_FAIL, "2.0D", TrNoop("Upgrade device firmware!")},
};

}  // namespace

std::vector<std::uint16_t> OBDAutoClearAllowedCodes(const TOBDCodeTexts& Texts) {
  std::vector<std::uint16_t> codes;
  const std::vector<std::string>& list = Texts.OBDErrorCodesList();
  // A non-empty list keeps one entry per line in order. A line that is not five characters after
  // trimming becomes 0, and AllowedRows skips it.
  if (list.empty()) {
    for (std::string_view code : kOBDAutoClearBuiltInCodes)
      codes.push_back(EncodeOBDTroubleCodes(code));
    return codes;
  }
  for (const std::string& line : list) {
    const std::string code = Trimmed(line);
    codes.push_back(code.size() == 5 ? EncodeOBDTroubleCodes(code) : 0);
  }
  return codes;
}

TOBDAutoClear::TOBDAutoClear(TLogic& Logic) : FLogic(Logic) {}

TModuleOBD& TOBDAutoClear::Module() const { return FLogic.Modules().ModuleOBD(); }

TUIStateOBD& TOBDAutoClear::UIState() const { return Module().UIStateOBD(); }

bool TOBDAutoClear::Refuse() {
  if (FLogic.OnBeep) FLogic.OnBeep();
  return false;
}

int TOBDAutoClear::MaxEntries() const {
  // The clamp gives a reading of 15 as 10 and -1 as 0, so every loop bounded by MaxEntries stays
  // inside the table.
  return std::clamp(UIState().Var(ovConstOBDACEUserTableMaxIdx).IntValue(), 0, kUserTableSize);
}

// ---------------------------------------------------------------------------
// The user table.

std::uint16_t TOBDAutoClear::TableEntry(int Index) const {
  return static_cast<std::uint16_t>(
      UIState().Var(static_cast<TOBDStateVar>(ovOBDACEUserTable + Index)).IntValue());
}

void TOBDAutoClear::SetTableEntry(int Index, std::uint16_t Code) {
  // An entry that already holds Code is not written again.
  if (TableEntry(Index) == Code) return;
  UIState().Var(static_cast<TOBDStateVar>(ovOBDACEUserTable + Index)).SetIntValue(Code);
}

void TOBDAutoClear::ClearFirstEntryHolding(std::uint16_t Code) {
  // Scans all kUserTableSize entries, not only MaxEntries, and clears only the first entry holding
  // Code.
  for (int i = 0; i < kUserTableSize; ++i)
    if (TableEntry(i) == Code) return SetTableEntry(i, 0);
}

std::vector<std::uint16_t> TOBDAutoClear::TableCodes() const {
  std::vector<std::uint16_t> codes;
  // Only the first MaxEntries entries count, and zeros and repeats are skipped; for example, [a,
  // 0, a, b] gives [a, b].
  for (int i = 0; i < MaxEntries(); ++i) {
    const std::uint16_t code = TableEntry(i);
    if (code != 0 && std::find(codes.begin(), codes.end(), code) == codes.end())
      codes.push_back(code);
  }
  return codes;
}

// Entry k holds the k-th code of the selection, the rest 0: removed codes
// close up and the freed entries are at the end.
void TOBDAutoClear::WriteSelectionToTable() {
  // Entries past the selection, including those above MaxEntries, get 0. The new snapshot marks
  // these writes as already seen.
  for (int i = 0; i < kUserTableSize; ++i)
    SetTableEntry(i, i < static_cast<int>(FSelection.size()) ? FSelection[i] : 0);
  FSeenTable = Table();
}

std::array<std::uint16_t, TOBDAutoClear::kUserTableSize> TOBDAutoClear::Table() const {
  std::array<std::uint16_t, kUserTableSize> table{};
  for (int i = 0; i < kUserTableSize; ++i) table[i] = TableEntry(i);
  return table;
}

bool TOBDAutoClear::InSelection(std::uint16_t Code) const {
  return std::find(FSelection.begin(), FSelection.end(), Code) != FSelection.end();
}

void TOBDAutoClear::FollowSettings() {
  // The selection is the table's codes in table order. Taking only new
  // codes and holes one at a time would keep a code whose entry now holds
  // another one, and the next Select would write it back to the client.
  FSelection = TableCodes();
  if (static_cast<int>(FSelection.size()) > MaxEntries()) FSelection.clear();
  FSeenTable = Table();
}

void TOBDAutoClear::FollowChangedSettings() {
  // Rebuilds only when an entry differs from the last table followed or written, so repeated reads
  // keep the working order.
  if (Table() != FSeenTable) FollowSettings();
}

const std::vector<std::uint16_t>& TOBDAutoClear::Selection() {
  FollowChangedSettings();
  return FSelection;
}

// ---------------------------------------------------------------------------
// The lists.

const std::vector<std::uint16_t>& TOBDAutoClear::AllowedCodes() {
  const std::vector<std::string>& list = FLogic.OBDCodeTexts().OBDErrorCodesList();
  // With no resources list, the codes are rebuilt on every call; otherwise they are rebuilt only
  // when the list's size no longer matches.
  if (list.empty() || list.size() != FAllowed.size())
    FAllowed = OBDAutoClearAllowedCodes(FLogic.OBDCodeTexts());
  return FAllowed;
}

TOBDAutoClearRow TOBDAutoClear::Row(std::uint16_t Code) const {
  TOBDAutoClearRow row;
  row.Code = Code;
  row.CodeText = OBDTroubleCodeText(Code);
  row.Description = FLogic.OBDCodeTexts().Description(row.CodeText);
  return row;
}

std::vector<TOBDAutoClearRow> TOBDAutoClear::AllowedRows() {
  FollowChangedSettings();
  std::vector<TOBDAutoClearRow> rows;
  for (std::uint16_t code : AllowedCodes()) {
    if (code == 0) continue;
    TOBDAutoClearRow row = Row(code);
    row.Selected = InSelection(code);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TOBDAutoClearRow> TOBDAutoClear::SelectedRows() {
  FollowChangedSettings();
  std::vector<TOBDAutoClearRow> rows;
  for (std::size_t k = 0; k < FSelection.size(); ++k) {
    TOBDAutoClearRow row = Row(FSelection[k]);
    // The k-th selected code's clear count comes from the k-th count variable, which fits the
    // table order WriteSelectionToTable keeps; positions beyond the table show 0.
    const int count =
        k < static_cast<std::size_t>(kUserTableSize)
            ? UIState().Var(static_cast<TOBDStateVar>(ovOBDACEcntUserTable + k)).IntValue()
            : 0;
    row.Prefix = StrFormat("[%d] ", count);
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---------------------------------------------------------------------------
// Changing the selection.

bool TOBDAutoClear::Select(const std::vector<std::uint16_t>& Codes) {
  if (!FLogic.AuthorizedStandardAction() || Codes.empty()) return Refuse();
  const TLongOperation operation(FLogic, "TDlgOBDAutoClear.Select");
  FollowChangedSettings();
  bool full = false;
  // Zeros and codes already selected are skipped. For example, with MaxEntries 3, selection [a, b]
  // and picks [c, d]: c is added, d finds the selection full, the table becomes [a, b, c, 0, ...],
  // a beep sounds and false is returned.
  for (std::uint16_t code : Codes) {
    if (code == 0 || InSelection(code)) continue;
    if (SelectionFull()) {
      full = true;
      break;
    }
    FSelection.push_back(code);
  }
  WriteSelectionToTable();
  if (full) Refuse();
  return !full;
}

bool TOBDAutoClear::RemoveSelected(const std::vector<std::uint16_t>& Codes) {
  if (!FLogic.AuthorizedStandardAction() || Codes.empty()) return Refuse();
  const TLongOperation operation(FLogic, "TDlgOBDAutoClear.RemoveSelected");
  FollowChangedSettings();
  const std::size_t before = FSelection.size();
  // Removal goes through the table, and the selection is rebuilt from what remains. The table is
  // rewritten only if the count fell, which closes the gaps: [a, b, c] minus b becomes [a, 0, c]
  // and then [a, c, 0, ...].
  for (std::uint16_t code : Codes) ClearFirstEntryHolding(code);
  FSelection = TableCodes();
  if (FSelection.size() != before) WriteSelectionToTable();
  return true;
}

bool TOBDAutoClear::RemoveAll() {
  if (!FLogic.AuthorizedStandardAction()) return Refuse();
  const TLongOperation operation(FLogic, "TDlgOBDAutoClear.RemoveAll");
  FollowChangedSettings();
  for (std::uint16_t code : FSelection) ClearFirstEntryHolding(code);
  FSelection.clear();
  WriteSelectionToTable();
  return true;
}

// ---------------------------------------------------------------------------
// The rest of the dialog.

TOBDAutoClearAvailability TOBDAutoClear::Availability() const {
  TOBDAutoClearAvailability result;
  const TModuleOBD& module = Module();
  // Off-line the fitter prepares settings for any release.
  if (!FLogic.Manager().Connected() || !module.ModuleCompatible()) return result;
  // The combined release check of the gas ECU and the adapter decides. A pass leaves the dialog
  // available, and so does a status with no row in kUpgradeTexts.
  const TOBDAppReleaseStatus status =
      module.CheckBothReleaseTrelandAdapter(OBDTrelLetter(kOBDGateAutoClear), kOBDGateAutoClear);
  if (status == obdAppRel_PASS) return result;
  // A matching row disables the dialog and builds the panel from the title, the hint and the
  // upgrade advice, separated by CR LF lines.
  for (const TUpgradeTexts& texts : kUpgradeTexts) {
    if (texts.Status != status) continue;
    result.Available = false;
    result.Hint = Tr("Available from version:") + " " + Tr(texts.Version);
    result.PanelText =
        StrFormat("[%s]\r\n%s\r\n\r\n%s", Tr("Automatically clear OBD errors").c_str(),
                  result.Hint.c_str(), Tr(texts.Upgrade).c_str());
  }
  return result;
}

bool TOBDAutoClear::PetrolWarningActive() const {
  TModuleTrel& trel = FLogic.Modules().ModuleTrel();
  const bool onGas = trel.UIStateTrel().GetUI<tuRealSwitchOn>().IntValue() != 0;
  // True only while the gas ECU reports that it is not on gas and the client's auto-clear is
  // active.
  return !onGas && UIState().GetUI<ouLocalOBDAutoClrErrsActive>().IntValue() != 0;
}

void TOBDAutoClear::UpdateUI(bool Active) {
  if (Active) CopyOBDSectionsFromDevState(FLogic);
}

bool TOBDAutoClear::SettingsAction(TSettingsButton Button, bool Perform) {
  return OBDSettingsAction(FLogic, Button, Perform, kSettingsSections,
                           "TDlgOBDAutoClear.SettingsAction");
}

}  // namespace trel
