// The gas ECU's two biggest blocks through the real catalogue and layouts:
// a readings answer and a configuration answer of a release K unit decoded
// into the device state (its text, colour and after-change rules attached),
// and the configuration write request built from it.

#include <benchmark/benchmark.h>

#include "devices/AnswerDecoder.h"
#include "devices/BlockLayout.h"
#include "devices/RequestBuilder.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelLayouts.h"
#include "model/DevState.h"

namespace {

using namespace trel;

constexpr std::uint8_t kRelease = 'K';

// An answer of the layout's length for Release; Seed varies the bytes so
// that every variable changes from one answer to the next.
TAnswerArray AnswerFor(const TBlockLayout& Layout, std::uint8_t Command, std::uint8_t Seed) {
  const std::size_t data = LayoutAnswerLength(Layout, kRelease, 0);
  TAnswerArray answer{0xD3, static_cast<std::uint8_t>(data + 4), Command};
  for (std::size_t i = 0; i < data; ++i) answer.push_back(static_cast<std::uint8_t>(i * 7 + Seed));
  answer.push_back(0);
  return answer;
}

struct TEcuState {
  TGlobalDevState Parent;
  TDevStateTrel State{&Parent};
};

void DecodeBench(benchmark::State& state, const TBlockLayout& Layout, std::uint8_t Command) {
  TEcuState ecu;
  const TAnswerArray answers[] = {AnswerFor(Layout, Command, 1), AnswerFor(Layout, Command, 2)};
  const bool changing = state.range(0) != 0;
  std::size_t k = 0;
  for (auto _ : state) {
    TAnswerDecoder reader(answers[changing ? (k++ & 1) : 0], 3);
    DecodeBlock(reader, Layout, ecu.State.Vars(), kRelease);
    benchmark::DoNotOptimize(reader.Commit());
  }
  state.SetLabel(changing ? "every value changes" : "same answer again");
}

void BM_DecodeReadings(benchmark::State& state) { DecodeBench(state, kTrelReadingsLayout, 0x06); }
BENCHMARK(BM_DecodeReadings)->Arg(0)->Arg(1);

void BM_DecodeConfiguration(benchmark::State& state) {
  DecodeBench(state, kTrelConfigurationLayout, 0x07);
}
BENCHMARK(BM_DecodeConfiguration)->Arg(0)->Arg(1);

void BM_EncodeConfiguration(benchmark::State& state) {
  TEcuState ecu;
  const TAnswerArray answer = AnswerFor(kTrelConfigurationLayout, 0x07, 1);
  TAnswerDecoder reader(answer, 3);
  DecodeBlock(reader, kTrelConfigurationLayout, ecu.State.Vars(), kRelease);
  reader.Commit();
  for (auto _ : state) {
    TRequestBuilder request(0xC3, 0x08);
    benchmark::DoNotOptimize(
        EncodeBlock(request, kTrelConfigurationWriteLayout, ecu.State.Vars(), kRelease));
    benchmark::DoNotOptimize(request.Finish());
  }
}
BENCHMARK(BM_EncodeConfiguration);

}  // namespace
