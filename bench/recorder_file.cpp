// A one-hour recording at 20 samples a second of 60 variables (72,000
// samples): saving it as a recording file, reading it back, and the CSV
// export. The label gives the file's or the text's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/DoubleVariable.h"
#include "model/VariableList.h"
#include "recorder/RecorderCsv.h"
#include "recorder/RecorderFile.h"

namespace {

using namespace trel;

constexpr int kVariables = 60;
constexpr int kSamples = 20 * 3600;

struct THour {
  THour() {
    for (int i = 0; i < kVariables; ++i) {
      TVariable* variable =
          TDoubleVariable::Create(&Vars, "Reading" + std::to_string(i), "unit", 2);
      Catalogue.Add(variable, 0, 1000, 0, true, true, false);
    }
    TRecorderSet& set = Buffer.AddSet(false);
    set.RecList().Assign(&Catalogue);
    TRecorderBlock& block = set.AddBlock(0);
    const TRecTime start = std::chrono::system_clock::now();
    for (int n = 0; n < kSamples; ++n) {
      TRecDataArray& sample = block.Append();
      sample.When = start + std::chrono::milliseconds(50 * n);
      for (int v = 0; v < kVariables; ++v)
        sample.Values[static_cast<std::size_t>(v)] =
            std::round((500 + 400 * std::sin(n * 0.001 + v)) * 100) / 100;
    }
    Order[0] = "Reading0";
  }
  ~THour() { std::filesystem::remove(File); }
  void DefaultSelection(TVariableRecList& List) const {
    for (std::size_t i = 0; i < Catalogue.Count(); ++i)
      List.Add(std::make_unique<TVariableRec>(Catalogue[i]));
  }

  std::filesystem::path File = std::filesystem::temp_directory_path() /
                               ("bench-recorder-" + std::to_string(getpid()) + ".rec");
  TVariableList Vars;
  TVariableRecList Catalogue;
  TRecorderBuffer Buffer;
  TChannelOrder Order;
};

void BM_SaveRecording(benchmark::State& State) {
  THour hour;
  for (auto _ : State) SaveRecorderFile(hour.File, hour.Buffer, hour.Order, '.');
  State.SetLabel(std::to_string(std::filesystem::file_size(hour.File)) + " bytes");
}
BENCHMARK(BM_SaveRecording)->Unit(benchmark::kMillisecond);

void BM_LoadRecording(benchmark::State& State) {
  THour hour;
  SaveRecorderFile(hour.File, hour.Buffer, hour.Order, '.');
  TRecorderLoad load;
  for (auto _ : State) {
    TRecorderBuffer buffer;
    TChannelOrder order;
    std::size_t position = 0;
    load = ReadRecorderFile(
        hour.File, buffer, hour.Catalogue,
        [&hour](TVariableRecList& List) { hour.DefaultSelection(List); }, order, position);
    benchmark::DoNotOptimize(position);
  }
  if (load.Samples != kSamples || !load.Error.empty() || !load.Warning.empty())
    State.SkipWithError("the recording did not read back whole");
  State.SetLabel(std::to_string(load.Samples) + " samples");
}
BENCHMARK(BM_LoadRecording)->Unit(benchmark::kMillisecond);

void BM_RecordingAsCsv(benchmark::State& State) {
  THour hour;
  std::size_t size = 0;
  for (auto _ : State) {
    const std::string csv = RecorderCsv(hour.Buffer, {});
    size = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  State.SetLabel(std::to_string(size) + " bytes");
}
BENCHMARK(BM_RecordingAsCsv)->Unit(benchmark::kMillisecond);

}  // namespace
