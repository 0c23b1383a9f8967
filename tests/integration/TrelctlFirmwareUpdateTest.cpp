// trelctl firmware update against the simulated gas ECU: the settings saved
// in the data folder before and loaded back after, the JSON report, a file
// the device cannot take and a question answered No (nothing erased), and
// Ctrl-C during the transfer, after which the same command finishes the
// update from the bootloader.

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
