// The analog in/out module against the simulated unit on each host: which
// host the module set gives it (the gas ECU's unit first, else the
// adapter's, also for the adapter alone), the live inputs, the settings and
// the threshold tables written and read back in a new session, and the
// recorder's offer with and without the adapter alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlRun.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/VariableRec.h"
#include "devices/aio/ModuleAIO.h"

namespace trel::test {
namespace {

using TAIOHost = TModuleSet::TAIOHost;

// One simulated line: the device list for ParseDevices, which hosts carry the analog unit, whether
// the connection runs in adapter-standalone mode, and the host the module set must pick.
struct TLine {
  const char* Name;
  const char* Devices;
  bool EcuAio, AdapterAio, AdapterOnly;
  TAIOHost Host;
};

// A bad device list throws and stops the test before any simulator starts. The caller owns the
// started simulator through the returned pointer.
std::unique_ptr<sim::TSimulator> StartAioLine(const TLine& Line, sim::TRelease Release = 'K') {
  sim::TSimOptions options = sim::TSimLink::Quiet(Release);
  std::string error;
  if (!sim::ParseDevices(Line.Devices, options.Devices, error)) throw std::invalid_argument(error);
  options.EcuAio = Line.EcuAio;
  options.AdapterAio = Line.AdapterAio;
  auto simulator = std::make_unique<sim::TSimulator>(options);
  simulator->Start();
  return simulator;
}

struct TAIORig : TRig {
  // Standalone mode is set before InitPort so that the connection is made in that mode.
  void Connect(sim::TSimulator& Sim, bool AdapterOnly) {
    if (AdapterOnly) Set.SetAdapterStandalone(true);
    Manager.InitPort(Sim.PortPath(), true, true);
  }
  TModuleAIO& AIO() { return Set.ModuleAIO(); }
  // UI and Dev reach the same index in the module's UI-side and device-side state.
  TVariable& UI(TAIOStateVar Index) { return AIO().UIStateAIO().Var(Index); }
  TVariable& Dev(TAIOStateVar Index) { return AIO().DevStateAIO().Var(Index); }
};

// The fifth row has no unit, so the module must be incompatible. The third shows the gas ECU's
// unit winning when both carry one. Only rows 0, 1 and 3 feed the parameterised tests below.
const TLine kLines[] = {
    {"gas ECU with its unit", "ecu", true, false, false, TAIOHost::GasECU},
    {"adapter's unit beside a gas ECU without one", "ecu,adapter", false, true, false,
     TAIOHost::Adapter},
    {"both carry one: the gas ECU's", "ecu,adapter", true, true, false, TAIOHost::GasECU},
    {"adapter alone", "adapter", false, true, true, TAIOHost::Adapter},
    {"no unit", "ecu,adapter", false, false, false, TAIOHost::None},
};

// Each row starts its own simulator and rig. Every row must finish without session command errors,
// including the row with no unit, where no settings or readings are checked.
TEST(AIOSimHosts, TheModuleSetPutsTheModuleOnTheHostThatCarriesTheUnit) {
  for (const TLine& line : kLines) {
    SCOPED_TRACE(line.Name);
    auto sim = StartAioLine(line);
    TAIORig rig;
    rig.Connect(*sim, line.AdapterOnly);
    EXPECT_EQ(rig.Set.AIOHost(), line.Host);
    EXPECT_EQ(rig.AIO().ModuleCompatible(), line.Host != TAIOHost::None);
    if (line.Host != TAIOHost::None) {
      // The settings came with the connection: the unit's defaults.
      EXPECT_EQ(rig.UI(avOut12vParam1).IntValue(), 50);
      EXPECT_TRUE(rig.AIO().GetReadings());
    }
    EXPECT_TRUE(rig.Manager.SessionCommandErrors().empty());
    rig.Manager.Shutdown();
  }
}

class AIOSim : public ::testing::TestWithParam<TLine> {};

// Input 1 is held at 0.8 V through the control channel before connecting. Input 1 is then typed as
// 0–1 V lambda and only the settings section is written. The reading comes back as 0.80 with the
// rich colour, while disabled input 2 shows dashes.
TEST_P(AIOSim, AHeldInputReadsInItsMode) {
  auto sim = StartAioLine(GetParam());
  ASSERT_EQ(sim->Control("aio input 1 0.8"), "OK\n");
  TAIORig rig;
  rig.Connect(*sim, GetParam().AdapterOnly);
  ASSERT_TRUE(rig.AIO().ModuleCompatible());
  rig.UI(AIOAt(avAnalogInputType, 0)).SetIntValue(AIO_TYPE_IN1_Lambda_0_1V);
  ASSERT_TRUE(rig.AIO().WriteConfig({snAIOSettings}));
  ASSERT_TRUE(rig.AIO().GetReadings());
  EXPECT_DOUBLE_EQ(rig.UI(avRealAnalogInput1).DoubleValue(), 0.8);
  EXPECT_EQ(rig.UI(avRealAnalogInput1).Formatted(), "0.80");
  EXPECT_EQ(rig.UI(avRealAnalogInput1).GetColor(0), kAIOColorRich);
  EXPECT_EQ(rig.UI(avRealAnalogInput2).Formatted(), "-----") << "input 2 is disabled";
  rig.Manager.Shutdown();
}

// The first session lives in its own scope, so its manager is shut down before the second session
// connects to the same simulator and reads everything back.
TEST_P(AIOSim, SettingsAndTablesComeBackInTheNextSession) {
  auto sim = StartAioLine(GetParam());
  {
    TAIORig rig;
    rig.Connect(*sim, GetParam().AdapterOnly);
    ASSERT_TRUE(rig.AIO().ModuleCompatible());
    rig.UI(AIOAt(avAnalogInputType, 1)).SetIntValue(AIO_TYPE_IN1_Lambda_0_5V);
    rig.UI(avLam2EmulationType).SetIntValue(aioEmuLinear);
    rig.UI(avLam2EmuModelPoints_1_Y).SetDoubleValue(3.1);
    rig.UI(avOut12vType).SetIntValue(2);
    rig.UI(avPanelLambdaInput).SetIntValue(3);
    ASSERT_TRUE(rig.AIO().WriteConfig({snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation}));
    // These two values are set after WriteConfig, so the second session finds them only if
    // WriteLam2EmuRect wrote them.
    rig.UI(AIOThreshold(2, 3, 11)).SetDoubleValue(0.72);
    rig.UI(AIOAt(avLam2EmuRectRpmRange, 0)).SetDoubleValue(700);
    // The tables need a gas ECU of release F or later on the line.
    const bool tables = !GetParam().AdapterOnly;
    EXPECT_EQ(rig.AIO().WriteLam2EmuRect(), tables);
    EXPECT_TRUE(rig.Manager.SessionCommandErrors().empty());
    rig.Manager.Shutdown();
  }
  TAIORig again;
  again.Connect(*sim, GetParam().AdapterOnly);
  ASSERT_TRUE(again.AIO().ModuleCompatible());
  EXPECT_EQ(again.UI(AIOAt(avAnalogInputType, 1)).IntValue(), AIO_TYPE_IN1_Lambda_0_5V);
  EXPECT_EQ(again.UI(avLam2EmulationType).IntValue(), aioEmuLinear);
  // Point 0 X and point 1 X were never set in the first session. Point 1 Y was written as 3.1.
  EXPECT_DOUBLE_EQ(again.UI(avLam2EmuModelPoints_0_X).DoubleValue(), 0);
  EXPECT_DOUBLE_EQ(again.UI(avLam2EmuModelPoints_1_X).DoubleValue(), 2.5);
  EXPECT_DOUBLE_EQ(again.UI(avLam2EmuModelPoints_1_Y).DoubleValue(), 3.1);
  EXPECT_EQ(again.UI(avOut12vType).IntValue(), 2);
  // Writing 3 to avPanelLambdaInput shows up as 1 in this UI-only variable.
  EXPECT_EQ(again.AIO().UIStateAIO().UIVar(auLocalPanelLambdaInputActive).IntValue(), 1);
  if (!GetParam().AdapterOnly) {
    EXPECT_DOUBLE_EQ(again.UI(AIOThreshold(2, 3, 11)).DoubleValue(), 0.72);
    EXPECT_DOUBLE_EQ(again.UI(AIOAt(avLam2EmuRectRpmRange, 0)).DoubleValue(), 700);
    // Table 1 at the same place keeps 0.5, so writing table 2 did not spill into it.
    EXPECT_DOUBLE_EQ(again.UI(AIOThreshold(1, 3, 11)).DoubleValue(), 0.5) << "table 1 untouched";
  }
  again.Manager.Shutdown();
}

// The gas ECU and the adapter beside it each offer 7 In/Out variables, and the adapter alone
// offers none. Analog output 1 is not recordable on any host.
TEST_P(AIOSim, RecorderOffersTheVoltagesExceptForTheAdapterAlone) {
  auto sim = StartAioLine(GetParam());
  TAIORig rig;
  rig.Connect(*sim, GetParam().AdapterOnly);
  TVariableRecList offered;
  rig.Manager.AddRecorderVariables(offered);
  int inOut = 0;
  for (std::size_t i = 0; i < offered.Count(); ++i)
    if (offered[i].Category == "In/Out") ++inOut;
  EXPECT_EQ(inOut, GetParam().AdapterOnly ? 0 : 7);
  EXPECT_FALSE(rig.Manager.IsVariableRecordable(rig.UI(avRealAnalogOutput1)));
  rig.Manager.Shutdown();
}

// Before settings are written or firmware is sent, the unit's PWM output
// stops, as the gas ECU goes to petrol.
TEST(AIOSimNeutral, TheNeutralStateStopsThePwmOutput) {
  // Row 0 puts the unit on the gas ECU. A full TLogic is built here instead of a TRig because
  // SetNeutralDeviceState belongs to the logic.
  auto sim = StartAioLine(kLines[0]);
  TTempDir dir;
  TPolicyUserInterface ui;
  TNullSystemShell shell;
  TCommon common{ui, shell, ProgramRootsIn(dir.Path())};
  TManager manager;
  ShortTimeouts(manager);
  TLogic logic{manager, common};
  logic.InitPort(sim->PortPath(), true, true);
  TModuleAIO& aio = logic.Modules().ModuleAIO();
  ASSERT_TRUE(aio.ModuleCompatible());
  ASSERT_TRUE(aio.DoAction(doACT_AIO_START_XGATE_PWM_DUTY));
  // The simulator's aio report must show the PWM running before the neutral state is set, so the
  // later " pwm 0 " proves a change.
  ASSERT_TRUE(Contains(sim->Control("aio"), " pwm 1 ")) << sim->Control("aio");
  logic.SetNeutralDeviceState();
  EXPECT_TRUE(Contains(sim->Control("aio"), " pwm 0 ")) << sim->Control("aio");
  manager.Shutdown();
}

// Names are chosen by index because the rows' names hold spaces and colons, which test names
// cannot. The default case is index 2, which is kLines[3], the adapter alone.
INSTANTIATE_TEST_SUITE_P(Hosts, AIOSim, ::testing::Values(kLines[0], kLines[1], kLines[3]),
                         [](const auto& Info) {
                           switch (Info.index) {
                             case 0:
                               return std::string("GasEcu");
                             case 1:
                               return std::string("AdapterBesideTheGasEcu");
                             default:
                               return std::string("AdapterAlone");
                           }
                         });

}  // namespace
}  // namespace trel::test
