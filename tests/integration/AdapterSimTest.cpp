// The OBD adapter against the simulator: which modules a connection finds
// with the gas ECU and an adapter, the adapter alone, the first generation,
// and the adapter held by its bootloader; its own traffic with the gas ECU
// blocked after connecting and switched both ways; checksum errors on its
// protocol and the one repeat; trelctl identify and trelctl adapter.

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "SimRig.h"
#include "TrelctlRun.h"
#include "devices/DeviceInfo.h"
#include "devices/adapter/AdapterCommands.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

using json = nlohmann::json;

// A bad device list fails the test through EXPECT but the simulator still starts. The optional
// fault text is handed to the simulator before it starts.
std::unique_ptr<sim::TSimulator> StartDevices(const std::string& Devices,
                                              const std::string& Faults = {}) {
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  std::string error;
  EXPECT_TRUE(sim::ParseDevices(Devices, options.Devices, error)) << error;
  options.Faults = Faults;
  auto simulator = std::make_unique<sim::TSimulator>(options);
  simulator->Start();
  return simulator;
}

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// Control holds a simulator command sent before connecting; the empty string means none. The last
// row holds the adapter in its bootloader. There, no module is compatible, the manager reports
// bootloader mode and the device is incompatible.
TEST(AdapterSim, ConnectionsFindTheDevicesOnTheLine) {
  struct TCase {
    const char* Devices;
    bool AdapterOnly;
    const char* Control;  // before connecting
    bool Trel, Adapter, AdapterV1, Bootloader;
  };
  const TCase cases[] = {
      {"ecu,adapter", false, "", true, true, false, false},
      {"adapter", true, "", false, true, false, false},
      {"ecu,adapterv1", false, "", true, false, true, false},
      {"adapter", true, "adapter mode boot", false, false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Devices) + " " + c.Control);
    auto sim = StartDevices(c.Devices);
    // A non-empty command is recognised by its first character.
    if (c.Control[0]) {
      ASSERT_EQ(sim->Control(c.Control), "OK\n");
    }
    TRig rig;
    if (c.AdapterOnly) rig.Set.SetAdapterStandalone(true);
    rig.Manager.InitPort(sim->PortPath(), true, true);
    EXPECT_EQ(rig.Set.ModuleTrel().ModuleCompatible(), c.Trel);
    EXPECT_EQ(rig.Set.ModuleAdapter().ModuleCompatible(), c.Adapter);
    EXPECT_EQ(rig.Set.ModuleAdapterV1().ModuleCompatible(), c.AdapterV1);
    EXPECT_EQ(rig.Manager.BootloaderMode(), c.Bootloader);
    EXPECT_EQ(rig.Manager.DeviceCompatible(), !c.Bootloader);
    // A found adapter must report firmware release "2.0C" and carry device info data.
    if (c.Adapter) {
      EXPECT_EQ(rig.Set.ModuleAdapter().GetAppFirmwareVersion(foMainVerRelease), "2.0C");
      EXPECT_TRUE(rig.Set.ModuleAdapter().DeviceInfo().HasInfoData());
    }
    if (c.Bootloader) {
      // The bootloader found carries the adapter's application: it updates the adapter.
      EXPECT_EQ(rig.Set.ModuleBootloader().DeviceInfo(), &rig.Set.ModuleAdapter().DeviceInfo());
    }
    rig.Manager.Shutdown();
  }
}

// Once connected beside the gas ECU, the adapter is blocked. Each switch in allow, block, allow
// order must show in the simulator's report and in the state read back with GET_STATE.
TEST(AdapterSim, ItsTrafficIsBlockedBesideTheGasEcuAndSwitchesBothWays) {
  auto sim = StartDevices("ecu,adapter");
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Set.ModuleAdapter().ModuleCompatible());
  EXPECT_TRUE(Contains(sim->Control("adapter"), "internal blocked")) << "blocked once connected";
  TModuleAdapter& adapter = rig.Set.ModuleAdapter();
  // The manager's atomic section stays locked until the test ends, so every adapter call below
  // runs under it.
  const std::lock_guard lock(rig.Manager.AtomicSection());
  for (const bool allow : {true, false, true}) {
    SCOPED_TRACE(allow);
    ASSERT_TRUE(allow ? adapter.AllowInternalCommunication()
                      : adapter.BlockInternalCommunication());
    EXPECT_TRUE(Contains(sim->Control("adapter"), allow ? "internal allowed" : "internal blocked"));
    ASSERT_TRUE(adapter.DoAction(doACT_ADAPTER_GET_STATE));
    EXPECT_EQ(adapter.InternalCommunicationAllowed(), allow);
  }
}

// The faults are armed after connecting, so the connection itself is unaffected. Repeats are
// counted as the change in the session totals. One bad checksum costs one repeat and still gets an
// answer. With two, the single repeat fails too, so GetTest returns false and there is still only
// one repeat.
TEST(AdapterSim, ABadChecksumIsRepeatedOnce) {
  struct TCase {
    const char* Faults;
    bool Answered;
    int Repeats;
  };
  const TCase cases[] = {
      {"badsum@adapter:01#1", true, 1},
      {"badsum@adapter:01#1,badsum@adapter:01#2", false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Faults);
    auto sim = StartDevices("ecu,adapter");
    TRig rig;
    rig.Manager.InitPort(sim->PortPath(), true, true);
    ASSERT_TRUE(rig.Set.ModuleAdapter().ModuleCompatible());
    ASSERT_EQ(sim->Control(std::string("fault ") + c.Faults), "OK\n");
    const int before = rig.Manager.SessionTotals().Repeats;
    const std::lock_guard lock(rig.Manager.AtomicSection());
    EXPECT_EQ(rig.Set.ModuleAdapter().GetTest(true), c.Answered);
    EXPECT_EQ(rig.Manager.SessionTotals().Repeats - before, c.Repeats);
  }
}

// identify must list six modules in this order. Indexes 1, 2 and 3 are Adapter, OBD and AIO. The
// firmware must start with "2.0C".
TEST(AdapterSim, TrelctlListsTheAdapterAndSwitchesItsTraffic) {
  auto sim = StartDevices("ecu,adapter");
  const TRun identify = Trelctl("identify --json --port " + sim->PortPath());
  ASSERT_EQ(identify.Code, 0) << identify.Err;
  const json report = json::parse(identify.Out);
  std::vector<std::string> names;
  for (const auto& module : report["modules"]) names.push_back(module["name"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Trel", "Adapter", "OBD", "AIO", "AdapterV1", "Bootloader"}));
  EXPECT_EQ(report["modules"][1]["compatible"], true);
  EXPECT_EQ(report["modules"][3]["compatible"], false) << "this adapter carries no in/out unit";
  // The adapter's OBD client answers through the adapter's framing.
  EXPECT_EQ(report["modules"][2]["compatible"], true);
  EXPECT_EQ(report["modules"][1]["firmware"].get<std::string>().rfind("2.0C", 0), 0u);

  struct TCase {
    const char* Args;
    int Code;
    const char* State;  // the simulator's afterwards
  };
  // The rows share one simulator, so each starts from the state the previous one left. --no
  // declines with code 7 and stays blocked. The JSON row then sees old "blocked" and reads back
  // "allowed". An unknown word gives code 2 and leaves the block set by the row before.
  const TCase cases[] = {
      {"adapter internal allow --no", 7, "internal blocked"},
      {"adapter internal allow --yes --json", 0, "internal allowed"},
      {"adapter internal block --yes", 0, "internal blocked"},
      {"adapter internal maybe --yes", 2, "internal blocked"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(std::string(c.Args) + " --port " + sim->PortPath());
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_TRUE(Contains(sim->Control("adapter"), c.State));
    if (c.Code == 0 && Contains(c.Args, "--json")) {
      const json object = json::parse(run.Out);
      EXPECT_EQ(object["internal"]["old"], "blocked");
      EXPECT_EQ(object["internal"]["read_back"], "allowed");
    }
  }
  // With the adapter alone, identify finds it without a gas ECU.
  auto alone = StartDevices("adapter");
  const TRun only = Trelctl("identify --adapter-only --json --port " + alone->PortPath());
  ASSERT_EQ(only.Code, 0) << only.Err;
  EXPECT_EQ(json::parse(only.Out)["modules"][1]["compatible"], true);
}

}  // namespace
}  // namespace trel::test
