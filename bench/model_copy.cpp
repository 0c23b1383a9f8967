// Cost of storing answer bytes into variables and of the section copies
// that follow every poll step.
#include <benchmark/benchmark.h>

#include <string>

#include "model/GlobalUIState.h"
#include "model/ScaledConversion.h"

namespace {

using namespace trel;

// The same two bytes are stored before the loop and then again each iteration. This measures only
// the path where nothing changes.
void BM_SetRawDataUnchanged(benchmark::State& state) {
  std::unique_ptr<TWordVariable> v(TWordVariable::Create(nullptr, "AppReadings:Rpm", ""));
  const std::uint8_t raw[] = {0x03, 0x20};
  v->SetRawData(raw, true);
  for (auto _ : state) v->SetRawData(raw, true);
}
BENCHMARK(BM_SetRawDataUnchanged);

// A change handler is set so each store also pays for its callback. Bumping raw[1] makes every
// iteration a different raw value, until it wraps after 256.
void BM_SetRawDataChangedScaled(benchmark::State& state) {
  std::unique_ptr<TDoubleVariable> v(TDoubleVariable::Create(nullptr, "AppReadings:Time", "ms", 2));
  TScaledConversion{2, false, 187.0, true}.Install(*v);
  v->SetOnChange([](TVariable&, TVariableReasonChange) {});
  std::uint8_t raw[] = {0x01, 0x00};
  for (auto _ : state) {
    ++raw[1];
    v->SetRawData(raw, true);
  }
}
BENCHMARK(BM_SetRawDataChangedScaled);

// A module of 2000 variables in 20 sections, mirrored and synchronised.
struct TStates {
  static constexpr int kSections = 20;
  static constexpr int kPerSection = 100;
  // Dev and UI get identical variables. GlobalUI merges the states and follows GlobalDev's events.
  TStates() {
    Build(Dev);
    Build(UI);
    GlobalUI.MergeDevStates();
    GlobalUI.SyncEvents(GlobalDev);
  }
  // Names run S0:V0 to S19:V1999, section s holding V(s*100) to V(s*100+99). Odd i makes a plain
  // variable, even i a parameter, so each section has 50 of each.
  static void Build(TBaseDevState& S) {
    for (int s = 0; s < kSections; ++s) {
      for (int i = 0; i < kPerSection; ++i) {
        std::string name = "S";
        name += std::to_string(s);
        name += ":V";
        name += std::to_string(s * kPerSection + i);
        if (i % 2)
          TWordVariable::Create(&S, name, "");
        else
          TWordVariable::CreateParam(&S, name, 0, "");
      }
    }
  }
  // Declared before GlobalUI, which takes it. Likewise Dev comes before UI, which takes &Dev.
  TAtomicSection Manager{"manager", TAtomicSection::RankManager};
  TGlobalDevState GlobalDev;
  TGlobalUIState GlobalUI{Manager};
  TBaseDevState Dev{&GlobalDev};
  TBaseDevState UI{&GlobalUI, &Dev};
};

void BM_SectionCopySteady(benchmark::State& state) {
  TStates s;
  for (auto _ : state) s.GlobalUI.CopyFromDevState("S7", vcopyReadOnly | vcopyWriteOnly);
}
BENCHMARK(BM_SectionCopySteady);

// Outside the timing, the 100 variables at indices 700 to 799 get a new value each round. The
// 0xFFFF mask keeps it within a word.
void BM_SectionCopyAllChanged(benchmark::State& state) {
  TStates s;
  std::int32_t value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++value;
    for (int i = 7 * TStates::kPerSection; i < 8 * TStates::kPerSection; ++i) {
      s.GlobalDev.Variables(i)->SetIntValue(value & 0xFFFF);
    }
    state.ResumeTiming();
    s.GlobalUI.CopyFromDevState("S7", vcopyReadOnly | vcopyWriteOnly);
  }
}
BENCHMARK(BM_SectionCopyAllChanged);

// All 20 sections copied with nothing changed, to compare with the one-section copy.
void BM_FullCopySteady(benchmark::State& state) {
  TStates s;
  for (auto _ : state) s.GlobalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);
}
BENCHMARK(BM_FullCopySteady);

}  // namespace
