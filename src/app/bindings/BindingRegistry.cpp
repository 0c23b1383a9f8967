/*
 * Keeps every binding between a variable and a control property, grouped in one TVariableBindInfo
 * record per variable, with FIndex mapping a variable's address to its record. Bind walks the
 * property path, rejects conflicting pairs, builds the binding type chosen by the options,
 * installs its handlers, stamps a serial and appends it under FLock. Marking only sets flags under
 * FLock and may run on any thread. The Process and Force passes call UpdateBoundControl, which
 * sets controls only on FMainThread and only while holding the variables' atomic section. Removal
 * moves matching bindings out under the lock and then unhooks them newest first.
 */
#include "app/bindings/BindingRegistry.h"

#include <algorithm>

#include "app/core/ExecutionHistory.h"
#include "model/Formatting.h"
#include "model/Variable.h"
#include "model/VariableList.h"

namespace trel {

namespace {

// The source tag that the default FLog passes to LogCall with every line.
constexpr const char* kLogSource = "BaseAppLogic";

// The walk starts at Control's parent, so a control is never its own ancestor, and a null Control
// gives false.
bool HasAncestor(const IBindControl* Control, const IBindControl& Parent) {
  for (const IBindControl* p = Control ? Control->Parent() : nullptr; p; p = p->Parent())
    if (p == &Parent) return true;
  return false;
}

// The end point of a walked property path. The defaults (null, -1, empty) stay in place when Bind
// takes an empty property name under boCustomHandler.
struct TResolvedProperty {
  IBindObject* Instance = nullptr;
  int Index = -1;
  std::string Name;  // the last part of the path
};

// Walks a dotted path from the control; every part but the last must hold
// an object.
TResolvedProperty ResolveProperty(IBindControl& Control, std::string_view Path) {
  TResolvedProperty result;
  IBindObject* current = &Control;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = Path.find('.', start);
    // With no dot, the length npos takes the rest of the path. For "Font.Size" the first part is
    // "Font" (dot 4, length 4), start becomes 5, and then "Size" is the last part.
    const std::string part(Path.substr(start, dot == std::string_view::npos ? dot : dot - start));
    // Each part is looked up on the object reached so far, the first on the control itself. The
    // error names the failing part but always reports the outer control.
    const int index = current->PropertyIndex(part);
    if (index < 0)
      throw EBindingError(FormatPlain("Not found property %s for control %s (%s)", part,
                                      ControlNameOrEmpty(&Control), Control.ClassName()));
    if (dot == std::string_view::npos) {
      result = {current, index, part};
      return result;
    }
    // Steps into the object this part holds; a null object ends the walk with an error.
    current = current->PropertyObject(index);
    if (!current)
      throw EBindingError(FormatPlain("Error: empty property value for property %s", part));
    start = dot + 1;
  }
}

}  // namespace

// FMainThread is the constructing thread, so only that thread updates controls until SetMainThread
// says otherwise.
TBindingRegistry::TBindingRegistry()
    : FMainThread(std::this_thread::get_id()),
      FLog([](const std::string& text) { LogCall(kLogSource, text); }) {}

TBindingRegistry::~TBindingRegistry() = default;

// Adds up the lists of all records without taking FLock.
std::size_t TBindingRegistry::BindingCount() const {
  std::size_t count = 0;
  for (const auto& info : FBoundVars) count += info->Bindings().size();
  return count;
}

// Returning false from Callback ends the whole walk. Sizes are re-read at each step, so bindings a
// handler appends are still visited; v is checked again in the inner test in case the record list
// shrank.
template <class Fn>
void TBindingRegistry::ForEachBinding(Fn&& Callback) {
  // By index: a handler run by the callback may add or remove bindings.
  for (std::size_t v = 0; v < FBoundVars.size(); ++v) {
    for (std::size_t b = 0; v < FBoundVars.size() && b < FBoundVars[v]->Bindings().size(); ++b) {
      if (!Callback(*FBoundVars[v]->Bindings()[b])) return;
    }
  }
}

// --- Making and removing.

TVariableBindInfo& TBindingRegistry::InfoFor(TVariable& Variable) {
  // The records are held by unique_ptr, so their addresses survive vector growth and the FIndex
  // pointers stay valid. The vector and the index change together under one lock, so markers on
  // other threads see them agree.
  const std::lock_guard lock(FLock);
  if (const auto found = FIndex.find(&Variable); found != FIndex.end()) return *found->second;
  FBoundVars.push_back(std::make_unique<TVariableBindInfo>(&Variable));
  FIndex.emplace(&Variable, FBoundVars.back().get());
  return *FBoundVars.back();
}

// Only bindings of the same control count. A repeated property always throws, even for a hint. For
// example, with Text bound, binding Hint with boVarHint passes, but a later BindReadOnly on the
// same pair throws: its property name is empty, so it differs from "Text", and it carries
// boCustomHandler.
void TBindingRegistry::CheckDuplicate(const TVariableBindInfo& Info, const IBindControl& Control,
                                      std::string_view PropertyName, TBindOptions Options) const {
  const std::string control = ControlNameOrEmpty(&Control);
  const std::string& variable = Info.Variable()->Name();
  for (const auto& existing : Info.Bindings()) {
    if (existing->Control() != &Control) continue;
    if (existing->PropertyName() == PropertyName)
      throw EBindingError(
          FormatPlain("Control %s has been already bound to %s", control, variable));
    // One variable may drive several properties of a control, but a custom
    // binding excludes every other binding of the pair except hints.
    if (Options.Contains(boVarHint)) continue;
    if (existing->IsCustom())
      throw EBindingError(FormatPlain(
          "Control %s has already custom BindReadOnly/BindReadWrite for %s", control, variable));
    if (Options.Contains(boCustomHandler))
      throw EBindingError(FormatPlain(
          "Control %s has been already bound to %s and custom BindReadOnly/BindReadWrite is not "
          "allowed",
          control, variable));
  }
}

TBinding& TBindingRegistry::Bind(TVariable& Variable, IBindControl& Control,
                                 std::string_view PropertyName, TBindOptions Options,
                                 std::string_view EventName, std::string_view Category) {
  // Checked before anything is built or hooked, so a rejected bind leaves the control untouched. A
  // variable with no record has nothing to clash with.
  if (const auto found = FIndex.find(&Variable); found != FIndex.end())
    CheckDuplicate(*found->second, Control, PropertyName, Options);
  const std::string category =
      Category.empty() ? DefaultBindingCategory(Control) : std::string(Category);
  TResolvedProperty property;
  // An empty name is legal only for custom bindings, whose handlers do the work. The property
  // stays at its defaults.
  if (PropertyName.empty()) {
    if (!Options.Contains(boCustomHandler))
      throw EBindingError(
          "No required boCustomHandler option specified, while binding property "
          "is empty");
  } else {
    property = ResolveProperty(Control, PropertyName);
  }
  std::unique_ptr<TBinding> binding;
  // A template lambda, so all three binding types get the same constructor arguments.
  const auto make = [&]<class T>() {
    return std::make_unique<T>(&Control, &Variable, category, property.Name, property.Instance,
                               property.Index, Options, FContext);
  };
  // boIntArray is tested first, so it wins when both array options are set.
  if (Options.Contains(boIntArray))
    binding = make.operator()<TIntArrayBinding>();
  else if (Options.Contains(boDoubleArray))
    binding = make.operator()<TDoubleArrayBinding>();
  else
    binding = make.operator()<TBinding>();
  // A binding whose options do not fit is never registered.
  binding->InstallHandlers(EventName);
  // The serial is drawn only after InstallHandlers returns, so a rejected binding uses none.
  // RemoveBindings orders its unhooking by this serial.
  binding->SetSerial(++FBindingSerial);
  // InfoFor takes FLock itself and releases it before this line relocks. std::mutex is not
  // recursive, so the two must not overlap.
  TVariableBindInfo& info = InfoFor(Variable);
  const std::lock_guard lock(FLock);
  info.Bindings().push_back(std::move(binding));
  // The binding lives on the heap, so this reference stays valid while the binding is registered,
  // even when the list grows.
  return *info.Bindings().back();
}

// The variable-change handler is attached after Bind has installed the binding's handlers.
TBinding& TBindingRegistry::BindReadOnly(TVariable& Variable, IBindControl& Control,
                                         TVariableChangeHandler VariableChange,
                                         std::string_view Category) {
  TBinding& binding = Bind(Variable, Control, {}, {boReadOnly, boCustomHandler}, {}, Category);
  binding.SetOnVariableChange(std::move(VariableChange));
  return binding;
}

// Bind receives EventName, so it hooks the control's change event; both custom handlers are
// attached afterwards.
TBinding& TBindingRegistry::BindReadWrite(TVariable& Variable, IBindControl& Control,
                                          TVariableChangeHandler VariableChange,
                                          TVariableChangeHandler ControlChange,
                                          std::string_view EventName, std::string_view Category) {
  TBinding& binding =
      Bind(Variable, Control, {}, {boReadWrite, boCustomHandler}, EventName, Category);
  binding.SetOnVariableChange(std::move(VariableChange));
  binding.SetOnCustomControlChange(std::move(ControlChange));
  return binding;
}

// Matching bindings move into removed, and the null slots they leave are erased. Unhooking runs
// after the lock is released, and the bindings are destroyed when removed goes out of scope.
// Records left with no bindings stay in FBoundVars and FIndex.
void TBindingRegistry::RemoveBindings(const std::function<bool(const TBinding&)>& Matches,
                                      bool Unhook) {
  std::vector<std::unique_ptr<TBinding>> removed;
  {
    const std::lock_guard lock(FLock);
    for (const auto& info : FBoundVars) {
      auto& list = info->Bindings();
      for (auto& binding : list)
        if (Matches(*binding)) removed.push_back(std::move(binding));
      std::erase(list, nullptr);
    }
  }
  // A later binding hooked over an earlier one of the same event: undone
  // newest first, every control gets its original handler back.
  std::sort(removed.begin(), removed.end(),
            [](const auto& a, const auto& b) { return a->Serial() > b->Serial(); });
  // False from ForgetControl: the bindings are deleted without calling into a control that is
  // being destroyed.
  if (Unhook)
    for (const auto& binding : removed) binding->Unhook();
}

void TBindingRegistry::Unbind(IBindControl& Control) {
  RemoveBindings([&](const TBinding& b) { return b.Control() == &Control; }, true);
}

namespace {
// A binding of a unit, description or hint shows something about its
// variable, not the variable.
bool ShowsValue(const TBinding& Binding) {
  // A binding with any of these options shows text about the variable, not its value.
  static constexpr TBindOptions kTexts{boVarUnit, boVarDesc, boVarHint, boVarExtra,
                                       boDblUnit, boDblDesc, boDblHint, boDblExtra};
  return (Binding.Options() & kTexts).Empty();
}
}  // namespace

// The first match in record order wins, so the earliest-bound variable names a control that shows
// several.
TVariable* TBindingRegistry::VariableOf(const IBindControl& Control) const {
  const std::lock_guard lock(FLock);
  for (const auto& info : FBoundVars)
    for (const auto& binding : info->Bindings())
      if (binding && binding->Control() == &Control && ShowsValue(*binding))
        return binding->Variable();
  return nullptr;
}

// try_emplace keeps the first variable per control, the same choice VariableOf makes.
std::unordered_map<const IBindControl*, TVariable*> TBindingRegistry::ShownVariables() const {
  std::unordered_map<const IBindControl*, TVariable*> shown;
  const std::lock_guard lock(FLock);
  for (const auto& info : FBoundVars)
    for (const auto& binding : info->Bindings())
      if (binding && ShowsValue(*binding))
        shown.try_emplace(binding->Control(), binding->Variable());
  return shown;
}

void TBindingRegistry::UnbindControls(IBindControl& Parent) {
  // Only descendants of Parent lose their bindings; Parent's own stay.
  RemoveBindings([&](const TBinding& b) { return HasAncestor(b.Control(), Parent); }, true);
}

void TBindingRegistry::ForgetControl(IBindControl& Control) {
  RemoveBindings([&](const TBinding& b) { return b.Control() == &Control; }, false);
}

// --- Updates.

void TBindingRegistry::MarkBindingsForUpdate(TVariable* Variable) {
  // A null Variable marks every record. A variable that has no record is ignored.
  const std::lock_guard lock(FLock);
  if (!Variable) {
    for (const auto& info : FBoundVars) info->SetChanged(true);
    return;
  }
  if (const auto found = FIndex.find(Variable); found != FIndex.end())
    found->second->SetChanged(true);
}

// EBindingError and other exceptions are counted apart for BindingErrorsCaption. They are rethrown
// only when FRaiseBindingErrors is set; otherwise the pass goes on to the next binding.
void TBindingRegistry::UpdateBoundControl(TBinding& Binding) {
  // Controls belong to the user-interface thread. Elsewhere the mark stays,
  // so the next pass there applies the change.
  if (std::this_thread::get_id() != FMainThread) return;
  const std::lock_guard variables(TVariable::AtomicSection());
  // Cleared first: a change made while the control is set marks it again.
  Binding.ClearUpdateMark();
  try {
    Binding.UpdateControl();
  } catch (const EBindingError& e) {
    ++FBindingErrorsCount;
    FLog(std::string("[UpdateBoundControl] EBindingError: ") + e.what());
    if (FRaiseBindingErrors) throw;
  } catch (const std::exception& e) {
    ++FBindingExceptionsCount;
    FLog("[UpdateBoundControl] EXCEPTION " + ExceptionClassName(e) + ": " + e.what() +
         "  [Binding.DebugInfo]  " + Binding.DebugInfo());
    if (FRaiseBindingErrors) throw;
  }
}

void TBindingRegistry::Update(TBinding& Binding, const char* Source) {
  if (FLogUpdates)
    FLog(FormatPlain("%s: %s <= %s", Source, ControlNameOrEmpty(Binding.Control()),
                     Binding.Variable()->Name()));
  UpdateBoundControl(Binding);
}

// With PageName "Setup", the categories "Setup" and "" match but "Graph" does not. An empty
// PageName matches every category.
bool TBindingRegistry::CategoryMatches(const TBinding& Binding, std::string_view PageName) {
  return PageName.empty() || Binding.Category().empty() || Binding.Category() == PageName;
}

void TBindingRegistry::ProcessBindingEvents(std::string_view PageName) {
  // Only marked bindings are updated, and the index-based walk tolerates handlers that add or
  // remove bindings.
  ForEachBinding([&](TBinding& b) {
    if (b.RequiresUpdate() && CategoryMatches(b, PageName))
      Update(b, "ProcessBindingEvents(PageName)");
    return true;
  });
}

void TBindingRegistry::ForceBindingEvents(std::string_view PageName) {
  ForEachBinding([&](TBinding& b) {
    if (CategoryMatches(b, PageName)) Update(b, "ForceBindingEvents(PageName)");
    return true;
  });
}

// FIndex is read without FLock; like every update, this runs on the user-interface thread. The
// loop re-reads the size each step.
void TBindingRegistry::ForceBindingEvents(TVariable& Variable) {
  const auto found = FIndex.find(&Variable);
  if (found == FIndex.end()) return;
  auto& list = found->second->Bindings();
  for (std::size_t i = 0; i < list.size(); ++i) Update(*list[i], "ForceBindingEvents(Variable)");
}

void TBindingRegistry::ForceBindingEvent(std::span<IBindControl* const> Controls) {
  ForEachBinding([&](TBinding& b) {
    if (std::find(Controls.begin(), Controls.end(), b.Control()) != Controls.end())
      Update(b, "ForceBindingEvent(Ctrls)");
    return true;
  });
}

// Only the control's first binding in record order is updated. Later ones, such as its hint, are
// left as they are.
void TBindingRegistry::ForceBindingEvent(IBindControl& Control) {
  ForEachBinding([&](TBinding& b) {
    if (b.Control() != &Control) return true;
    Update(b, "ForceBindingEvent(Ctrls)");
    return false;
  });
}

// Marks each binding on its own rather than its variable's record, so it can follow the page
// filter.
void TBindingRegistry::MarkAllBindingsForUpdate(std::string_view PageName) {
  const std::lock_guard lock(FLock);
  for (const auto& info : FBoundVars)
    for (const auto& b : info->Bindings())
      if (CategoryMatches(*b, PageName)) b->MarkForUpdate();
}

// The section name must match exactly; an empty Section marks only variables whose section is
// empty.
void TBindingRegistry::MarkSectionBindingsForUpdate(std::string_view Section) {
  const std::lock_guard lock(FLock);
  for (const auto& info : FBoundVars)
    if (info->Variable()->Section() == Section) info->SetChanged(true);
}

// An empty section name stands for every section. The atomic section is taken per variable, and
// MarkBindingsForUpdate takes FLock inside it, which the leaf-lock rule permits.
void TBindingRegistry::RefreshVariables(const TVariableList& List, bool Notify,
                                        TSectionName Section) {
  const std::string section = std::string(SectionName(Section));
  for (std::size_t i = 0; i < FBoundVars.size(); ++i) {
    TVariableBindInfo& info = *FBoundVars[i];
    TVariable& variable = *info.Variable();
    if (!List.VariableByName(variable.Name())) continue;
    if (!section.empty() && variable.Section() != section) continue;
    const std::lock_guard variables(TVariable::AtomicSection());
    variable.Refresh(false);
    if (Notify) MarkBindingsForUpdate(&variable);
  }
}

// --- Combo boxes driven by a table.

namespace {

// Looks up ItemIndex on every call and throws the same message as a failed path.
void SetComboIndex(IBindControl& Combo, int Index) {
  const int property = Combo.PropertyIndex("ItemIndex");
  if (property < 0)
    throw EBindingError(FormatPlain("Not found property %s for control %s (%s)", "ItemIndex",
                                    ControlNameOrEmpty(&Combo), Combo.ClassName()));
  Combo.SetInt(property, Index);
}

}  // namespace

void TBindingRegistry::UpdateComboUsingTabIndex(IBindControl& Combo, const TVariable& Variable,
                                                std::span<const double> Table) {
  SetComboIndex(Combo, DoubleTablePosition(Table, Variable.DoubleValue()));
}

void TBindingRegistry::UpdateComboUsingTabIndex(IBindControl& Combo, const TVariable& Variable,
                                                std::span<const std::int32_t> Table) {
  SetComboIndex(Combo, TableIndexOf(Table, Variable.IntValue()));
}

// The table entry is chosen from the combo's ItemIndex with DefaultIndex passed along. When
// EditVariable is set, the change goes through it as a setter that holds its own copy of value.
void TBindingRegistry::ChangeVariableUsingComboIndex(IBindControl& Combo, TVariable& Variable,
                                                     int DefaultIndex,
                                                     std::span<const double> Table) {
  const double value = TableEntryOrDefault(Table, Combo.ItemIndex(), DefaultIndex);
  if (FContext.EditVariable)
    FContext.EditVariable(Variable, [value](TVariable& v) { v.SetDoubleValue(value); });
  else
    Variable.SetDoubleValue(value);
}

void TBindingRegistry::ChangeVariableUsingComboIndex(IBindControl& Combo, TVariable& Variable,
                                                     int DefaultIndex,
                                                     std::span<const std::int32_t> Table) {
  const std::int32_t value = TableEntryOrDefault(Table, Combo.ItemIndex(), DefaultIndex);
  if (FContext.EditVariable)
    FContext.EditVariable(Variable, [value](TVariable& v) { v.SetIntValue(value); });
  else
    Variable.SetIntValue(value);
}

// --- Extra hints.

void TBindingRegistry::PrepareBindingsForExtraHints() {
  // Controls that show a hint of their own already.
  std::vector<const IBindControl*> hinted;
  // The first pass collects controls that already show a hint: a Hint property, or a boVarHint or
  // boVarExtra binding.
  ForEachBinding([&](TBinding& b) {
    if (b.PropertyName() == "Hint" || b.Options().Contains(boVarHint) ||
        b.Options().Contains(boVarExtra))
      hinted.push_back(b.Control());
    return true;
  });
  // Each hint Bind goes to a variable that is already bound, so it finds that variable's record
  // and the record count does not change.
  const std::size_t count = FBoundVars.size();
  for (std::size_t i = 0; i < count; ++i) {
    TVariable& variable = *FBoundVars[i]->Variable();
    if (variable.VarExtra().empty()) continue;
    // Controls are gathered first because Bind appends to this same bindings vector, which must
    // not grow while the range-for walks it.
    std::vector<IBindControl*> controls;
    for (const auto& b : FBoundVars[i]->Bindings()) {
      IBindControl* control = b->Control();
      if (!control || b->Details().Contains(bdSkipVarExtra)) continue;
      if (std::find(hinted.begin(), hinted.end(), control) != hinted.end()) continue;
      if (std::find(controls.begin(), controls.end(), control) != controls.end()) continue;
      controls.push_back(control);
    }
    for (IBindControl* control : controls) {
      // A control without a hint of any kind keeps none.
      if (control->PropertyIndex("Hint") < 0) continue;
      // CheckDuplicate lets the boVarHint option sit beside the control's other bindings. Adding
      // the control to hinted means a control bound to two variables with extras gets only the
      // first one's hint.
      Bind(variable, *control, "Hint", {boReadOnly, boVarHint});
      hinted.push_back(control);
    }
  }
}

void TBindingRegistry::UpdateBindingsForExtraHints(
    bool ShowExtraHints, const std::function<std::string(const std::string&)>& Translate) {
  // The hint is set under the atomic section, and the bindings are marked only after it is
  // released.
  for (std::size_t i = 0; i < FBoundVars.size(); ++i) {
    TVariable& variable = *FBoundVars[i]->Variable();
    if (variable.VarExtra().empty()) continue;
    {
      const std::lock_guard variables(TVariable::AtomicSection());
      variable.SetVarHint(ShowExtraHints ? FormatHTMLHint(Translate(variable.VarExtra()))
                                         : variable.DblHint());
    }
    MarkBindingsForUpdate(&variable);
  }
}

// With 3 errors, 1 exception and raising off, the caption is "EBindingError : 3 (+1)  Raise : 0".
std::string TBindingRegistry::BindingErrorsCaption() const {
  return FormatPlain("EBindingError : %d (+%d)  Raise : %d", FBindingErrorsCount,
                     FBindingExceptionsCount, FRaiseBindingErrors ? 1 : 0);
}

// Only < and > are escaped, and text with no bar is returned without paragraph tags. "A|b|c"
// becomes "<p><b>A</b><br></p><p>b</p><p>c</p>", and a trailing bar leaves an empty last
// paragraph.
std::string FormatHTMLHint(std::string_view Text) {
  std::string escaped;
  escaped.reserve(Text.size());
  for (const char c : Text) {
    if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  if (escaped.find('|') == std::string::npos) return escaped;
  std::string html;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t bar = escaped.find('|', start);
    const std::string_view part =
        std::string_view(escaped).substr(start, bar == std::string::npos ? bar : bar - start);
    if (bar == std::string::npos) {
      html.append(part).append("</p>");
      return html;
    }
    if (first)
      html.append("<p><b>").append(part).append("</b><br></p><p>");
    else
      html.append(part).append("</p><p>");
    first = false;
    start = bar + 1;
  }
}

// A page without a name is passed over and the walk goes on upward. The main window ends the walk
// even when its name is empty.
std::string DefaultBindingCategory(const IBindControl& Control) {
  for (const IBindControl* p = Control.Parent(); p; p = p->Parent()) {
    const TControlKind kind = p->Kind();
    if (kind == TControlKind::ckPage) {
      std::string name = ControlNameOrEmpty(p);
      if (!name.empty()) return name;
    }
    if (kind == TControlKind::ckMainWindow) return ControlNameOrEmpty(p);
  }
  return {};
}

}  // namespace trel
