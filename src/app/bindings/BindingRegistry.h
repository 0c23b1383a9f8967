#pragma once

// Every binding of the program, grouped by variable in the order of first
// binding: made by the pages when they are built, marked when a variable
// changes, and applied to the controls by the main timer.
//
// Threads. Bindings are made, updated and removed on the thread that
// created the registry (the user-interface thread). Any thread may mark
// them: a variable that changes on the worker marks its bindings, and the
// next update pass on the user-interface thread applies them. A mark is only
// ever cleared by the update that applies it. The registry's own lock is a
// leaf: nothing else is taken while it is held, so marking from inside a
// variable's notification (under the variables' section) cannot deadlock.
// An update holds the variables' section while it sets the control: code
// that runs from a control's change signal must not take the manager's
// section (it ranks before the variables'); the bindings' own handlers
// ignore changes made by an update.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/bindings/Binding.h"
#include "app/bindings/VariableBindInfo.h"
#include "model/SectionName.h"

namespace trel {

class TVariableList;

class TBindingRegistry {
 public:
  TBindingRegistry();
  ~TBindingRegistry();
  TBindingRegistry(const TBindingRegistry&) = delete;
  TBindingRegistry& operator=(const TBindingRegistry&) = delete;

  // --- Making and removing bindings (programming faults raise EBindingError).
  // PropertyName may be a dotted path ("Font.Size"); EventName names the
  // control's change event (empty for read-only); an empty Category is the
  // name of the page the control sits on.
  TBinding& Bind(TVariable& Variable, IBindControl& Control, std::string_view PropertyName,
                 TBindOptions Options, std::string_view EventName = {},
                 std::string_view Category = {});
  TBinding& BindReadOnly(TVariable& Variable, IBindControl& Control,
                         TVariableChangeHandler VariableChange, std::string_view Category = {});
  TBinding& BindReadWrite(TVariable& Variable, IBindControl& Control,
                          TVariableChangeHandler VariableChange,
                          TVariableChangeHandler ControlChange, std::string_view EventName,
                          std::string_view Category = {});
  // Removes the bindings and gives the controls their previous handlers back.
  void Unbind(IBindControl& Control);
  void UnbindControls(IBindControl& Parent);
  // The control is being destroyed: its bindings go without touching it.
  void ForgetControl(IBindControl& Control);

  // --- Updates (user-interface thread).
  // Any thread: marks the bindings of Variable, or of every variable.
  void MarkBindingsForUpdate(TVariable* Variable);
  // The one way a control is updated; see the class comment for threads.
  void UpdateBoundControl(TBinding& Binding);
  // Marked bindings whose category is empty, PageName, or any when PageName
  // is empty.
  void ProcessBindingEvents(std::string_view PageName);
  // The same filter, marked or not.
  void ForceBindingEvents(std::string_view PageName);
  void ForceBindingEvents(TVariable& Variable);
  void ForceBindingEvent(std::span<IBindControl* const> Controls);
  // Stops after the control's first binding.
  void ForceBindingEvent(IBindControl& Control);
  void MarkAllBindingsForUpdate(std::string_view PageName);
  // Any thread: marks the bindings of every variable of a section.
  void MarkSectionBindingsForUpdate(std::string_view Section);
  // Bound variables that List also holds (by name), of Section or of any
  // section for snUnknown (the empty name): refreshed, and with Notify marked.
  void RefreshVariables(const TVariableList& List, bool Notify, TSectionName Section);

  // --- Combo boxes driven by a table of values.
  static void UpdateComboUsingTabIndex(IBindControl& Combo, const TVariable& Variable,
                                       std::span<const double> Table);
  static void UpdateComboUsingTabIndex(IBindControl& Combo, const TVariable& Variable,
                                       std::span<const std::int32_t> Table);
  void ChangeVariableUsingComboIndex(IBindControl& Combo, TVariable& Variable, int DefaultIndex,
                                     std::span<const double> Table);
  void ChangeVariableUsingComboIndex(IBindControl& Combo, TVariable& Variable, int DefaultIndex,
                                     std::span<const std::int32_t> Table);

  // --- Extra hints.
  // Once, after the pages are built: the controls bound to a variable with
  // an extra description get a hint binding, unless they have one already
  // or opted out (tag -1, bdSkipVarExtra).
  void PrepareBindingsForExtraHints();
  // After a language change or a change of the option: every such
  // variable's hint is its translated extra description as rich text, or
  // without ShowExtraHints its double-value hint.
  void UpdateBindingsForExtraHints(bool ShowExtraHints,
                                   const std::function<std::string(const std::string&)>& Translate);

  // --- Update errors.
  int BindingErrorsCount() const { return FBindingErrorsCount; }
  int BindingExceptionsCount() const { return FBindingExceptionsCount; }
  bool RaiseBindingErrors() const { return FRaiseBindingErrors; }
  void SetRaiseBindingErrors(bool Value) { FRaiseBindingErrors = Value; }
  // The caption of the main window's error button, shown only while
  // BindingErrorsVisible().
  std::string BindingErrorsCaption() const;
  bool BindingErrorsVisible() const { return FBindingErrorsCount + FBindingExceptionsCount > 0; }

  // --- Plumbing.
  TBindContext& Context() { return FContext; }
  const std::vector<std::unique_ptr<TVariableBindInfo>>& BoundVars() const { return FBoundVars; }
  // The variable whose value the control shows (its first binding that is
  // not one of a unit, description or hint); null when none. What a screen
  // reader calls the control when nothing else names it.
  TVariable* VariableOf(const IBindControl& Control) const;
  // VariableOf for every bound control at once, in one pass.
  std::unordered_map<const IBindControl*, TVariable*> ShownVariables() const;
  std::size_t BindingCount() const;
  // The thread that may update controls (the creating one by default).
  void SetMainThread(std::thread::id Id) { FMainThread = Id; }
  // Where update lines and errors go (the execution history by default).
  void SetLog(std::function<void(const std::string&)> Log) { FLog = std::move(Log); }
  // Update lines ("ProcessBindingEvents(PageName): control <= variable") are
  // many; they are written only when asked for.
  void SetLogUpdates(bool Value) { FLogUpdates = Value; }

 private:
  template <class Fn>
  void ForEachBinding(Fn&& Callback);
  TVariableBindInfo& InfoFor(TVariable& Variable);
  void CheckDuplicate(const TVariableBindInfo& Info, const IBindControl& Control,
                      std::string_view PropertyName, TBindOptions Options) const;
  void RemoveBindings(const std::function<bool(const TBinding&)>& Matches, bool Unhook);
  void Update(TBinding& Binding, const char* Source);
  static bool CategoryMatches(const TBinding& Binding, std::string_view PageName);

  TBindContext FContext;
  std::vector<std::unique_ptr<TVariableBindInfo>> FBoundVars;
  // For marking from other threads; guarded with FBoundVars' shape by FLock.
  std::unordered_map<const TVariable*, TVariableBindInfo*> FIndex;
  mutable std::mutex FLock;
  std::thread::id FMainThread;
  std::function<void(const std::string&)> FLog;
  bool FLogUpdates = false;
  std::uint64_t FBindingSerial = 0;
  int FBindingErrorsCount = 0;
  int FBindingExceptionsCount = 0;
  bool FRaiseBindingErrors = false;
};

// The hint text as rich text: "<" and ">" escaped; "Title|line|line" becomes
// a paragraph with the bold title and a break, then a paragraph per line.
std::string FormatHTMLHint(std::string_view Text);

// The page a control sits on: the first named page among its parents, or
// the main window; empty when there is neither.
std::string DefaultBindingCategory(const IBindControl& Control);

}  // namespace trel
