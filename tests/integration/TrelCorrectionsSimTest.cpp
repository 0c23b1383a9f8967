// Computations on the gas ECU's correction tables, with the simulator
// behind the module where they write.

#include <gtest/gtest.h>

#include "SimRig.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel::test {
namespace {

// Returns one field of one pressure-correction point. The tvCorrPsys variables are laid out point
// by point, with cpFieldCount fields per point, so point 19's range is index 19 * cpFieldCount +
// cpRange.
TVariable& PsysPoint(TModuleTrel& Trel, std::size_t Point, TCorrectionPointField Field) {
  return Trel.UIStateTrel().Var(tvCorrPsys, Point * cpFieldCount + Field);
}

// CalculateStandardPsysInt fills the 20 point values from one working pressure. The ranges at
// points 0 and 18 come out the same for both pressures, while point 19's range is left as it was
// set.
TEST(TrelCorrections, GasPressureCorrectionsFromTheWorkingPressure) {
  struct TCase {
    double WorkPress;
    std::vector<int> Values;  // points 0..19
  };
  const TCase cases[] = {
      {1.0,
       {102, 79, 61, 46, 33, 24, 15, 7, 0, -6, -10, -12, -15, -18, -21, -23, -25, -27, -36, -36}},
      // A high working pressure: the low ranges' products exceed 16 bits
      // (48640 at point 0) and stay large positive corrections, held at 127.
      {4.0, {127, 127, 127, 127, 127, 127, 127, 127, 127, 127,
             127, 113, 98,  90,  84,  78,  70,  63,  36,  36}},
  };
  // No simulator is started: the calculation only touches the module's variables.
  TManager manager;
  TModuleSet set(manager);
  TModuleTrel& trel = set.ModuleTrel();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.WorkPress);
    // Point 19's range is set to 2.4 before each calculation, so the last check shows the
    // calculation does not overwrite it. If the check failed after the second case, it would show
    // that the first case's calculation had changed it.
    PsysPoint(trel, 19, cpRange).SetDoubleValue(2.4);
    trel.CalculateStandardPsysInt(c.WorkPress);
    std::vector<int> values;
    // The values are collected into one vector so a mismatch prints all 20 points side by side
    // with the expected row.
    for (std::size_t i = 0; i < 20; ++i) values.push_back(PsysPoint(trel, i, cpValue).IntValue());
    EXPECT_EQ(values, c.Values);
    // Both cases expect 0.2 and 2.5 here, so these ranges do not follow the working pressure.
    EXPECT_DOUBLE_EQ(PsysPoint(trel, 0, cpRange).DoubleValue(), 0.2);
    EXPECT_DOUBLE_EQ(PsysPoint(trel, 18, cpRange).DoubleValue(), 2.5);
    EXPECT_DOUBLE_EQ(PsysPoint(trel, 19, cpRange).DoubleValue(), 2.4);  // the program's own
  }
}

// UpdateMosaMaxCorr(5) clips every adaptation cell to -5 .. 5 and stores 5 as the limit. In the
// first case 7 becomes 5 and -9 becomes -5, and the requests carry one more command byte than when
// no cell is clipped.
TEST(TrelCorrections, AdaptationLimitHoldsTheTableAndWritesItAfterTheLimit) {
  struct TCase {
    const char* Name;
    std::vector<int> Cells;  // cells 0, 1, 2 before
    std::vector<int> Held;   // after
    std::vector<std::uint8_t> Writes;
  };
  const TCase cases[] = {
      {"beyond on both sides", {7, -9, 3}, {5, -5, 3}, {0x0A, 0x23}},
      {"within", {5, -5, 0}, {5, -5, 0}, {0x0A}},
  };
  // Both cases share one simulator, so its request log keeps growing from case to case.
  auto sim = StartSim('K');
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  TModuleTrel& trel = rig.Set.ModuleTrel();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (std::size_t i = 0; i < c.Cells.size(); ++i)
      trel.UIStateTrel().Var(tvAdaptCorrsB1, i).SetIntValue(c.Cells[i]);
    // The log size is taken before the update, so only the requests sent for this case are
    // compared.
    const std::size_t before = sim->Log().size();
    ASSERT_TRUE(trel.UpdateMosaMaxCorr(5));
    for (std::size_t i = 0; i < c.Held.size(); ++i)
      EXPECT_EQ(trel.UIStateTrel().Var(tvAdaptCorrsB1, i).IntValue(), c.Held[i]) << i;
    // The limit is stored whether or not any cell needed clipping.
    EXPECT_EQ(trel.UIStateTrel().Var(tvMapAdaptMaxCorr).IntValue(), 5);
    std::vector<std::uint8_t> writes;
    const auto log = sim->Log();
    // Index 2 of each request is the byte compared with Writes. at() throws on a shorter request,
    // and gtest reports that as a failure of this test.
    for (std::size_t i = before; i < log.size(); ++i) writes.push_back(log[i].Request.at(2));
    EXPECT_EQ(writes, c.Writes);
  }
}

// MoveModel adds to the Tg of the used points and TiltModel scales them. Both are clipped at 0 and
// leave the unused point 7 alone. The cases run in order, each on the previous result.
TEST(TrelCorrections, ModelMoveAndTiltStayWithinTheUsedPointsAndAboveZero) {
  TManager manager;
  TModuleSet set(manager);
  TModuleTrel& trel = set.ModuleTrel();
  TUIStateTrel& ui = trel.UIStateTrel();
  const auto tg = [&ui](std::size_t Point) -> TVariable& {
    return ui.Var(tvModelPoint, Point * mpFieldCount + mpTg);
  };
  // The standard model uses points 0..6, so point 7 is the first empty one.
  trel.SetStandardSettings({snAppModel});  // points 0..6: Tg 1, 2.5, 5, 9, 13, 16, 26
  ASSERT_EQ(trel.LastUsedModelPoint(), 6);
  struct TCase {
    const char* Name;
    std::function<void()> Edit;
    std::vector<double> Tg;  // points 0..6 afterwards
  };
  const TCase cases[] = {
      {"move up", [&] { trel.MoveModel(1); }, {2, 3.5, 6, 10, 14, 17, 27}},
      {"tilt up", [&] { trel.TiltModel(1.1); }, {2, 3.85, 6.6, 11, 15.4, 18.7, 29.7}},
      {"move below zero", [&] { trel.MoveModel(-5); }, {0, 0, 1.6, 6, 10.4, 13.7, 24.7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Edit();
    for (std::size_t i = 0; i < c.Tg.size(); ++i)
      EXPECT_NEAR(tg(i).DoubleValue(), c.Tg[i], 0.01) << i;
    EXPECT_TRUE(tg(7).RawDataContainsOnly(0xFF));  // the empty point stays empty
    // Every edit marks the model as changed by hand.
    EXPECT_EQ(ui.UIVar(tuLocalModelManualChange).IntValue(), 1);
  }
}

// A preset fills both the ranges and the values of one correction table. Only its first and last
// points are checked here.
TEST(TrelCorrections, TemperaturePresetsSetTheStandardRangesAndTheirValues) {
  TManager manager;
  TModuleSet set(manager);
  TModuleTrel& trel = set.ModuleTrel();
  TUIStateTrel& ui = trel.UIStateTrel();
  trel.SetCorrectionPreset(TModuleTrel::cpsTgasHigh);
  EXPECT_DOUBLE_EQ(ui.Var(tvCorrTgas, 0 * cpFieldCount + cpRange).DoubleValue(), -30);
  EXPECT_DOUBLE_EQ(ui.Var(tvCorrTgas, 18 * cpFieldCount + cpRange).DoubleValue(), 80);
  EXPECT_EQ(ui.Var(tvCorrTgas, 0 * cpFieldCount + cpValue).IntValue(), -15);
  EXPECT_EQ(ui.Var(tvCorrTgas, 19 * cpFieldCount + cpValue).IntValue(), 15);
  // The second preset fills a different table, tvCorrTred, so the Tgas table set above is not
  // touched by it.
  trel.SetCorrectionPreset(TModuleTrel::cpsTredLow);
  EXPECT_DOUBLE_EQ(ui.Var(tvCorrTred, 18 * cpFieldCount + cpRange).DoubleValue(), 90);
  EXPECT_EQ(ui.Var(tvCorrTred, 0 * cpFieldCount + cpValue).IntValue(), -6);
}

// Both writes send one table in several blocks. When the simulator refuses block 2, the write
// fails and the session error names the blocks that did reach the unit.
TEST(TrelCorrections, AWriteStoppedHalfWayNamesTheBlocksSent) {
  struct TCase {
    const char* Name;
    std::uint8_t Command;
    std::function<bool(TModuleTrel&)> Write;
    const char* Told;
  };
  const TCase cases[] = {
      {"corrections", 0x11, [](TModuleTrel& M) { return M.WriteCorrections(); },
       "[Trel] WriteCorrections: blocks 0, 1 written, block 2 not written"},
      {"petrol map", 0x0E, [](TModuleTrel& M) { return M.WriteMapPetrol(); },
       "[Trel] WriteMapPetrol: blocks 0, 1 written, block 2 not written"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The third write of the table and its repeats are refused.
    const std::string faults = FormatPlain("error@%.2X#3,error@%.2X#4,error@%.2X#5,error@%.2X#6",
                                           c.Command, c.Command, c.Command, c.Command);
    // Each case starts its own simulator because the fault list is only given when the simulator
    // starts.
    auto sim = StartSim('K', {}, faults);
    TRig rig;
    rig.Manager.InitPort(sim->PortPath(), true, true);
    ASSERT_TRUE(rig.Manager.DeviceCompatible());
    TModuleTrel& trel = rig.Set.ModuleTrel();
    // Errors are cleared after connecting, so the list holds only what the write reports.
    rig.Manager.ClearSessionErrors();
    EXPECT_FALSE(c.Write(trel));
    const std::vector<std::string> errors = rig.Manager.SessionCommandErrors();
    // The expected message may appear anywhere in the list. On failure the last error is printed
    // to show what was reported instead.
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.Told), errors.end())
        << (errors.empty() ? "" : errors.back());
  }
}

}  // namespace
}  // namespace trel::test
