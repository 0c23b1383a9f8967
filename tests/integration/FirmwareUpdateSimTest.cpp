// The firmware update against the simulated gas ECU and its bootloader:
// whole updates at both speeds that leave exactly the file's data area in
// the device and bring it back with the new version, a rejected block sent
// again, a link lost during the transfer and the update run once more from
// the bootloader, and the refusals that must not erase anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/procedures/FirmwareUpdate.h"
#include "core/UpdateImage.h"
#include "devices/DeviceInfo.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/bootloader/UpdateFile.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

using namespace std::chrono_literals;

using TBytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, so a
// failed flash dump compares unequal to any non-empty data area.
TBytes ReadAll(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

// Members are built in declaration order, and Logic and Update take references to the ones
// declared above them. Sim is declared before Manager and Logic, so it is destroyed after them and
// the simulated line outlives the logic's teardown.
class FirmwareUpdateTest : public ::testing::Test {
 protected:
  // The hook records the GasEcu flag of every OnAfter call and leaves Answer as it is. A
  // successful gas ECU update must leave exactly one true here, and a failure or an adapter-only
  // update must leave none.
  FirmwareUpdateTest() {
    ShortTimeouts(Manager);
    Update.Hooks.OnAfter = [this](bool GasEcu, int& Answer) {
      AfterHookCalls.push_back(GasEcu);
      (void)Answer;
    };
  }

  // Replaces any earlier simulator with a fresh one at release K, so its request log starts empty.
  // The ASSERT only leaves this helper, not the calling test.
  void Connect(const std::string& Faults = {}) {
    Sim = StartSim('K', {}, Faults);
    Logic.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
  }

  // An update file for the simulated device, checked off-line for its form.
  TUpdateFile Checked(const sim::TUpdateFileOptions& Options, const std::string& Name = "new.ux4") {
    // Each call writes over the same name in the temporary folder unless Name differs.
    const std::filesystem::path path = Dir.Path() / Name;
    const TBytes bytes = sim::BuildUpdateFile(Options);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    TUpdateFile file(path.string());
    TUpdateFileContext context;
    context.OffLine = false;
    context.BootMainVersion = Options.Bootloader;
    std::string error;
    // The off-line check is given the bootloader version the file was built for, so a file meant
    // for another device still passes here. The device refusal is left for Perform to make, as
    // RefusalsEraseNothing expects. A failed check is only recorded, and the file is still
    // returned.
    EXPECT_TRUE(TUpdateFileCheck(context).Check(file, error, true)) << error;
    return file;
  }

  // Drives the procedure as the page's timer does.
  void RunToEnd() {
    // Stops after at most 1200 ticks of kTickInterval each. A procedure still running then fails
    // the assertion below, so every test's transfer must end within that bound.
    for (int i = 0; i < 1200 && Update.Running(); ++i) {
      std::this_thread::sleep_for(TFirmwareUpdate::kTickInterval);
      Update.Tick();
    }
    ASSERT_FALSE(Update.Running());
  }

  TBytes Flash() {
    const std::filesystem::path dump = Dir.Path() / "flash.bin";
    // The simulator writes its flash to a file, and the test compares those bytes with the update
    // file.
    EXPECT_EQ(Sim->Control("flashdump " + dump.string()), "OK\n");
    return ReadAll(dump);
  }
  static TBytes DataArea(const TUpdateFile& File) {
    // The last kUpdateInfoSize bytes of the image are left out, because the device is expected to
    // hold only the data area that precedes them.
    return TBytes(File.Image().begin(), File.Image().end() - kUpdateInfoSize);
  }
  // Counts logged requests whose first byte is 0xBE and whose third byte is Command. The tests'
  // messages use 5 for a block, 24 for a speed change and 6 for an erase. The size check keeps
  // frames shorter than three bytes from being indexed.
  int Requests(std::uint8_t Command) const {
    int count = 0;
    for (const auto& entry : Sim->Log())
      if (entry.Request.size() > 2 && entry.Request[0] == 0xBE && entry.Request[2] == Command)
        ++count;
    return count;
  }
  std::string AppVersion() const {
    return Logic.Modules().ModuleTrel().DeviceInfo().MainModule().GetAppFirmwareVersion(foFull);
  }
  bool Shown(std::string_view Text) const {
    for (const TMessageBoxRequest& box : UI.Shown())
      if (box.Text.find(Text) != std::string::npos) return true;
    return false;
  }

  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  // With the Yes policy, every question the procedure asks is answered yes until a test sets
  // another policy.
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  std::unique_ptr<sim::TSimulator> Sim;
  TManager Manager;
  TLogic Logic{Manager, Common};
  TFirmwareUpdate Update{Logic, Common};
  std::vector<bool> AfterHookCalls;
};

TEST_F(FirmwareUpdateTest, UpdatesAtEitherSpeedAndComesBackWithTheNewVersion) {
  struct TCase {
    bool Fast;
    const char* Firmware;
  };
  // Each speed gets its own simulator and firmware text, so the version read back proves that this
  // run's file was written.
  for (const TCase c : {TCase{false, "4.0K r4"}, TCase{true, "4.0K r7"}}) {
    SCOPED_TRACE(c.Fast ? "fast" : "normal");
    Connect();
    sim::TUpdateFileOptions options;
    ASSERT_TRUE(sim::ParseFirmwareText(c.Firmware, options));
    options.Blocks = 40;
    const TUpdateFile file = Checked(options);
    std::vector<TFirmwareUpdateProgress> seen;
    Update.OnProgress = [&](const TFirmwareUpdateProgress& P) { seen.push_back(P); };
    AfterHookCalls.clear();
    UI.ClearShown();

    ASSERT_TRUE(Update.Perform(file, c.Fast)) << Update.Message();
    RunToEnd();
    EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Succeeded) << Update.Message();
    EXPECT_EQ(Flash(), DataArea(file)) << "the device holds exactly the file's data area";
    // 40 blocks with no rejection means exactly 40 block frames.
    EXPECT_EQ(Requests(5), 40) << "one frame per block";
    // A fast update switches the speed twice, once up and once back down, and a normal one never
    // switches.
    EXPECT_EQ(Requests(24), c.Fast ? 2 : 0) << "up for the transfer, down after it";
    EXPECT_EQ(Manager.Port().BaudRate(), comBR9600) << "back at the safe speed";
    EXPECT_TRUE(Manager.DeviceCompatible());
    EXPECT_EQ(AppVersion(), c.Firmware);
    EXPECT_EQ(AfterHookCalls, std::vector<bool>{true});
    EXPECT_TRUE(Shown("Update finished successfully."));
    EXPECT_TRUE(Shown(c.Fast ? "[Communication speed: 38400]" : "[Communication speed: 9600]"));
    // Progress runs from nothing sent to every block, never beyond.
    ASSERT_FALSE(seen.empty());
    int last = 0;
    bool transferring = false;
    // Any report must keep BlocksSent within BlocksTotal. Only Transferring reports must not go
    // backwards, because other stages may report their own counts.
    for (const TFirmwareUpdateProgress& p : seen) {
      EXPECT_LE(p.BlocksSent, p.BlocksTotal);
      if (p.Stage != TUpdateStage::Transferring) continue;
      transferring = true;
      EXPECT_GE(p.BlocksSent, last);
      last = p.BlocksSent;
    }
    EXPECT_TRUE(transferring);
    EXPECT_FALSE(Manager.TimerThread().Enabled() && Manager.BootloaderMode());
    // Dropping the simulator here lets the next case's Connect start with an empty log.
    Sim.reset();
  }
}

TEST_F(FirmwareUpdateTest, ARejectedBlockGoesAgain) {
  Connect();
  // The simulator rejects three blocks, and each rejected block must be sent again.
  ASSERT_EQ(Sim->Control("bootreject 3"), "OK\n");
  sim::TUpdateFileOptions options;
  options.Blocks = 12;
  const TUpdateFile file = Checked(options);
  ASSERT_TRUE(Update.Perform(file, false));
  RunToEnd();
  EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Succeeded) << Update.Message();
  EXPECT_EQ(Update.Progress().RejectionsTotal, 3);
  // 12 blocks plus the 3 rejected tries give 15 block frames.
  EXPECT_EQ(Requests(5), 15);
  EXPECT_EQ(Flash(), DataArea(file));
}

// A line that damages answers now and then: the block whose answer was
// lost goes again, the bootloader writes it once, and the update completes
// with exactly the file's data area in the device. (The faults hit the
// block answers only: every other command has the protocol's own repeat.)
TEST_F(FirmwareUpdateTest, CompletesOnALineThatDamagesAnswers) {
  struct TCase {
    const char* Faults;
    bool Fast;
  };
  // 150 blocks make it likely that at least one answer is damaged at these rates, and the test
  // below needs at least one.
  const TCase cases[] = {
      {"badsum:0.01@boot:05", false},
      {"badsum:0.03@boot:05", false},
      {"truncate:0.03@boot:05", false},
      {"badsum:0.03@boot:05", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Faults) + (c.Fast ? " fast" : ""));
    Connect(c.Faults);
    sim::TUpdateFileOptions options;
    options.Revision = 7;
    options.Blocks = 150;
    const TUpdateFile file = Checked(options);
    ASSERT_TRUE(Update.Perform(file, c.Fast)) << Update.Message();
    RunToEnd();
    EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Succeeded) << Update.Message();
    EXPECT_GT(Update.Progress().LostAnswers, 0) << "the line lost no answer: nothing tried";
    // The count of block frames is the file's blocks plus one resend for each lost answer. For
    // example, 4 lost answers give 154 frames.
    EXPECT_EQ(Requests(5), 150 + Update.Progress().LostAnswers) << "each lost one sent again";
    EXPECT_EQ(Flash(), DataArea(file)) << "every block written once";
    EXPECT_EQ(AppVersion(), "4.0K r7");
    Sim.reset();
  }
}

// A block whose answers stay lost ends the transfer: the device is found
// again in its bootloader at the safe speed, where the update runs once
// more, at either speed.
TEST_F(FirmwareUpdateTest, ALostLinkLeavesTheBootloaderAndTheUpdateRunsAgain) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    // Every try of the sixth block goes unanswered.
    std::string faults;
    // Joins one comma-separated entry per try, starting at the sixth block frame and running for
    // kUpdateBlockExchanges frames. If that constant were 3, the entries would end in #6, #7 and
    // #8.
    for (int n = 6; n < 6 + kUpdateBlockExchanges; ++n)
      faults += (faults.empty() ? "" : ",") + std::string("silence@boot:05#") + std::to_string(n);
    Connect(faults);
    AfterHookCalls.clear();
    sim::TUpdateFileOptions options;
    options.Revision = 9;
    options.Blocks = 20;
    const TUpdateFile file = Checked(options);
    ASSERT_TRUE(Update.Perform(file, fast));
    RunToEnd();
    EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Failed);
    EXPECT_EQ(Update.Message(), "Error while sending new program to ECU");
    // Five blocks are answered, and the sixth is tried kUpdateBlockExchanges times before the
    // transfer ends.
    EXPECT_EQ(Requests(5), 5 + kUpdateBlockExchanges);
    EXPECT_TRUE(AfterHookCalls.empty()) << "no settings are restored after a failure";
    // The new connection finds the bootloader holding the device.
    EXPECT_TRUE(Manager.BootloaderMode()) << Sim->Control("boot") << Sim->Control("log");
    EXPECT_EQ(Manager.Port().BaudRate(), comBR9600);

    // The same procedure object and file are used again while the simulator keeps its log and its
    // bootloader state. This second run starts from bootloader mode rather than from the
    // application.
    ASSERT_TRUE(Update.Perform(file, fast)) << Update.Message();
    RunToEnd();
    EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Succeeded) << Update.Message();
    EXPECT_EQ(Flash(), DataArea(file));
    EXPECT_EQ(AppVersion(), "4.0K r9");
    Sim.reset();
  }
}

TEST_F(FirmwareUpdateTest, CancelledTransferLeavesTheBootloader) {
  Connect();
  sim::TUpdateFileOptions options;
  // 3000 blocks ensure the transfer cannot finish before the first progress report cancels it.
  options.Blocks = 3000;
  const TUpdateFile file = Checked(options);
  // Cancels at the first report that shows a block sent, from inside the progress callback.
  Update.OnProgress = [this](const TFirmwareUpdateProgress& P) {
    if (P.Stage == TUpdateStage::Transferring && P.BlocksSent > 0) Update.Cancel();
  };
  ASSERT_TRUE(Update.Perform(file, false));
  RunToEnd();
  EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Cancelled);
  EXPECT_EQ(Update.Message(), "Update cancelled");
  EXPECT_LT(Requests(5), 3000);
  EXPECT_TRUE(AfterHookCalls.empty());
  EXPECT_TRUE(Manager.BootloaderMode()) << "found again by the new connection";
}

TEST_F(FirmwareUpdateTest, TheAdapterAloneIsUpdatedThroughItsOwnBootloader) {
  sim::TSimOptions options = sim::TSimLink::Quiet('K');
  std::string error;
  ASSERT_TRUE(sim::ParseDevices("adapter", options.Devices, error)) << error;
  // The simulator carries only the adapter, and the adapter is switched to standalone before the
  // port opens.
  Sim = std::make_unique<sim::TSimulator>(options);
  Sim->Start();
  Logic.SetAdapterStandalone(true);
  Logic.InitPort(Sim->PortPath(), true, true);
  ASSERT_TRUE(Manager.DeviceCompatible());
  TModuleAdapter& adapter = Logic.Modules().ModuleAdapter();
  ASSERT_TRUE(adapter.ModuleCompatible());
  ASSERT_FALSE(Update.GasEcuTarget());

  sim::TUpdateFileOptions file;
  file.Device = 98;
  // The file is built for the adapter's own bootloader version, as the adapter reports it, so both
  // checks accept it.
  file.Bootloader = static_cast<std::uint8_t>(adapter.DeviceInfo().BootMainVersion().IntValue());
  ASSERT_TRUE(sim::ParseFirmwareText("2.0C r9", file));
  file.Blocks = 20;
  TUpdateFile update = Checked(file, "adapter.upy");
  // The file also has to pass the module bootloader's own check before Perform is called.
  ASSERT_TRUE(Logic.Modules().ModuleBootloader().CheckUpdateFile(update, error, true)) << error;
  ASSERT_TRUE(Update.Perform(update, false)) << Update.Message();
  RunToEnd();
  EXPECT_EQ(Update.Outcome(), TUpdateOutcome::Succeeded) << Update.Message();
  EXPECT_TRUE(adapter.ModuleCompatible());
  EXPECT_EQ(adapter.GetAppFirmwareVersion(foFull), "2.0C r9");
  EXPECT_TRUE(AfterHookCalls.empty()) << "no settings question for the adapter alone";
}

TEST_F(FirmwareUpdateTest, RefusalsEraseNothing) {
  Connect();
  struct TCase {
    const char* Label;
    sim::TUpdateFileOptions Options;
    std::function<void(TUpdateFile&)> Change;  // after the check
    TPolicyUserInterface::TPolicy Answer;
    const char* Message;
  };
  // Device 98 is the adapter, as the standalone adapter test uses it, so a gas ECU connection must
  // refuse this file.
  sim::TUpdateFileOptions adapter;
  adapter.Device = 98;
  const TCase cases[] = {
      {"a file for the adapter", adapter, nullptr, TPolicyUserInterface::TPolicy::Yes,
       "This update file is for different device:"},
      {"the file replaced after the check",
       {},
       [](TUpdateFile& File) { std::ofstream(File.FullPath, std::ios::app) << "x"; },
       TPolicyUserInterface::TPolicy::Yes,
       "The update file has changed since it was checked."},
      {"the fitter says no", {}, nullptr, TPolicyUserInterface::TPolicy::No, "Update cancelled"},
  };
  // All cases share one connection, so the erase count of zero below holds across the cases taken
  // together.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TUpdateFile file = Checked(c.Options);
    if (c.Change) c.Change(file);
    // The policy is set for each case, because the last case changes it to No.
    UI.SetPolicy(c.Answer);
    EXPECT_FALSE(Update.Perform(file, false));
    EXPECT_EQ(Update.Outcome(), TUpdateOutcome::NotStarted);
    EXPECT_NE(Update.Message().find(c.Message), std::string::npos) << Update.Message();
    EXPECT_EQ(Requests(6), 0) << "nothing erased";
    EXPECT_TRUE(Manager.DeviceCompatible()) << "the application still runs";
  }
}

TEST_F(FirmwareUpdateTest, ABootloaderThatIsSilentLeavesSettingsAlone) {
  // The application takes the jump but nothing answers afterwards.
  Connect("silence@01#2,silence@01#3,silence@01#4,silence@01#5");
  sim::TUpdateFileOptions options;
  const TUpdateFile file = Checked(options);
  // A setting the fitter has edited (the standard is another count).
  TVariable& variable = Logic.Modules().ModuleTrel().UIStateTrel().Var(tvConfigCylindersCount);
  // Picks a value that always differs from the current one, so the setting is surely edited before
  // Perform.
  variable.SetIntValue(variable.IntValue() == 6 ? 5 : 6);
  const std::string before = variable.Formatted();
  EXPECT_FALSE(Update.Perform(file, false));
  EXPECT_EQ(Update.Outcome(), TUpdateOutcome::NotStarted);
  EXPECT_EQ(Update.Message(), "Bootloader does not respond.");
  EXPECT_EQ(Requests(6), 0);
  // An unchanged formatted value shows that the refused update neither restored nor reloaded the
  // fitter's setting.
  EXPECT_EQ(variable.Formatted(), before);
  EXPECT_FALSE(Update.Running());
}

}  // namespace
}  // namespace trel::test
