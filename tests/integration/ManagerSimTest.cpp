// The connection manager against the simulated gas ECU: identification of
// each firmware generation, bootloader mode, a device that goes away and
// comes back, a port search where only one port answers, devices that answer
// nonsense, and a soak with injected link faults.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

#include "SimRig.h"
#include "app/TempDir.h"
#include "app/core/Common.h"
#include "app/core/IdentifyReport.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/BaseModule.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

const TModuleIdentity* Find(const TIdentifyReport& Report, const std::string& Name) {
  for (const auto& m : Report.Modules)
    if (m.Name == Name) return &m;
  return nullptr;
}

// ----------------------------------------------------------- identification

struct TReleaseCase {
  sim::TRelease Release;
  const char* Firmware;
  const char* MinSoftMinor;  // only from release D on
};

class ConnectTest : public ::testing::TestWithParam<TReleaseCase> {};

TEST_P(ConnectTest, IdentifiesTheGasEcu) {
  const TReleaseCase& c = GetParam();
  auto sim = StartSim(c.Release);
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);

  EXPECT_TRUE(rig.Manager.DeviceCompatible());
  EXPECT_FALSE(rig.Manager.BootloaderMode());
  EXPECT_EQ(rig.Manager.InitCommunicationErrorCount(), 0);
  EXPECT_TRUE(rig.Manager.RefreshCommunicationRequired());
  EXPECT_TRUE(rig.Set.ModuleTrel().PresentInSession());
  // Every answer fitted the layout its release has.
  EXPECT_EQ(rig.Manager.SessionCommandErrors(), std::vector<std::string>{});

  const TIdentifyReport report = BuildIdentifyReport(rig.Set);
  EXPECT_EQ(report.Mode, "application");
  EXPECT_EQ(report.Port, sim->PortPath());
  const TModuleIdentity* trel = Find(report, "Trel");
  ASSERT_NE(trel, nullptr);
  EXPECT_TRUE(trel->Compatible);
  EXPECT_EQ(trel->Firmware, c.Firmware);
  EXPECT_EQ(trel->Serial, "12345-01-0319");
  EXPECT_EQ(trel->Info.at("AppReleaseVersion"), std::string(1, c.Release));
  EXPECT_EQ(trel->Info.at("MinSoftVer_Minor"), c.MinSoftMinor);
  const TModuleIdentity* boot = Find(report, "Bootloader");
  ASSERT_NE(boot, nullptr);
  EXPECT_FALSE(boot->Compatible);
}

INSTANTIATE_TEST_SUITE_P(Releases, ConnectTest,
                         ::testing::Values(TReleaseCase{'A', "4.0A r3", "0"},
                                           TReleaseCase{'E', "4.0E r3", "1"},
                                           TReleaseCase{'K', "4.0K r3", "1"}),
                         [](const auto& info) { return std::string(1, info.param.Release); });

TEST(Bootloader, OnlyTheBootloaderAnswers) {
  auto sim = StartSim('K');
  sim->Control("mode boot");
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);

  EXPECT_TRUE(rig.Manager.BootloaderMode());
  EXPECT_FALSE(rig.Manager.DeviceCompatible());
  EXPECT_TRUE(rig.Manager.Connected());
  EXPECT_TRUE(rig.Manager.SearchBootloaderModeWarning());
  EXPECT_FALSE(rig.Manager.SearchBootloaderModeWarning()) << "read and cleared";
  EXPECT_EQ(rig.Manager.SessionCommandErrors(), std::vector<std::string>{});

  const TIdentifyReport report = BuildIdentifyReport(rig.Set);
  EXPECT_EQ(report.Mode, "bootloader");
  const TModuleIdentity* boot = Find(report, "Bootloader");
  ASSERT_NE(boot, nullptr);
  EXPECT_TRUE(boot->Compatible);
  EXPECT_EQ(boot->Bootloader, "9.6 r0");
  EXPECT_EQ(boot->Serial, "12345-01-0319");
  EXPECT_FALSE(Find(report, "Trel")->Compatible);
  EXPECT_EQ(rig.Set.ModuleTrel().DeviceInfo().UpgraderFileExtension(), "*.ux4");

  // In bootloader mode the poll talks to nobody.
  const auto before = sim->Log().size();
  for (int i = 0; i < 5; ++i) rig.Manager.TimerThreadWorkStep();
  EXPECT_EQ(sim->Log().size(), before);
}

TEST(Bootloader, TheApplicationHandsOverToItsBootloader) {
  auto sim = StartSim('K');
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  {
    std::lock_guard section(rig.Manager.AtomicSection());
    ASSERT_TRUE(rig.Set.ModuleTrel().GoToBootloader());
    rig.Manager.InitCommunication(false);
  }
  EXPECT_TRUE(rig.Manager.BootloaderMode());
  EXPECT_TRUE(rig.Set.ModuleBootloader().ModuleCompatible());
  EXPECT_FALSE(rig.Set.ModuleTrel().ModuleCompatible());
}

TEST(Connect, AFreshConnectionWarnsAboutTheWarrantyAgain) {
  struct TCase {
    const char* Name;
    const char* SimMode;  // null: nothing answers
    bool ShownAfter;
  };
  const TCase cases[] = {
      {"application", "app", false},
      {"bootloader", "boot", false},
      {"nothing answers", nullptr, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = dir / "prog";
    roots.ProgramName = "trelmorlo";
    TPolicyUserInterface ui(TPolicyUserInterface::TPolicy::Yes);
    TNullSystemShell shell;
    TCommon common(ui, shell, roots);
    ASSERT_TRUE(common.WarrantyYesNoQuestion("Write?"));
    ASSERT_TRUE(common.WarrantyWarningShown());

    auto sim = StartSim('K');
    TFakeDevice silent([](const auto&) { return std::vector<std::uint8_t>{}; });
    if (c.SimMode) sim->Control(std::string("mode ") + c.SimMode);
    TRig rig;
    rig.Manager.SetCommon(&common);
    rig.Manager.InitPort(c.SimMode ? sim->PortPath() : silent.Path(), true, true);
    EXPECT_EQ(rig.Manager.Connected(), c.SimMode != nullptr);
    EXPECT_EQ(common.WarrantyWarningShown(), c.ShownAfter);
  }
}

// ------------------------------------------------------ losing the device

TEST(Reconnect, DeviceLostAndBack) {
  TTempDir dir;
  const std::string link = (dir / "ecu").string();
  auto sim = StartSim('K', link);
  TRig rig;
  rig.Manager.InitPort(link, true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  rig.Manager.StartTimerThread();
  ASSERT_TRUE(WaitFor([&] { return sim->Log().size() > 3; }, 2s)) << "the worker polls";

  sim->Stop();
  ASSERT_TRUE(WaitFor([&] { return !rig.Manager.DeviceCompatible(); }, 2s));
  const auto lost = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1200ms);
  // The worker keeps trying, at least 500 ms between attempts, and lets go
  // of the link at once when asked.
  const auto elapsed = std::chrono::steady_clock::now() - lost;
  const int attempts = rig.Manager.InitCommunicationErrorCount();
  EXPECT_GE(attempts, 2);
  EXPECT_LE(attempts, 1 + elapsed / 500ms);
  const auto stopAt = std::chrono::steady_clock::now();
  const bool wasOn = rig.Manager.StopTimers();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 400ms);
  rig.Manager.RestoreTimers(wasOn);

  auto back = StartSim('K', link);
  // The device counts as compatible from its first answer on; the sequence
  // settles the counts when it ends.
  ASSERT_TRUE(WaitFor(
      [&] { return rig.Manager.DeviceCompatible() && !rig.Manager.InitCommunicationInProgress(); },
      3s));
  EXPECT_EQ(rig.Manager.InitCommunicationErrorCount(), 0);
  EXPECT_EQ(rig.Manager.SessionTotals().LostConnections, 1);
  EXPECT_TRUE(WaitFor([&] { return back->Log().size() > 3; }, 2s)) << "polling again";
  rig.Manager.StopTimers();
}

// The program ends while a connection sequence reads everything the ECU
// holds (seconds on a 9600 bit/s line): the sequence stops after the
// exchange it is in instead of reading on.
TEST(Reconnect, ShutdownStopsAConnectionSequenceBetweenTwoExchanges) {
  auto sim = StartSim('K', {}, {}, 9600);
  TRig rig;
  std::thread connecting([&] { rig.Manager.InitPort(sim->PortPath(), true, true); });
  ASSERT_TRUE(WaitFor([&] { return sim->Log().size() >= 4; }, 5s));
  rig.Manager.BeginShutdown();
  const std::size_t atShutdown = sim->Log().size();
  connecting.join();
  EXPECT_LE(sim->Log().size(), atShutdown + 1);
  EXPECT_FALSE(rig.Manager.InitCommunicationInProgress());
}

// The device's port goes away and comes back (a cable pulled and plugged
// in): the attempt is made as soon as the port is there again, not when the
// pause after the last failed attempt is over. The clock stands still, so
// that the pause never ends.
TEST(Reconnect, PortThatComesBackIsTriedAtOnce) {
  TTempDir dir;
  const std::string link = (dir / "ecu").string();
  auto sim = StartSim('K', link);
  TRig rig;
  std::atomic<std::uint32_t> now{1000};
  rig.Manager.SetClock([&now] { return now.load(); });
  rig.Manager.InitPort(link, true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  rig.Manager.StartTimerThread();
  sim->Stop();
  sim.reset();
  ASSERT_TRUE(WaitFor([&] { return rig.Manager.InitCommunicationErrorCount() > 0; }, 2s));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(rig.Manager.InitCommunicationErrorCount(), 1) << "no attempt before the pause ends";

  auto back = StartSim('K', link);
  EXPECT_TRUE(WaitFor([&] { return rig.Manager.DeviceCompatible(); }, 3s));
  rig.Manager.StopTimers();
}

// A reconnection keeps the user's values but never the identity of the
// unit that was there before: another unit may be behind the port now, and
// release gates must not take its predecessor's layouts.
TEST(Reconnect, AnotherUnitDoesNotInheritTheIdentityOfTheFirst) {
  TTempDir dir;
  const std::string link = (dir / "ecu").string();
  auto first = StartSim('K', link);
  TRig rig;
  rig.Manager.InitPort(link, true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  const TDeviceInfo& info = rig.Set.ModuleTrel().DeviceInfo();
  ASSERT_EQ(info.AppReleaseVersion().Formatted(), "K");

  first->Stop();
  // The next unit answers its information read with an error frame.
  auto second = StartSim('E', link, "error@02");
  rig.Manager.Port().Close();
  rig.Manager.InitPort(link, true, false);  // the poll worker's reconnection

  EXPECT_FALSE(info.HasInfoData());
  EXPECT_NE(info.AppReleaseVersion().Formatted(), "K");
  EXPECT_EQ(info.AppMainVersion().IntValue(), 0);
  EXPECT_EQ(info.FullSN(true), "00000-00-0000");
}

// An edit that had not reached the unit when the link went is put back,
// still to be sent, once the same unit answers again; another unit behind
// the cable gets none of it.
TEST(Reconnect, AnEditNotYetSentSurvivesALostLinkToTheSameUnitOnly) {
  struct TWrite : IBaseSettings {
    void WriteSettings() override {}
  };
  for (const bool sameUnit : {true, false}) {
    SCOPED_TRACE(sameUnit ? "the same unit" : "another unit");
    TTempDir dir;
    const std::string link = (dir / "ecu").string();
    auto first = StartSim('K', link);
    TRig rig;
    rig.Manager.InitPort(link, true, true);
    ASSERT_TRUE(rig.Manager.DeviceCompatible());
    TVariable& cylinders = rig.Set.ModuleTrel().UIStateTrel().Var(tvConfigCylindersCount);
    {
      const std::lock_guard vars(TVariable::AtomicSection());
      cylinders.SetIntValue(6);
      cylinders.SetDirty(true);
    }
    rig.Manager.AddPendingSettingsWrite(std::make_shared<TWrite>());

    first->Stop();
    rig.Manager.Port().Close();
    rig.Manager.InitPort(link, true, false);  // the poll worker's attempt: nothing answers
    ASSERT_FALSE(rig.Manager.DeviceCompatible());
    auto back = StartSim('K', link);
    if (!sameUnit) {
      ASSERT_EQ(back->Control("store 02 0 53 0000D432"), "OK\n");  // serial 54322
    }
    rig.Manager.Port().Close();
    rig.Manager.InitPort(link, true, false);
    ASSERT_TRUE(rig.Manager.DeviceCompatible());

    EXPECT_EQ(cylinders.IntValue(), sameUnit ? 6 : 4);
    EXPECT_EQ(cylinders.Dirty(), sameUnit);
    EXPECT_EQ(rig.Manager.GetPendingSettingsWrite(), sameUnit);
  }
}

// -------------------------------------------------------------- port search

TEST(Search, OnlyOneOfSeveralPortsAnswers) {
  auto sim = StartSim('K');
  TFakeDevice silentA([](const auto&) { return std::vector<std::uint8_t>{}; });
  TFakeDevice silentB([](const auto&) { return std::vector<std::uint8_t>{}; });
  TRig rig;
  rig.Manager.SetPortLister([&] {
    return std::vector<std::string>{silentA.Path(), sim->PortPath(), silentB.Path()};
  });
  // The configured port is tried first, the others in listed order.
  rig.Manager.SetConfiguredPort(silentB.Path());
  ASSERT_TRUE(rig.Manager.SearchPortStart(10));
  EXPECT_FALSE(rig.Manager.SearchPortStart(10)) << "one search at a time";
  ASSERT_TRUE(WaitFor([&] { return !rig.Manager.GetSearchPortInProgress(); }, 15s));

  EXPECT_TRUE(rig.Manager.DeviceCompatible());
  EXPECT_EQ(rig.Manager.ConfiguredPort(), sim->PortPath());
  const TSearchPortProgress progress = rig.Manager.SearchPortProgress();
  EXPECT_EQ(progress.Max, 3);
  EXPECT_EQ(progress.Step, 3);
  EXPECT_EQ(progress.Percent(), 100);
  EXPECT_GT(silentA.Requests(), 0);
  EXPECT_GT(silentB.Requests(), 0);
  EXPECT_LT(silentB.FirstRequest(), silentA.FirstRequest()) << "the configured port goes first";
}

TEST(Search, NothingAnswersAndTheConfiguredPortComesBack) {
  TFakeDevice silent([](const auto&) { return std::vector<std::uint8_t>{}; });
  TRig rig;
  rig.Manager.SetPortLister([&] { return std::vector<std::string>{silent.Path()}; });
  rig.Manager.SetConfiguredPort("/dev/trel-configured");
  ASSERT_TRUE(rig.Manager.SearchPortStart(10));
  ASSERT_TRUE(WaitFor([&] { return !rig.Manager.GetSearchPortInProgress(); }, 10s));
  EXPECT_FALSE(rig.Manager.Connected());
  EXPECT_EQ(rig.Manager.ConfiguredPort(), "/dev/trel-configured");
  EXPECT_EQ(rig.Manager.Port().ComDevice(), "/dev/trel-configured");
  EXPECT_EQ(rig.Manager.InitCommunicationErrorCount(), 1);
}

TEST(Search, CancelStopsAfterTheAttemptInProgress) {
  TFakeDevice silent([](const auto&) { return std::vector<std::uint8_t>{}; });
  TRig rig;
  rig.Manager.SetPortLister([&] { return std::vector<std::string>(4, silent.Path()); });
  ASSERT_TRUE(rig.Manager.SearchPortStart(10));
  ASSERT_TRUE(WaitFor([&] { return rig.Manager.SearchPortProgress().Step >= 1; }, 5s));
  rig.Manager.SearchPortStop();
  EXPECT_FALSE(rig.Manager.GetSearchPortInProgress());
  const int step = rig.Manager.SearchPortProgress().Step;
  const int attempts = silent.Requests();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(rig.Manager.SearchPortProgress().Step, step);
  EXPECT_EQ(silent.Requests(), attempts);
  EXPECT_LT(step, 4);
}

// ------------------------------------------------------- nonsense answers

std::vector<std::uint8_t> Noise(std::mt19937& Random, std::size_t Count) {
  std::vector<std::uint8_t> bytes(Count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(Random());
  return bytes;
}

// A well-formed gas ECU frame that echoes the command, with random data.
std::vector<std::uint8_t> RandomFrame(std::mt19937& Random,
                                      const std::vector<std::uint8_t>& Request) {
  if (Request.size() < 3 || Request[0] != 0xC3) return {};
  std::vector<std::uint8_t> frame{0xD3, 0, Request[2]};
  const auto data = Noise(Random, Random() % 80);
  frame.insert(frame.end(), data.begin(), data.end());
  frame[1] = static_cast<std::uint8_t>(frame.size() + 1);
  frame.push_back(Sum8(frame));
  return frame;
}

TEST(Garbage, NonsenseNeverConnects) {
  struct TCase {
    const char* Name;
    std::function<std::vector<std::uint8_t>(std::mt19937&, const std::vector<std::uint8_t>&)> Reply;
  };
  const TCase cases[] = {
      {"noise", [](std::mt19937& r, const auto&) { return Noise(r, 1 + r() % 120); }},
      {"frames of random data", RandomFrame},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::mt19937 random(7);
    TFakeDevice device([&](const auto& request) { return c.Reply(random, request); });
    TRig rig;
    std::uint32_t clock = 0;
    rig.Manager.SetClock([&] { return clock += 600; });
    rig.Manager.InitPort(device.Path(), true, true);
    for (int i = 0; i < 8; ++i) rig.Manager.TimerThreadWorkStep();
    EXPECT_FALSE(rig.Manager.DeviceCompatible());
    EXPECT_FALSE(rig.Manager.BootloaderMode());
    EXPECT_EQ(rig.Manager.InitCommunicationErrorCount(), 9);
    EXPECT_GT(device.Requests(), 8);
  }
}

// --------------------------------------------------------------------- soak

TEST(Soak, FaultsAreCountedAndTheConnectionHolds) {
  // 5 % of the answers carry one of the faults the frame layer can see.
  auto sim = StartSim('K', {}, "badsum:0.01,error:0.01,echo:0.01,silence:0.01,truncate:0.01");
  TRig rig;
  // Silence and truncation cost a time-out each: keep it short.
  rig.Manager.Port().Timeouts().SetReadConstant(50);
  rig.Manager.Port().Timeouts().SetIntervalTimeout(20);
  std::uint32_t clock = 0;
  rig.Manager.SetClock([&] { return clock += 600; });
  rig.Manager.InitPort(sim->PortPath(), true, true);
  for (int i = 0; i < 5 && !rig.Manager.DeviceCompatible(); ++i) rig.Manager.TimerThreadWorkStep();
  ASSERT_TRUE(rig.Manager.DeviceCompatible());

  constexpr int kExchanges = 2000;
  for (int i = 0; i < kExchanges; ++i) rig.Manager.TimerThreadWorkStep();

  std::map<std::string, int> injected;
  int total = 0;
  for (const auto& entry : sim->Log()) {
    std::istringstream notes(entry.Note);
    for (std::string kind; notes >> kind;) ++injected[kind], ++total;
  }
  ASSERT_GT(sim->Log().size(), static_cast<std::size_t>(kExchanges));
  ASSERT_GT(total, kExchanges / 40);

  const TSessionTotals totals = rig.Manager.SessionTotals();
  ::testing::Test::RecordProperty("exchanges", static_cast<int>(sim->Log().size()));
  ::testing::Test::RecordProperty("faults", total);
  ::testing::Test::RecordProperty("repeats", totals.Repeats);
  ::testing::Test::RecordProperty("lost", totals.LostConnections);
  EXPECT_GE(totals.CrcErrors, injected["badsum"]);
  EXPECT_GE(totals.ErrorTexts, injected["error"]);
  // A fault on the first try is repeated; on the repeat too, the device
  // counts as lost and is connected again by the next step, whose attempt
  // (sent once) may meet a fault as well.
  EXPECT_GE(totals.Repeats + totals.LostConnections + totals.FailedAttempts,
            injected["echo"] + injected["silence"] + injected["truncate"] + injected["badsum"]);
  EXPECT_LE(totals.LostConnections, total / 5);
  rig.Manager.TimerThreadWorkStep();
  rig.Manager.TimerThreadWorkStep();
  EXPECT_TRUE(rig.Manager.DeviceCompatible());
}

}  // namespace
}  // namespace trel::test
