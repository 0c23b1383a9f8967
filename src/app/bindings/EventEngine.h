#pragma once

// Handlers and bindings declared once and applied to several pages.
//
// Some pages show the same settings with the same controls (the basic and
// the advanced configuration pages share their injector and sensor
// controls). A handler container (TBaseEvents) holds the handlers and the
// binding declarations for such controls, by the controls' names; the
// event engine applies them to every target page that holds controls of
// those names and classes (WireEvents). While a container's handler runs
// for a control of some target, the container's Find looks names up on
// that target, so one handler serves every page.
//
// Programming faults of a declaration raise EBindingError; the messages
// are not translated.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/bindings/BindControl.h"
#include "app/bindings/BindingTypes.h"
#include "app/pages/BaseView.h"

namespace trel {

class TBindingRegistry;
class TEventEngine;

// A handler container. Derive from it and declare the handlers (Handle) and
// the bindings (through the engine) of the controls it serves.
class TBaseEvents : public IBasePage {
 public:
  TBaseEvents(TEventEngine& Engine, std::string Name);
  ~TBaseEvents() override;

  std::string PageName() const override { return FName; }
  // A control of the page this container serves right now (while one of
  // its handlers runs), by name; null when there is none.
  IBindControl* Find(std::string_view Name) const;

  // The target page can be set once (or cleared).
  IBindControl* TargetPage() const { return FTargetPage; }
  void SetTargetPage(IBindControl* Page);

  // The page protocol: nothing to do for a container, and the calls that
  // only a real page can answer are refused.
  void InitDependencies() override {}
  void CleanDependencies() override {}
  void PrepareControls(IControlResizer*) override {}
  void UpdateControlColors() override {}
  void UpdateControlSize(IBindControl*) override {}
  void RetranslateUI() override {}
  void UpdateCyclicValues() override {}
  void UpdateGUIToHardware() override {}
  void SetThreadOptions(bool) override;
  bool SettingsAction(TSettingsButton, bool) override;
  void UpdateUI(bool) override;
  void UIStateChange(const TUIStateChange&) override;
  void WriteSettings() override;

 protected:
  // Declares the handler of Event of the container's control ComponentName
  // (of class ComponentClass); WireEvents assigns it to the controls of that
  // name on every target.
  void Handle(std::string ComponentName, std::string ComponentClass, std::string Event,
              TControlEvent Handler);
  TEventEngine& Engine() const { return FEngine; }

 private:
  TEventEngine& FEngine;
  std::string FName;
  IBindControl* FTargetPage = nullptr;
};

class TEventEngine {
 public:
  explicit TEventEngine(TBindingRegistry& Bindings);
  ~TEventEngine();
  TEventEngine(const TEventEngine&) = delete;
  TEventEngine& operator=(const TEventEngine&) = delete;

  // Makes Container the one whose declarations follow.
  void RegisterEvents(TBaseEvents& Container);
  void UnregisterEvents(TBaseEvents& Container);

  // Declarations for the current container; the control is named only.
  void Bind(TVariable& Variable, std::string ControlName, std::string ControlClass,
            std::string PropertyName, TBindOptions Options, std::string EventName = {},
            std::string Category = {}, TBindDetails Details = {});
  void BindIntArray(TVariable& Variable, std::string ControlName, std::string ControlClass,
                    std::string PropertyName, TBindOptions Options, std::string EventName,
                    std::vector<std::int32_t> Table, std::int32_t DefaultValue);
  void BindDoubleArray(TVariable& Variable, std::string ControlName, std::string ControlClass,
                       std::string PropertyName, TBindOptions Options, std::string EventName,
                       std::vector<double> Table, double DefaultValue);
  void BindReadOnly(TVariable& Variable, std::string ControlName, std::string ControlClass,
                    TVariableChangeHandler VariableChange, std::string Category = {});
  void BindReadWrite(TVariable& Variable, std::string ControlName, std::string ControlClass,
                     TVariableChangeHandler VariableChange, TVariableChangeHandler ControlChange,
                     std::string EventName, std::string Category = {});

  // Applies the declarations to the target page whose named controls are
  // Fields: bindings through the registry, then the containers' handlers
  // (every handler declared for a control of that name).
  void WireEvents(IBindControl& Target, std::span<IBindControl* const> Fields);

  // Frame a container's handler run for Sender (a control of some target).
  // WireEvents frames the handlers it assigns; these are for handlers run
  // by hand.
  void BeginEvent(TBaseEvents& Container, IBindControl* Sender);
  void EndEvent(TBaseEvents& Container, IBindControl* Sender);

  // The target whose handler runs now, or null.
  IBindControl* CurrentTarget() const { return FCurrentTarget; }

 private:
  friend class TBaseEvents;
  struct TBindingInfo;
  struct TEventInfo;
  void AddEvent(TBaseEvents& Container, std::string ComponentName, std::string ComponentClass,
                std::string Event, TControlEvent Handler);
  TBindingInfo& AddBinding(TVariable& Variable, std::string ControlName, std::string ControlClass);
  void ApplyBinding(const TBindingInfo& Info, IBindControl& Control);
  void AssignEvents(IBindControl& Target, IBindControl& Field);
  const TEventInfo* FindAssigned(const IBindControl* Sender) const;

  TBindingRegistry& FBindings;
  std::vector<TBaseEvents*> FContainers;
  TBaseEvents* FCurrentContainer = nullptr;  // being registered
  std::vector<std::unique_ptr<TBindingInfo>> FBindingInfos;
  std::vector<std::unique_ptr<TEventInfo>> FEventInfos;
  TBaseEvents* FCurrentEngine = nullptr;  // whose handler runs
  IBindControl* FCurrentSender = nullptr;
  IBindControl* FCurrentTarget = nullptr;
};

}  // namespace trel
