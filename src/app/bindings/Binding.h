#pragma once

// One binding ties one variable to one property of one control: the screen
// follows the variable and, for an editable control, the variable follows
// the user. The handlers of both directions are chosen once, when the
// binding is made, from the kind of the property and the options; the
// registry (TBindingRegistry) makes, updates and removes bindings.
//
// Threads: a binding is made, updated and removed on the user-interface
// thread. Only its update mark is touched by other threads (a variable that
// changed on the worker marks its bindings).

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/bindings/BindControl.h"
#include "app/bindings/BindingTypes.h"

namespace trel {

class TBinding;

// What all bindings of one registry share.
struct TBindContext {
  // Writes a control's value into a variable as a fitter's edit (so that
  // it counts as an unsent change). Without it the write is made directly
  // under the variables' section.
  std::function<void(TVariable&, const std::function<void(TVariable&)>&)> EditVariable;
  // Called when the variable refused the control's value (out of range);
  // the binding is marked so that the control shows the variable again.
  std::function<void(TBinding&, const std::exception&)> OnRefusedValue;
  // Set while bindings write into controls: the controls' change events
  // that fire meanwhile are echoes of the program's own update, not the
  // user's, and change no variable.
  bool UpdatingControls = false;
};

class TBinding {
 public:
  // Instance owns property number Property (-1 for a custom binding
  // without property); PropertyName is the last part of the path.
  TBinding(IBindControl* Control, TVariable* Variable, std::string Category,
           std::string PropertyName, IBindObject* Instance, int Property, TBindOptions Options,
           TBindContext& Context);
  virtual ~TBinding() = default;
  TBinding(const TBinding&) = delete;
  TBinding& operator=(const TBinding&) = delete;

  virtual const char* ClassName() const { return "TBinding"; }

  IBindControl* Control() const { return FControl; }
  TVariable* Variable() const { return FVariable; }
  const std::string& Category() const { return FCategory; }
  const std::string& PropertyName() const { return FPropertyName; }
  bool HasProperty() const { return FProperty >= 0; }
  TBindOptions Options() const { return FOptions; }
  TBindDetails Details() const { return FDetails; }
  void SetDetails(TBindDetails Details) { FDetails = FDetails | Details; }
  bool IsCustom() const { return FOptions.Contains(boCustomHandler); }
  const std::string& DebugInfo() const { return FDebugInfo; }
  // Order of making, across all variables: hooks are undone newest first.
  std::uint64_t Serial() const { return FSerial; }
  void SetSerial(std::uint64_t Value) { FSerial = Value; }

  // The update mark; any thread may set it.
  bool RequiresUpdate() const { return FChangeReasons.load(std::memory_order_acquire) != 0; }
  void MarkForUpdate() {
    FChangeReasons.fetch_or(TChangeReasons{crInternal}.Bits(), std::memory_order_acq_rel);
  }
  void ClearUpdateMark() { FChangeReasons.store(0, std::memory_order_release); }

  // Installs the handlers of both directions as the options and the
  // property ask; EventName names the control's change event (empty for
  // read-only). Raises EBindingError for an option set that does not fit.
  void InstallHandlers(std::string_view EventName);
  // The handlers of a custom binding (BindReadOnly / BindReadWrite).
  void SetOnVariableChange(TVariableChangeHandler Handler) {
    FOnVariableChange = std::move(Handler);
  }
  void SetOnCustomControlChange(TVariableChangeHandler Handler) {
    FOnCustomControlChange = std::move(Handler);
  }
  // Gives the control its previous handler of the hooked event back.
  void Unhook();

  // Variable to control; EBindingError when it fails.
  void UpdateControl();
  // The control's previous handlers, called after the variable took a value.
  void SendControlChange(IBindControl& Sender);
  void SendControlUDClickEvent(IBindControl& Sender, int Button);

  // Tables of positions; only the table forms accept them.
  virtual void SetArray(std::span<const std::int32_t> Table, std::int32_t DefaultValue);
  virtual void SetArray(std::span<const double> Table, double DefaultValue);

 protected:
  // Table forms: the position of the variable's value, -1 when absent; and
  // storing the entry at a position (the default entry, or 0, when outside).
  virtual int TablePosition() const { return -1; }
  virtual void StoreTableEntry(int /*Position*/) {}
  void Store(const std::function<void(TVariable&)>& Write);

 private:
  TVariableChangeHandler ChooseVariableToControl();
  TVariableChangeHandler ChooseIntegerToControl();
  TVariableChangeHandler ChooseEnumerationToControl();
  TVariableChangeHandler ChooseTextToControl();
  TControlEvent ChooseControlToVariable(TEventKind Kind);
  TControlEvent ChooseIntegerToVariable(TEventKind Kind);
  TControlEvent ChooseTextToVariable();
  void Hook(std::string_view EventName, TControlEvent Handler);
  std::string UnknownNameMessage() const;
  void RequireStringVariable() const;
  bool IsList() const;

  IBindControl* FControl;
  TVariable* FVariable;
  std::string FCategory;
  std::atomic<std::uint32_t> FChangeReasons{0};
  std::string FPropertyName;
  int FProperty;
  IBindObject* FInstance;
  TBindOptions FOptions;
  TBindDetails FDetails;
  TBindContext& FContext;
  std::string FSavedEvent;
  TControlEvent FOnSavedControlChange;
  TControlEvent FOnControlChange;
  TVariableChangeHandler FOnVariableChange;
  TVariableChangeHandler FOnCustomControlChange;
  std::string FDebugInfo;
  std::uint64_t FSerial = 0;
};

class TIntArrayBinding : public TBinding {
 public:
  using TBinding::TBinding;
  const char* ClassName() const override { return "TIntArrayBinding"; }
  void SetArray(std::span<const std::int32_t> Table, std::int32_t DefaultValue) override;
  using TBinding::SetArray;

 protected:
  int TablePosition() const override;
  void StoreTableEntry(int Position) override;

 private:
  std::vector<std::int32_t> FTabInteger;
  int FDefaultIndex = -1;
};

class TDoubleArrayBinding : public TBinding {
 public:
  using TBinding::TBinding;
  const char* ClassName() const override { return "TDoubleArrayBinding"; }
  void SetArray(std::span<const double> Table, double DefaultValue) override;
  using TBinding::SetArray;

 protected:
  int TablePosition() const override;
  void StoreTableEntry(int Position) override;

 private:
  std::vector<double> FTabDouble;
  int FDefaultIndex = -1;
};

// The control's name, or empty when it has none or cannot tell it.
std::string ControlNameOrEmpty(const IBindControl* Control);
// The class of an exception as its type is named in the code.
std::string ExceptionClassName(const std::exception& E);

// The position of Value in Table, -1 when absent.
template <class T>
int TableIndexOf(std::span<const T> Table, T Value) {
  for (std::size_t i = 0; i < Table.size(); ++i)
    if (Table[i] == Value) return static_cast<int>(i);
  return -1;
}
// The entry at Position; outside the table the entry at DefaultIndex, or 0
// when that is outside too.
template <class T>
T TableEntryOrDefault(std::span<const T> Table, int Position, int DefaultIndex) {
  const auto size = static_cast<int>(Table.size());
  if (Position >= 0 && Position < size) return Table[Position];
  if (DefaultIndex >= 0 && DefaultIndex < size) return Table[DefaultIndex];
  return T{0};
}

// Position of Value in Table, equality tested after adding 900 to both
// (so that values near zero compare like the rest); -1 when absent.
int DoubleTablePosition(std::span<const double> Table, double Value);
// Decimal text as an integer; an empty or unparsable text gives 0.
std::int32_t TextToIntDef0(std::string_view Text);

}  // namespace trel
