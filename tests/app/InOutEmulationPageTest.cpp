// The emulation pages through the application logic without a device: the
// lists and the sheet each emulation type shows, picking and dragging the
// curve's points (rounded, kept in the input's range and between their
// neighbours), the threshold table's selection and its release gate, the
// time chart's ring, window and clearing, and the settings buttons over the
// channel's sections.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AIOLogicRig.h"
#include "app/pages/InOutEmulationPage.h"

namespace trel::test {
namespace {

// Page is declared last, so the logic it is built over already exists when it is constructed for
// the chosen channel.
struct TEmulationRig : TAIOLogicRig {
  explicit TEmulationRig(int Channel = 1) : Page(*Logic, Channel) {}
  const TAIOChannel& C() { return AIOChannel(Page.Channel()); }
  // The channel in Mode with the identity curve over its range, emulating.
  void Emulate(int Mode, int Type = aioEmuLinear) {
    // The list index is one less than the stored input type because item 0 is "Disabled", so
    // Emulate(3) picks item 2, "0 - 5 V".
    Page.ChooseInputType(Mode - 1);
    Var(C().EmulationType).SetIntValue(Type);
  }
  void SetPoint(int P, double X, double Y) {
    Var(C().X[P]).SetDoubleValue(X);
    Var(C().Y[P]).SetDoubleValue(Y);
  }
  std::vector<double> Coordinates() {
    std::vector<double> values;
    // Flattened as X0 Y0 X1 Y1 ... so one vector comparison covers the whole curve.
    for (int p = 0; p < kLamEmuModelPoints; ++p)
      values.insert(values.end(), {Var(C().X[p]).DoubleValue(), Var(C().Y[p]).DoubleValue()});
    return values;
  }
  double Cell(int Col, int Row, int Channel = 0) {
    // Channel 0 means the page's own channel; any other value reads that channel's table.
    return Var(AIOThreshold(Channel ? Channel : Page.Channel(), Row, Col)).DoubleValue();
  }
  TEmulationSample Sample(std::size_t I) { return Page.ChartSamples().at(I); }
  TPageInOutEmulation Page;
};

void ExpectNear(const std::vector<double>& Actual, const std::vector<double>& Expected,
                const std::string& Name) {
  // A size mismatch stops the comparison before indexing; each element is then checked within
  // 1e-9.
  ASSERT_EQ(Actual.size(), Expected.size()) << Name;
  for (std::size_t i = 0; i < Actual.size(); ++i)
    EXPECT_NEAR(Actual[i], Expected[i], 1e-9) << Name << " [" << i << "]";
}

TEST(InOutEmulationPage, ListsAndTheSheetOfEachEmulationType) {
  EXPECT_EQ(TPageInOutEmulation::InputTypeItems(),
            (std::vector<std::string>{"Disabled", "0 - 1 V", "0 - 5 V", "5 - 0 V", "0.8 - 1.6 V"}));
  EXPECT_EQ(TPageInOutEmulation::EmulationTypeItems(),
            (std::vector<std::string>{"None", "Linear", "Rectangular", "EZP"}));
  // The view is chosen by emulation type number, where 3 gives an empty sheet, 4 the fuel pump
  // sheet, and 5 is disabled.
  const TEmulationView views[] = {TEmulationView::Disabled,    TEmulationView::Linear,
                                  TEmulationView::Rectangular, TEmulationView::Empty,
                                  TEmulationView::FuelPump,    TEmulationView::Disabled};
  for (int type = 0; type < 6; ++type)
    EXPECT_EQ(TPageInOutEmulation::ViewOf(type), views[type]) << type;
  TEmulationRig one(1), two(2);
  EXPECT_EQ(one.Page.PageName(), "PageInOutEmulation1");
  EXPECT_EQ(two.Page.PageName(), "PageInOutEmulation2");
  // Choosing on channel 2 writes only channel 2's type; channel 1 stays aioEmuNone.
  EXPECT_TRUE(two.Page.ChooseEmulationType(2));
  EXPECT_EQ(two.Var(avLam2EmulationType).IntValue(), aioEmuRectangular);
  EXPECT_EQ(two.Page.View(), TEmulationView::Rectangular);
  EXPECT_EQ(two.Var(avLam1EmulationType).IntValue(), aioEmuNone);
  // The fuel-pump view is the device's choice, not offered.
  EXPECT_FALSE(two.Page.ChooseEmulationType(4));
  // Index 5 lies past the five input types offered.
  EXPECT_FALSE(two.Page.ChooseInputType(5));
}

TEST(InOutEmulationPage, InputTypeResetsTheCurveToItsRange) {
  TEmulationRig rig(2);
  rig.Emulate(3);
  // The identity curve over 0 - 5 V puts its points at the low end, the middle and the high end:
  // 0, 2.5 and 5.
  ExpectNear(rig.Coordinates(), {0, 0, 2.5, 2.5, 5, 5}, "0 - 5 V");
  rig.Page.ChooseInputType(4);
  // A new input type moves the curve to the new range, here 0.8, 1.2 and 1.6, while the emulation
  // type stays linear.
  ExpectNear(rig.Coordinates(), {0.8, 0.8, 1.2, 1.2, 1.6, 1.6}, "0.8 - 1.6 V");
  EXPECT_EQ(rig.Var(avLam2EmulationType).IntValue(), aioEmuLinear);
  // Item 0, "Disabled", also sets the emulation type to None, which hides the time chart.
  rig.Page.ChooseInputType(0);
  EXPECT_EQ(rig.Var(avLam2EmulationType).IntValue(), aioEmuNone);
  EXPECT_FALSE(rig.Page.TimeChartVisible());
}

TEST(InOutEmulationPage, PickFindsThePointNearInBothAxesTheLastFirst) {
  struct TCase {
    const char* Name;
    double X, Y;
    int Point;
  };
  // A point is picked when the click lies within 0.15 V of it in both axes: 2.64 and 2.36 are 0.14
  // away, while 2.7 is 0.2 away. Points are tried from the last, so with point 2 at 4.8 and point
  // 3 at 5 a click at 4.9 picks index 2.
  const TCase cases[] = {
      {"on point 2", 2.5, 2.5, 1},
      {"within 0.15 V", 2.64, 2.36, 1},
      {"near in X only", 2.5, 2.7, -1},
      {"near in Y only", 2.7, 2.5, -1},
      {"points 2 and 3 both near: 3", 4.9, 4.9, 2},
      {"first point", 0.1, 0.0, 0},
  };
  TEmulationRig rig;
  rig.Emulate(3);
  for (const TCase& c : cases) {
    // Point 2 moved up beside point 3 for the overlap.
    if (c.Point == 2) rig.SetPoint(1, 4.8, 4.8);
    EXPECT_EQ(rig.Page.Pick(c.X, c.Y), c.Point) << c.Name;
    EXPECT_EQ(rig.Page.DraggedPoint(), c.Point) << c.Name;
    // Restoring point 2 makes every case start from the identity curve.
    rig.SetPoint(1, 2.5, 2.5);
  }
}

TEST(InOutEmulationPage, OnlyThePointsTheViewShowsArePicked) {
  TEmulationRig rig;
  rig.Emulate(3, aioEmuFuelPump);
  // The fuel pump view shows only two points, so the third at (5, 5) cannot be picked.
  EXPECT_EQ(rig.Page.Points().size(), 2u);
  EXPECT_EQ(rig.Page.Pick(5, 5), -1);
  EXPECT_EQ(rig.Page.Pick(2.5, 2.5), 1);
  // These views draw no curve, so there is nothing to pick.
  for (int type : {aioEmuNone, aioEmuRectangular, aioEmuEZP}) {
    rig.Var(rig.C().EmulationType).SetIntValue(type);
    EXPECT_TRUE(rig.Page.Points().empty()) << type;
    EXPECT_EQ(rig.Page.Pick(2.5, 2.5), -1) << type;
  }
}

TEST(InOutEmulationPage, DragRoundsLimitsAndKeepsThePointsOrdered) {
  struct TCase {
    const char* Name;
    int Mode;
    int Point;
    double X, Y;
    bool Changed;
    std::vector<double> Expected;  // X0 Y0 X1 Y1 X2 Y2
    double LastX = -1;             // point 3 moved there first (-1: not)
  };
  // Each coordinate is rounded to 0.1 V, kept in the input's range and kept between its
  // neighbours. So 1.234 and 1.26 become 1.2 and 1.3, and 7 and 9 become 5 and 5, no change. X 4.6
  // stops at the next point's X of 4, X 0.9 rises to the previous point's X of 1.2, and the first
  // point's Y of 2 is held to 1.6 by the range and then to the next point's 1.2.
  const TCase cases[] = {
      {"rounded to 0.1 V", 3, 1, 1.234, 1.26, true, {0, 0, 1.2, 1.3, 5, 5}},
      {"same place writes nothing", 3, 1, 2.52, 2.47, false, {0, 0, 2.5, 2.5, 5, 5}},
      {"below the range", 3, 1, -1, -0.3, true, {0, 0, 0, 0, 5, 5}},
      {"beyond the range", 3, 2, 7, 9, false, {0, 0, 2.5, 2.5, 5, 5}},
      {"beyond the next point's X", 3, 1, 4.6, 3, true, {0, 0, 4, 3, 4, 5}, 4},
      {"before the previous point", 5, 2, 0.9, 1.4, true, {0.8, 0.8, 1.2, 1.2, 1.2, 1.4}},
      {"first point kept in 0.8 - 1.6 V", 5, 0, 0.1, 2, true, {0.8, 1.2, 1.2, 1.2, 1.6, 1.6}},
  };
  for (const TCase& c : cases) {
    TEmulationRig rig;
    rig.Emulate(c.Mode);
    // Only point 3's X moves; its Y is kept.
    if (c.LastX >= 0) rig.SetPoint(2, c.LastX, rig.Var(rig.C().Y[2]).DoubleValue());
    const auto points = rig.Page.Points();
    // The drag starts by picking the point at its own position.
    ASSERT_EQ(rig.Page.Pick(points[c.Point].X, points[c.Point].Y), c.Point) << c.Name;
    EXPECT_EQ(rig.Page.Drag(c.X, c.Y), c.Changed) << c.Name;
    ExpectNear(rig.Coordinates(), c.Expected, c.Name);
  }
}

TEST(InOutEmulationPage, DragWithoutAPickChangesNothing) {
  TEmulationRig rig;
  rig.Emulate(3);
  // A missed pick leaves nothing to drag, and Drop ends a drag that had started.
  EXPECT_EQ(rig.Page.Pick(1, 4), -1);
  EXPECT_FALSE(rig.Page.Drag(1, 1));
  EXPECT_EQ(rig.Page.Pick(2.5, 2.5), 1);
  rig.Page.Drop();
  EXPECT_FALSE(rig.Page.Drag(1, 1));
  ExpectNear(rig.Coordinates(), {0, 0, 2.5, 2.5, 5, 5}, "untouched");
}

TEST(InOutEmulationPage, CurveSamplesFollowTheLinearCurveOverTheRange) {
  TEmulationRig rig;
  rig.Emulate(3);
  rig.SetPoint(1, 2.5, 1);
  const auto samples = rig.Page.CurveSamples(4);
  // Four intervals over 0 - 5 V give five samples 1.25 V apart. At 1.25 the curve is halfway to
  // point 2's Y of 1, giving 0.5, and at 3.75 it is halfway from 1 to 5, giving 3.
  const double expected[][2] = {{0, 0}, {1.25, 0.5}, {2.5, 1}, {3.75, 3}, {5, 5}};
  ASSERT_EQ(samples.size(), 5u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_NEAR(samples[i].X, expected[i][0], 1e-9) << i;
    EXPECT_NEAR(samples[i].Y, expected[i][1], 1e-9) << i;
  }
  EXPECT_TRUE(rig.Page.CurveSamples(0).empty());
}

TEST(InOutEmulationPage, SelectionLoadsItsFirstCellAndTakesTheNewThreshold) {
  for (int channel : {1, 2}) {
    TEmulationRig rig(channel);
    rig.ConnectGasEcu('F');
    // Only this cell differs from the 0.5 every other threshold holds, so the loaded value shows
    // which cell was read.
    rig.Var(AIOThreshold(channel, 1, 3)).SetDoubleValue(0.7);
    const auto selCol = channel == 1 ? auLocalLam1RectangularSelCol : auLocalLam2RectangularSelCol;
    const auto selRow = channel == 1 ? auLocalLam1RectangularSelRow : auLocalLam2RectangularSelRow;
    const auto selValue =
        channel == 1 ? auLocalLam1RectangularSelThreshold : auLocalLam2RectangularSelThreshold;
    // Dragged from the lower right corner up to the left.
    ASSERT_TRUE(rig.Page.SelectCells(3, 1, 5, 2));
    EXPECT_EQ(rig.State().UIVar(selCol).IntValue(), 3);
    EXPECT_EQ(rig.State().UIVar(selRow).IntValue(), 1);
    EXPECT_NEAR(rig.State().UIVar(selValue).DoubleValue(), 0.7, 1e-6);
    // The same rectangle named from its other corner loads that first-named cell (5, 2), which
    // holds 0.5.
    ASSERT_TRUE(rig.Page.SelectCells(5, 2, 3, 1));
    EXPECT_NEAR(rig.State().UIVar(selValue).DoubleValue(), 0.5, 1e-6);
    // The new threshold is written to all six cells of columns 3 - 5 and rows 1 - 2, and to no
    // cell of the other channel.
    ASSERT_TRUE(rig.Page.SetSelectedThreshold(0.9));
    for (int row = 0; row < kLamEmuRectMapRanges; ++row)
      for (int col = 0; col < kLamEmuRectRpmRanges; ++col) {
        const bool inside = row >= 1 && row <= 2 && col >= 3 && col <= 5;
        EXPECT_NEAR(rig.Cell(col, row), inside ? 0.9 : 0.5, 1e-9) << channel << ":" << col << row;
        EXPECT_NEAR(rig.Cell(col, row, 3 - channel), 0.5, 1e-9) << "other channel";
      }
    EXPECT_NEAR(rig.State().UIVar(selValue).DoubleValue(), 0.9, 1e-6);
  }
}

TEST(InOutEmulationPage, SelectionOutsideTheTableOrAThresholdBeyondItsRangeIsRefused) {
  TEmulationRig rig;
  rig.ConnectGasEcu('K');
  ASSERT_TRUE(rig.Page.SelectCells(0, 0, 1, 0));
  // Column 12 and row 4 lie past the table, and -1 lies before it. A refused selection keeps the
  // previous one.
  for (auto [col1, row1, col2, row2] : {std::array{-1, 0, 0, 0}, std::array{0, 0, 12, 0},
                                        std::array{0, 4, 0, 0}, std::array{0, 0, 0, -1}})
    EXPECT_FALSE(rig.Page.SelectCells(col1, row1, col2, row2));
  EXPECT_EQ(rig.State().UIVar(auLocalLam1RectangularSelCol).IntValue(), 0);
  // A byte of fiftieths holds up to 5.1 V; the editor shows the kept value.
  for (double value : {9.0, -0.1}) EXPECT_FALSE(rig.Page.SetSelectedThreshold(value)) << value;
  // A refused threshold leaves both selected cells and the editor at the kept value; column 2 lies
  // outside the selection.
  EXPECT_NEAR(rig.Cell(0, 0), 0.5, 1e-9);
  EXPECT_NEAR(rig.Cell(1, 0), 0.5, 1e-9);
  EXPECT_NEAR(rig.State().UIVar(auLocalLam1RectangularSelThreshold).DoubleValue(), 0.5, 1e-6);
  EXPECT_NEAR(rig.Cell(2, 0), 0.5, 1e-9);
}

TEST(InOutEmulationPage, RectangularEditorsNeedReleaseF) {
  struct TCase {
    const char* Name;
    char Release;  // 0: not connected, 'o': off-line
    bool Enabled;
    const char* Hint;
  };
  // Without a connected unit the editors stay enabled with no hint. Release E disables them and F
  // enables them, and both show the same hint. SetSelectedThreshold follows the gate.
  const TCase cases[] = {
      {"not connected", 0, true, ""},
      {"off-line", 'o', true, ""},
      {"release E", 'E', false, "Available from version: 4.0F"},
      {"release F", 'F', true, "Available from version: 4.0F"},
  };
  for (const TCase& c : cases) {
    TEmulationRig rig;
    if (c.Release == 'o')
      rig.GoOffLine();
    else if (c.Release)
      rig.ConnectGasEcu(c.Release);
    const TReleaseGate gate = rig.Page.RectangularGate();
    EXPECT_EQ(gate.Enabled, c.Enabled) << c.Name;
    EXPECT_EQ(gate.Hint, c.Hint) << c.Name;
    rig.Page.SelectCells(0, 0, 0, 0);
    EXPECT_EQ(rig.Page.SetSelectedThreshold(0.8), c.Enabled) << c.Name;
    EXPECT_NEAR(rig.Cell(0, 0), c.Enabled ? 0.8 : 0.5, 1e-9) << c.Name;
  }
}

TEST(InOutEmulationPage, TimeChartRingKeepsTheLast2000Samples) {
  TEmulationSampleRing ring;
  // 2100 adds into a ring of 2000 keep ticks 100 - 2099, with index 0 the oldest.
  for (std::uint32_t i = 0; i < 2100; ++i) ring.Add({i * 0.001, 0, i});
  ASSERT_EQ(ring.Size(), TEmulationSampleRing::kCapacity);
  EXPECT_EQ(ring[0].Tick, 100u);
  EXPECT_EQ(ring[1999].Tick, 2099u);
  ring.Clear();
  EXPECT_EQ(ring.Size(), 0u);
  ring.Add({0, 0, 7});
  EXPECT_EQ(ring[0].Tick, 7u);
}

TEST(InOutEmulationPage, TimeChartShowsTheChannelsLast30Seconds) {
  TEmulationRig rig(2);
  rig.ConnectGasEcu('K');
  // Channel 1's input is set as well, so sampling it instead of channel 2 would show in the
  // values.
  rig.SetVolts(avRealAnalogInput2, 0.7);
  rig.SetVolts(avRealAnalogOutput2, 0.3);
  rig.SetVolts(avRealAnalogInput1, 4.0);
  // Forty-one steps 1000 apart span 0 - 40000. A 30-second window keeps ticks 10000 - 40000, which
  // is 31 samples.
  for (std::uint32_t tick = 0; tick <= 40000; tick += 1000) rig.Page.FastCyclicStep(tick);
  const auto samples = rig.Page.ChartSamples();
  ASSERT_EQ(samples.size(), 31u);
  EXPECT_EQ(samples.front().Tick, 10000u);
  EXPECT_NEAR(samples.front().Input, 0.7, 1e-9);
  EXPECT_NEAR(samples.front().Output, 0.3, 1e-9);
  // Across the tick counter's wrap.
  TEmulationRig wrap;
  wrap.ConnectGasEcu('K');
  // Tick differences stay correct across the wrap. From 0xFFFFF000 to 0x1000 is 0x2000 = 8192,
  // inside the window, while from 0xFFFF0000 it is 0x11000 = 69632, outside it, so two samples
  // remain.
  for (std::uint32_t tick : {0xFFFF0000u, 0xFFFFF000u, 0x00001000u}) wrap.Page.FastCyclicStep(tick);
  EXPECT_EQ(wrap.Page.ChartSamples().size(), 2u);
}

TEST(InOutEmulationPage, TimeChartClearedWhenTheDeviceReturnsAndOnActivation) {
  TEmulationRig rig;
  rig.Page.FastCyclicStep(1);
  EXPECT_EQ(rig.Page.SampleCount(), 0u);  // nothing to sample yet
  rig.ConnectGasEcu('K');
  for (std::uint32_t tick : {100u, 200u, 300u}) rig.Page.FastCyclicStep(tick);
  EXPECT_EQ(rig.Page.SampleCount(), 3u);
  // Without the device no sample is added, but those held stay on the chart.
  rig.LoseGasEcu();
  rig.Page.UpdateCyclicValues();
  rig.Page.FastCyclicStep(400);
  EXPECT_EQ(rig.Page.SampleCount(), 3u);  // the last picture stays
  rig.ConnectGasEcu('K');
  // The first step after the device returns clears the old picture and adds one sample.
  rig.Page.FastCyclicStep(90000);
  EXPECT_EQ(rig.Page.SampleCount(), 1u);
  rig.Page.FastCyclicStep(90100);
  // Becoming active clears the chart.
  rig.Page.UpdateUI(true);
  EXPECT_EQ(rig.Page.SampleCount(), 0u);
}

TEST(InOutEmulationPage, TimeChartVisibleWhileTheChannelEmulates) {
  struct TCase {
    int Mode, Type;
    bool Visible;
  };
  // The chart shows only when both the input type and the emulation type are non-zero.
  const TCase cases[] = {{0, 1, false}, {1, 1, true}, {3, 0, false},
                         {3, 1, true},  {5, 2, true}, {2, 4, true}};
  TEmulationRig rig;
  for (const TCase& c : cases) {
    rig.Var(rig.C().InputType).SetIntValue(c.Mode);
    rig.Var(rig.C().EmulationType).SetIntValue(c.Type);
    EXPECT_EQ(rig.Page.TimeChartVisible(), c.Visible) << c.Mode << "/" << c.Type;
  }
  rig.Var(rig.C().InputType).SetIntValue(5);
  // Input type 5 gives the chart the axis range 0.8 - 1.6 V.
  EXPECT_NEAR(rig.Page.ChartRange().Low, 0.8, 1e-9);
  EXPECT_NEAR(rig.Page.ChartRange().High, 1.6, 1e-9);
}

TEST(InOutEmulationPage, StandardResetsOnlyTheChannelsCurveAndTable) {
  TEmulationRig rig(2);
  rig.GoOffLine();
  rig.Emulate(3);
  rig.SetPoint(1, 2, 1);
  rig.Var(avLam2EmuRectMax).SetDoubleValue(0.6);
  rig.Var(AIOThreshold(2, 3, 11)).SetDoubleValue(1.0);
  rig.Var(avLam1EmuRectMax).SetDoubleValue(0.6);
  rig.Var(avLam1EmulationType).SetIntValue(aioEmuRectangular);
  rig.Var(avOut12vType).SetIntValue(3);
  // Standard resets channel 2's emulation type, curve, rectangle maximum and thresholds. Channel
  // 1's values, the 12 V output type and the input type chosen by Emulate stay as they were.
  ASSERT_TRUE(rig.Page.SettingsAction(sbStandard, true));
  EXPECT_EQ(rig.Var(avLam2EmulationType).IntValue(), aioEmuNone);
  ExpectNear(rig.Coordinates(), {0, 0, 2.5, 2.5, 5, 5}, "identity over the input's range");
  EXPECT_NEAR(rig.Var(avLam2EmuRectMax).DoubleValue(), 0.8, 1e-9);
  EXPECT_NEAR(rig.Cell(11, 3), 0.5, 1e-9);
  EXPECT_NEAR(rig.Var(avLam1EmuRectMax).DoubleValue(), 0.6, 1e-9);
  EXPECT_EQ(rig.Var(avLam1EmulationType).IntValue(), aioEmuRectangular);
  EXPECT_EQ(rig.Var(avOut12vType).IntValue(), 3);
  EXPECT_EQ(rig.Var(AIOAt(avAnalogInputType, 1)).IntValue(), 3);
}

TEST(InOutEmulationPage, BecomingActiveTakesTheChannelsSectionsFromTheDevice) {
  TEmulationRig rig(1);
  rig.Device().Var(avOut12vType).SetIntValue(4);
  rig.Device().Var(avLam1EmuModelPoints_2_Y).SetDoubleValue(0.9);
  rig.Device().Var(avLam1EmuRectMin).SetDoubleValue(0.2);
  rig.Device().Var(avLam2EmuRectMin).SetDoubleValue(0.3);
  rig.Device().Var(avLam2EmuModelPoints_2_Y).SetDoubleValue(0.4);
  // Becoming active copies channel 1's sections and the 12 V output type from the device, while
  // channel 2's values stay at those the test expects.
  rig.Page.UpdateUI(true);
  EXPECT_EQ(rig.Var(avOut12vType).IntValue(), 4);
  EXPECT_NEAR(rig.Var(avLam1EmuModelPoints_2_Y).DoubleValue(), 0.9, 1e-9);
  EXPECT_NEAR(rig.Var(avLam1EmuRectMin).DoubleValue(), 0.2, 1e-9);
  EXPECT_NEAR(rig.Var(avLam2EmuRectMin).DoubleValue(), 0.1, 1e-9);
  EXPECT_NEAR(rig.Var(avLam2EmuModelPoints_2_Y).DoubleValue(), 0, 1e-9);
}

TEST(InOutEmulationPage, ReadAndWriteNeedTheUnit) {
  TEmulationRig rig;
  // Read and Write are refused until a unit is connected, while Standard works either way.
  EXPECT_FALSE(rig.Page.SettingsAction(sbRead, false));
  EXPECT_FALSE(rig.Page.SettingsAction(sbWrite, false));
  rig.ConnectGasEcu('E');
  EXPECT_TRUE(rig.Page.SettingsAction(sbRead, false));
  EXPECT_TRUE(rig.Page.SettingsAction(sbWrite, false));
  EXPECT_TRUE(rig.Page.SettingsAction(sbStandard, false));
}

}  // namespace
}  // namespace trel::test
