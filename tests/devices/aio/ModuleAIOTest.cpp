// The analog in/out module against a scripted unit on a gas ECU: the block
// layouts and their scalings at the byte, answers too short (nothing
// decoded), the writes, the release gate of the threshold tables, the
// actions; the user-interface state's curve rules; the inputs' texts and
// rich/lean colours; the recorder's offer.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "comm/MemoryChannel.h"
#include "comm/TrelProtocol.h"
#include "devices/ModuleTestSupport.h"
#include "devices/VariableRec.h"
#include "devices/aio/AIOLayouts.h"
#include "devices/aio/ModuleAIO.h"

namespace trel {
namespace {

using test::Answer;
using test::Bytes;

TEST(AIOLayoutsTest, LayoutsHoldOverTheTable) {
  // CheckLayout returns a list of the problems it finds in a layout against the state-variable
  // table. Each of the four block layouts must give an empty list.
  for (const TBlockLayout& layout :
       {kAIOReadingsLayout, kAIOConfigLayout, kAIOLam1RectLayout, kAIOLam2RectLayout})
    EXPECT_EQ(CheckLayout(layout, kAIOStateVars), std::vector<std::string>{});
}

TEST(AIOLinearCurveTest, PointsAndTheLinesBetween) {
  const std::array<double, 3> xs{1, 2, 4}, ys{0.5, 1.5, 0.5};
  // For the points (1, 0.5), (2, 1.5) and (4, 0.5), an X outside the range takes the Y of the
  // nearest end, so both 0 and 9 give 0.5. Between two points Y is interpolated on the line: 1.5
  // is halfway from 0.5 to 1.5, giving 1.0, and 3 is halfway from 1.5 down to 0.5, giving 1.0.
  const std::pair<double, double> cases[] = {{0, 0.5}, {1, 0.5}, {1.5, 1.0}, {2, 1.5},
                                             {3, 1.0}, {4, 0.5}, {9, 0.5}};
  for (const auto& [x, y] : cases) EXPECT_DOUBLE_EQ(AIOLinearCurve(xs, ys, x), y) << x;
  // Two points on one X: the upper one holds there.
  EXPECT_DOUBLE_EQ(AIOLinearCurve({1, 1, 4}, {0.2, 0.9, 0.5}, 1), 0.2);
}

// Connects the module to a scripted device over an in-memory channel. The host module is the
// module's parent, and the logic links the device state to the user-interface state, which is how
// decoded values reach the screens.
class ModuleAIOTest : public ::testing::Test {
 protected:
  ModuleAIOTest() {
    // A failed exchange is not sent again, so each call under test makes exactly one request and
    // uses at most one scripted answer.
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Manager.SetDeviceCompatible(true);
    Logic.Link(AIO.DevStateAIO(), AIO.UIStateAIO());
    Host.SetInternalModuleCompatible(true);
    AIO.SetParent(&Host);
    // The release is read through this lambda on every call, so when a test assigns Release, the
    // next exchange sees the new value.
    AIO.SetTrelRelease([this] { return Release; });
    Manager.TesterSkip = true;
    // InitCommunication runs with TesterSkip set, and the flag is cleared afterwards, so the test
    // bodies run with it off.
    AIO.InitCommunication();
    Manager.TesterSkip = false;
  }
  // Dev reads the device-side copy of a variable and UI reads the copy shown on the screens; the
  // two are separate objects.
  TVariable& Dev(TAIOStateVar Index) { return AIO.DevStateAIO().Var(Index); }
  TVariable& UI(TAIOStateVar Index) { return AIO.UIStateAIO().Var(Index); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                         test::kErrFrameLen};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  test::TTestModule Host{Manager, Logic, nullptr, "Trel"};
  TGlobalDevState UIParent;
  TModuleAIO AIO{Manager, Logic, &Protocol, &UIParent};
  // Release K is at or above release F, so by default the threshold-table commands get through
  // their release gate.
  std::string Release = "K";
};

TEST_F(ModuleAIOTest, ReadingsDecodeSignedMillivoltsAtTheirOffsets) {
  // The readings block holds 22 data bytes. Voltages are big-endian signed millivolts: 0xFF38 is
  // -200 mV, so -0.2 V; 0x03E8 is 1000 mV; 0x1388 is 5000 mV.
  Bytes data(22, 0);
  data[0] = 0x33;                    // input 1 counts
  data[4] = 0xFF, data[5] = 0x38;    // input 1: -0.200 V
  data[6] = 0x03, data[7] = 0xE8;    // input 2: 1.000 V
  data[14] = 0x13, data[15] = 0x88;  // output 2: 5.000 V
  data[16] = 1;                      // 12 V output on
  data[21] = 0x80;
  Device.Then(Answer(cmdAIOGetReadings, data));
  ASSERT_TRUE(AIO.GetReadings());
  ASSERT_EQ(Device.Requests.size(), 1u);
  EXPECT_EQ(Device.Requests[0].size(), 12u) << "the PC's stamp";
  EXPECT_EQ(Dev(avAnalogInputATD).IntValue(), 0x33);
  EXPECT_DOUBLE_EQ(Dev(avRealAnalogInput1).DoubleValue(), -0.2);
  EXPECT_DOUBLE_EQ(Dev(avRealAnalogInput2).DoubleValue(), 1.0);
  EXPECT_DOUBLE_EQ(Dev(avRealAnalogOutput2).DoubleValue(), 5.0);
  EXPECT_EQ(Dev(avOut12vPin).IntValue(), 1);
  EXPECT_EQ(Dev(avAIOhelper1).IntValue(), 0x80);
  EXPECT_DOUBLE_EQ(UI(avRealAnalogInput2).DoubleValue(), 1.0) << "copied to the screens";
}

TEST_F(ModuleAIOTest, ShortAnswersChangeNothing) {
  // Each answer is one data byte shorter than its layout: 21 of 22, 37 of 38 and 65 of 66. The
  // error reports the whole frame, so 21 data bytes plus 4 frame bytes give 25 against the 26
  // expected. The call must fail, log exactly that line and leave the probe variable as it was.
  struct TCase {
    const char* Name;
    std::uint8_t Command;
    std::size_t Data;
    std::function<bool(TModuleAIO&)> Run;
    TAIOStateVar Probe;
    const char* Error;
  };
  const TCase cases[] = {
      {"readings", cmdAIOGetReadings, 21, [](TModuleAIO& M) { return M.GetReadings(); },
       avOut12vPin, "[AIO] Decode_GetReadings: [Answer] = 25, Offset = 3, Len = 25, Expected = 26"},
      {"settings", cmdAIOReadConfig, 37,
       [](TModuleAIO& M) { return M.ReadConfig({snAIOSettings}); }, avOut12vType,
       "[AIO] Decode_ReadConfig: [Answer] = 41, Offset = 3, Len = 41, Expected = 42"},
      {"table 2", cmdAIOReadLam2EmuRect, 65, [](TModuleAIO& M) { return M.ReadLam2EmuRect(); },
       avLam2EmuRectMax,
       "[AIO] Decode_ReadLam2EmuRect: [Answer] = 69, Offset = 3, Len = 69, Expected = 70"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The error list is cleared for each case, so each case checks only its own message.
    Manager.Errors.clear();
    const std::string before = Dev(c.Probe).Formatted();
    // The bytes are 0x55 rather than zeros, so the data is not all zero.
    Device.Then(Answer(c.Command, Bytes(c.Data, 0x55)));
    EXPECT_FALSE(c.Run(AIO));
    EXPECT_EQ(Dev(c.Probe).Formatted(), before);
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{c.Error});
  }
}

TEST_F(ModuleAIOTest, SettingsWriteCarriesTheCurvesInMillivolts) {
  // Input mode 3 also sets channel 1's Y points to 0, 2.5 and 5 V.
  UI(AIOAt(avAnalogInputType, 0)).SetIntValue(3);  // curve reset to 0, 2.5, 5 V
  UI(avLam1EmuModelPoints_1_Y).SetDoubleValue(1.2);
  UI(avLam2EmuModelPoints_0_X).SetDoubleValue(-0.3);
  UI(avOut12vParam1).SetIntValue(65);
  Device.Then(Answer(cmdAIOWriteConfig, Bytes(38, 0)));
  // The request is 42 bytes: 3 header bytes, the 38-byte settings block and a checksum. Its size
  // is checked before the bytes are indexed.
  ASSERT_TRUE(AIO.WriteConfig({snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation}));
  const Bytes& r = Device.Requests.at(0);
  ASSERT_EQ(r.size(), 42u);
  // Reads a big-endian word at a data offset, skipping the 3 header bytes. Channel 1's points lie
  // as X/Y pairs from offset 10, so point 1 X is at 14 and point 2 X at 18, and channel 2 starts
  // at 22.
  const auto word = [&r](std::size_t At) { return r[3 + At] << 8 | r[3 + At + 1]; };
  EXPECT_EQ(r[3 + 2], 3);
  EXPECT_EQ(word(14), 2500) << "point 1 X";
  EXPECT_EQ(word(16), 1200) << "point 1 Y";
  EXPECT_EQ(word(18), 5000) << "point 2 X";
  // -300 mV written as a 16-bit two's complement value: 65536 - 300 = 65236, which is 0xFED4.
  EXPECT_EQ(word(22), 0xFED4) << "channel 2 point 0 X, -300 mV";
  EXPECT_EQ(r[3 + 34], 65);
}

TEST_F(ModuleAIOTest, PointsReadToTheTenthOfAVolt) {
  Bytes data(38, 0);
  // Offset 10 is channel 1 point 0 X. 0x04D3 is 1235 mV, which is kept as 1.2 V on both the device
  // side and the screen side.
  data[10] = 0x04, data[11] = 0xD3;  // 1235 mV
  Device.Then(Answer(cmdAIOReadConfig, data));
  ASSERT_TRUE(AIO.ReadConfig({snAIOSettings, snAIOLam1Emulation}));
  EXPECT_DOUBLE_EQ(Dev(avLam1EmuModelPoints_0_X).DoubleValue(), 1.2);
  EXPECT_EQ(UI(avLam1EmuModelPoints_0_X).Formatted(), "1.2");
}

TEST_F(ModuleAIOTest, ThresholdTableInItsStepsFromReleaseF) {
  // In the table block, voltages go in 0.02 V steps (0.1 V is 5, 0.5 V is 25), MAP goes in 0.01
  // bar steps (0.45 is 45) and speeds go in 100 r/min steps. Speeds start at offset 6, and
  // thresholds start at offset 18 in rows of 12, so threshold [1][2] lands at 18 + 12 + 2. The
  // request is 3 + 66 + 1 = 70 bytes.
  UI(avLam1EmuRectMin).SetDoubleValue(0.1);
  UI(AIOThreshold(1, 1, 2)).SetDoubleValue(0.5);
  UI(AIOAt(avLam1EmuRectRpmRange, 3)).SetDoubleValue(1250);
  UI(AIOAt(avLam1EmuRectRpmRange, 4)).SetDoubleValue(1300);
  UI(AIOAt(avLam1EmuRectMapRange, 0)).SetDoubleValue(0.45);
  Device.Then(Answer(cmdAIOWriteLam1EmuRect, Bytes(66, 0)));
  ASSERT_TRUE(AIO.WriteLam1EmuRect());
  const Bytes& r = Device.Requests.at(0);
  ASSERT_EQ(r.size(), 70u);
  EXPECT_EQ(r[2], cmdAIOWriteLam1EmuRect);
  EXPECT_EQ(r[3 + 0], 5) << "0.1 V in 0.02 V steps";
  EXPECT_EQ(r[3 + 1], 40) << "the default high level, 0.8 V";
  EXPECT_EQ(r[3 + 2], 45) << "MAP 0.45 bar";
  // 1250 / 100 = 12.5 goes to the even 12, while 1300 gives exactly 13.
  EXPECT_EQ(r[3 + 6 + 3], 12) << "1250 r/min: the half step goes to the even";
  EXPECT_EQ(r[3 + 6 + 4], 13);
  EXPECT_EQ(r[3 + 18 + 1 * 12 + 2], 25) << "threshold [1][2], 0.5 V";

  // Below release F the tables are neither read nor written.
  Release = "E";
  // The gate must refuse both directions before anything reaches the line, so the request list
  // stays empty.
  Device.Requests.clear();
  EXPECT_FALSE(AIO.ReadLam2EmuRect());
  EXPECT_FALSE(AIO.WriteLam1EmuRect());
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(ModuleAIOTest, ActionsAndThePwmDuties) {
  // The answer echoes the action code. The duty action's request is two bytes longer than the 12 V
  // pin action's request.
  Device.Then(Answer(cmdAIODoAction, {doACT_AIO_START_XGATE_PWM_DUTY}));
  ASSERT_TRUE(AIO.DoAction(doACT_AIO_START_XGATE_PWM_DUTY));
  EXPECT_EQ(Device.Requests.at(0).size(), 7u) << "with both duties";
  Device.Then(Answer(cmdAIODoAction, {doACT_AIO_SET_12Vout_PIN}));
  ASSERT_TRUE(AIO.DoAction(doACT_AIO_SET_12Vout_PIN));
  EXPECT_EQ(Device.Requests.at(1).size(), 5u);
  // A code the unit does not know is never sent.
  EXPECT_FALSE(AIO.DoAction(9));
  // Code 9 is refused before sending, so only the two earlier requests are on record.
  EXPECT_EQ(Device.Requests.size(), 2u);
  // An echo of another action is refused.
  Device.Then(Answer(cmdAIODoAction, {0}));
  EXPECT_FALSE(AIO.DoAction(doACT_AIO_CLEAR_12Vout_PIN));
}

TEST_F(ModuleAIOTest, ANewInputModeResetsItsChannelsCurve) {
  struct TCase {
    int Mode;
    std::array<double, 3> Points;
  };
  // Each mode sets its channel's three X and Y points to the same values: modes 3 and 4 give 0,
  // 2.5 and 5 V; mode 2 gives 0, 0.5 and 1; mode 5 gives 0.8, 1.2 and 1.6; mode 6 gives zeros.
  const TCase cases[] = {
      {3, {0, 2.5, 5}}, {2, {0, 0.5, 1}}, {5, {0.8, 1.2, 1.6}}, {4, {0, 2.5, 5}}, {6, {0, 0, 0}}};
  TUIStateAIO& ui = AIO.UIStateAIO();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    // Input index 1 is channel 2, so the points are read through AIOChannel(2).
    UI(AIOAt(avAnalogInputType, 1)).SetIntValue(c.Mode);
    for (int p = 0; p < 3; ++p) {
      EXPECT_DOUBLE_EQ(ui.Var(AIOChannel(2).X[p]).DoubleValue(), c.Points[p]);
      EXPECT_DOUBLE_EQ(ui.Var(AIOChannel(2).Y[p]).DoubleValue(), c.Points[p]);
    }
  }
  // Disabling the input switches its emulation off; the other channel keeps
  // its curve.
  UI(avLam2EmulationType).SetIntValue(aioEmuLinear);
  UI(AIOAt(avAnalogInputType, 0)).SetIntValue(2);
  UI(avLam1EmuModelPoints_1_X).SetDoubleValue(0.7);
  // Channel 2's emulation was linear before this line; disabling input 2 turns it off, while the
  // point just moved on channel 1 stays at 0.7.
  UI(AIOAt(avAnalogInputType, 1)).SetIntValue(AIO_TYPE_IN1_Disabled);
  EXPECT_EQ(UI(avLam2EmulationType).IntValue(), aioEmuNone);
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_1_X).DoubleValue(), 0.7);

  // A mode read from the unit brings the unit's curve along: no reset.
  Bytes data(38, 0);
  // Byte 2 is input 1's mode, the same offset the settings write uses. A local change to mode 3
  // would put point 2 X at 5, but the zero bytes of the answer leave it at 0.
  data[2] = 3;
  data[10] = 0x01, data[11] = 0xF4;  // point 0 X 0.5 V
  Device.Then(Answer(cmdAIOReadConfig, data));
  ASSERT_TRUE(AIO.ReadConfig({snAIOSettings, snAIOLam1Emulation}));
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_0_X).DoubleValue(), 0.5);
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_2_X).DoubleValue(), 0);
}

TEST_F(ModuleAIOTest, AMovedPointStaysBetweenItsNeighbours) {
  // Starts from the mode 3 curve, whose X and Y points are 0, 2.5 and 5.
  UI(AIOAt(avAnalogInputType, 0)).SetIntValue(3);  // 0, 2.5, 5
  // Point 1 X may not pass point 2's X of 5, so 6 is clamped to 5.
  UI(avLam1EmuModelPoints_1_X).SetDoubleValue(6);
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_1_X).DoubleValue(), 5) << "stops at point 3's X";
  // Point 2 Y may not fall below point 1's Y of 2.5, so -1 becomes 2.5.
  UI(avLam1EmuModelPoints_2_Y).SetDoubleValue(-1);
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_2_Y).DoubleValue(), 2.5) << "not below point 2's Y";
  // Point 1 X is now 5, so 4.5 is allowed for point 0 X, and moving it leaves point 1's Y alone.
  UI(avLam1EmuModelPoints_0_X).SetDoubleValue(4.5);
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_0_X).DoubleValue(), 4.5);
  EXPECT_DOUBLE_EQ(UI(avLam1EmuModelPoints_1_Y).DoubleValue(), 2.5);
}

TEST_F(ModuleAIOTest, InputsShowTheirVoltageAndRichOrLeanByTheirMode) {
  struct TCase {
    int Mode;
    double Volts;
    const char* Text;
    TColor Color;  // 0: the standard colour stays
  };
  constexpr TColor kStandard = 0x123456;
  // Mode 1 shows dashes and mode 6 keeps the standard colour. The other modes show two decimals
  // and a rich or lean colour: mode 2 turns lean at 0.5 V and mode 5 at 1.2 V, while mode 4 is
  // rich at 2.4 V and lean at 2.5 V, the other way round from mode 3's rich 2.6 V.
  const TCase cases[] = {
      {1, 0.7, "-----", kStandard},     {2, 0.51, "0.51", kAIOColorRich},
      {2, 0.5, "0.50", kAIOColorLean},  {3, 2.6, "2.60", kAIOColorRich},
      {4, 2.4, "2.40", kAIOColorRich},  {4, 2.5, "2.50", kAIOColorLean},
      {5, 1.25, "1.25", kAIOColorRich}, {5, 1.2, "1.20", kAIOColorLean},
      {6, 3.0, "3.00", kStandard},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Mode << " " << c.Volts);
    // The mode is set on the device side of input 3, whose variable is the one formatted and
    // coloured.
    Dev(AIOAt(avAnalogInputType, 2)).SetIntValue(c.Mode);
    // Volts become rounded millivolts, for example 0.51 V gives 510, split into big-endian bytes
    // the way the unit sends them.
    const auto millivolts = static_cast<int>(c.Volts * 1000 + 0.5);
    const std::array<std::uint8_t, 2> raw{static_cast<std::uint8_t>(millivolts >> 8),
                                          static_cast<std::uint8_t>(millivolts)};
    Dev(avRealAnalogInput3).SetRawData(raw, true);
    EXPECT_EQ(Dev(avRealAnalogInput3).Formatted(), c.Text);
    EXPECT_EQ(Dev(avRealAnalogInput3).GetColor(kStandard), c.Color);
  }
}

TEST_F(ModuleAIOTest, RecorderOffersTheVoltagesButNotTheOutputsAsChannels) {
  AIO.SetEnabled(true);
  TVariableRecList list;
  // With the module enabled, the recorder list gets 7 entries, and the 12 V output in the last
  // place is marked permanent.
  AIO.AddRecorderVariables(list);
  ASSERT_EQ(list.Count(), 7u);
  EXPECT_TRUE(list[6].Permanent) << "the 12 V output";
  // The flag starts as true so that a false result can only come from the call, and it is set to
  // true again before the second probe.
  bool available = true;
  AIO.IsVariableRecordable(UI(avRealAnalogOutput2), available);
  EXPECT_FALSE(available);
  available = true;
  AIO.IsVariableRecordable(UI(avRealAnalogInput2), available);
  EXPECT_TRUE(available);

  // In adapter-only mode the module offers no variables at all.
  AIO.SetAdapterOnly(true);
  TVariableRecList alone;
  AIO.AddRecorderVariables(alone);
  EXPECT_EQ(alone.Count(), 0u);
}

}  // namespace
}  // namespace trel
