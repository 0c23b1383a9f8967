/*
 * Drives the simulated engine through time with a fixed petrol-to-gas time model and checks
 * start-up, the warm-up switch to gas, revving and forced fuel changes. Each test turns demo revs
 * off, then alternates calls to Advance, which takes elapsed time and the settings, with reads of
 * state, speed, temperatures, pressures and per-cylinder injection times.
 */
#include "core/Engine.h"

#include <gtest/gtest.h>

namespace trel::sim {
namespace {

TEngineSettings Standard() {
  TEngineSettings s;
  s.Model = {{0, 1}, {2, 2.5}, {4, 5}, {8, 9}, {12, 13}};
  return s;
}

TEST(EngineTest, CranksIdlesOnPetrolThenSwitchesToGasWhenWarm) {
  TEngine engine;
  engine.SetDemoRevs(false);
  const auto s = Standard();
  EXPECT_EQ(engine.State(), TSystemState::Ignition);
  engine.Advance(1.5, s);
  EXPECT_GT(engine.Rpm(), 100);  // cranking
  EXPECT_LT(engine.SupplyV(), 12);
  engine.Advance(5, s);
  EXPECT_EQ(engine.State(), TSystemState::Petrol);
  EXPECT_NEAR(engine.Rpm(), 1100, 120);  // fast cold idle
  EXPECT_EQ(engine.GasMs(1), 0);
  engine.Advance(120, s);
  EXPECT_EQ(engine.State(), TSystemState::Gas);
  EXPECT_GT(engine.TredC(), s.SwitchTempC);
  // The gas rail pressure is expected to sit the working pressure above the manifold pressure that
  // PcolBar reports.
  EXPECT_NEAR(engine.PsysBar(), s.WorkingPressureBar + engine.PcolBar(), 0.1);
  // Gas time follows the model: 3.3 ms petrol lies between (2, 2.5) and (4, 5).
  const double tb = engine.AvgPetrolMs();
  // Between (2, 2.5) and (4, 5) the slope is (5 - 2.5) / (4 - 2) = 1.25, so a petrol time of 3.3
  // ms expects 2.5 + 1.3 * 1.25 = 4.125 ms of gas.
  EXPECT_NEAR(engine.AvgGasMs(), 2.5 + (tb - 2) * 1.25, 0.01);
  EXPECT_GT(engine.PetrolMs(4), 0);
  // Cylinder 5 has no injector, so its petrol time reads 0.
  EXPECT_EQ(engine.PetrolMs(5), 0);  // four cylinders
}

TEST(EngineTest, RevsAndSettlesBack) {
  TEngine engine;
  engine.SetDemoRevs(false);
  const auto s = Standard();
  engine.Advance(200, s);
  const double idle = engine.Rpm();
  const double idlePcol = engine.PcolBar();
  engine.Rev(3500, 3);
  engine.Advance(2, s);
  EXPECT_GT(engine.Rpm(), 2500);
  engine.Advance(6, s);
  // Speed and manifold pressure must come back to the idle values taken before the rev, within 60
  // rpm and 0.05 bar.
  EXPECT_NEAR(engine.Rpm(), idle, 60);
  EXPECT_NEAR(engine.PcolBar(), idlePcol, 0.05);
}

TEST(EngineTest, ForcedPetrolHoldsUntilGasIsAskedFor) {
  TEngine engine;
  engine.SetDemoRevs(false);
  const auto s = Standard();
  engine.Advance(200, s);
  engine.RequestPetrol();
  engine.Advance(30, s);
  EXPECT_EQ(engine.State(), TSystemState::Petrol);
  engine.RequestGas(true);
  // RequestGas(true) switches at once, with no Advance in between.
  EXPECT_EQ(engine.State(), TSystemState::Gas);
  engine.IgnitionOff();
  engine.Advance(1, s);
  EXPECT_EQ(engine.Rpm(), 0);
  EXPECT_EQ(engine.State(), TSystemState::Off);
}

}  // namespace
}  // namespace trel::sim
