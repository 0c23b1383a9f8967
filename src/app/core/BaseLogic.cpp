/*
 * Implements the logic's global registration, the framing of timers and the wait cursor, and
 * TLongOperation built on them. A logic registers itself as global only when no global is set, and
 * clears the slot only if the slot still holds it. Stop, restore and cursor calls do nothing off
 * the thread that constructed the logic.
 */
#include "app/core/BaseLogic.h"

#include <atomic>
#include <memory>

#include "app/core/ExecutionHistory.h"
#include "app/core/UserInterface.h"

namespace trel {

namespace {

std::atomic<TBaseLogic*> GlobalLogic{nullptr};

}  // namespace

TBaseLogic::TBaseLogic(IUserInterface* UI) : FUI(UI) {
  TBaseLogic* expected = nullptr;
  // The exchange leaves an existing global untouched, so a second logic never replaces the first.
  GlobalLogic.compare_exchange_strong(expected, this);
}

TBaseLogic::~TBaseLogic() {
  TBaseLogic* expected = this;
  GlobalLogic.compare_exchange_strong(expected, nullptr);
}

TBaseLogic* TBaseLogic::Global() { return GlobalLogic.load(); }

void TBaseLogic::CreateBasePage(IBasePage&) {
  throw LogicException(
      "CreateBasePage method does not have a default implementation. Please implement it in "
      "derived logic class, and also make sure BaseLogic is not autocreated.");
}

void TBaseLogic::StopTimers(bool& MainTimerWasOn, bool& ThreadWasOn, std::string_view Caller) {
  // Both flags start false, so a call from another thread reports that nothing ran.
  MainTimerWasOn = ThreadWasOn = false;
  if (std::this_thread::get_id() != FUserInterfaceThread) return;
  LogCall("BaseAppLogic", "StopTimers: " + std::string(Caller));
  ThreadWasOn = StopTimerThread();
  MainTimerWasOn = StopTimerMain();
}

void TBaseLogic::RestoreTimers(bool MainTimerWasOn, bool ThreadWasOn, std::string_view Caller) {
  if (std::this_thread::get_id() != FUserInterfaceThread) return;
  LogCall("BaseAppLogic", "RestoreTimers: " + std::string(Caller));
  RestoreTimerMain(MainTimerWasOn);
  RestoreTimerThread(ThreadWasOn);
}

// Returns the previous busy state; only the outermost call switches the cursor on, so nested long
// operations keep it on until the outermost one restores false.
bool TBaseLogic::ShowWaitCursor() {
  if (std::this_thread::get_id() != FUserInterfaceThread) return FBusy;
  const bool saved = FBusy;
  FBusy = true;
  if (FUI && !saved) FUI->SetBusyCursor(true);
  return saved;
}

void TBaseLogic::RestoreCursor(bool Saved) {
  if (std::this_thread::get_id() != FUserInterfaceThread) return;
  // The front end is called only when the state really changes.
  if (FUI && FBusy != Saved) FUI->SetBusyCursor(Saved);
  FBusy = Saved;
}

TBaseLogic::TTimerHooks TBaseLogic::TimerHooks(std::string Caller) {
  struct TState {
    bool Main = false, Thread = false;
  };
  // The shared state lets the separately stored Stop and Restore closures read and write the same
  // saved flags.
  auto state = std::make_shared<TState>();
  return {[this, state, Caller] { StopTimers(state->Main, state->Thread, Caller); },
          [this, state, Caller] { RestoreTimers(state->Main, state->Thread, Caller); }};
}

TLongOperation::TLongOperation(TBaseLogic& Logic, std::string_view Caller)
    : FLogic(Logic), FCaller(Caller) {
  // Timers stop before the cursor changes; the destructor undoes the two steps in reverse order.
  FLogic.StopTimers(FMainTimerWasOn, FThreadWasOn, FCaller);
  FCursor = FLogic.ShowWaitCursor();
}

TLongOperation::~TLongOperation() {
  FLogic.RestoreCursor(FCursor);
  FLogic.RestoreTimers(FMainTimerWasOn, FThreadWasOn, FCaller);
}

}  // namespace trel
