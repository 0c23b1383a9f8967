/*
 * Detects a first-generation OBD adapter with one fixed test exchange, and steps aside whenever
 * the current-generation adapter module claims the session. InitCommunication does nothing in
 * bootloader mode; otherwise it either withdraws or runs GetTest. GetTest checks reachability,
 * builds its request lazily in the session's Prepare callback and hands the session to
 * RunTestSession. The UI state is built over the device state and is registered as the module's
 * only internal UI state.
 */
#include "devices/adapter/ModuleAdapterV1.h"

#include <iterator>
#include <utility>

#include "devices/adapter/AdapterCommands.h"
#include "devices/adapter/ModuleAdapter.h"

namespace trel {

TModuleAdapterV1::TModuleAdapterV1(IModuleManager& Manager, IModuleLogic& Logic,
                                   TBaseProtocol* Protocol, TGlobalDevState* UIParent,
                                   const TModuleAdapter* CurrentAdapter)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState),
      FCurrentAdapter(CurrentAdapter) {
  FInternalUIStates = {&FUIState};
}

void TModuleAdapterV1::Withdraw() {
  SetEnabled(false);
  SetPresentInSession(false);
}

bool TModuleAdapterV1::GetTest(bool RepeatCommandIfError) {
  // Nothing is sent unless AdapterTestReachable agrees. The restart query it receives may be empty
  // if SetApplicationRestartQuery was never called.
  if (!AdapterTestReachable(*this, FApplicationRestart)) return false;
  // FCurrentAdapter is null until SetCurrentAdapter sets it. It is checked on every call, so a
  // current adapter attached later still wins.
  if (FCurrentAdapter && FCurrentAdapter->PresentInSession()) {
    Withdraw();
    return false;
  }
  TCommandSession session;
  session.Name = "Decode_GetTest";
  session.AnswerLength = kAdapterV1TestAnswerLength;
  // Prepare captures this, so the session must not run after the module is gone.
  session.Prepare = [this] {
    // The protocol sends all but the last byte, followed by their CRC.
    TCommandArray request{Protocol()->PreambPC()};
    request.insert(request.end(), std::begin(kAdapterV1TestRequest),
                   std::end(kAdapterV1TestRequest));
    // The zero only fills the final slot that the note above describes.
    request.push_back(0);
    return request;
  };
  return RunTestSession(std::move(session), RepeatCommandIfError, true);
}

std::string TModuleAdapterV1::GetApplicationTypeString(bool ShortForm) {
  return ShortForm ? "OBDv1" : "OBD v1";
}

void TModuleAdapterV1::InitCommunication() {
  if (LeaveInBootloaderMode()) return;
  // Only compatibility is checked here, not session presence. This module is also marked
  // incompatible.
  if (FCurrentAdapter && FCurrentAdapter->ModuleCompatible()) {
    Withdraw();
    SetInternalModuleCompatible(false);
    return;
  }
  // The result is dropped, and a failed exchange is not repeated.
  GetTest(false);
}

}  // namespace trel
