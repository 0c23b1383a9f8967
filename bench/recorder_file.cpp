// A one-hour recording at 20 samples a second of 60 variables (72,000
// samples): saving it as a recording file, reading it back, and the CSV
// export, both as trelctl exported before (the file loaded whole, the table
// built in memory, then written) and as it streams now (a row written as
// each line is read). The label gives the file's or the text's size. Then files no
// recorder writes: headers of thousands of columns (reading time must grow
// with the columns, not with their square) and short lines under a wide
// header (memory must stay a small multiple of the file). Every load reports
// the most memory it held at once beside the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/files/IniFile.h"
#include "model/DoubleVariable.h"
#include "model/VariableList.h"
#include "recorder/RecorderCsv.h"
#include "recorder/RecorderCsvExport.h"
#include "recorder/RecorderFile.h"

// Every allocation of the program counted, to find the most memory a load
// holds at once.
std::atomic<std::size_t> GLiveBytes{0};
std::atomic<std::size_t> GPeakBytes{0};

void* operator new(std::size_t Size) {
  void* p = std::malloc(Size == 0 ? 1 : Size);
  if (!p) throw std::bad_alloc();
  const std::size_t live = GLiveBytes += malloc_usable_size(p);
  for (std::size_t peak = GPeakBytes;
       live > peak && !GPeakBytes.compare_exchange_weak(peak, live);) {
  }
  return p;
}
void operator delete(void* P) noexcept {
  if (!P) return;
  GLiveBytes -= malloc_usable_size(P);
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }

namespace {

using namespace trel;

// The most memory held at once while Work runs, above what was held before.
template <class TWork>
std::size_t PeakDuring(TWork&& Work) {
  const std::size_t before = GLiveBytes;
  GPeakBytes = before;
  Work();
  return GPeakBytes - before;
}

void ReportMemory(benchmark::State& State, std::size_t Peak, std::size_t FileSize) {
  State.counters["file_bytes"] = static_cast<double>(FileSize);
  State.counters["peak_bytes"] = static_cast<double>(Peak);
  State.counters["peak_per_file_byte"] = static_cast<double>(Peak) / static_cast<double>(FileSize);
}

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
  std::size_t peak = 0;
  for (auto _ : State) {
    TRecorderBuffer buffer;
    TChannelOrder order;
    std::size_t position = 0;
    peak = PeakDuring([&] {
      load = ReadRecorderFile(
          hour.File, buffer, hour.Catalogue,
          [&hour](TVariableRecList& List) { hour.DefaultSelection(List); }, order, position);
    });
    benchmark::DoNotOptimize(position);
  }
  if (load.Samples != kSamples || !load.Error.empty() || !load.Warning.empty())
    State.SkipWithError("the recording did not read back whole");
  State.SetLabel(std::to_string(load.Samples) + " samples");
  ReportMemory(State, peak, std::filesystem::file_size(hour.File));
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

// Stand-ins for the names a file writes, as trelctl makes them.
TRecorderStandIn StandInsIn(TVariableList& Vars) {
  return [&Vars](const std::string& Name, const std::string& Unit) -> TVariable* {
    return TDoubleVariable::CreateLocal(&Vars, ":" + Name, Unit, 8);
  };
}

// The recording to a CSV file, one way or the other; the CSV's size.
std::size_t ExportLoaded(const std::filesystem::path& File, const std::filesystem::path& Out) {
  TVariableList vars;
  TRecorderBuffer buffer;
  TChannelOrder order;
  std::size_t position = 0;
  ReadRecorderFile(File, buffer, StandInsIn(vars), order, position);
  const std::string csv = RecorderCsv(buffer, {});
  WriteFileAtomically(Out, csv);
  return csv.size();
}
std::size_t ExportStreamed(const std::filesystem::path& File, const std::filesystem::path& Out) {
  TVariableList vars;
  TRecorderCsvExport recording(File, StandInsIn(vars));
  if (!recording.Write({}, Out).WriteError.empty()) return 0;
  return std::filesystem::file_size(Out);
}

// CPU time and the most memory held at once against the recording's size.
// Loaded, the export holds the file, the buffer and the table at once;
// streamed, a piece of the file and a piece of the table, far below the
// file's size.
template <std::size_t (*Export)(const std::filesystem::path&, const std::filesystem::path&)>
void BM_ExportRecording(benchmark::State& State) {
  THour hour;
  SaveRecorderFile(hour.File, hour.Buffer, hour.Order, '.');
  const std::filesystem::path out = hour.File.string() + ".csv";
  std::size_t size = 0, peak = 0;
  for (auto _ : State) peak = PeakDuring([&] { size = Export(hour.File, out); });
  if (size == 0) State.SkipWithError("the export failed");
  State.SetLabel(std::to_string(size) + " bytes of CSV");
  ReportMemory(State, peak, std::filesystem::file_size(hour.File));
  std::filesystem::remove(out);
}
BENCHMARK(BM_ExportRecording<ExportLoaded>)
    ->Name("BM_ExportRecordingLoaded")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRecording<ExportStreamed>)
    ->Name("BM_ExportRecordingStreamed")
    ->Unit(benchmark::kMillisecond);

// A file that is no recording of a car: a header of Columns names ("V0",
// "V1" ...) followed by Lines sample lines of one character each.
struct TForeignFile {
  TForeignFile(int Columns, int Lines) {
    std::string text = "RECDATA\r\nDecimalSeparator;\".\"\r\nDate/Time|yyyy-mm-dd hh:mm:ss.zzz";
    for (int i = 0; i < Columns; ++i) {
      text += ";V" + std::to_string(i);
      Names.push_back("V" + std::to_string(i));
    }
    text += "\r\nRECBLOCK\r\n2026-12-13 14:05:01.250;1\r\n";
    for (int i = 0; i < Lines; ++i) text += "x\r\n";
    std::ofstream(File, std::ios::binary) << text;
    Size = text.size();
  }
  ~TForeignFile() { std::filesystem::remove(File); }

  // Read as a tool reads any file: a catalogue of the names the file
  // writes, every one of them selected. Known: the catalogue has the names;
  // otherwise it is empty and every name unknown.
  TRecorderLoad Load(bool Known) {
    TVariableList vars;
    TVariableRecList catalogue;
    if (Known)
      for (const std::string& name : Names)
        catalogue.Add(TDoubleVariable::CreateLocal(&vars, name, "", 8), 0, 0, 0, true, true, false);
    TRecorderBuffer buffer;
    TChannelOrder order;
    std::size_t position = 0;
    return ReadRecorderFile(
        File, buffer, catalogue, [&](TVariableRecList& List) { List.Assign(&catalogue); }, order,
        position);
  }

  std::filesystem::path File = std::filesystem::temp_directory_path() /
                               ("bench-recorder-foreign-" + std::to_string(getpid()) + ".rec");
  std::vector<std::string> Names;
  std::size_t Size = 0;
};

// Reading time over the number of columns: linear when each doubling of
// the columns doubles the time.
void BM_LoadWideHeader(benchmark::State& State) {
  TForeignFile file(static_cast<int>(State.range(0)), 1);
  const bool known = State.range(1) != 0;
  for (auto _ : State) {
    const TRecorderLoad load = file.Load(known);
    benchmark::DoNotOptimize(load.Samples);
  }
  State.SetLabel(known ? "names in the catalogue" : "unknown names");
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_LoadWideHeader)
    ->ArgsProduct({{7500, 15000, 30000, 60000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Memory of short lines under a wide header: an 89 KB file of 10,000
// columns and 14,000 one-character lines.
void BM_LoadShortLines(benchmark::State& State) {
  TForeignFile file(10000, 14000);
  std::size_t peak = 0;
  for (auto _ : State)
    peak = PeakDuring([&] { benchmark::DoNotOptimize(file.Load(true).Samples); });
  ReportMemory(State, peak, file.Size);
}
BENCHMARK(BM_LoadShortLines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
