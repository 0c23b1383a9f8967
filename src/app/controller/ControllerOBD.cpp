// The controller's OBD and diagnostic commands: detect, connect and
// disconnect the OBD client, the connect question after a detection, the
// VAZ adaptation reset, the Auto-Clear dialog's opening, and reading and
// clearing the gas ECU's own diagnostic errors.

#include "app/controller/Controller.h"
#include "app/controller/OBDCodeActions.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDCommands.h"

namespace trel {
namespace {

// Pause between sending clear-all-errors and reading the errors back, in ms.
constexpr int kAfterClearWaitMs = 100;
// Delay between a detection's report and the connect question, in ms.
constexpr std::uint32_t kBeforeConnectQuestionMs = 1000;

}  // namespace

// Where the client stands with the car, by its main action byte.
TOBDPhase TController::OBDPhase() const {
  // Maps the client's main action byte to a phase. 4 and 5 mean connected; 2, 3 and 25 mean
  // connecting; 24 means detecting; 6 to 14 mean disconnecting. Every other value, including 0,
  // counts as disconnected.
  const int main = FModules.ModuleOBD().UIStateOBD().Var(ovOBDactionMain).IntValue();
  if (main == 4 || main == 5) return TOBDPhase::Connected;
  if (main == 2 || main == 3 || main == 25) return TOBDPhase::Connecting;
  if (main == 24) return TOBDPhase::Detecting;
  if (main >= 6 && main <= 14) return TOBDPhase::Disconnecting;
  return TOBDPhase::Disconnected;
}

// A value above zero means a protocol is stored. OBDConnect and the connect action require one.
int TController::OBDProtocol() const {
  return FModules.ModuleOBD().UIStateOBD().Var(ovOBDProtocol_EE).IntValue();
}

// Runs on every main tick, so the three commands follow the phase. Disconnect is also offered
// while detecting, where OBDDisconnect cancels the detection instead.
void TController::EnableOBDConnectionActions() {
  const TOBDPhase phase = OBDPhase();
  const bool disconnected = phase == TOBDPhase::Disconnected;
  Action("ActOBDDetect").SetEnabled(disconnected);
  Action("ActOBDConnect").SetEnabled(disconnected && OBDProtocol() > 0);
  Action("ActOBDDisconnect")
      .SetEnabled(phase == TOBDPhase::Detecting || phase == TOBDPhase::Connecting ||
                  phase == TOBDPhase::Connected);
}

// Refuses with a beep unless the module is compatible, the phase is disconnected and a protocol is
// stored. After a detection, AskOBDConnectionWhenDue sets FAskForOBDConnection. The flag is
// cleared before the question is asked, so a later manual connect goes the other way. On that
// path, unsaved changes without auto-save need the warranty question, unless its warning was
// already shown.
bool TController::OBDConnect() {
  TModuleOBD& obd = FModules.ModuleOBD();
  if (!obd.ModuleCompatible() || OBDPhase() != TOBDPhase::Disconnected || OBDProtocol() <= 0)
    return Beep(), false;
  if (FAskForOBDConnection) {
    FAskForOBDConnection = false;
    const std::string protocol = obd.UIStateOBD().Var(ovOBDProtocol_EE).Formatted();
    if (!FCommon.YesNoQuestion(FormatMessage("%s: %s\n\n%s", {Tr("Detected OBD protocol"), protocol,
                                                              Tr("Connect to the OBD?")}),
                               {}, false, true))
      return false;
  } else if (FLogic.UIState().Modified() && !FLogic.GetAutoSaveChanges() &&
             !FCommon.WarrantyWarningShown() && !FCommon.WarrantyYesNoQuestion({})) {
    return false;
  }
  // The OBD settings are written before connecting, and the modified mark is cleared so the
  // changes do not raise the warranty question again. The result is whether the client accepted
  // the connect action.
  TLongOperation frame(FLogic, "ActOBDConnectExecute");
  obd.WriteConfig({snOBDSettings});
  FLogic.UIState().SetModified(false);
  return obd.DoAction(doACT_OBD_CONNECT);
}

bool TController::OBDDisconnect() {
  TModuleOBD& obd = FModules.ModuleOBD();
  const TOBDPhase phase = OBDPhase();
  if (!obd.ModuleCompatible() || (phase != TOBDPhase::Detecting && phase != TOBDPhase::Connecting &&
                                  phase != TOBDPhase::Connected))
    return Beep(), false;
  TLongOperation frame(FLogic, "ActOBDDisconnectExecute");
  // While detecting, the detection is cancelled; in every other allowed phase the client
  // disconnects.
  return obd.DoAction(phase == TOBDPhase::Detecting ? doACT_OBD_CANCEL_DETECT_PROTOCOL
                                                    : doACT_OBD_DISCONNECT);
}

bool TController::OBDDetect() {
  TModuleOBD& obd = FModules.ModuleOBD();
  if (!obd.ModuleCompatible() || OBDPhase() != TOBDPhase::Disconnected) return Beep(), false;
  TLongOperation frame(FLogic, "ActOBDDetectExecute");
  return obd.DoAction(doACT_OBD_DETECT_PROTOCOL);
}

// A detection found the car's protocol: the fitter is asked whether to
// connect with it, a second later. The poll step that saw it runs on the
// worker, so it only raises a flag; the main tick asks.
void TController::OBDConnectInvokeLater() { FOBDConnectRequested = true; }

// Called on each main tick. exchange(false) takes the worker's request and resets it in one step,
// so a request raised in between is not lost. Each request restarts a one-second wait: a request
// seen at Now() = 5000 is asked on the first tick at or after 6000. The question itself runs
// through InvokeLater, outside this tick.
void TController::AskOBDConnectionWhenDue() {
  if (FOBDConnectRequested.exchange(false)) {
    FOBDConnectDue = Now() + kBeforeConnectQuestionMs;
    FOBDConnectPending = true;
  }
  if (!FOBDConnectPending || !TManager::Reached(Now(), FOBDConnectDue)) return;
  FOBDConnectPending = false;
  FAskForOBDConnection = true;
  InvokeLater("ActOBDConnect");
}

// Needs an authorised action and gas ECU release "C". The second table is cleared only if clearing
// the first one succeeded.
bool TController::OBDAdaptReset() {
  if (!FLogic.AuthorizedAction() || !FModules.ModuleTrel().CheckMinReleaseVersion("C"))
    return Beep(), false;
  if (!FCommon.WarrantyYesNoQuestion(Tr("Reset VAZ adaptation?"))) return false;
  TLongOperation frame(FLogic, "ActOBDAdaptEnableExecute");
  TModuleTrel& trel = FModules.ModuleTrel();
  return trel.DoAction(doACT_APP_clearOBDAdaptTableB1) &&
         trel.DoAction(doACT_APP_clearOBDAdaptTableB2);
}

void TController::OBDAutoClear() {
  // A missing open-callback counts as a closed dialog. CanOpenAutoClear beeps when it refuses. The
  // warning is shown every time before the dialog opens.
  const bool open = OnOBDAutoClearDialogOpen && OnOBDAutoClearDialogOpen();
  if (!FOBDCodeActions->CanOpenAutoClear(open)) return;
  FCommon.WarningMessage(TOBDCodeActions::AutoClearWarningText());
  if (OnShowOBDAutoClearDialog) OnShowOBDAutoClearDialog();
}

// --- The gas ECU's diagnostic errors --------------------------------------------------

void TController::ReadDiagnosticErrors() {
  // Reads the stored errors and the freeze frames, then asks the next tick to update the user
  // interface.
  TModuleTrel& trel = FModules.ModuleTrel();
  trel.ReadActualEepromErrors();
  trel.GetFreezeFrames();
  FManager.SetUpdateUIRequired();
}

// Refused while the injector efficiency test runs. The codes page is selected before reading, so
// the results appear there.
bool TController::DiagnosticReadErrors() {
  if (!FLogic.AuthorizedAction() || FModules.ModuleTrel().WorkTypeGasInjsEfficiencyTestActive())
    return Beep(), false;
  TAction& page = Action("ActDiagnosticCodes");
  if (FOrvexForm) FOrvexForm->ChangePage(page.Page(), &page, true);
  TLongOperation frame(FLogic, "ActDiagnosticReadErrorsExecute");
  ReadDiagnosticErrors();
  return true;
}

bool TController::DiagnosticClearErrors() {
  if (!FLogic.AuthorizedAction() || FModules.ModuleTrel().WorkTypeGasInjsEfficiencyTestActive())
    return Beep(), false;
  if (!FCommon.WarrantyYesNoQuestion(Tr("Clear diagnostic codes?"))) return false;
  TLongOperation frame(FLogic, "ActDiagnosticClearErrorsExecute");
  // The result of the clear action is ignored; the read that follows shows whatever remains.
  FModules.ModuleTrel().DoAction(doACT_APP_clearAllErrors);
  FCommon.Wait(kAfterClearWaitMs);
  ReadDiagnosticErrors();
  return true;
}

// Binds each action name to its handler. Trouble-code reading and clearing go to FOBDCodeActions.
// The last line hands the OBD state a callback that only raises the request flag.
void TController::WireOBDAndDiagnosticActions() {
  On("ActOBDConnect", [this] { OBDConnect(); });
  On("ActOBDDisconnect", [this] { OBDDisconnect(); });
  On("ActOBDDetect", [this] { OBDDetect(); });
  On("ActQuickOBDEstablishConnection", [this] {
    TAction& page = Action("ActOBDLiveData");
    if (FOrvexForm) FOrvexForm->ChangePage(page.Page(), &page, true);
    OBDDetect();
  });
  On("ActOBDAdaptReset", [this] { OBDAdaptReset(); });
  On("ActOBDAutoClear", [this] { OBDAutoClear(); });
  On("ActOBDReadErrors", [this] { FOBDCodeActions->ReadErrors(); });
  On("ActOBDClearErrors", [this] { FOBDCodeActions->ClearErrors(); });
  On("ActDiagnosticReadErrors", [this] { DiagnosticReadErrors(); });
  On("ActDiagnosticClearErrors", [this] { DiagnosticClearErrors(); });
  On("ActDiagnosticErrorSettings", [this] {
    // Error settings are blocked while the injector efficiency test runs.
    if (FModules.ModuleTrel().WorkTypeGasInjsEfficiencyTestActive()) return Beep();
    if (FLogic.OnDiagnosticErrorSettings) FLogic.OnDiagnosticErrorSettings();
  });
  FModules.ModuleOBD().UIStateOBD().SetOnOBDConnectInvokeLater([this] { OBDConnectInvokeLater(); });
}

}  // namespace trel
