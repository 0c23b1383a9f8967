/*
 * Keeps a user-interface variable list in step with a device-state list (FDevState): it copies
 * whole lists and single variables either way, clears values, and tracks whether the user modified
 * anything. Changes the state makes itself run inside a TPreventScope, so the change handler that
 * SyncEvents subscribes to every variable does not count them as user edits. SyncEvents sets the
 * device state, records how many variables it had and subscribes, so it must come before clears
 * and single-variable copies. Single-variable operations and clears take the manager lock passed
 * in at construction. Modification changes are reported through optional handlers.
 */
#include "model/GlobalUIState.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace trel {

namespace {

// The states whose own copies or clears the current thread is running.
thread_local std::vector<const TGlobalUIState*> tPreventingStates;

}  // namespace

// Marks the changes this thread makes for the state itself, so that they do
// not count as user modifications; nests. Kept per thread: the worker's
// copies must not swallow an edit made meanwhile on the user-interface thread.
class TGlobalUIState::TPreventScope {
 public:
  explicit TPreventScope(const TGlobalUIState& State) : FState(&State) {
    tPreventingStates.push_back(FState);
  }
  ~TPreventScope() {
    // The search runs from the back and erases only the latest entry for this state, so nested
    // scopes of the same state unwind one at a time. std::next(it).base() is the forward iterator
    // to that entry.
    const auto it = std::find(tPreventingStates.rbegin(), tPreventingStates.rend(), FState);
    if (it != tPreventingStates.rend()) tPreventingStates.erase(std::next(it).base());
  }
  TPreventScope(const TPreventScope&) = delete;
  TPreventScope& operator=(const TPreventScope&) = delete;

 private:
  const TGlobalUIState* FState;
};

bool TGlobalUIState::PreventModifications() const {
  // A scope opened for this state on another thread does not count here.
  if (FPreventModifications) return true;
  return std::find(tPreventingStates.begin(), tPreventingStates.end(), this) !=
         tPreventingStates.end();
}

// The handler captures this and forwards every change of a subscribed variable to VariableChanged.
TGlobalUIState::TGlobalUIState(TAtomicSection& ManagerLock)
    : FManagerLock(ManagerLock),
      FVariableChangedHandler([this](TVariable& Variable, TVariableReasonChange Change) {
        VariableChanged(Variable, Change);
      }) {}

void TGlobalUIState::SetDevState(TVariableList* Value) {
  // Setting the same list again does nothing. A null list only detaches and copies nothing.
  if (Value == FDevState) return;
  FDevState = Value;
  if (FDevState) CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);
}

void TGlobalUIState::SyncEvents(TVariableList& Other) {
  TVariableList::SyncEvents(Other);
  // SetDevState already copies the read-only and write-only values in, before the count is
  // recorded and the subscriptions are made.
  SetDevState(&Other);
  // ClearValues clears only this many leading variables, so variables added after alignment keep
  // their values.
  FVariablesCountInDevState = Other.VariableCount();
  // Subscribed beside the variables' own handlers, the bindings and the
  // recorder, none of which it replaces; a second alignment subscribes anew.
  std::vector<TVariableSubscription> subscriptions;
  subscriptions.reserve(static_cast<std::size_t>(VariableCount()));
  for (TVariable* variable : *this)
    subscriptions.push_back(variable->SubscribeChange(FVariableChangedHandler));
  FChangeSubscriptions = std::move(subscriptions);
}

void TGlobalUIState::CopyFromDevState(TVariableCopyOptions CopyOptions) {
  // The empty category is passed on to InternalCopyFrom, as in the overload below.
  CopyFromDevState(std::string_view{}, CopyOptions);
}

void TGlobalUIState::CopyFromDevState(std::string_view Category, TVariableCopyOptions CopyOptions) {
  // The missing source throws before the prevent flag is checked, so a call without a device state
  // always fails.
  if (!FDevState) throw std::runtime_error("Unknown copy source, DevState is not set");
  if (FPreventCopyFromDevState) return;
  if (FRefreshAllVariables) CopyOptions |= vcopyRefreshVariables;
  CopyOptions |= vcopyFromDevState;
  // The scope lasts for the whole copy, so variables changed by it are not marked as modified.
  const TPreventScope prevent(*this);
  InternalCopyFrom(*FDevState, Category, CopyOptions);
}

void TGlobalUIState::CopyToDevState(TVariableCopyOptions CopyOptions) {
  CopyToDevState(std::string_view{}, CopyOptions);
}

void TGlobalUIState::CopyToDevState(std::string_view Category, TVariableCopyOptions CopyOptions) {
  if (!FDevState) throw std::runtime_error("Unknown copy destination, DevState is not set");
  if (FPreventCopyToDevState) return;
  const TPreventScope prevent(*this);
  // The device list copies from this list; vcopyToDevState is added to whatever options the caller
  // gave.
  FDevState->InternalCopyFrom(*this, Category, CopyOptions | vcopyToDevState);
}

void TGlobalUIState::CopyVariableFromDevState(TVariable& Variable) {
  if (!FDevState) throw std::runtime_error("Unknown copy source, DevState is not set");
  // The manager lock is taken before the prevent flag is read, so the flag is seen under the lock.
  const std::lock_guard manager(FManagerLock);
  if (FPreventCopyFromDevState) return;
  const TPreventScope prevent(*this);
  InternalCopyFrom(*FDevState, Variable);
}

void TGlobalUIState::CopyVariableToDevState(TVariable& Variable) {
  if (!FDevState) throw std::runtime_error("Unknown copy destination, DevState is not set");
  const std::lock_guard manager(FManagerLock);
  if (FPreventCopyToDevState) return;
  // A variable with no namesake in the device state is skipped silently.
  TVariable* counterpart = FDevState->VariableByName(Variable.Name());
  if (!counterpart) return;
  const TPreventScope prevent(*this);
  // Here the manager lock is always taken before the variables' section.
  const std::lock_guard variables(TVariable::AtomicSection());
  // The dirty flag is cleared before the value is pushed. The copy is written with the vcCopyData
  // reason, which VariableChanged never counts as a modification.
  Variable.SetDirty(false);
  counterpart->SetRawData(Variable.RawData(), vcCopyData, true);
}

void TGlobalUIState::EditVariable(TVariable& Variable, std::int32_t Value) {
  // Each overload wraps its setter in a callable for the general EditVariable.
  EditVariable(Variable, [Value](TVariable& V) { V.SetIntValue(Value); });
}

void TGlobalUIState::EditVariable(TVariable& Variable, double Value) {
  EditVariable(Variable, [Value](TVariable& V) { V.SetDoubleValue(Value); });
}

void TGlobalUIState::EditVariable(TStringVariable& Variable, std::string_view Text) {
  EditVariable(Variable,
               [Text](TVariable& V) { static_cast<TStringVariable&>(V).SetStringValue(Text); });
}

bool TGlobalUIState::CompareRawDataFromDevState(TVariable& Variable) {
  if (!FDevState) throw std::runtime_error("Cannot compare, DevState is not set");
  const std::lock_guard manager(FManagerLock);
  return CompareRawData(*FDevState, Variable);
}

void TGlobalUIState::ClearValues() {
  const std::lock_guard manager(FManagerLock);
  const TPreventScope prevent(*this);
  // min guards against a list that has become shorter than at alignment.
  const int count = std::min(FVariablesCountInDevState, VariableCount());
  for (int i = 0; i < count; ++i) Variables(i)->Clear(true);
}

void TGlobalUIState::ClearValues(std::string_view SectionName) {
  const std::lock_guard manager(FManagerLock);
  const TPreventScope prevent(*this);
  TVariableList::ClearValues(SectionName);
}

void TGlobalUIState::VariableChanged(TVariable& Source, TVariableReasonChange Change) {
  const std::lock_guard variables(TVariable::AtomicSection());
  // The handler sees every change, including copies and changes made under a prevent scope. It is
  // copied first, so reassigning the member during the call does not affect the running call.
  if (FOnVariableChange) {
    const TUIVariableEvent handler = FOnVariableChange;
    handler(&Source);
  }
  // Only a change made outside the state's own copies and clears, while monitoring is on, by
  // something other than a copy, on a non-local variable, marks the state modified.
  if (!PreventModifications() && FMonitorChanges && Change != vcCopyData &&
      !Source.LocalVariable()) {
    SetModificationState(true, &Source);
  }
}

void TGlobalUIState::Notify(TVariable* Variable, std::string_view Reason) {
  if (!FOnModified) return;
  const TUIStateChangeEvent handler = FOnModified;
  handler(TUIStateChange{this, Variable, std::string(Reason)});
}

void TGlobalUIState::SetModificationState(bool Value, TVariable* Variable) {
  const std::string section = Variable ? Variable->Section() : std::string();
  // With a check handler set, this runs on every call even if the value is unchanged, and the
  // handler can veto the notice. The reason sent is the variable's section.
  if (Value != FModified || FCheckNotifyVariableChange) {
    FModified = Value;
    bool notify = true;
    if (FCheckNotifyVariableChange) {
      const TCheckNotifyVariableChange check = FCheckNotifyVariableChange;
      notify = check(Value, Variable);
    }
    if (notify) Notify(Variable, section);
  } else if (FNotifyAllChanges) {
    Notify(Variable, section);
  }
}

// This variant never consults the check handler and sends the given reason instead of a section.
void TGlobalUIState::SetModificationState(bool Value, std::string_view Reason) {
  if (Value != FModified) {
    FModified = Value;
    Notify(nullptr, Reason);
  } else if (FNotifyAllChanges) {
    Notify(nullptr, Reason);
  }
}

void TGlobalUIState::SetModified(bool Value) {
  if (Value == FModified && !FNotifyAllChanges && !FDoubleNotifyChanges) return;
  // Only a change from modified to clean calls the variable handler, with a null variable.
  const bool becameClean = FModified && !Value;
  FModified = Value;
  if (becameClean && FOnVariableChange) {
    const TUIVariableEvent handler = FOnVariableChange;
    handler(nullptr);
  }
  Notify(nullptr, {});
  // With double notification on, listeners are notified twice for the same change.
  if (FDoubleNotifyChanges) Notify(nullptr, {});
}

void TGlobalUIState::PrepareTranslatableStrings() {
  // One translation entry per variable, at the same index as the variable.
  FVariablesTranslation.assign(static_cast<std::size_t>(VariableCount()), TVariableTranslation{});
  for (int i = 0; i < VariableCount(); ++i) {
    Variables(i)->PrepareTranslation(FVariablesTranslation[static_cast<std::size_t>(i)]);
  }
}

void TGlobalUIState::TranslateVariables() {
  // Variables added after PrepareTranslatableStrings have no entry and are skipped.
  const int count = std::min(VariableCount(), static_cast<int>(FVariablesTranslation.size()));
  for (int i = 0; i < count; ++i) {
    Variables(i)->Translate(FVariablesTranslation[static_cast<std::size_t>(i)]);
  }
}

}  // namespace trel
