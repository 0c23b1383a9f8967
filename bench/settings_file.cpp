// Saving and loading a full gas ECU settings file through the logic, off-line
// (no device: the figures are the program's own work), and the file layer
// alone: composing the text, and reading it back into the variables.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/files/SettingsFile.h"

namespace {

using namespace trel;

// Members are built in declaration order, so File, UI and Shell exist before Common, and Manager
// and Common exist before Logic, which takes both by reference.
struct TOffLine {
  TOffLine() {
    Manager.SetOffLineMode(true);
    TVersionInfo version;
    version.FileDescription = "VESK Workshop";
    version.ProductName = "Trel Workshop";
    version.FileVersion = "1.0.0.0";
    Common.SetVersionInfo(version);
    // Log lines go to a lambda that ignores them.
    Logic.Bindings().SetLog([](const std::string&) {});
  }
  // Only the save and load benchmarks write File; for the others, removing a missing file just
  // returns false.
  ~TOffLine() { std::filesystem::remove(File); }
  // The process id in the name keeps benchmark runs that happen at the same time from sharing a
  // file.
  std::filesystem::path File = std::filesystem::temp_directory_path() /
                               ("bench-settings-" + std::to_string(getpid()) + ".xsf");
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, TAppFolderRoots{}};
  TManager Manager;
  TLogic Logic{Manager, Common};
};

void BM_SaveConfig(benchmark::State& State) {
  TOffLine rig;
  // Each iteration overwrites the same file, so the label after the loop gives the size of the
  // last save.
  for (auto _ : State)
    rig.Logic.SaveConfig(rig.File, TrelSettingsSections(), rig.Logic.ReleaseVersions());
  State.SetLabel(std::to_string(std::filesystem::file_size(rig.File)) + " bytes");
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);

void BM_LoadConfig(benchmark::State& State) {
  TOffLine rig;
  // Saved once before timing, so every iteration loads a file this same logic wrote.
  rig.Logic.SaveConfig(rig.File, TrelSettingsSections(), rig.Logic.ReleaseVersions());
  for (auto _ : State) {
    const bool loaded = rig.Logic.LoadConfig(rig.File, rig.Logic.ConfigSections(true),
                                             {dtoAllOptions}, rig.Logic.ReleaseVersions());
    benchmark::DoNotOptimize(loaded);
  }
  // The report read after the loop is the one from the last iteration's load.
  State.SetLabel(std::to_string(rig.Logic.LastLoadReport().Loaded.size()) + " values");
}
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);

void BM_ComposeText(benchmark::State& State) {
  TOffLine rig;
  for (auto _ : State) {
    std::string text =
        ComposeSettingsFile({}, rig.Logic.UIState(), TrelSettingsSections(), nullptr);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ComposeText)->Unit(benchmark::kMicrosecond);

void BM_ParseAndApply(benchmark::State& State) {
  TOffLine rig;
  // Composed once outside the loop, so the timing covers only parsing and applying.
  const std::string text =
      ComposeSettingsFile({}, rig.Logic.UIState(), TrelSettingsSections(), nullptr);
  for (auto _ : State) {
    const TSettingsFileText file = TSettingsFileText::Parse(text);
    // The values are applied back into the same UI state they were composed from.
    TSettingsLoadReport report =
        ApplySettingsFile(file, rig.Logic.UIState(), TrelSettingsSections());
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ParseAndApply)->Unit(benchmark::kMicrosecond);

}  // namespace
