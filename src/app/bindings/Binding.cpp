/*
 * Carries out what every binding shares: its debug text, pushing the variable into the control,
 * writing a control's value into the variable, swapping the control's change event for a wrapper,
 * and the table forms that map list positions to integer or double entries. The two directions
 * meet through the context's UpdatingControls flag: UpdateControl sets it and the hooked wrapper
 * returns early while it is set. Store writes through the context's EditVariable when given, else
 * under the variables' atomic section, and turns a refused value into an update mark. Hook saves
 * the control's previous handler, which Unhook puts back.
 */
#include "app/bindings/Binding.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel {

namespace {

// A null control and a control without a parent both give the (nil) form.
std::string ParentText(const IBindControl* Control) {
  const IBindControl* parent = Control ? Control->Parent() : nullptr;
  if (!parent) return "Parent = (nil)";
  return FormatPlain("Parent = %s:%s", parent->Name(), parent->ClassName());
}

}  // namespace

std::string ControlNameOrEmpty(const IBindControl* Control) {
  if (!Control) return {};
  try {
    return Control->Name();
  } catch (const std::exception&) {
    return {};
  }
}

std::string ExceptionClassName(const std::exception& E) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : typeid(E).name();
}

TBinding::TBinding(IBindControl* Control, TVariable* Variable, std::string Category,
                   std::string PropertyName, IBindObject* Instance, int Property,
                   TBindOptions Options, TBindContext& Context)
    : FControl(Control),
      FVariable(Variable),
      FCategory(std::move(Category)),
      FPropertyName(std::move(PropertyName)),
      FProperty(Property),
      FInstance(Instance),
      FOptions(Options),
      FContext(Context) {
  FDebugInfo = FormatPlain("Control = %s:%s  %s  Variable = %s:%s", ControlNameOrEmpty(Control),
                           Control ? Control->ClassName() : std::string(), ParentText(Control),
                           Variable->Name(), Variable->ClassName());
  // A tag of -1 marks the binding with bdSkipVarExtra once, at construction.
  if (Control && Control->Tag() == -1) FDetails.Include(bdSkipVarExtra);
}

void TBinding::UpdateControl() {
  // A binding without a variable-to-control handler, such as a write-only one, updates nothing and
  // raises nothing.
  if (!FOnVariableChange) return;
  const std::string suffix = "  [Binding.DebugInfo]  " + FDebugInfo;
  try {
    if (!FControl) throw EBindingError("- Control is empty");
    std::string name;
    try {
      name = FControl->Name();
    } catch (const std::exception&) {
      throw EBindingError("-- Error while reading Control.Name");
    }
    if (name.empty()) throw EBindingError("--- Control.Name is empty");
    // The control's own change events fire while it is set: they are echoes
    // of this update, not a fitter's edit.
    const bool outer = !FContext.UpdatingControls;
    FContext.UpdatingControls = true;
    try {
      FOnVariableChange(TVariableChange{FControl, FVariable, {crInternal}});
    } catch (...) {
      if (outer) FContext.UpdatingControls = false;
      throw;
    }
    if (outer) FContext.UpdatingControls = false;
  } catch (const EBindingError& e) {
    // Both error kinds come back as EBindingError prefixed with UpdateControl and suffixed with
    // the debug line; a foreign exception also carries its demangled class name.
    throw EBindingError(FormatPlain("UpdateControl %s", e.what()) + suffix);
  } catch (const std::exception& e) {
    throw EBindingError(
        FormatPlain("UpdateControl - exception %s: %s", ExceptionClassName(e), e.what()) + suffix);
  }
}

void TBinding::SendControlChange(IBindControl& Sender) {
  if (FOnSavedControlChange) FOnSavedControlChange(Sender, 0);
}

void TBinding::SendControlUDClickEvent(IBindControl& Sender, int Button) {
  if (FOnSavedControlChange) FOnSavedControlChange(Sender, Button);
}

void TBinding::SetArray(std::span<const std::int32_t>, std::int32_t) {
  throw EBindingError(FormatPlain(
      "Unable to set Integer array-index information for %s, use boIntArray if you need this",
      ClassName()));
}

void TBinding::SetArray(std::span<const double>, double) {
  throw EBindingError(FormatPlain(
      "Unable to set Double array-index information for %s, use boDoubleArray if you need this",
      ClassName()));
}

void TBinding::Store(const std::function<void(TVariable&)>& Write) {
  try {
    // With an EditVariable in the context the write counts as a fitter's edit.
    if (FContext.EditVariable) {
      FContext.EditVariable(*FVariable, Write);
    } else {
      const std::lock_guard variables(TVariable::AtomicSection());
      Write(*FVariable);
    }
  } catch (const std::exception& e) {
    // The control holds a value the variable cannot take: it goes back to
    // the variable's value at the next update instead of showing a value
    // that was never stored.
    MarkForUpdate();
    if (FContext.OnRefusedValue) FContext.OnRefusedValue(*this, e);
  }
}

void TBinding::Hook(std::string_view EventName, TControlEvent Handler) {
  // The previous handler serves twice: each chosen handler calls it after storing, and Unhook
  // installs it again. A non-empty event name marks the binding as hooked.
  FSavedEvent = EventName;
  FOnSavedControlChange = FControl->Event(EventName);
  FOnControlChange = std::move(Handler);
  // The wrapper refers to this binding, so the control has to get its previous handler back
  // through Unhook before the binding goes.
  FControl->SetEvent(EventName, [this](IBindControl& Sender, int Button) {
    // An echo of the program's own update changes no variable.
    if (FContext.UpdatingControls) return;
    FOnControlChange(Sender, Button);
  });
}

void TBinding::Unhook() {
  // Without a hook this returns at once; clearing the name afterwards makes a second call return
  // too.
  if (FSavedEvent.empty() || !FControl) return;
  const TEventKind kind = FControl->EventKind(FSavedEvent);
  if (kind != TEventKind::ekNotify && kind != TEventKind::ekUpDownClick)
    throw EBindingError(FormatPlain("Unsupported event type %s (%s)", "other", FSavedEvent));
  FControl->SetEvent(FSavedEvent, FOnSavedControlChange);
  FSavedEvent.clear();
  FOnControlChange = nullptr;
}

void TIntArrayBinding::SetArray(std::span<const std::int32_t> Table, std::int32_t DefaultValue) {
  FTabInteger.assign(Table.begin(), Table.end());
  // The default has to be in the table: with table {10, 20, 50}, default 20 gives index 1 and
  // default 30 throws.
  FDefaultIndex = TableIndexOf<std::int32_t>(FTabInteger, DefaultValue);
  if (FDefaultIndex < 0)
    throw EBindingError(
        FormatPlain("Default value (%d) not found in passed IntArray", DefaultValue));
}

int TIntArrayBinding::TablePosition() const {
  return TableIndexOf<std::int32_t>(FTabInteger, Variable()->IntValue());
}

void TIntArrayBinding::StoreTableEntry(int Position) {
  const std::int32_t value =
      TableEntryOrDefault<std::int32_t>(FTabInteger, Position, FDefaultIndex);
  Store([value](TVariable& v) { v.SetIntValue(value); });
}

void TDoubleArrayBinding::SetArray(std::span<const double> Table, double DefaultValue) {
  FTabDouble.assign(Table.begin(), Table.end());
  FDefaultIndex = TableIndexOf<double>(FTabDouble, DefaultValue);
  if (FDefaultIndex < 0)
    throw EBindingError(
        FormatPlain("Default value (%.2f) not found in passed DoubleArray", DefaultValue));
}

int TDoubleArrayBinding::TablePosition() const {
  // One decimal, ties to even.
  const double rounded = RoundHalfEven(Variable()->DoubleValue() * 10.0) / 10.0;
  return DoubleTablePosition(FTabDouble, rounded);
}

void TDoubleArrayBinding::StoreTableEntry(int Position) {
  const double value = TableEntryOrDefault<double>(FTabDouble, Position, FDefaultIndex);
  Store([value](TVariable& v) { v.SetDoubleValue(value); });
}

int DoubleTablePosition(std::span<const double> Table, double Value) {
  for (std::size_t i = 0; i < Table.size(); ++i)
    if (Table[i] + 900.0 == Value + 900.0) return static_cast<int>(i);
  return -1;
}

std::int32_t TextToIntDef0(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  // Only spaces are trimmed and one leading plus skipped: " +42 " gives 42, while "4x", "",
  // tab-padded text or a value beyond 32 bits give 0, because from_chars must consume the whole
  // text.
  if (ec != std::errc() || end != Text.data() + Text.size()) return 0;
  return value;
}

}  // namespace trel
