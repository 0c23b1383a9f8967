/*
 * Wires the gas injectors test into the application. The host's callbacks route authorisation,
 * beeps, questions, waits and timer control to the logic and the common services. The page guards
 * the settings buttons and the refresh of the test's settings around the running test, and on each
 * tick it hands the test the current connection state.
 */
#include "app/pages/GasInjectorsTestPage.h"

#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

namespace {

const TSectionNames kTestSettings{snAppBank, snAppGasInjTest};

// Each callback captures Logic or Common by reference, so both must outlive the test that keeps
// this host.
TInjectorsTestHost LogicHost(TLogic& Logic, TCommon& Common) {
  TInjectorsTestHost host;
  host.Authorized = [&Logic] { return Logic.AuthorizedAction(); };
  // The beep is optional: with no handler set, the call does nothing.
  host.Beep = [&Logic] {
    if (Logic.OnBeep) Logic.OnBeep();
  };
  host.Confirm = [&Common](const std::string& Text) { return Common.YesNoQuestion(Text); };
  host.Wait = [&Common](int Ms) { Common.Sleep(Ms); };
  auto timers = Logic.TimerHooks("InjectorsTest");
  host.StopTimers = timers.Stop;
  host.RestoreTimers = timers.Restore;
  return host;
}

}  // namespace

TGasInjectorsTestPage::TGasInjectorsTestPage(TLogic& Logic, TCommon& Common)
    : FLogic(Logic),
      FTest(Logic.Modules().ModuleTrel(), LogicHost(Logic, Common), &Logic.WorkshopOutputs()) {}

TModuleTrel& TGasInjectorsTestPage::Module() const { return FLogic.Modules().ModuleTrel(); }

bool TGasInjectorsTestPage::Connected() const {
  return FLogic.Manager().Connected() && Module().ModuleCompatible();
}

bool TGasInjectorsTestPage::SettingsAction(TSettingsButton Button, bool Perform) {
  if (Button == sbStandard || !Module().CheckMinReleaseVersion("B") || FTest.Running())
    return false;
  if (!Perform) return true;
  const TLongOperation operation(FLogic, "TPageDiagnosticInjsTest.SettingsAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  if (Button == sbWrite) return Module().WriteConfiguration(kTestSettings);
  // The readings are fetched only after the read succeeded, because && stops at the first failure.
  return Module().ReadConfiguration(kTestSettings) && Module().GetGasInjEffTestReadings();
}

void TGasInjectorsTestPage::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState(kTestSettings,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

std::uint8_t TGasInjectorsTestPage::SelectedCylinders() const {
  return Module().GasInjsTestSelectedCylindersMask();
}

TReleaseGate TGasInjectorsTestPage::PageGate() const {
  return FLogic.GasEcuReleaseGate("B", "4.0B");
}

TGasInjectorsTestView TGasInjectorsTestPage::UpdateCyclicValues(std::uint64_t NowMs) {
  // Connected() needs both a manager connection and a compatible ECU, and the test gets the two as
  // one flag.
  return FTest.UpdateCyclicValues(NowMs, Connected());
}

}  // namespace trel
