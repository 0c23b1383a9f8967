// One update pass of the bindings as the main timer runs it every 50 ms:
// 2,000 bindings, of which 1% changed since the last pass (marked the way
// a copy from the device marks them). The controls are plain stand-ins, so
// the figure is the bindings' own cost; bench/qt adds real widgets.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/app/FakeBindControl.h"
#include "app/bindings/BindingRegistry.h"
#include "model/OrdinalVariable.h"
#include "model/VariableList.h"

namespace {

using namespace trel;

struct TPage {
  explicit TPage(int Count) {
    registry.SetLog([](const std::string&) {});
    for (int i = 0; i < Count; ++i) {
      auto* v = TWordVariable::CreateParam(&vars, "V" + std::to_string(i), 0, "rpm");
      auto& c = *controls.emplace_back(std::make_unique<test::TFakeControl>(
          "Label" + std::to_string(i), "TLabel", TControlKind::ckOther, &page));
      c.AddProperty("Caption", TPropertyKind::pkText);
      registry.Bind(*v, c, "Caption", {boReadOnly, boFormatted});
    }
    registry.ForceBindingEvents("");
  }
  TVariableList vars;
  test::TFakeControl page{"PageReadings", "TTabSheet", TControlKind::ckPage};
  std::vector<std::unique_ptr<test::TFakeControl>> controls;
  TBindingRegistry registry;
};

void BM_UpdatePass(benchmark::State& State) {
  const int count = static_cast<int>(State.range(0));
  const int changed = count / 100;
  TPage page(count);
  int round = 0;
  for (auto _ : State) {
    State.PauseTiming();
    ++round;
    for (int i = 0; i < changed; ++i) {
      TVariable& v = *page.vars.Variables((round * 37 + i * 97) % count);
      v.SetIntValue(round % 1000);
      page.registry.MarkBindingsForUpdate(&v);
    }
    State.ResumeTiming();
    page.registry.ProcessBindingEvents("PageReadings");
  }
  State.SetLabel(std::to_string(changed) + " of " + std::to_string(count) + " changed");
}
BENCHMARK(BM_UpdatePass)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Marking from the worker: one variable's bindings found and flagged.
void BM_MarkOneVariable(benchmark::State& State) {
  TPage page(2000);
  TVariable& v = *page.vars.Variables(1234);
  for (auto _ : State) page.registry.MarkBindingsForUpdate(&v);
  page.registry.ProcessBindingEvents("");
}
BENCHMARK(BM_MarkOneVariable);

}  // namespace
