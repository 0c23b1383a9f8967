/*
 * Collects handler and binding declarations from handler containers and applies them, by control
 * name and class, to each target page passed to WireEvents. A container registers itself on
 * construction and becomes the current container, so the bindings declared after that are stored
 * against it; its handlers are stored with it explicitly. WireEvents hooks the matching handlers
 * onto the page's controls, then hands the matching binding declarations to the registry, then
 * records the page's fields for Find. Each hooked handler runs between BeginEvent and EndEvent,
 * which set the running container, sender and target, and only one such run may be open at a time.
 */
#include "app/bindings/EventEngine.h"

#include <algorithm>

#include "app/bindings/BindingRegistry.h"
#include "model/Formatting.h"

namespace trel {

// One binding declaration, held until WireEvents finds a control of the same name. Custom selects
// the handler-based registry calls, and the tables are used only when the matching array option is
// set.
struct TEventEngine::TBindingInfo {
  TBaseEvents* Container = nullptr;
  TVariable* Variable = nullptr;
  // ControlName and ControlClass are compared with each field's name and class name during wiring;
  // a name match with another class throws.
  std::string ControlName, ControlClass, PropertyName, EventName, Category;
  TBindOptions Options;
  TBindDetails Details;
  // Custom bindings.
  bool Custom = false;
  TVariableChangeHandler VariableChange, ControlChange;
  // Table bindings.
  std::vector<std::int32_t> IntTable;
  std::int32_t IntDefault = 0;
  std::vector<double> DoubleTable;
  double DoubleDefault = 0;
};

// One declared handler; each further assignment of it gets its own copy of this record.
struct TEventEngine::TEventInfo {
  // Both the owner for UnregisterEvents and the key FindAssigned compares with the running
  // container.
  TBaseEvents* Container = nullptr;
  std::string ComponentName, ComponentClass, Event;
  TControlEvent Handler;
  // Where the handler went: a field of a target page.
  IBindControl* AssignedTo = nullptr;
  IBindControl* Target = nullptr;
  // Filled at the end of WireEvents with all of the target's fields; Find searches these by name.
  std::vector<IBindControl*> TargetFields;
};

// --- The container.

TBaseEvents::TBaseEvents(TEventEngine& Engine, std::string Name)
    : FEngine(Engine), FName(std::move(Name)) {
  // Registering in the base constructor makes this the current container before a derived
  // constructor runs, so that constructor's bindings are stored against it.
  FEngine.RegisterEvents(*this);
}

TBaseEvents::~TBaseEvents() { FEngine.UnregisterEvents(*this); }

void TBaseEvents::SetTargetPage(IBindControl* Page) {
  // Only a change from one non-null page to another throws; clearing, and setting after clearing,
  // are accepted.
  if (FTargetPage && Page)
    throw EBindingError("Unable to change TargetPage, it can only be set once or set to nil");
  FTargetPage = Page;
}

IBindControl* TBaseEvents::Find(std::string_view Name) const {
  // Answers only while this container's handler is framed; FindAssigned(nullptr) uses the current
  // sender to reach the record whose TargetFields hold that page.
  const TEventEngine::TEventInfo* running =
      FEngine.FCurrentEngine == this ? FEngine.FindAssigned(nullptr) : nullptr;
  if (!running) return nullptr;
  for (IBindControl* field : running->TargetFields)
    if (ControlNameOrEmpty(field) == Name) return field;
  return nullptr;
}

void TBaseEvents::Handle(std::string ComponentName, std::string ComponentClass, std::string Event,
                         TControlEvent Handler) {
  // Unlike the bindings, handlers go to this container explicitly, not to the engine's current
  // container.
  FEngine.AddEvent(*this, std::move(ComponentName), std::move(ComponentClass), std::move(Event),
                   std::move(Handler));
}

void TBaseEvents::SetThreadOptions(bool) {
  throw EBindingError("Do not use TBaseEvents.SetThreadOptions");
}
bool TBaseEvents::SettingsAction(TSettingsButton, bool) {
  throw EBindingError("Do not use TBaseEvents.SettingsAction");
}
void TBaseEvents::UpdateUI(bool) { throw EBindingError("Do not use TBaseEvents.UpdateUI"); }
void TBaseEvents::UIStateChange(const TUIStateChange&) {
  throw EBindingError("Do not use TBaseEvents.UIStateChange");
}
void TBaseEvents::WriteSettings() { throw EBindingError("Do not use TBaseEvents.WriteSettings"); }

// --- Declarations.

TEventEngine::TEventEngine(TBindingRegistry& Bindings) : FBindings(Bindings) {}

TEventEngine::~TEventEngine() = default;

void TEventEngine::RegisterEvents(TBaseEvents& Container) {
  // Registering one container twice throws; the container registered last receives the binding
  // declarations that follow.
  if (std::find(FContainers.begin(), FContainers.end(), &Container) != FContainers.end())
    throw EBindingError(
        FormatPlain("Event engine: %s is already registered", Container.PageName()));
  FContainers.push_back(&Container);
  FCurrentContainer = &Container;
}

void TEventEngine::UnregisterEvents(TBaseEvents& Container) {
  std::erase(FContainers, &Container);
  std::erase_if(FBindingInfos, [&](const auto& b) { return b->Container == &Container; });
  std::erase_if(FEventInfos, [&](const auto& e) { return e->Container == &Container; });
  if (FCurrentContainer == &Container) FCurrentContainer = nullptr;
  if (FCurrentEngine == &Container) FCurrentEngine = nullptr;
}

void TEventEngine::AddEvent(TBaseEvents& Container, std::string ComponentName,
                            std::string ComponentClass, std::string Event, TControlEvent Handler) {
  auto info = std::make_unique<TEventInfo>();
  info->Container = &Container;
  info->ComponentName = std::move(ComponentName);
  info->ComponentClass = std::move(ComponentClass);
  info->Event = std::move(Event);
  info->Handler = std::move(Handler);
  FEventInfos.push_back(std::move(info));
}

TEventEngine::TBindingInfo& TEventEngine::AddBinding(TVariable& Variable, std::string ControlName,
                                                     std::string ControlClass) {
  // Bindings declared before any container registers, or after the current one unregisters, throw
  // here.
  if (!FCurrentContainer)
    throw EBindingError("Unknown event engine, please call RegisterEvent() first");
  auto info = std::make_unique<TBindingInfo>();
  info->Container = FCurrentContainer;
  info->Variable = &Variable;
  info->ControlName = std::move(ControlName);
  info->ControlClass = std::move(ControlClass);
  FBindingInfos.push_back(std::move(info));
  // The reference stays valid when FBindingInfos later grows, since the vector holds pointers to
  // heap records.
  return *FBindingInfos.back();
}

void TEventEngine::Bind(TVariable& Variable, std::string ControlName, std::string ControlClass,
                        std::string PropertyName, TBindOptions Options, std::string EventName,
                        std::string Category, TBindDetails Details) {
  TBindingInfo& info = AddBinding(Variable, std::move(ControlName), std::move(ControlClass));
  info.PropertyName = std::move(PropertyName);
  info.Options = Options;
  info.EventName = std::move(EventName);
  info.Category = std::move(Category);
  info.Details = Details;
}

void TEventEngine::BindIntArray(TVariable& Variable, std::string ControlName,
                                std::string ControlClass, std::string PropertyName,
                                TBindOptions Options, std::string EventName,
                                std::vector<std::int32_t> Table, std::int32_t DefaultValue) {
  // Adding the option makes ApplyBinding pass the table; for example options {boReadWrite} become
  // {boReadWrite, boIntArray}. Bind has just appended this declaration, so back() is its record.
  Options.Include(boIntArray);
  Bind(Variable, std::move(ControlName), std::move(ControlClass), std::move(PropertyName), Options,
       std::move(EventName));
  FBindingInfos.back()->IntTable = std::move(Table);
  FBindingInfos.back()->IntDefault = DefaultValue;
}

void TEventEngine::BindDoubleArray(TVariable& Variable, std::string ControlName,
                                   std::string ControlClass, std::string PropertyName,
                                   TBindOptions Options, std::string EventName,
                                   std::vector<double> Table, double DefaultValue) {
  Options.Include(boDoubleArray);
  Bind(Variable, std::move(ControlName), std::move(ControlClass), std::move(PropertyName), Options,
       std::move(EventName));
  FBindingInfos.back()->DoubleTable = std::move(Table);
  FBindingInfos.back()->DoubleDefault = DefaultValue;
}

void TEventEngine::BindReadOnly(TVariable& Variable, std::string ControlName,
                                std::string ControlClass, TVariableChangeHandler VariableChange,
                                std::string Category) {
  TBindingInfo& info = AddBinding(Variable, std::move(ControlName), std::move(ControlClass));
  info.Custom = true;
  // The caller has no options here; this fixed set makes ApplyBinding choose the registry's
  // BindReadOnly.
  info.Options = {boReadOnly, boCustomHandler};
  info.VariableChange = std::move(VariableChange);
  info.Category = std::move(Category);
}

void TEventEngine::BindReadWrite(TVariable& Variable, std::string ControlName,
                                 std::string ControlClass, TVariableChangeHandler VariableChange,
                                 TVariableChangeHandler ControlChange, std::string EventName,
                                 std::string Category) {
  TBindingInfo& info = AddBinding(Variable, std::move(ControlName), std::move(ControlClass));
  info.Custom = true;
  info.Options = {boReadWrite, boCustomHandler};
  info.VariableChange = std::move(VariableChange);
  info.ControlChange = std::move(ControlChange);
  info.EventName = std::move(EventName);
  info.Category = std::move(Category);
}

// --- Wiring.

void TEventEngine::ApplyBinding(const TBindingInfo& Info, IBindControl& Control) {
  TBinding* binding = nullptr;
  // Custom with boReadOnly picks BindReadOnly, Custom alone picks BindReadWrite, and otherwise the
  // property binding is made; the tables and details are then set on whichever binding the
  // registry returned.
  if (Info.Custom && Info.Options.Contains(boReadOnly))
    binding = &FBindings.BindReadOnly(*Info.Variable, Control, Info.VariableChange, Info.Category);
  else if (Info.Custom)
    binding = &FBindings.BindReadWrite(*Info.Variable, Control, Info.VariableChange,
                                       Info.ControlChange, Info.EventName, Info.Category);
  else
    binding = &FBindings.Bind(*Info.Variable, Control, Info.PropertyName, Info.Options,
                              Info.EventName, Info.Category);
  if (Info.Options.Contains(boIntArray)) binding->SetArray(Info.IntTable, Info.IntDefault);
  if (Info.Options.Contains(boDoubleArray)) binding->SetArray(Info.DoubleTable, Info.DoubleDefault);
  binding->SetDetails(Info.Details);
}

void TEventEngine::WireEvents(IBindControl& Target, std::span<IBindControl* const> Fields) {
  // Wiring needs at least one binding declaration somewhere, even for a target served only by
  // handlers.
  if (FBindingInfos.empty() || FContainers.empty())
    throw EBindingError(
        "Programming error - EventEngine.Bind has never been called or list of engines is empty.");
  // The handlers first: a binding hooked afterwards keeps the handler as
  // the one it calls after storing the value, so the variable holds the
  // new value when the handler runs. (Assigned after the bindings, the
  // handlers would replace the bindings' hooks and no edit would ever
  // reach a variable.)
  for (IBindControl* field : Fields) AssignEvents(Target, *field);
  for (IBindControl* field : Fields) {
    // Every declaration with this field's name is applied, from any container; a field whose name
    // matches no declaration is skipped.
    const std::string name = ControlNameOrEmpty(field);
    for (const auto& info : FBindingInfos) {
      if (info->ControlName != name) continue;
      // A declared name on a control of another class stops the wiring with an error naming both
      // classes.
      if (field->ClassName() != info->ControlClass)
        throw EBindingError(FormatPlain("Found control %s: %s, but it differs from %s: %s", name,
                                        field->ClassName(), info->ControlName, info->ControlClass));
      ApplyBinding(*info, *field);
    }
  }
  // Every assignment of this target knows the whole page, for Find.
  for (const auto& info : FEventInfos)
    if (info->Target == &Target) info->TargetFields.assign(Fields.begin(), Fields.end());
}

void TEventEngine::AssignEvents(IBindControl& Target, IBindControl& Field) {
  const std::string name = ControlNameOrEmpty(&Field);
  // Every event the containers declared for a control of this name (not
  // only the first one: a control with two handlers gets both).
  const std::size_t count = FEventInfos.size();
  for (std::size_t i = 0; i < count; ++i) {
    TEventInfo* info = FEventInfos[i].get();
    if (info->ComponentName != name) continue;
    if (info->ComponentClass != Field.ClassName())
      throw EBindingError(FormatPlain("Found component %s: %s, but it differs from %s: %s", name,
                                      Field.ClassName(), info->ComponentName,
                                      info->ComponentClass));
    // Example: a handler for a control found on two pages keeps its record for the first page's
    // control and a copy for the second, each with its own AssignedTo and Target.
    if (info->AssignedTo) {
      // One container serves several targets: a record per assignment.
      FEventInfos.push_back(std::make_unique<TEventInfo>(*info));
      info = FEventInfos.back().get();
    }
    info->AssignedTo = &Field;
    info->Target = &Target;
    TBaseEvents* container = info->Container;
    // The closure captures the container and a copy of the handler rather than the record.
    TControlEvent handler = info->Handler;
    Field.SetEvent(info->Event, [this, container, handler](IBindControl& Sender, int Button) {
      // A framed handler that, while running, causes another framed handler to run makes this
      // BeginEvent throw.
      BeginEvent(*container, &Sender);
      try {
        handler(Sender, Button);
      } catch (...) {
        // EndEvent also runs when the handler throws, so the next event is not refused, and the
        // exception is passed on.
        EndEvent(*container, &Sender);
        throw;
      }
      EndEvent(*container, &Sender);
    });
  }
}

const TEventEngine::TEventInfo* TEventEngine::FindAssigned(const IBindControl* Sender) const {
  if (!Sender) Sender = FCurrentSender;
  for (const auto& info : FEventInfos)
    if (info->AssignedTo == Sender && info->Container == FCurrentEngine) return info.get();
  return nullptr;
}

void TEventEngine::BeginEvent(TBaseEvents& Container, IBindControl* Sender) {
  if (FCurrentEngine)
    throw EBindingError(
        "CurrentEngine already assigned - BeginEvent called before calling "
        "EndEvent?");
  if (!Sender) throw EBindingError("BeginEvent called with incorrect parameters");
  // The state is set before the lookup because FindAssigned compares with FCurrentEngine. On
  // failure it is rolled back so that later runs are not refused.
  FCurrentEngine = &Container;
  FCurrentSender = Sender;
  const TEventInfo* info = FindAssigned(Sender);
  if (!info) {
    FCurrentEngine = nullptr;
    FCurrentSender = nullptr;
    throw EBindingError(
        FormatPlain("BeginEvent was unable to find TEventInfo for %s", ControlNameOrEmpty(Sender)));
  }
  FCurrentTarget = info->Target;
}

void TEventEngine::EndEvent(TBaseEvents& Container, IBindControl* Sender) {
  if (!FCurrentEngine)
    throw EBindingError(
        "CurrentEngine not assigned - EndEvent called without calling "
        "BeginEvent?");
  // EndEvent must name the container that BeginEvent opened and a sender that has a record for it.
  if (!Sender || FCurrentEngine != &Container)
    throw EBindingError("EndEvent called with incorrect parameters");
  if (!FindAssigned(Sender))
    throw EBindingError(
        FormatPlain("EndEvent was unable to find TEventInfo for %s", ControlNameOrEmpty(Sender)));
  FCurrentEngine = nullptr;
  FCurrentSender = nullptr;
  FCurrentTarget = nullptr;
}

}  // namespace trel
