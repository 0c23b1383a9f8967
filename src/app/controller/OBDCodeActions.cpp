/*
 * Starts the OBD client's trouble-code jobs and decides whether the Auto-Clear dialog may open.
 * Every refusal goes through Refuse, which beeps when a handler is set and returns false. Reading
 * and clearing share StartJob. It shows the trouble-codes page, then holds a long-operation frame
 * and the manager's atomic section. Inside that, it brackets the module action with starting and
 * started notes. The Auto-Clear reset asks the warranty question itself, and after answering
 * re-checks that the client is still available.
 */
#include "app/controller/OBDCodeActions.h"

#include <mutex>
#include <string>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/obd/ModuleOBD.h"

namespace trel {

namespace {

// The client takes the reset at once; a moment before the next poll lets
// its answers show the cleared counters.
constexpr int kAceResetWaitMs = 50;

}  // namespace

TOBDCodeActions::TOBDCodeActions(TLogic& Logic) : FLogic(Logic) {}

// Reached through the logic's module set on every call.
TModuleOBD& TOBDCodeActions::Module() const { return FLogic.Modules().ModuleOBD(); }

bool TOBDCodeActions::Available() const {
  // Available means the manager is connected and the OBD module is compatible.
  return FLogic.Manager().Connected() && Module().ModuleCompatible();
}

bool TOBDCodeActions::Refuse() {
  if (FLogic.OnBeep) FLogic.OnBeep();
  return false;
}

bool TOBDCodeActions::StartJob(std::uint8_t Action, bool Clear, const char* Caller) {
  if (OnShowTroubleCodesPage) OnShowTroubleCodesPage();
  const TLongOperation operation(FLogic, Caller);
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  TModuleOBD& module = Module();
  if (Clear)
    module.NoteClearErrorsStarting();
  else
    module.NoteReadErrorsStarting();
  // If the client rejects the action, only the starting note has been made.
  if (!module.DoAction(Action)) return Refuse();
  if (Clear)
    module.NoteClearErrorsStarted();
  else
    module.NoteReadErrorsStarted();
  return true;
}

bool TOBDCodeActions::ReadErrors() {
  // Reading also needs the car connected, not just the client.
  if (!Available() || !Module().UIStateOBD().SystemConnected()) return Refuse();
  return StartJob(doACT_OBD_READ_ALL_ERRORS, false, "ActOBDReadErrors");
}

bool TOBDCodeActions::ClearErrors() {
  if (!Available() || !Module().UIStateOBD().SystemConnected()) return Refuse();
  if (!FLogic.Common().WarrantyYesNoQuestion(Tr("Clear OBD trouble codes and freeze frame?")))
    return false;
  return StartJob(doACT_OBD_CLEAR_ERRORS, true, "ActOBDClearErrors");
}

bool TOBDCodeActions::ClearAutoClearCodesAndCounters() {
  // Needs only an available client, not a connected car.
  if (!Available()) return Refuse();
  if (!FLogic.Common().WarrantyYesNoQuestion(Tr("Clear saved OBD trouble codes and all counters?")))
    return false;
  const TLongOperation operation(FLogic, "OBDACEClearCodesAndCounters");
  // The answer to the question may have come after the client went away.
  if (!Available()) return Refuse();
  bool done = false;
  {
    const std::lock_guard lock(FLogic.Manager().AtomicSection());
    done = Module().DoAction(doACT_OBD_ACE_ClearCodesAndCounters);
  }
  // The pause happens whether or not the action succeeded.
  FLogic.Common().Sleep(kAceResetWaitMs);
  return done ? true : Refuse();
}

std::string TOBDCodeActions::AutoClearWarningText() {
  return Tr("The Auto-Clear tool allows automatic ereasing OBD2/EOBD data trouble codes (DTC) not "
            "related to fuel dose.") +
         "\r\n" + Tr("Do not use the Auto-Clear tool for frequent errors.") + "\r\n" +
         Tr("Auto-Clear tool can be used for errors for which it is difficult to find out the "
            "cause of their occurrence.") +
         "\r\n" +
         Tr("It is recommended to remove the cause of their occurrence rather than usage the "
            "Auto-Clear tool.") +
         "\r\n" + Tr("You activate Auto-Clear tool on your own responsibility.");
}

bool TOBDCodeActions::TroubleCodesButtonVisible() const {
  // A connected car implies a client that answers.
  const TUIStateOBD& state = Module().UIStateOBD();
  // Shown only with a connected car and at least one trouble code.
  return state.SystemConnected() && state.Var(ovOBDnumberOfTroubleCodes).IntValue() > 0;
}

bool TOBDCodeActions::CanOpenAutoClear(bool DialogOpen) {
  const bool offLine = !FLogic.Manager().Connected();
  const bool updating = FLogic.Modules().ModuleBootloader().UpdateInProgress();
  // Off-line, an incompatible module does not block opening. An update in progress or an already
  // open dialog always refuses.
  if ((!Module().ModuleCompatible() && !offLine) || updating || DialogOpen) return Refuse();
  return true;
}

}  // namespace trel
