#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/AtomicSection.h"
#include "model/DevState.h"

namespace trel {

class TGlobalUIState;

// What changed the modification state: the variable (or null) and the
// variable's section or a reason given by the caller.
struct TUIStateChange {
  TGlobalUIState* Source = nullptr;
  TVariable* Variable = nullptr;
  std::string Reason;
};

using TUIStateChangeEvent = THandler<void(const TUIStateChange&)>;
// Variable is null when the state as a whole became unmodified.
using TUIVariableEvent = THandler<void(TVariable* Variable)>;
// Decides whether a modification is notified.
using TCheckNotifyVariableChange = THandler<bool(bool Value, TVariable* Variable)>;

// The global user-interface state: every module's user-interface variables,
// the first VariablesCountInDevState of them mirrors of the global device
// state (index i here mirrors index i there), the local ones after them.
// It copies section by section to and from the device state and tracks
// whether the user changed settings not yet written.
//
// The connection manager's lock is passed in so that single-variable copies,
// comparisons and clears run under it; it must be taken before the
// variables' section (TVariable::AtomicSection). Copies into this state may
// run on the worker thread: code on the user-interface thread that reads or
// writes several of these variables holds the variables' section meanwhile.
class TGlobalUIState : public TGlobalDevState {
 public:
  explicit TGlobalUIState(TAtomicSection& ManagerLock);

  TVariableList* DevState() const { return FDevState; }
  // A new device state is copied in completely (readings and parameters).
  void SetDevState(TVariableList* Value);
  int VariablesCountInDevState() const { return FVariablesCountInDevState; }
  TAtomicSection& ManagerLock() const { return FManagerLock; }

  // Aligns with the global device state: names must match index by index,
  // conversion handlers are taken over, the device state is copied in and
  // every variable reports its changes to VariableChanged (a listener of its
  // own: the variables' handlers and other listeners stay).
  void SyncEvents(TVariableList& Other) override;
  // Builds the local variables after the merge; nothing here.
  virtual void CreateLocalVariables() {}

  // Copies from the device state; unsent edits (Dirty) are kept unless a
  // refresh is asked for. Category "" means every section.
  void CopyFromDevState(TVariableCopyOptions CopyOptions);
  void CopyFromDevState(std::string_view Category, TVariableCopyOptions CopyOptions);
  // Copies to the device state; the copied variables are no longer Dirty.
  void CopyToDevState(TVariableCopyOptions CopyOptions);
  void CopyToDevState(std::string_view Category, TVariableCopyOptions CopyOptions);
  void CopyVariableFromDevState(TVariable& Variable);
  void CopyVariableToDevState(TVariable& Variable);
  bool CompareRawDataFromDevState(TVariable& Variable);

  // A fitter's edit, made on the user-interface thread: holding the
  // variables' section, Write changes the variable through its own setters
  // and the variable is marked as an unsent edit (Dirty). A copy from the
  // device on the worker thread then comes wholly before the edit or spares
  // it; it can never overwrite the new value and leave the mark. When Write
  // throws (a value out of range) nothing is marked.
  template <class F>
  requires std::is_invocable_v<F&, TVariable&>
  void EditVariable(TVariable& Variable, F&& Write) {
    const std::lock_guard variables(TVariable::AtomicSection());
    Write(Variable);
    Variable.SetDirty(true);
  }
  // The usual edits: IntValue (for a flag or a view of flag bits, 0 clears
  // and anything else sets), DoubleValue, a text.
  void EditVariable(TVariable& Variable, std::int32_t Value);
  void EditVariable(TVariable& Variable, double Value);
  void EditVariable(TStringVariable& Variable, std::string_view Text);

  // Clear the mirrors (or one section) under the manager's lock; clearing
  // does not count as a user modification.
  void ClearValues() override;
  void ClearValues(std::string_view SectionName) override;

  // Modification tracking.
  void VariableChanged(TVariable& Source, TVariableReasonChange Change);
  void SetModificationState(bool Value, TVariable* Variable);
  void SetModificationState(bool Value, std::string_view Reason);
  bool Modified() const { return FModified; }
  void SetModified(bool Value);

  bool PreventCopyFromDevState() const { return FPreventCopyFromDevState; }
  void SetPreventCopyFromDevState(bool Value) { FPreventCopyFromDevState = Value; }
  bool PreventCopyToDevState() const { return FPreventCopyToDevState; }
  void SetPreventCopyToDevState(bool Value) { FPreventCopyToDevState = Value; }
  // Changes do not count as user modifications while the flag is set, or on
  // a thread that is inside one of this state's own copies or clears (so a
  // fitter's edit on the user-interface thread still counts while the
  // worker copies into this state).
  bool PreventModifications() const;
  void SetPreventModifications(bool Value) { FPreventModifications = Value; }
  bool DoubleNotifyChanges() const { return FDoubleNotifyChanges; }
  void SetDoubleNotifyChanges(bool Value) { FDoubleNotifyChanges = Value; }
  bool MonitorChanges() const { return FMonitorChanges; }
  void SetMonitorChanges(bool Value) { FMonitorChanges = Value; }
  bool NotifyAllChanges() const { return FNotifyAllChanges; }
  void SetNotifyAllChanges(bool Value) { FNotifyAllChanges = Value; }
  bool RefreshAllVariables() const { return FRefreshAllVariables; }
  void SetRefreshAllVariables(bool Value) { FRefreshAllVariables = Value; }

  void SetOnModified(TUIStateChangeEvent Handler) { FOnModified = std::move(Handler); }
  void SetOnVariableChange(TUIVariableEvent Handler) { FOnVariableChange = std::move(Handler); }
  void SetCheckNotifyVariableChange(TCheckNotifyVariableChange Handler) {
    FCheckNotifyVariableChange = std::move(Handler);
  }

  // Translation: keep every variable's untranslated texts once, then
  // translate from them after every language change.
  void PrepareTranslatableStrings();
  void TranslateVariables();

 private:
  class TPreventScope;
  void Notify(TVariable* Variable, std::string_view Reason);

  TAtomicSection& FManagerLock;
  TVariableList* FDevState = nullptr;
  int FVariablesCountInDevState = 0;
  std::atomic<bool> FPreventModifications{false};
  bool FPreventCopyFromDevState = false;
  bool FPreventCopyToDevState = false;
  bool FDoubleNotifyChanges = false;
  bool FModified = false;
  bool FMonitorChanges = true;
  bool FNotifyAllChanges = false;
  bool FRefreshAllVariables = false;
  TUIStateChangeEvent FOnModified;
  TUIVariableEvent FOnVariableChange;
  TCheckNotifyVariableChange FCheckNotifyVariableChange;
  TVariableReasonEvent FVariableChangedHandler;
  // VariableChanged listening to every variable; ends with the state.
  std::vector<TVariableSubscription> FChangeSubscriptions;
  std::vector<TVariableTranslation> FVariablesTranslation;
};

}  // namespace trel
