// The user-interface thread's processor time of opening a configuration
// page: the first time (the page is laid out, polished and painted for the
// first time) and when the fitter switches between two pages already seen.
// The whole program runs off-line on the offscreen platform; each step ends
// with the events it posted handled and the window painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/Config.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Program.h"

namespace {

using namespace trel;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct TOffLineProgram {
  TOffLineProgram() {
    TAppFolderRoots roots;
    roots.ProgramDir = Dir / "prog";
    roots.ProgramName = "trelmorlo";
    roots.ProgramFilesDir = Dir / "files";
    roots.ConfigHome = Dir / "config";
    roots.DocumentsDir = Dir / "documents";
    roots.StateDir = Dir / "state";
    Program = std::make_unique<ui::TProgram>(UI, Shell, roots, ui::TProgramRun{});
    Program->Config().FOfflineMode = true;
    Program->Start();
    Program->Window().resize(1280, 800);
    Program->Window().show();
    QApplication::processEvents();
  }
  ~TOffLineProgram() {
    Program->Finish();
    Program.reset();
    std::filesystem::remove_all(Dir);
  }
  // Seconds of this thread's processor time to show Page and paint it.
  double Open(const std::string& Page) {
    const double start = ThreadCpuSeconds();
    Program->Window().ChangePage(Page, nullptr, true);
    QApplication::processEvents();
    Program->Window().repaint();
    return ThreadCpuSeconds() - start;
  }

  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("bench_config_" + std::to_string(::getpid()));
  TPolicyUserInterface UI;
  TNullSystemShell Shell;
  std::unique_ptr<ui::TProgram> Program;
};

const char* const kPages[] = {"PageConfigCarParams", "PageConfigGasECUParams",
                              "PageConfigStrategiesParams", "PageConfigAdvancedParams"};

void BM_ConfigPageFirstOpen(benchmark::State& State) {
  const std::string page = kPages[State.range(0)];
  for (auto _ : State) {
    TOffLineProgram program;
    State.SetIterationTime(program.Open(page));
  }
  State.SetLabel(page);
}
BENCHMARK(BM_ConfigPageFirstOpen)
    ->DenseRange(0, 3)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ConfigPageSwitch(benchmark::State& State) {
  TOffLineProgram program;
  for (const char* page : kPages) program.Open(page);
  int next = 0;
  for (auto _ : State) {
    State.SetIterationTime(program.Open(kPages[next]));
    next = (next + 1) % 4;
  }
}
BENCHMARK(BM_ConfigPageSwitch)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
