// trelctl firmware update against the simulated gas ECU: the settings saved
// in the data folder before and loaded back after (also across releases,
// and a run that fails when they do not go back), the JSON report, a failed
// transfer tried again, a file the device cannot take and a question
// answered No (nothing erased), and Ctrl-C during the transfer, after which
// the same command finishes the update from the bootloader.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlChild.h"
#include "TrelctlRun.h"
#include "core/UpdateImage.h"
#include "devices/bootloader/ModuleBootloader.h"

namespace trel::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

class TrelctlFirmwareUpdate : public ::testing::Test {
 protected:
  TrelctlFirmwareUpdate() {
    Sim = StartSim('K');
    std::filesystem::create_directories(Dir / "home" / "Documents");
  }

  std::string Write(const std::string& Name, const sim::TUpdateFileOptions& Options) {
    const std::vector<std::uint8_t> bytes = sim::BuildUpdateFile(Options);
    const std::filesystem::path path = Dir / Name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // The tool with its own home, so that the data folder is the test's.
  TRun Run(const std::string& Args) {
    return TrelctlCommand("HOME=" + (Dir / "home").string() +
                          " XDG_CONFIG_HOME= " + std::string(TREL_RUNTIME_DIR) + "/trelctl " +
                          Args + " --port " + Sim->PortPath());
  }
  int Erases() const {
    int count = 0;
    for (const auto& entry : Sim->Log())
      if (entry.Request.size() > 2 && entry.Request[0] == 0xBE && entry.Request[2] == 6) ++count;
    return count;
  }

  TTempDir Dir;
  std::unique_ptr<sim::TSimulator> Sim;
};

TEST_F(TrelctlFirmwareUpdate, SavesTheSettingsUpdatesAndLoadsThemBack) {
  sim::TUpdateFileOptions options;
  options.Revision = 6;
  options.Blocks = 30;
  const TRun run = Run("firmware update " + Write("new.ux4", options) + " --json --yes");
  ASSERT_EQ(run.Code, 0) << run.Err;
  const json report = json::parse(run.Out);
  EXPECT_EQ(report["outcome"], "updated");
  EXPECT_EQ(report["firmware_before"], "4.0K r3");
  EXPECT_EQ(report["firmware_after"], "4.0K r6");
  EXPECT_EQ(report["blocks"], 30);
  EXPECT_TRUE(report["settings_restored"].get<bool>()) << run.Err;
  const std::filesystem::path saved = report["settings_file"].get<std::string>();
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(saved.parent_path().parent_path(), Dir / "home" / "Documents");
  EXPECT_TRUE(Contains(run.Err, "settings saved to " + saved.string()));
}

// A release other than the one the device had: the unit keeps what it
// is, so the settings saved before go back whole; when the ECU refuses
// them, the firmware is in but the run failed, and the file is named.
TEST_F(TrelctlFirmwareUpdate, SettingsThatDoNotGoBackFailTheRun) {
  sim::TUpdateFileOptions options;
  options.Revision = 2;
  options.Release = 'J';
  options.Blocks = 30;
  const std::string file = Write("j.ux4", options);
  const TRun run = Run("firmware update " + file + " --json --yes");
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(json::parse(run.Out)["settings_restored"].get<bool>()) << run.Err;

  // A setting of its own, which the new release's factory values undo;
  // then the ECU leaves every write of its configuration unanswered.
  Sim = StartSim('K');
  ASSERT_EQ(Run("config set ConfigCylindersCount=3 --yes").Code, 0);
  Sim->Control("fault silence:1@08");
  const TRun refused = Run("firmware update " + file + " --json --yes");
  EXPECT_EQ(refused.Code, 6) << refused.Err;
  const json report = json::parse(refused.Out);
  EXPECT_EQ(report["reason"], "settings-not-restored");
  EXPECT_EQ(report["firmware_after"], "4.0J r2");
  EXPECT_FALSE(report["settings_restored"].get<bool>());
  EXPECT_TRUE(Contains(refused.Err, report["settings_file"].get<std::string>())) << refused.Err;
}

// Every try of one block lost: the device waits in its bootloader, the
// command asks, and a Yes runs the update again, three runs at most.
TEST_F(TrelctlFirmwareUpdate, AFailedTransferAsksToTryAgain) {
  sim::TUpdateFileOptions options;
  options.Revision = 5;
  options.Blocks = 20;
  const std::string file = Write("new.ux4", options);
  const auto lost = [](int First, int Count) {
    std::string faults;
    for (int n = First; n < First + Count; ++n)
      faults += (faults.empty() ? "" : ",") + std::string("silence@boot:05#") + std::to_string(n);
    return faults;
  };
  Sim = StartSim('K', {}, lost(6, kUpdateBlockExchanges));
  const TRun again = Run("firmware update " + file + " --no-settings --yes");
  ASSERT_EQ(again.Code, 0) << again.Err;
  EXPECT_TRUE(Contains(again.Err, "Try again?")) << again.Err;
  EXPECT_TRUE(Contains(again.Out, "firmware 4.0K r5")) << again.Out;

  // Three runs that all lose a block: the command ends there.
  Sim = StartSim('K', {}, lost(1, 3 * kUpdateBlockExchanges));
  const TRun bounded = Run("firmware update " + file + " --no-settings --yes");
  EXPECT_EQ(bounded.Code, 6) << bounded.Err;
  EXPECT_EQ(Erases(), 3);
}

TEST_F(TrelctlFirmwareUpdate, RefusesBeforeAnythingIsErased) {
  sim::TUpdateFileOptions otherBootloader;
  otherBootloader.Bootloader = 7;
  sim::TUpdateFileOptions fine;
  struct TCase {
    const char* Label;
    std::string Args;
    int Code;
    const char* Says;
  };
  const TCase cases[] = {
      {"built for another bootloader",
       "firmware update " + Write("b7.ux4", otherBootloader) + " --yes", 1,
       "the file is built for bootloader 7, the device has bootloader 9"},
      {"not confirmed", "firmware update " + Write("fine.ux4", fine) + " --no", 7,
       "Update cancelled"},
      {"no file", "firmware update", 2, "firmware update needs one FILE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Says)) << run.Err;
    EXPECT_EQ(Erases(), 0);
  }
}

TEST_F(TrelctlFirmwareUpdate, CtrlCAsksAndTheSameCommandFinishesTheUpdate) {
  sim::TUpdateFileOptions options;
  options.Revision = 8;
  options.Blocks = 4000;
  const std::string file = Write("big.ux4", options);
  {
    TChild child(Dir,
                 {"firmware", "update", file, "--no-settings", "--yes", "--port", Sim->PortPath()});
    ASSERT_TRUE(child.Started());
    for (int i = 0; i < 600 && !Contains(child.Err(), "Sending the firmware..."); ++i)
      std::this_thread::sleep_for(20ms);
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(), 6) << child.Err();
    EXPECT_TRUE(Contains(child.Err(), "Cancel update?")) << child.Err();
    EXPECT_TRUE(Contains(child.Err(), "Run the same command again")) << child.Err();
  }
  EXPECT_EQ(Sim->Control("boot").rfind("mode boot", 0), 0u) << "left in its bootloader";

  const TRun again = Run("firmware update " + file + " --no-settings --yes");
  ASSERT_EQ(again.Code, 0) << again.Err;
  EXPECT_TRUE(Contains(again.Err, "The device is in its bootloader")) << again.Err;
  EXPECT_TRUE(Contains(again.Out, "firmware 4.0K r8")) << again.Out;
}

}  // namespace
}  // namespace trel::test
