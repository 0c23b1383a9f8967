#pragma once

// The generic half of the application logic: the registry of bindings
// between variables and controls, the framing of long operations (timers
// stopped, wait cursor, both restored on every path), and the hooks the
// product's logic (TLogic) fills. There is one logic object; the first one
// created is the global one that pages and modules reach.

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/bindings/BindingRegistry.h"
#include "app/bindings/EventEngine.h"
#include "app/pages/BaseView.h"
#include "devices/BaseModule.h"

namespace trel {

class IUserInterface;
class TSettingsFileText;
class TVariable;

// The header lines of a settings file, in order.
using TSettingsHeader = std::vector<std::pair<std::string, std::string>>;
// The gas ECU's and the adapter's release letters (upper case, may be empty).
using TReleaseVersions = std::array<std::string, 2>;

class LogicException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBaseLogic {
 public:
  explicit TBaseLogic(IUserInterface* UI = nullptr);
  virtual ~TBaseLogic();
  TBaseLogic(const TBaseLogic&) = delete;
  TBaseLogic& operator=(const TBaseLogic&) = delete;

  // The first logic created, while it exists.
  static TBaseLogic* Global();

  // --- Life cycle.
  virtual void Initialize() {}
  virtual void ReconfigureModules(const std::string& /*Sender*/, bool /*ShortSelectDevice*/) {}
  virtual void Prepare() {}
  virtual void Start() {}
  virtual void Finalize() {}
  virtual void SetStandardSettings(const TSectionNames& /*Sections*/) {}
  virtual bool AuthorizedAction() const { return true; }
  virtual bool AuthorizedStandardAction() const { return true; }
  virtual void InitPort(const std::string& Port, bool AutoOpen, bool ClearValues) = 0;
  virtual void CreateBasePage(IBasePage& Page);
  virtual void SetAdapterStandalone(bool Value) { FAdapterStandalone = Value; }
  bool AdapterStandalone() const { return FAdapterStandalone; }

  // --- Settings-file hooks, in the order a save and a load call them.
  virtual void BeforeSaveConfig() {}
  virtual void WriteConfigHeader(TSettingsHeader& /*Info*/) {}
  virtual bool SkipVariableWhileSaving(const TReleaseVersions& /*Versions*/,
                                       const TVariable& /*Variable*/) {
    return false;
  }
  virtual bool CheckConfigHeader(const TSettingsFileText& /*File*/,
                                 std::vector<std::string>& /*CurrentDevice*/,
                                 std::vector<std::string>& /*ProgramFirmware*/,
                                 std::vector<std::string>& /*FileDevice*/) {
    return true;
  }
  virtual bool SkipVariableWhileLoading(const TReleaseVersions& Versions,
                                        const TVariable& Variable) {
    return SkipVariableWhileSaving(Versions, Variable);
  }
  virtual void AfterLoadVariables() {}
  virtual void RefreshAfterLoadConfig() {}
  virtual void WriteLoadedConfigToDevice(TDataTransferOptions /*Options*/) {}
  virtual void SetNeutralDeviceState() {}

  // --- Timers. Each Stop... returns whether the timer ran.
  virtual bool StopTimerMain() = 0;
  virtual bool StopTimerThread() = 0;
  virtual void RestoreTimerMain(bool WasRunning) = 0;
  virtual void RestoreTimerThread(bool WasRunning) = 0;
  // The worker first (so no exchange is cut), then the main timer. Only the
  // user-interface thread (the one that made the logic) stops and restores
  // timers and shows the wait cursor: a page's write that the worker runs
  // for auto-save is already inside the worker's step, and the window's
  // timer and cursor belong to the user-interface thread.
  void StopTimers(bool& MainTimerWasOn, bool& ThreadWasOn, std::string_view Caller);
  // The main timer first, then the worker.
  void RestoreTimers(bool MainTimerWasOn, bool ThreadWasOn, std::string_view Caller);
  // The two calls above as a pair of hooks that keep the timers' states
  // between them, for objects that stop the timers around their own
  // exchanges.
  struct TTimerHooks {
    std::function<void()> Stop, Restore;
  };
  TTimerHooks TimerHooks(std::string Caller);
  // The wait cursor; the returned state goes back to RestoreCursor.
  bool ShowWaitCursor();
  void RestoreCursor(bool Saved);

  // --- User-interface state.
  virtual void UIStateModified(const TUIStateChange& /*Change*/) {}
  bool SendUIStateChange() const { return FSendUIStateChange; }
  void SetSendUIStateChange(bool Value) { FSendUIStateChange = Value; }
  // Fired when the main window must refresh its status labels.
  std::function<void()> OnShowStatusLabels;

  // --- Bindings (see TBindingRegistry).
  TBindingRegistry& Bindings() { return FBindings; }
  // Handlers and bindings shared by pages with controls of the same names.
  TEventEngine& EventEngine() { return FEventEngine; }
  TBinding& Bind(TVariable& Variable, IBindControl& Control, std::string_view PropertyName,
                 TBindOptions Options, std::string_view EventName = {},
                 std::string_view Category = {}) {
    return FBindings.Bind(Variable, Control, PropertyName, Options, EventName, Category);
  }
  TBinding& BindReadOnly(TVariable& Variable, IBindControl& Control,
                         TVariableChangeHandler VariableChange, std::string_view Category = {}) {
    return FBindings.BindReadOnly(Variable, Control, std::move(VariableChange), Category);
  }
  TBinding& BindReadWrite(TVariable& Variable, IBindControl& Control,
                          TVariableChangeHandler VariableChange,
                          TVariableChangeHandler ControlChange, std::string_view EventName,
                          std::string_view Category = {}) {
    return FBindings.BindReadWrite(Variable, Control, std::move(VariableChange),
                                   std::move(ControlChange), EventName, Category);
  }
  void Unbind(IBindControl& Control) { FBindings.Unbind(Control); }
  void UnbindControls(IBindControl& Parent) { FBindings.UnbindControls(Parent); }
  void ProcessBindingEvents(std::string_view PageName) { FBindings.ProcessBindingEvents(PageName); }
  void ForceBindingEvents(std::string_view PageName) { FBindings.ForceBindingEvents(PageName); }
  void MarkAllBindingsForUpdate(std::string_view PageName) {
    FBindings.MarkAllBindingsForUpdate(PageName);
  }

 protected:
  IUserInterface* FUI;

 private:
  TBindingRegistry FBindings;
  TEventEngine FEventEngine{FBindings};
  bool FAdapterStandalone = false;
  bool FSendUIStateChange = false;
  bool FBusy = false;
  std::thread::id FUserInterfaceThread = std::this_thread::get_id();
};

// A long user operation: the worker and the main timer stop and the wait
// cursor shows for the lifetime of this object, and both come back however
// the operation ends, an exception included.
class TLongOperation {
 public:
  TLongOperation(TBaseLogic& Logic, std::string_view Caller);
  ~TLongOperation();
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

 private:
  TBaseLogic& FLogic;
  std::string FCaller;
  bool FMainTimerWasOn = false;
  bool FThreadWasOn = false;
  bool FCursor = false;
};

}  // namespace trel
