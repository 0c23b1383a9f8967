// The connection manager without a device: connection states, the pause
// between failed attempts, queued settings writes and the session error
// texts. Time is a fake clock the tests move.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "TempDir.h"
#include "app/core/Common.h"
#include "app/core/Manager.h"
#include "app/core/ModuleSet.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "devices/BaseModule.h"
#include "devices/Versions.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/GlobalUIState.h"

namespace trel {
namespace {

using namespace std::chrono_literals;

// Time comes from Clock, in milliseconds from 1000, which the tests set directly.
class ManagerTest : public ::testing::Test {
 protected:
  ManagerTest() {
    // The clock lambda reads the member on every call, so assigning Clock moves the manager's
    // time.
    Manager.SetClock([this] { return Clock; });
  }
  std::uint32_t Clock = 1000;
  TManager Manager;
};

// ------------------------------------------------------------ states

TEST_F(ManagerTest, OffLineClearsBothConnectedStates) {
  struct TCase {
    const char* Name;
    bool Bootloader;
  };
  // Both cases share one fixture. Leaving off-line at the start of each pass undoes the previous
  // pass's final off-line mode.
  for (const TCase c : {TCase{"application", false}, TCase{"bootloader", true}}) {
    SCOPED_TRACE(c.Name);
    Manager.SetOffLineMode(false);
    if (c.Bootloader)
      Manager.SetBootloaderMode(true);
    else
      Manager.SetDeviceCompatible(true);
    // ASSERT here, because the later checks only mean something if the device counted as connected
    // first.
    ASSERT_TRUE(Manager.Connected());
    Manager.SetOffLineMode(true);
    EXPECT_FALSE(Manager.DeviceCompatible());
    EXPECT_FALSE(Manager.BootloaderMode());
    EXPECT_FALSE(Manager.Connected());
  }
}

// Setting either connected state clears the other, whichever order they are set in.
TEST_F(ManagerTest, ApplicationAndBootloaderExcludeEachOther) {
  Manager.SetBootloaderMode(true);
  Manager.SetDeviceCompatible(true);
  EXPECT_FALSE(Manager.BootloaderMode());
  Manager.SetBootloaderMode(true);
  EXPECT_FALSE(Manager.DeviceCompatible());
}

// The call raises EManagerError with this text, and yet the bootloader mode is kept.
TEST_F(ManagerTest, BootloaderModeWhileOffLineRaisesButIsStored) {
  Manager.SetOffLineMode(true);
  try {
    Manager.SetBootloaderMode(true);
    FAIL() << "no exception";
  } catch (const EManagerError& e) {
    EXPECT_STREQ(e.what(), "Setting BootloaderMode while OffLineMode is enabled");
  }
  EXPECT_TRUE(Manager.BootloaderMode());
}

// Called on another thread, the update only raises a flag. StatusChanged reads the flag and clears
// it. The same call on the test's thread runs OnShowStatusLabels itself.
TEST_F(ManagerTest, StatusChangesOnAWorkerAreFlaggedNotFired) {
  int fired = 0;
  Manager.OnShowStatusLabels = [&] { ++fired; };
  std::thread([&] { Manager.UpdateMainThreadStatus(); }).join();
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(Manager.StatusChanged());
  EXPECT_FALSE(Manager.StatusChanged()) << "read and cleared";
  Manager.UpdateMainThreadStatus();
  EXPECT_EQ(fired, 1);
}

// ------------------------------------------------------ connection sequence

// A sequence started while the user interface writes settings to the device
// would empty the queue and the values under the write: it waits for the
// write, but not longer than a second.
TEST(ManagerSequence, WaitsForASettingsWriteAtMostASecond) {
  {
    SCOPED_TRACE("the write ends within the wait");
    TManager manager;
    manager.SetWritingSettingsToDevice(true);
    // The -1 sentinel shows whether the writer thread reached its read at all.
    int attemptsDuringWrite = -1;
    std::thread writer([&] {
      std::this_thread::sleep_for(300ms);
      // The count is read while the write flag is still set: zero errors means no attempt was made
      // during the write.
      attemptsDuringWrite = manager.InitCommunicationErrorCount();
      manager.SetWritingSettingsToDevice(false);
    });
    // This blocks until the writer clears the flag after 300 ms, well within the wait. With no
    // device, the attempt then fails once.
    manager.InitCommunication(false);
    writer.join();
    EXPECT_EQ(attemptsDuringWrite, 0) << "the sequence ran during the write";
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 1) << "the sequence ran after it";
  }
  {
    SCOPED_TRACE("the write outlasts the wait");
    TManager manager;
    manager.SetWritingSettingsToDevice(true);
    const auto start = std::chrono::steady_clock::now();
    manager.InitCommunication(false);
    // The call returns no earlier than kInitWaitLimit, and still runs its one failing attempt.
    EXPECT_GE(std::chrono::steady_clock::now() - start, TManager::kInitWaitLimit);
    EXPECT_EQ(manager.InitCommunicationErrorCount(), 1);
  }
}

// A logic whose reset for a connection fails.
class TFailingResetLogic : public IManagerLogic {
 public:
  // The UI state is built over the manager's atomic section, so the manager can clear its refresh
  // flag when the reset throws.
  explicit TFailingResetLogic(TManager& Manager) : State(Manager.AtomicSection()) {}
  void ReconfigureModules(const std::string&, bool) override {}
  void ResetValuesForConnection() override { throw std::runtime_error("reset failed"); }
  TGlobalUIState* UIState() override { return &State; }
  TGlobalUIState State;
};

TEST(ManagerSequence, AFailedSequenceStopsRefreshingAllVariables) {
  // Left on, every later copy from the device would overwrite the user's
  // unsent edits.
  TManager manager;
  TFailingResetLogic logic(manager);
  manager.SetLogic(&logic);
  // The reset's exception passes out of InitCommunication unchanged.
  EXPECT_THROW(manager.InitCommunication(true), std::runtime_error);
  // Both the refresh flag and the in-progress flag are cleared, even though the sequence threw.
  EXPECT_FALSE(logic.State.RefreshAllVariables());
  EXPECT_FALSE(manager.InitCommunicationInProgress());
  // Local objects are destroyed in reverse order, so logic dies before manager; the manager is
  // detached from it first.
  manager.SetLogic(nullptr);
}

// ------------------------------------------------ failed attempts and back-off

TEST_F(ManagerTest, FailedAttemptsArePacedAndLeadToOffLine) {
  // No such port exists, so every attempt fails and raises the error count.
  Manager.SetConfiguredPort("/nonexistent/trel-port");
  // Each poll step while nothing is connected may try once, at least 500 ms
  // after the last failure; in between the step returns at once.
  struct TStep {
    std::uint32_t At;
    int Count;
  };
  // Trace: 1000 tries (1). 1010 and 1499 are under 500 ms after that failure. 1500 is exactly 500
  // ms, so it tries (2). 1990 is too early, and 2000 tries (3).
  const TStep steps[] = {{1000, 1}, {1010, 1}, {1499, 1}, {1500, 2}, {1990, 2}, {2000, 3}};
  for (const TStep& s : steps) {
    Clock = s.At;
    Manager.TimerThreadWorkStep();
    EXPECT_EQ(Manager.InitCommunicationErrorCount(), s.Count) << "at " << s.At;
  }
  // Three failures are not yet enough for the fallback to off-line.
  EXPECT_FALSE(Manager.OfflineFallbackDue());
  // Three more attempts, 500 ms apart, bring the count to six, and the fallback is then due.
  for (int i = 0; i < 3; ++i) {
    Clock += 500;
    Manager.TimerThreadWorkStep();
  }
  EXPECT_EQ(Manager.InitCommunicationErrorCount(), 6);
  EXPECT_TRUE(Manager.OfflineFallbackDue());
  // Going off-line clears the due flag and stops any further attempts.
  Manager.SetOffLineMode(true);
  EXPECT_FALSE(Manager.OfflineFallbackDue());
  Clock += 500;
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(Manager.InitCommunicationErrorCount(), 6) << "no attempts while off-line";
}

TEST(ManagerWorker, StopsPromptlyWhileTheDeviceIsMissing) {
  TManager manager;
  manager.SetConfiguredPort("/nonexistent/trel-port");
  manager.StartTimerThread();
  std::this_thread::sleep_for(700ms);
  const auto start = std::chrono::steady_clock::now();
  // StopTimers returning within 400 ms shows that the worker does not sleep through its pause.
  EXPECT_TRUE(manager.StopTimers());
  // The pause after a failed attempt is not slept inside the step.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
  const int attempts = manager.InitCommunicationErrorCount();
  EXPECT_GE(attempts, 1);
  EXPECT_LE(attempts, 3) << "attempts at least 500 ms apart";
}

// ------------------------------------------------------ queued settings writes

class TCountingTarget : public IBaseSettings {
 public:
  // During runs inside the write, so a test can queue another request while a write is in
  // progress.
  void WriteSettings() override {
    ++Writes;
    if (During) During();
  }
  int Writes = 0;
  std::function<void()> During;
};

// Each new request restarts the delay. From the last one at 1400, the write falls due at 1900, so
// 1899 does nothing and 1900 writes exactly once.
TEST_F(ManagerTest, BurstOfRequestsIsWrittenOnce500msAfterTheLast) {
  auto page = std::make_shared<TCountingTarget>();
  Manager.SetDeviceCompatible(true);
  for (std::uint32_t at : {1000u, 1200u, 1400u}) {
    Clock = at;
    Manager.AddPendingSettingsWrite(page);
    Manager.TimerThreadWorkStep();
  }
  EXPECT_TRUE(Manager.GetPendingSettingsWrite());
  Clock = 1899;
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(page->Writes, 0);
  Clock = 1900;
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(page->Writes, 1);
  EXPECT_FALSE(Manager.GetPendingSettingsWrite());
  EXPECT_TRUE(Manager.WritingSettingsFinished());
  Clock = 3000;
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(page->Writes, 1);
}

TEST_F(ManagerTest, RequestDuringAWriteWaitsForTheFrontEndAndTheDelay) {
  auto first = std::make_shared<TCountingTarget>();
  auto second = std::make_shared<TCountingTarget>();
  first->During = [&] { Manager.AddPendingSettingsWrite(second); };
  Manager.SetDeviceCompatible(true);
  Manager.AddPendingSettingsWrite(first);
  Clock = 1500;
  Manager.TimerThreadWorkStep();
  ASSERT_EQ(first->Writes, 1);
  EXPECT_TRUE(Manager.GetPendingSettingsWrite());
  Clock = 2100;
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(second->Writes, 0) << "the front end has not read WritingSettingsFinished";
  EXPECT_TRUE(Manager.WritingSettingsFinished());
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(second->Writes, 1);
}

// Off-line, even a request long past its delay stays queued and is never written.
TEST_F(ManagerTest, NoQueuedWriteWithoutADevice) {
  auto page = std::make_shared<TCountingTarget>();
  Manager.SetOffLineMode(true);
  Manager.AddPendingSettingsWrite(page);
  Clock = 5000;
  Manager.TimerThreadWorkStep();
  EXPECT_EQ(page->Writes, 0);
  EXPECT_TRUE(Manager.GetPendingSettingsWrite());
}

// ------------------------------------------------------------ session errors

TEST(ManagerErrors, AtMostFiveTextsThenACount) {
  struct TCase {
    int Count;
    const char* Expected;
  };
  // Up to five texts are joined by CRLF. Beyond five, a line counts the rest: 7 texts give e1 to
  // e5 and then "(2 more...)".
  const TCase cases[] = {
      {0, ""},
      {1, "e1"},
      {5, "e1\r\ne2\r\ne3\r\ne4\r\ne5"},
      {7, "e1\r\ne2\r\ne3\r\ne4\r\ne5\r\n(2 more...)"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> errors;
    for (int i = 1; i <= c.Count; ++i) errors.push_back("e" + std::to_string(i));
    EXPECT_EQ(TManager::FormatSessionCommandErrors(errors), c.Expected) << c.Count;
  }
}

class ManagerDisplayTest : public ::testing::Test {
 protected:
  // Common is built from Roots(), which uses Tmp; Tmp is declared before Common, so it already
  // exists.
  ManagerDisplayTest() : Common(UI, Shell, Roots()) {}
  TAppFolderRoots Roots() const {
    TAppFolderRoots roots;
    roots.ProgramDir = roots.ProgramFilesDir = Tmp / "prog";
    roots.ProgramName = "trelmorlo";
    return roots;
  }
  test::TTempDir Tmp;
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::No};
  TNullSystemShell Shell;
  TCommon Common;
  TManager Manager;
};

TEST_F(ManagerDisplayTest, NoErrorsAsksNothing) {
  // With no errors, no box is shown and the call returns 1.
  EXPECT_EQ(Manager.DisplaySessionCommandErrors(Common), 1);
  EXPECT_TRUE(UI.Shown().empty());
}

// Seven texts, one repeat and one CRC error are recorded before a single question.
TEST_F(ManagerDisplayTest, ErrorsAreAskedAboutOnceAndCounted) {
  for (int i = 1; i <= 7; ++i) Manager.RegisterSessionCommandError("e" + std::to_string(i));
  Manager.RegisterSessionCommandRepeat();
  Manager.RegisterSessionCommandCrcError();
  EXPECT_TRUE(Manager.GetSessionCommunicationErrorsFound());
  EXPECT_EQ(Manager.DisplaySessionCommandErrors(Common), mrNo);
  ASSERT_EQ(UI.Shown().size(), 1u);
  const std::string& text = UI.Shown()[0].Text;
  EXPECT_NE(text.find("e5\r\n(2 more...)"), std::string::npos) << text;
  EXPECT_EQ(text.find("e6"), std::string::npos);
  // The question empties the error list, so a second call asks nothing and returns 1. The session
  // totals still keep all the counts.
  EXPECT_EQ(Manager.GetSessionCommandErrorsCount(), 0);
  EXPECT_EQ(Manager.DisplaySessionCommandErrors(Common), 1);
  const TSessionTotals totals = Manager.SessionTotals();
  EXPECT_EQ(totals.ErrorTexts, 7);
  EXPECT_EQ(totals.Repeats, 1);
  EXPECT_EQ(totals.CrcErrors, 1);
}

TEST_F(ManagerDisplayTest, ErrorsOfARefusedQuestionAreKeptForLater) {
  Manager.RegisterSessionCommandError("first");
  // Another box of the program is open while the question would be asked.
  UI.OnMessageBox = [&](const TMessageBoxRequest&) {
    // The handler is cleared first, so it does not run again for any box opened inside it.
    UI.OnMessageBox = nullptr;
    Manager.RegisterSessionCommandError("late");
    EXPECT_EQ(Manager.DisplaySessionCommandErrors(Common), mrRefused);
  };
  Common.InformationMessage("busy");
  // A refused question keeps every error, including the one added during the busy box.
  EXPECT_EQ(Manager.SessionCommandErrors(), (std::vector<std::string>{"first", "late"}));
}

// ------------------------------------------------------------- module set

TEST(ModuleSet, ProtocolsAndModulesInTheirFixedOrder) {
  TManager manager;
  // Building the module set registers its modules and protocols with the manager.
  TModuleSet set(manager);
  const auto modules = manager.Modules();
  std::vector<std::string> names;
  for (const TBaseModule* module : modules) names.push_back(module->ModuleName());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Trel", "Adapter", "OBD", "AIO", "AdapterV1", "Bootloader"}));
  // The adapters sit behind the gas ECU, the OBD client and the analog
  // in/out unit behind the adapter and off until a device that carries
  // them answers.
  EXPECT_EQ(modules[1]->Parent(), modules[0]);
  // Indices 2 and 3 are OBD and AIO.
  for (const std::size_t carried : {2u, 3u}) {
    EXPECT_EQ(modules[carried]->Parent(), modules[1]);
    EXPECT_FALSE(modules[carried]->Enabled());
  }
  // AdapterV1 sits directly behind the gas ECU, not behind the adapter.
  EXPECT_EQ(modules[4]->Parent(), modules[0]);
  EXPECT_EQ(set.ModuleAdapter().DeviceInfo().UpgraderFileExtension(), "*.upy");
  // Every protocol entry keeps its listed preamble and reports its statistics to this manager.
  for (const TProtocolEntry& e : kProtocols) {
    SCOPED_TRACE(static_cast<int>(e.Id));
    EXPECT_EQ(set.Protocol(e.Id).PreambPC(), e.PreambPC);
    EXPECT_EQ(set.Protocol(e.Id).SessionStatistics(), &manager);
  }
  EXPECT_EQ(set.Protocol(prTrel).PreambleDetectExtraBytes(), 50);
  // An unknown module name raises EManagerError; a known one reconfigures without raising.
  EXPECT_THROW(set.ReconfigureModules("Nonsense", false), EManagerError);
  EXPECT_NO_THROW(set.ReconfigureModules("Adapter", false));
  // Every module's variables reached the global states.
  EXPECT_GT(manager.InternalDevState().VariableCount(), 0);
  EXPECT_NE(set.GlobalUIState().VariableByName("TrelAppMainVersion"), nullptr);
}

// The window's main timer takes each finished queued write: only then does
// the manager run the next one, and the user's edits count as sent.
TEST(ModuleSet, TheMainTimerLetsTheNextQueuedWriteRun) {
  std::uint32_t clock = 1000;
  TManager manager;
  manager.SetClock([&clock] { return clock; });
  TModuleSet set(manager);
  auto first = std::make_shared<TCountingTarget>();
  auto second = std::make_shared<TCountingTarget>();
  first->During = [&] { manager.AddPendingSettingsWrite(second); };
  manager.SetDeviceCompatible(true);
  // Modified is set here, so the acknowledgement is seen clearing it.
  set.GlobalUIState().SetModified(true);
  EXPECT_FALSE(set.AcknowledgeSettingsWrite()) << "nothing written yet";

  manager.AddPendingSettingsWrite(first);
  clock = 1500;
  manager.TimerThreadWorkStep();
  ASSERT_EQ(first->Writes, 1);
  clock = 2100;
  manager.TimerThreadWorkStep();
  EXPECT_EQ(second->Writes, 0);
  EXPECT_TRUE(set.GlobalUIState().Modified());

  // The acknowledgement takes the finished write, clears Modified and lets the next step write the
  // second request.
  EXPECT_TRUE(set.AcknowledgeSettingsWrite());
  EXPECT_FALSE(set.GlobalUIState().Modified());
  manager.TimerThreadWorkStep();
  EXPECT_EQ(second->Writes, 1);
  EXPECT_TRUE(set.AcknowledgeSettingsWrite());
  // Each finished write is acknowledged once: the second acknowledgement is true, a third is
  // false.
  EXPECT_FALSE(set.AcknowledgeSettingsWrite()) << "each write is taken once";
}

TEST(ModuleSet, TheBootloaderTakesTheRecordOfTheFamilyItCarries) {
  struct TCase {
    int Family;
    int BootMain;
    const char* Pattern;
    bool Adapter;  // the bootloader updates the adapter
  };
  // For a gas ECU family, the boot main version chooses the pattern: 9 gives ux4, 5 gives us4 and
  // 7 gives up4. The adapter family leaves the gas ECU's pattern at up4.
  const TCase cases[] = {
      {pfTrel, 9, "*.ux4", false},
      {pfTrel, 5, "*.us4", false},
      {pfTrel, 7, "*.up4", false},
      {pfAdapter, 9, "*.up4", true},  // the adapter's bootloader leaves the gas ECU's pattern alone
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Family << "/" << c.BootMain);
    TManager manager;
    TModuleSet set(manager);
    // The test hooks set the family and version the bootloader reports, before reconfiguring for
    // it.
    TDevStateBootloader& boot = set.ModuleBootloader().DevStateBootloader();
    boot.TestCompatibleApplicationFamily().SetIntValue(c.Family);
    boot.TestBootMainVersion().SetIntValue(c.BootMain);
    set.ReconfigureModules(TModuleBootloader::kModuleName, false);
    EXPECT_EQ(set.ModuleTrel().DeviceInfo().UpgraderFileExtension(), c.Pattern);
    // The bootloader's DeviceInfo is the same record as the adapter's or the gas ECU's, compared
    // by address.
    EXPECT_EQ(set.ModuleBootloader().DeviceInfo(),
              c.Adapter ? &set.ModuleAdapter().DeviceInfo() : &set.ModuleTrel().DeviceInfo());
  }
}

TEST(ModuleSet, AdapterOnlyTakesTheAdaptersOffTheGasEcu) {
  TManager manager;
  TModuleSet set(manager);
  // Standalone removes the parent from both adapters; switching it off puts them back behind the
  // gas ECU.
  set.SetAdapterStandalone(true);
  EXPECT_EQ(set.ModuleAdapter().Parent(), nullptr);
  EXPECT_EQ(set.ModuleAdapterV1().Parent(), nullptr);
  set.SetAdapterStandalone(false);
  EXPECT_EQ(set.ModuleAdapter().Parent(), &set.ModuleTrel());
  EXPECT_EQ(set.ModuleAdapterV1().Parent(), &set.ModuleTrel());
}

}  // namespace
}  // namespace trel
