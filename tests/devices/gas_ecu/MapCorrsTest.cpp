// The corrections map's breakpoints: steps by axis kind and variant, the
// two forms of a breakpoint, default breakpoints, and the check of a loaded
// file's breakpoints.

#include <gtest/gtest.h>

#include "devices/gas_ecu/MapCorrs.h"
#include "model/Variable.h"

namespace trel {
namespace {

// Both banks wrap the same user-interface state and differ only in their bank number, so copying
// and resetting can be checked across banks.
class MapCorrsTest : public ::testing::Test {
 protected:
  TVariable& V(TTrelStateVar Field, std::size_t Element = 0) { return ui.Var(Field, Element); }
  // Writes row breakpoints in axis units, in order from element 0; raw steps are not touched here.
  void SetRows(std::initializer_list<double> Values) {
    std::size_t i = 0;
    for (const double v : Values) V(tvConfigMapCorrsBank1LocalRangeX, i++).SetDoubleValue(v);
  }
  // Reads bank 1's raw row breakpoints (whole steps) for the whole row axis.
  std::vector<int> RawRows() {
    std::vector<int> raw;
    for (int i = 0; i < TMapCorrs::kSize; ++i)
      raw.push_back(V(tvConfigMapCorrsBank1RangeX, i).IntValue());
    return raw;
  }

  TGlobalDevState devParent, uiParent;
  TDevStateTrel dev{&devParent};
  TUIStateTrel ui{&uiParent, dev};
  TMapCorrs bank1{ui, 1};
  TMapCorrs bank2{ui, 2};
};

TEST(MapCorrsAxes, StepsFollowTheAxisKindAndTheVariant) {
  using K = TMapAxisKind;
  struct TCase {
    K Kind;
    int Variant;
    TMapCorrsRange Range;
  };
  // Petrol time uses a finer step only in variant 3. Vacuum changes between variants 1 and 2. RPM
  // stays the same for variants 1 and 3, but variant 0 gives an empty range, as does an unknown
  // axis kind.
  const TCase cases[] = {
      {K::PetrolTime, 1, {0.5, 25, 0.5}},
      {K::PetrolTime, 2, {0.5, 25, 0.5}},
      {K::PetrolTime, 3, {0.1, 25, 0.1}},
      {K::Vacuum, 1, {0.01, 2.5, 0.1}},
      {K::Vacuum, 2, {0.02, 4.0, 0.1}},
      {K::Vacuum, 3, {0.02, 4.0, 0.1}},
      {K::Rpm, 1, {100, 9900, 100}},
      {K::Rpm, 3, {100, 9900, 100}},
      {K::Rpm, 0, {}},
      {K::Unknown, 3, {}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(MapAxisRange(c.Kind, c.Variant), c.Range)
        << MapAxisName(c.Kind) << " variant " << c.Variant;
  // Map type 4 has vacuum rows and petrol-time columns; type 7 has no known column axis.
  EXPECT_STREQ(MapAxisName(MapRowKind(4)), "Vacuum");
  EXPECT_STREQ(MapAxisName(MapColumnKind(4)), "Petrol injection time");
  EXPECT_STREQ(MapAxisName(MapColumnKind(7)), "Unknown");
}

TEST_F(MapCorrsTest, AnUnknownTypeHasNoStepsAndNoRawValues) {
  V(tvConfigMapCorrsBank1MapCorrsType).SetIntValue(7);
  bank1.UpdateRangeSteps();
  // An unknown map type zeroes both steps, so converting 12.5 gives raw 0 and the row range is
  // empty.
  EXPECT_EQ(V(tvConfigMapCorrsBank1MapRangeXStep).DoubleValue(), 0);
  EXPECT_EQ(V(tvConfigMapCorrsBank1MapRangeYStep).DoubleValue(), 0);
  EXPECT_EQ(bank1.RangeXRawValue(12.5), 0);
  EXPECT_EQ(bank1.CorrsRangeX(), TMapCorrsRange{});
}

TEST_F(MapCorrsTest, BreakpointsConvertBetweenStepsAndAxisUnits) {
  // Type 3 (vacuum rows, RPM columns) of the oldest variant: 0.01 bar steps.
  V(tvConfigMapCorrsBank1MapCorrsVariant).SetIntValue(1);
  V(tvConfigMapCorrsBank1MapCorrsType).SetIntValue(3);
  bank1.UpdateMapCorrsRanges(true);
  // The default rows climb 20 steps at a time; at 0.01 bar per step, element 5 (100 steps) reads
  // as 1.0 bar once UpdateLocalValues runs. Raw column 60 is 6000 r/min, or 100 r/min per step.
  EXPECT_EQ(RawRows(), (std::vector<int>{0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220}));
  EXPECT_EQ(V(tvConfigMapCorrsBank1RangeY, 11).IntValue(), 60);  // 6000 r/min
  bank1.UpdateLocalValues();
  EXPECT_NEAR(V(tvConfigMapCorrsBank1LocalRangeX, 5).DoubleValue(), 1.0, 1e-6);
  // The display follows the axes: whole r/min, tenths of a bar.
  EXPECT_EQ(V(tvConfigMapCorrsBank1LocalRangeY, 0).DisplayFormat(), "%.0f");
  EXPECT_EQ(V(tvConfigMapCorrsBank1LocalRangeX, 0).DisplayFormat(), "%.01f");
  // Bank 2 has breakpoints of its own.
  EXPECT_EQ(V(tvConfigMapCorrsBank2RangeX, 1).IntValue(), 0);
}

TEST_F(MapCorrsTest, LoadedBreakpointsThatCannotBeUsedGetTheDefaults) {
  struct TCase {
    const char* Name;
    std::initializer_list<double> Rows;
    const char* Message;  // null: the rows are fine
  };
  const TCase cases[] = {
      {"good", {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}, nullptr},
      {"repeated",
       {0, 2, 2, 6, 8, 10, 12, 14, 16, 18, 20, 22},
       "Corrections map ranges for rows are set in wrong order"},
      {"beyond 25 ms",
       {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 26},
       "Invalid corrections map rows ranges"},
      {"between steps",
       {0, 2, 4.25, 6, 8, 10, 12, 14, 16, 18, 20, 22},
       "Corrections map ranges for rows do not match map step"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case resets the variant and type before writing rows, so one case's defaults cannot
    // hide another case's fault.
    V(tvConfigMapCorrsBank1MapCorrsVariant).SetIntValue(2);  // 0.5 ms steps
    V(tvConfigMapCorrsBank1MapCorrsType).SetIntValue(1);
    bank1.UpdateMapCorrsRangesForCols(false);
    SetRows(c.Rows);
    const std::vector<TMapCorrsFault> faults = bank1.CheckLoadedMapCorrs(false);
    if (!c.Message) {
      EXPECT_TRUE(faults.empty());
      continue;
    }
    ASSERT_EQ(faults.size(), 1u);
    // Repeated rows break the order, a row above 25 ms is out of range, and 4.25 ms is no multiple
    // of the 0.5 ms step. Each case gives exactly one fault.
    EXPECT_STREQ(faults[0].Message, c.Message);
    EXPECT_STREQ(faults[0].Axis, "Petrol injection time");
    EXPECT_TRUE(faults[0].Rows);
    EXPECT_EQ(V(tvConfigMapCorrsBank1LocalRangeX, 11).DoubleValue(), 22);
    // After a fault the rows fall back to 0 .. 22 ms in 2 ms steps, which is raw 0 .. 44 at 0.5 ms
    // per step.
    EXPECT_EQ(RawRows(), (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44}));
  }
}

TEST_F(MapCorrsTest, PageButtonsHoldTheValuesWithinASignedByte) {
  TVariable& a = V(tvConfigMapCorrsBank1MapCorrValue, 0);
  TVariable& b = V(tvConfigMapCorrsBank1MapCorrValue, 13);  // row 1, column 1
  TVariable& untouched = V(tvConfigMapCorrsBank1MapCorrValue, 2);
  a.SetIntValue(125);
  b.SetIntValue(-124);
  untouched.SetIntValue(7);
  // Sums are held within -127 .. 127: 125 + 5 gives 127, and -124 + 5 gives -119. Index 999
  // changes nothing, and cell 2, not listed, keeps 7.
  bank1.AddToCells({0, 13, 999}, 5);
  EXPECT_EQ(a.IntValue(), 127);
  EXPECT_EQ(b.IntValue(), -119);
  EXPECT_EQ(untouched.IntValue(), 7);
  bank1.AddToCells({0, 13}, -300);
  EXPECT_EQ(a.IntValue(), -127);
  EXPECT_EQ(b.IntValue(), -127);
  // The copy carries every cell, including those AddToCells left alone. Resetting bank 1
  // afterwards leaves bank 2's copy as it was.
  bank1.CopyValuesTo(bank2);
  EXPECT_EQ(V(tvConfigMapCorrsBank2MapCorrValue, 2).IntValue(), 7);
  bank1.ResetCorrValues();
  EXPECT_EQ(untouched.IntValue(), 0);
  EXPECT_EQ(V(tvConfigMapCorrsBank2MapCorrValue, 13).IntValue(), -127);
}

TEST_F(MapCorrsTest, ALoadedVariantStaysOffLineOnly) {
  struct TCase {
    bool OffLine, Loaded;
    int Expected;
  };
  // Off-line, a loaded variant keeps its value 1, and one not loaded becomes 2; on-line the
  // variant becomes the 3 passed in. The step follows: 0.1 for variant 3, 0.5 otherwise.
  for (const TCase c : {TCase{true, true, 1}, TCase{true, false, 2}, TCase{false, true, 3}}) {
    TVariable& variant = V(tvConfigMapCorrsBank2MapCorrsVariant);
    variant.SetIntValue(1);
    variant.SetLoaded(c.Loaded);
    bank2.CheckLoadedCorrsVariant(c.OffLine, 3, bank2.LocalBreakpoints());
    EXPECT_EQ(variant.IntValue(), c.Expected) << c.OffLine << c.Loaded;
    EXPECT_EQ(V(tvConfigMapCorrsBank2MapRangeXStep).DoubleValue(), c.Expected == 3 ? 0.1 : 0.5);
  }
}

}  // namespace
}  // namespace trel
