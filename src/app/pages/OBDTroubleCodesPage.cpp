/*
 * Builds the text lines of the two memos and the indicator texts from the OBD module's UI-state
 * variables. A job state of 3, 4, 5 or 6 selects "none found", the data itself, a read error or a
 * protocol error; any other state adds nothing. Each Display method first records the module's
 * last error-codes action. UpdateCyclicValues draws a job's result once the job has both started
 * and finished. RetranslateUI redraws whatever that recorded action names, and UpdateUI greys the
 * memos while they still show a result from before the page was activated.
 */
#include "app/pages/OBDTroubleCodesPage.h"

#include <cstdint>
#include <mutex>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/OBDPageSupport.h"
#include "devices/TextFormat.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDFreezeFrame.h"
#include "devices/obd/OBDJobTexts.h"
#include "devices/obd/OBDTexts.h"
#include "devices/obd/OBDTroubleCode.h"

namespace trel {

namespace {

// The settings buttons here cover only the client's settings, not the allow masks that the
// live-data page adds.
const TSectionNames kSettingsSections{snOBDSettings};

// The texts of one code table in the codes memo.
struct TCodeTableTexts {
  TOBDStateVar First;     // the first of its seven words
  TOBDStateVar State;     // the job state that reads it
  const char* NoneFound;  // "No ... trouble codes found"
  const char* Header;     // "... trouble codes:"
  const char* ReadError;  // "Error while reading ... trouble codes!"
};

constexpr TCodeTableTexts kStoredCodes{
    ovOBDRecordedError, ovOBDstateReadTroubleCodes, TrNoop("No recorded trouble codes found"),
    TrNoop("Recorded trouble codes:"), TrNoop("Error while reading recorded trouble codes!")};
constexpr TCodeTableTexts kPendingCodes{
    ovOBDPendingError, ovOBDstateReadPendingTroubleCodes, TrNoop("No pending trouble codes found"),
    TrNoop("Pending trouble codes:"), TrNoop("Error while reading pending trouble codes!")};
// Each table is read as seven consecutive variables, starting at First.
constexpr int kCodeTableSize = 7;

// Only the low byte is shown, as two uppercase hex digits: a code of 0x1A3 gives "*** [A3] ".
std::string ProtocolErrorPrefix(int Code) { return StrFormat("*** [%.02X] ", Code & 0xFF); }

}  // namespace

TOBDTroubleCodesPage::TOBDTroubleCodesPage(TLogic& Logic) : FLogic(Logic) {}

TModuleOBD& TOBDTroubleCodesPage::Module() const { return FLogic.Modules().ModuleOBD(); }

TUIStateOBD& TOBDTroubleCodesPage::UIState() const { return Module().UIStateOBD(); }

// Unlike the live-data page, connection here is taken from the UI state's SystemConnected flag.
bool TOBDTroubleCodesPage::Connected() const { return UIState().SystemConnected(); }

bool TOBDTroubleCodesPage::PidSupported(int Pid) const {
  return OBDPidSupported(UIState(), static_cast<std::uint8_t>(Pid));
}

// The 16-bit word is first turned into its code text, and that text is then explained by the
// logic's OBD code texts.
std::string TOBDTroubleCodesPage::Explained(int CodeWord) const {
  return FLogic.OBDCodeTexts().ExplainOBDErrorCode(
      OBDTroubleCodeText(static_cast<std::uint16_t>(CodeWord)), true);
}

// ---------------------------------------------------------------------------
// Memos.

namespace {

// Appends one table's lines to Memo according to its job state. Every case that adds output starts
// with an empty separator line.
void AddCodeTable(std::vector<std::string>& Memo, const TUIStateOBD& UI,
                  const TCodeTableTexts& Texts, int ProtocolError,
                  const std::function<std::string(int)>& Explain) {
  // Both failure states show the "none found" text and the read-error text together, joined with "
  // / ".
  const std::string failed = Tr(Texts.NoneFound) + " / " + Tr(Texts.ReadError);
  switch (UI.Var(Texts.State).IntValue()) {
    case 3:
      Memo.insert(Memo.end(), {"", Tr(Texts.NoneFound)});
      break;
    case 4: {
      int number = 0;
      for (int i = 0; i < kCodeTableSize; ++i) {
        // This relies on the seven code words being consecutive TOBDStateVar values after First.
        const int word = UI.Var(static_cast<TOBDStateVar>(Texts.First + i)).IntValue();
        // Zero words are empty slots. Numbering counts only non-zero words, so the words 0,
        // 0x0133, 0, 0x0420 give "Error 1" and "Error 2". If all seven words are zero, state 4
        // adds nothing at all, not even the header.
        if (word == 0) continue;
        if (number == 0) Memo.insert(Memo.end(), {"", Tr(Texts.Header)});
        Memo.push_back("   " + Tr("Error") + StrFormat(" %d: %s", ++number, Explain(word).c_str()));
      }
      break;
    }
    case 5:
      Memo.insert(Memo.end(), {"", "*** " + failed});
      break;
    case 6:
      Memo.insert(Memo.end(), {"", ProtocolErrorPrefix(ProtocolError) + failed});
      break;
    default:
      break;
  }
}

}  // namespace

// The stored table is appended before the pending one; both use the same protocol error code.
void TOBDTroubleCodesPage::DisplayOBDTroubleCodesTable() {
  Module().SetLastErrorCodesAction(obdUI_ACTION_READ_TROUBLE_CODES);
  FCodesMemo.clear();
  const TUIStateOBD& ui = UIState();
  const int protocolError = ui.Var(ovOBDerrorProtocolCode).IntValue();
  // The lambda lets AddCodeTable explain code words without depending on the page class.
  const auto explain = [this](int Word) { return Explained(Word); };
  AddCodeTable(FCodesMemo, ui, kStoredCodes, protocolError, explain);
  AddCodeTable(FCodesMemo, ui, kPendingCodes, protocolError, explain);
}

// This records the same read action as the codes table, because both memos come from one read job.
void TOBDTroubleCodesPage::DisplayOBDFreezeFrameTable() {
  Module().SetLastErrorCodesAction(obdUI_ACTION_READ_TROUBLE_CODES);
  FFreezeFrameMemo.clear();
  const TUIStateOBD& ui = UIState();
  const std::string failed =
      Tr("No freeze frame found") + " / " + Tr("Error while reading freeze frame!");
  // The states mean the same as in AddCodeTable: 3 none, 4 data, 5 read error, 6 protocol error.
  switch (ui.Var(ovOBDstateReadFreezeFrame).IntValue()) {
    case 3:
      FFreezeFrameMemo.insert(FFreezeFrameMemo.end(), {"", Tr("No freeze frame found")});
      break;
    case 4:
      AddFreezeFrameFields();
      break;
    case 5:
      FFreezeFrameMemo.insert(FFreezeFrameMemo.end(), {"", "*** " + failed});
      break;
    case 6:
      FFreezeFrameMemo.insert(
          FFreezeFrameMemo.end(),
          {"", ProtocolErrorPrefix(ui.Var(ovOBDerrorProtocolCode).IntValue()) + failed});
      break;
    default:
      break;
  }
}

void TOBDTroubleCodesPage::AddFreezeFrameFields() {
  const TUIStateOBD& ui = UIState();
  const int code = ui.Var(ovOBDFreezeFrame_0_ErrorCode).IntValue();
  // An error code of zero means no frame was recorded, so nothing is added even though the job
  // state is 4.
  if (code == 0) return;
  // Only the first freeze frame is listed.
  FFreezeFrameMemo.insert(FFreezeFrameMemo.end(), {"", Tr("Freeze Frame") + StrFormat(" %d:", 1),
                                                   "   " + Tr("Code") + ": " + Explained(code)});
  for (const TOBDFreezeFrameField& field : kOBDFreezeFrameFields) {
    // Fields for PIDs the car does not report as supported are left out.
    if (!PidSupported(field.Pid)) continue;
    std::string line = "   " + Tr(field.Label) + ": " + ui.Var(field.Variable).Formatted();
    // An empty unit string adds no suffix.
    if (*field.Unit) line += std::string(" ") + field.Unit;
    FFreezeFrameMemo.push_back(std::move(line));
  }
}

// A clear replaces any read output: both memos are emptied. While the clear job's state is not yet
// 4, 5 or 6 they stay empty.
void TOBDTroubleCodesPage::DisplayOBDClearErrorsInfo() {
  Module().SetLastErrorCodesAction(obdUI_ACTION_CLEAR_TROUBLE_CODES);
  FCodesMemo.clear();
  FFreezeFrameMemo.clear();
  const TUIStateOBD& ui = UIState();
  std::string line;
  switch (ui.Var(ovOBDstateClearErrors).IntValue()) {
    case 4:
      line = Tr("All errors have been cleared");
      break;
    case 5:
      line = "*** " + Tr("Error while clearing errors!");
      break;
    case 6:
      // This is the same prefix format as ProtocolErrorPrefix, followed by the retry advice.
      line = StrFormat("*** [%.02X] ", ui.Var(ovOBDerrorProtocolCode).IntValue() & 0xFF) +
             Tr("Error, turn off the engine, turn on ignition and retry!");
      break;
    default:
      return;
  }
  for (std::vector<std::string>* memo : {&FCodesMemo, &FFreezeFrameMemo})
    memo->insert(memo->end(), {"", line});
}

// ---------------------------------------------------------------------------
// Page operations.

void TOBDTroubleCodesPage::UpdateCyclicValues() {
  TModuleOBD& module = Module();
  // A required memory clear resets the action to unknown and empties both memos, so no earlier
  // result remains on screen.
  if (module.MemOBDClearRequired()) {
    module.SetLastErrorCodesAction(obdUI_ACTION_UNKNOWN);
    FCodesMemo.clear();
    FFreezeFrameMemo.clear();
  }
  if (module.InternalReadErrorsStarted() && module.InternalReadErrorsFinished()) {
    // The started flag is cleared first, so a finished job is drawn only once.
    module.ClearInternalReadErrorsStarted();
    DisplayOBDTroubleCodesTable();
    DisplayOBDFreezeFrameTable();
  }
  if (module.InternalClearErrorsStarted() && module.InternalClearErrorsFinished()) {
    module.ClearInternalClearErrorsStarted();
    DisplayOBDClearErrorsInfo();
  }
  // A result drawn now is this job's; nothing shown is greyed either.
  if (module.LastErrorCodesAction() == obdUI_ACTION_UNKNOWN) FMemosGreyed = false;
}

void TOBDTroubleCodesPage::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  TModuleOBD& module = Module();
  {
    // This block repeats CopyOBDSectionsFromDevState inline, holding the manager's atomic section.
    const std::lock_guard lock(FLogic.Manager().AtomicSection());
    TSectionNames sections;
    for (TSectionName section : TUIStateOBD::kSections) sections.Include(section);
    FLogic.Modules().CopySectionsFromDevState(sections,
                                              TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
  }
  // With the finished flags cleared, UpdateCyclicValues draws only a job that finishes after
  // activation.
  module.ClearInternalErrorsFinished();
  // Greying lasts until UpdateCyclicValues sees the action return to unknown.
  FMemosGreyed = module.LastErrorCodesAction() != obdUI_ACTION_UNKNOWN;
}

void TOBDTroubleCodesPage::RetranslateUI() {
  // Unknown leaves the memos as they are; there is no default, so any other value draws nothing.
  switch (Module().LastErrorCodesAction()) {
    case obdUI_ACTION_READ_TROUBLE_CODES:
      DisplayOBDTroubleCodesTable();
      DisplayOBDFreezeFrameTable();
      break;
    case obdUI_ACTION_CLEAR_TROUBLE_CODES:
      DisplayOBDClearErrorsInfo();
      break;
    case obdUI_ACTION_UNKNOWN:
      break;
  }
}

bool TOBDTroubleCodesPage::SettingsAction(TSettingsButton Button, bool Perform) {
  return OBDSettingsAction(FLogic, Button, Perform, kSettingsSections,
                           "TPageOBDTroubleCodes.SettingsAction");
}

// ---------------------------------------------------------------------------
// Indicators.

std::string TOBDTroubleCodesPage::NumberOfTroubleCodesText() const {
  // While disconnected the reading is hidden behind kOBDHiddenReading.
  if (!Connected()) return kOBDHiddenReading;
  return UIState().Var(ovOBDnumberOfTroubleCodes).Formatted();
}

std::string TOBDTroubleCodesPage::FreezeFrameText() const {
  if (!Connected()) return kOBDHiddenReading;
  return UIState().GetUI<ouOBD_flg_isFreezeFrame>().IntValue() != 0 ? Tr("PRESENT") : Tr("NONE");
}

bool TOBDTroubleCodesPage::CheckEngineLit() const {
  return Connected() && UIState().GetUI<ouOBD_flg_isCheckEngine>().IntValue() != 0;
}

// The panel needs all three: the lamp lit, PID 0x21 supported, and a distance greater than zero.
bool TOBDTroubleCodesPage::MilDistanceVisible() const {
  return CheckEngineLit() && PidSupported(0x21) &&
         UIState().Var(ovOBDDistanceTraveledWithMILon).DoubleValue() > 0;
}

// There is no check here; MilDistanceVisible holds the conditions.
std::string TOBDTroubleCodesPage::MilDistanceText() const {
  return UIState().Var(ovOBDDistanceTraveledWithMILon).Formatted();
}

// All three read statuses share this rule: a status is shown only while connected and after a read
// has started or finished.
bool TOBDTroubleCodesPage::ReadShown() const {
  return Connected() &&
         (Module().InternalReadErrorsStarted() || Module().InternalReadErrorsFinished());
}

std::string TOBDTroubleCodesPage::TroubleCodesStatus() const {
  return TOBDJobTexts::ReadJobStatus(ReadShown(),
                                     UIState().Var(ovOBDstateReadTroubleCodes).IntValue());
}

std::string TOBDTroubleCodesPage::PendingCodesStatus() const {
  return TOBDJobTexts::ReadJobStatus(ReadShown(),
                                     UIState().Var(ovOBDstateReadPendingTroubleCodes).IntValue());
}

std::string TOBDTroubleCodesPage::FreezeFrameStatus() const {
  return TOBDJobTexts::ReadJobStatus(ReadShown(),
                                     UIState().Var(ovOBDstateReadFreezeFrame).IntValue());
}

// The clear status follows the same rule, using the clear job's own flags.
std::string TOBDTroubleCodesPage::ClearErrorsStatus() const {
  const bool shown = Connected() && (Module().InternalClearErrorsStarted() ||
                                     Module().InternalClearErrorsFinished());
  return TOBDJobTexts::ClearJobStatus(shown, UIState().Var(ovOBDstateClearErrors).IntValue());
}

}  // namespace trel
