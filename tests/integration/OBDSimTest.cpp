// The OBD client against the simulator, on each of its hosts: the module
// set puts it on the adapter or on a gas ECU that carries it, with that
// host's framing; a protocol search, a connection, live readings of the
// simulated car and a disconnection; the connection resumed after the car
// stopped answering; the worker's polls on the shared line; and the
// settings a host's release has no place for left out of settings files.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "SimRig.h"
#include "devices/VariableRec.h"
#include "devices/adapter/AdapterCommands.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDConnectionStatus.h"

namespace trel::test {
namespace {

struct THostCase {
  const char* Name;
  const char* Devices;
  bool EcuObd;
  bool AdapterOnly;
  TOBDHost Host;
  TProtocolId Framing;
};

const THostCase kHosts[] = {
    {"adapter beside the gas ECU", "ecu,adapter", false, false, TOBDHost::Adapter, prOBDcrc16},
    {"adapter alone", "adapter", false, true, TOBDHost::Adapter, prOBDcrc16},
    {"gas ECU with its own client", "ecu", true, false, TOBDHost::GasECU, prOBDcrc8},
};

class OBDSim : public ::testing::TestWithParam<THostCase> {
 protected:
  void SetUp() override {
    Sim = StartLine(GetParam().Devices, 'K', GetParam().EcuObd);
    if (GetParam().AdapterOnly) Rig.Set.SetAdapterStandalone(true);
    Rig.Manager.InitPort(Sim->PortPath(), true, true);
  }
  void TearDown() override { Rig.Manager.Shutdown(); }

  TModuleOBD& OBD() { return Rig.Set.ModuleOBD(); }
  TUIStateOBD& UI() { return OBD().UIStateOBD(); }
  int Status() { return UI().UIVar(ouOBDConnectionStatus).IntValue(); }
  int Main() { return UI().Var(ovOBDactionMain).IntValue(); }
  // The car's clock moved on, then one readings answer.
  void After(const char* Seconds) {
    ASSERT_EQ(Sim->Control(std::string("advance ") + Seconds), "OK\n");
    ASSERT_TRUE(OBD().GetReadings());
  }
  void Connect() {
    ASSERT_TRUE(OBD().DoAction(doACT_OBD_DETECT_PROTOCOL));
    After("3");
    ASSERT_TRUE(OBD().DoAction(doACT_OBD_CONNECT));
    After("3");
    ASSERT_TRUE(OBD().GetExtdReadings());
  }

  std::unique_ptr<sim::TSimulator> Sim;
  TRig Rig;
};

TEST_P(OBDSim, TheClientJoinsOnItsHostWithTheHostsFraming) {
  EXPECT_TRUE(OBD().ModuleCompatible());
  EXPECT_EQ(OBD().Host(), GetParam().Host);
  EXPECT_EQ(OBD().Protocol(), &Rig.Set.Protocol(GetParam().Framing));
  const TBaseModule* host = GetParam().Host == TOBDHost::GasECU
                                ? static_cast<TBaseModule*>(&Rig.Set.ModuleTrel())
                                : static_cast<TBaseModule*>(&Rig.Set.ModuleAdapter());
  EXPECT_EQ(OBD().Parent(), host);
  // The connection read the client's state and settings: idle, not connected.
  EXPECT_EQ(Main(), 1);
  EXPECT_EQ(Status(), obdconn_DISCONNECTED);
  EXPECT_EQ(UI().Var(ovOBDConfig_1_EE).IntValue(), 8);
  EXPECT_TRUE(OBD().MemOBDClearRequired());
  EXPECT_FALSE(OBD().MemOBDClearRequired()) << "reading it clears it";
  EXPECT_TRUE(Rig.Manager.SessionCommandErrors().empty());
  // The recorder is offered the car's readings under "OBD".
  TVariableRecList offered;
  Rig.Manager.AddRecorderVariables(offered);
  bool rpm = false;
  for (std::size_t i = 0; i < offered.Count(); ++i)
    if (offered[i].Source == &UI().Var(ovOBDRPM)) rpm = offered[i].Category == "OBD";
  EXPECT_TRUE(rpm);
}

TEST(OBDSimRecorder, AGasEcuWithoutTheClientOffersNoOBDReadings) {
  auto sim = StartSim('K');
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  EXPECT_FALSE(rig.Set.ModuleOBD().ModuleCompatible());
  TVariableRecList offered;
  rig.Manager.AddRecorderVariables(offered);
  ASSERT_GT(offered.Count(), 0u);
  for (std::size_t i = 0; i < offered.Count(); ++i) EXPECT_NE(offered[i].Category, "OBD");
  rig.Manager.Shutdown();
}

TEST_P(OBDSim, SearchConnectReadAndDisconnect) {
  bool offered = false;
  UI().SetOnOBDConnectInvokeLater([&] { offered = true; });
  ASSERT_TRUE(OBD().DoAction(doACT_OBD_DETECT_PROTOCOL));
  EXPECT_TRUE(OBD().ProtocolDetectionStarted());
  After("0.2");
  EXPECT_EQ(Status(), obdconn_DETECTING_WAIT);
  After("3");
  // The car speaks protocol 4: taken as the one to connect with, and offered.
  EXPECT_EQ(UI().Var(ovOBDactionDetect).IntValue(), 8);
  EXPECT_EQ(UI().Var(ovOBDProtocol_EE).IntValue(), 4);
  EXPECT_TRUE(offered);
  EXPECT_EQ(UI().Var(ovOBDRPM).Formatted(), "-----") << "not connected yet";

  ASSERT_TRUE(OBD().DoAction(doACT_OBD_CONNECT));
  After("0.2");
  EXPECT_EQ(Status(), obdconn_CONNECTING_WAIT);
  After("3");
  EXPECT_TRUE(UI().SystemConnected());
  EXPECT_EQ(Status(), obdconn_HIDDEN);
  EXPECT_EQ(UI().Var(ovOBDactualProtocol).Formatted(), "CAN_11_500k");
  // Live values of the car, shown by the display rule.
  EXPECT_GT(UI().Var(ovOBDRPM).DoubleValue(), 0);
  EXPECT_NE(UI().Var(ovOBDRPM).Formatted(), "-----");
  // Supported by the car but not asked for (the standard allow masks): not
  // shown, until the fitter ticks "Read from OBD" and the masks are written.
  ASSERT_TRUE(OBD().GetExtdReadings());
  for (TOBDStateVar reading : {ovOBDCoolantTemp, ovOBDRunTimeSinceEngineStart})
    EXPECT_EQ(UI().Var(reading).Formatted(), "-----");
  UI().GetUI<ouOBD_alw_readEngineCoolantTemperature>().SetIntValue(1);
  UI().GetUI<ouOBD_alw_readRunTimeSinceEngineStart>().SetIntValue(1);
  ASSERT_TRUE(OBD().WriteConfig({snOBDAllows}));
  ASSERT_TRUE(OBD().GetReadings());
  ASSERT_TRUE(OBD().GetExtdReadings());
  for (TOBDStateVar reading : {ovOBDCoolantTemp, ovOBDRunTimeSinceEngineStart})
    EXPECT_NE(UI().Var(reading).Formatted(), "-----");

  ASSERT_TRUE(OBD().DoAction(doACT_OBD_DISCONNECT));
  ASSERT_TRUE(OBD().GetReadings());
  EXPECT_EQ(Status(), obdconn_DISCONNECTING);
  After("1");
  EXPECT_EQ(Status(), obdconn_DISCONNECTED);
  EXPECT_EQ(UI().Var(ovOBDRPM).Formatted(), "-----");
  EXPECT_TRUE(Rig.Manager.SessionCommandErrors().empty());
}

TEST_P(OBDSim, ACarThatStopsAnsweringIsConnectedAgain) {
  Connect();
  ASSERT_TRUE(UI().SystemConnected());
  OBD().MemOBDClearRequired();
  int refreshes = 0;
  OBD().SetRecorderRefreshRequest([&] { ++refreshes; });
  ASSERT_EQ(Sim->Control("obd fail"), "OK\n");
  After("2");
  EXPECT_EQ(Status(), obdconn_DELAY_CONNECT);
  ASSERT_EQ(Sim->Control("obd ok"), "OK\n");
  // Delayed connect ends after 5 s, a new attempt connects; the worker's
  // step sees the connection resumed in its own readings answer.
  bool resumed = false;
  for (int i = 0; i < 12 && !resumed; ++i) {
    ASSERT_EQ(Sim->Control("advance 1"), "OK\n");
    OBD().TimerThreadWorkStep();
    resumed = refreshes > 0;
  }
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(UI().SystemConnected());
  EXPECT_TRUE(OBD().MemOBDClearRequired());
}

INSTANTIATE_TEST_SUITE_P(Hosts, OBDSim, ::testing::ValuesIn(kHosts), [](const auto& Info) {
  std::string name = Info.param.Name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// The worker polls the client; beside a gas ECU of release C or later every
// poll goes between the adapter's allow and block, so the adapter's own
// traffic never meets the program's exchanges with the gas ECU.
TEST(OBDSimPoll, TheWorkerPollsTheClientBetweenTheAdaptersAllowAndBlock) {
  auto sim = StartLine(kHosts[0].Devices);
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Set.ModuleOBD().ModuleCompatible());
  const std::size_t logged = sim->Log().size();
  rig.Manager.StartTimerThread();
  ASSERT_TRUE(WaitFor(
      [&] {
        int polls = 0;
        const auto log = sim->Log();
        for (std::size_t i = logged; i < log.size(); ++i)
          if (log[i].Request.size() > 2 && log[i].Request[2] == 0xB1) ++polls;
        return polls >= 3;
      },
      5s));
  rig.Manager.Shutdown();
  const auto log = sim->Log();
  // The adapter's framing and its action command.
  const auto action = [](const sim::TLogEntry& E, std::uint8_t Code) {
    return E.Request.size() > 3 && E.Request[0] == 0xC4 && E.Request[2] == cmdAdapterDoAction &&
           E.Request[3] == Code;
  };
  bool open = false;
  for (std::size_t i = logged; i < log.size(); ++i) {
    const sim::TLogEntry& e = log[i];
    if (action(e, doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU)) open = true;
    if (action(e, doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU)) open = false;
    const bool obdPoll = e.Request.size() > 2 && e.Request[0] == 0xC4 &&
                         (e.Request[2] == 0xB1 || e.Request[2] == 0xB6);
    const bool gasEcu = e.Request.size() > 2 && e.Request[0] == 0xC3;
    if (obdPoll) {
      EXPECT_TRUE(open) << "an OBD poll outside the adapter's allow, exchange " << i;
    }
    if (gasEcu) {
      EXPECT_FALSE(open) << "a gas ECU exchange while the adapter talks, exchange " << i;
    }
  }
  EXPECT_NE(sim->Control("adapter").find("internal blocked"), std::string::npos);
}

}  // namespace
}  // namespace trel::test
