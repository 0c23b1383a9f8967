// The OBD trouble-code texts: loading a language's description file the
// size of the shipped ones (1,355 codes, scrambled), and explaining the 195
// codes the Auto-Clear dialog lists each time it refills its rows (a linear
// search per code).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/files/OBDCodeTexts.h"
#include "devices/TextFormat.h"
#include "devices/obd/OBDAutoClearCodes.h"
#include "model/Scramble.h"

namespace {

using namespace trel;

constexpr int kShippedCodes = 1355;

struct TCodeFiles {
  TCodeFiles() {
    std::filesystem::create_directories(Dir);
    std::string text;
    for (int i = 0; i < kShippedCodes; ++i)
      text += StrFormat("P%04X Description of a generic powertrain code number %d\r\n", i, i);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ScrambleCodeFile(bytes);
    std::ofstream(Dir / "OBD-Codes-en.lng", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  ~TCodeFiles() { std::filesystem::remove_all(Dir); }
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("bench-obd-codes-" + std::to_string(getpid()));
};

void BM_LoadOBDErrorCodes(benchmark::State& State) {
  const TCodeFiles files;
  TOBDCodeTexts texts;
  for (auto _ : State) {
    texts.LoadOBDErrorCodes(files.Dir, "en");
    benchmark::DoNotOptimize(texts.OBDErrorCodes().data());
  }
}
BENCHMARK(BM_LoadOBDErrorCodes)->Unit(benchmark::kMillisecond);

void BM_ExplainAutoClearList(benchmark::State& State) {
  const TCodeFiles files;
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(files.Dir, "en");
  for (auto _ : State)
    for (std::string_view code : kOBDAutoClearBuiltInCodes)
      benchmark::DoNotOptimize(texts.ExplainOBDErrorCode(std::string(code), false));
}
BENCHMARK(BM_ExplainAutoClearList)->Unit(benchmark::kMillisecond);

}  // namespace
