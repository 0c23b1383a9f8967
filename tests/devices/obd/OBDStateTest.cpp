// The OBD client's state: its tables build and hold, every reading turns the
// car's PID answer into the value the standard gives, and the display rule
// hides a reading whenever the client is not connected or the PID is not
// both allowed and supported.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "devices/obd/DevStateOBD.h"
#include "devices/obd/OBDConnectionStatus.h"
#include "devices/obd/OBDTexts.h"
#include "model/DevState.h"

namespace trel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw writes a variable's raw bytes and Byte writes a single byte; neither refreshes the display
// texts, so tests call RefreshReadingTexts after changing bytes the display rule reads.
class OBDStateTest : public ::testing::Test {
 protected:
  void Raw(TOBDStateVar Index, const Bytes& Value) { State.Var(Index).SetRawData(Value, true); }
  void Byte(TOBDStateVar Index, std::uint8_t Value) { Raw(Index, {Value}); }
  // Connected, with every PID allowed and supported.
  void ConnectWithAllPids() {
    for (TOBDStateVar v : kOBDPidBytes) Byte(v, 0xFF);
    for (TOBDStateVar v : kOBDAllowBytes) Byte(v, 0xFF);
    Byte(ovOBDactionMain, 4);
    // Applies the display rule once, so readings written later in a test show their values and not
    // dashes.
    State.RefreshReadingTexts();
  }

  TGlobalDevState Global;
  TDevStateOBD State{&Global};
};

TEST(OBDTablesTest, RowsBuildAndHold) {
  // An empty list means each table builds with no fault found.
  EXPECT_EQ(CheckDescriptors(kOBDStateVars), std::vector<std::string>{});
  EXPECT_EQ(CheckDescriptors(kOBDUIVars), std::vector<std::string>{});
}

TEST(OBDTablesTest, EveryRuleIsOneVariableWithAScalingOfItsWidth) {
  std::set<std::size_t> seen;
  for (const TOBDPidRule& rule : kOBDPidRules) {
    const TVariableDescriptor& row = kOBDStateVars[rule.Variable];
    SCOPED_TRACE(std::string(row.Name));
    // insert gives false on a repeat, so a second rule on the same variable fails here.
    EXPECT_TRUE(seen.insert(rule.Variable).second);
    EXPECT_LE(rule.Pid, kOBDLastPid);
    if (row.Class == TVariableClass::Double) {
      // For a double the conversion reads exactly as many bytes as the row is wide.
      EXPECT_EQ(rule.Conversion->Length, row.Width);
    }
  }
}

TEST(OBDTablesTest, PidViewsWatchTheBitOfTheirPid) {
  // PID p sits in byte (p - 1) / 8 at mask 0x80 >> (p - 1) % 8; the views
  // of PIDs 1..0x60 follow INVALID_00 in pairs.
  struct TCase {
    TOBDUIVar View;
    TOBDStateVar Byte;
    std::uint16_t Mask;
  };
  // Worked through the rule above: RPM is PID 0x0C, (12 - 1) / 8 = 1 selects the second byte, and
  // 0x80 >> 3 gives 0x10. Ethanol, PID 0x52, gives byte 10 (PIDs 51 to 58) and mask 0x40.
  const TCase cases[] = {
      {ouOBD_pid_getNumberOfTroubleCodes, ovOBDPIDs01to08, 0x80},
      {ouOBD_pid_readEngineRPM, ovOBDPIDs09to10, 0x10},
      {ouOBD_alw_readEngineRPM, ovOBDAllows09to10, 0x10},
      {ouOBD_pid_getCarPIDs_20, ovOBDPIDs19to20, 0x01},
      {ouOBD_pid_readCommandEquivalenceRatio, ovOBDPIDs41to48, 0x10},
      {ouOBD_pid_ReadEthanolFuelPercent, ovOBDPIDs51to58, 0x40},
      {ouOBD_alw_ReadEthanolFuelPercent, ovOBDAllows51to58, 0x40},
      {ouOBD_pid_readFuelType, ovOBDPIDs51to58, 0x80},
      {ouOBD_alw_getCarPIDs_60, ovOBDAllows59to60, 0x01},
  };
  for (const TCase& c : cases) {
    const TVariableDescriptor& view = kOBDUIVars[c.View];
    SCOPED_TRACE(std::string(view.Name));
    EXPECT_EQ(view.ViewOf, static_cast<std::int32_t>(c.Byte));
    EXPECT_EQ(view.ViewMask, c.Mask);
    // Each view shares its byte's section.
    EXPECT_EQ(view.Section, kOBDStateVars[c.Byte].Section);
  }
  // Pins the number of views between the two ends, so a view missing or added in between shifts
  // this distance.
  EXPECT_EQ(ouOBD_alw_getCarPIDs_60 - ouOBD_pid_INVALID_00, 2 * kOBDLastPid + 1);
}

// Flag n lies in byte (n - 1) / 8 at mask 1 << (n - 1) % 8, the reverse bit order of the PID
// bytes: flag 13 is Flags2 0x10 and flag 22 is Flags3 0x20.
TEST(OBDTablesTest, FlagViewsCountBitsFromTheLowestOfFlags1) {
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isAllowToUse].ViewOf, static_cast<std::int32_t>(ovOBDFlags1));
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isAllowToUse].ViewMask, 0x01);
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isReadErrorsFinished].ViewOf,
            static_cast<std::int32_t>(ovOBDFlags2));
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isReadErrorsFinished].ViewMask, 0x10);
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isConnectionResumed].ViewOf,
            static_cast<std::int32_t>(ovOBDFlags3));
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isConnectionResumed].ViewMask, 0x20);
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isDelayConnect].ViewOf, static_cast<std::int32_t>(ovOBDFlags4));
  EXPECT_EQ(kOBDUIVars[ouOBD_flg_isDelayConnect].ViewMask, 0x80);
}

// The car's answer bytes of each PID and the value and text they give.
TEST_F(OBDStateTest, PidAnswersGiveTheStandardValues) {
  struct TCase {
    TOBDStateVar Var;
    Bytes Answer;
    double Value;
    const char* Text;
  };
  // Worked values: coolant is A - 40, trims are (A - 128) * 100 / 128, and the evaporative
  // pressure is signed / 4, so 0x8000 gives -8192 and 0xFFFC gives -1. Catalyst temperature is raw
  // / 10 - 40, so 0x1F40 gives 760.
  const TCase cases[] = {
      {ovOBDLoad, {0xFF}, 100.0, "100.0"},
      {ovOBDCoolantTemp, {0x00}, -40.0, "-40"},
      {ovOBDCoolantTemp, {0xFF}, 215.0, "215"},
      {ovOBDStFtB1, {0x80}, 0.0, "0.0"},
      {ovOBDStFtB1, {0x00}, -100.0, "-100.0"},
      {ovOBDLtFtB2, {0xFF}, 99.21875, "99.2"},
      {ovOBDFuelPressure, {0xFF}, 7.65, "7.65"},
      {ovOBDMAP, {0x64}, 1.0, "1.00"},
      {ovOBDRPM, {0x1A, 0xF8}, 1726.0, "1726"},
      {ovOBDRPM, {0xFF, 0xFF}, 16384.0, "16384"},  // 16383.75, a whole number
      {ovOBDSpeed, {0x78}, 120.0, "120"},
      {ovOBDTimingAdvance, {0x00}, -64.0, "-64.0"},
      {ovOBDTimingAdvance, {0xFF}, 63.5, "63.5"},
      {ovOBDIntakeAirTemp, {0x3C}, 20.0, "20"},
      {ovOBDMAF, {0x01, 0xF4}, 5.0, "5.00"},
      {ovOBDAbslThrottlePos, {0x00}, 0.0, "0.0"},
      {ovOBDLambda1B1, {0xC8}, 1.0, "1.000"},
      {ovOBDRunTimeSinceEngineStart, {0x01, 0x00}, 256.0, "256"},
      {ovOBDDistanceTraveledWithMILon, {0xFF, 0xFF}, 65535.0, "65535"},
      {ovOBDFuelRailPressure, {0x03, 0xE8}, 0.79, "0.79"},
      {ovOBDFuelRailPressureDiesel, {0x00, 0x64}, 10.0, "10.0"},
      {ovOBDLambdaUEGOVoltage1Ratio, {0x80, 0x00}, 0.999424, "0.999"},
      {ovOBDLambdaUEGOVoltage1, {0x80, 0x00}, 3.997696, "3.998"},
      {ovOBDErrorEGR, {0x80}, 0.0, "0.0"},
      {ovOBDNumberOfWarmUpsSinceCodesCleared, {0x07}, 7.0, "7"},
      {ovOBDDistanceTraveledSinceCodesCleared, {0x00, 0x0A}, 10.0, "10"},
      // Two's complement: 0 Pa at raw 0, the lowest value at 0x8000.
      {ovOBDEvapSystemVaporPressure, {0x00, 0x00}, 0.0, "0"},
      {ovOBDEvapSystemVaporPressure, {0x80, 0x00}, -8192.0, "-8192"},
      {ovOBDEvapSystemVaporPressure, {0xFF, 0xFC}, -1.0, "-1"},
      {ovOBDEvapSystemVaporPressure, {0x7F, 0xFF}, 8192.0, "8192"},  // 8191.75, whole
      {ovOBDBarometricPressure, {0x65}, 1.01, "1.01"},
      {ovOBDLambdaUEGOCurrent1, {0x80, 0x00}, 0.0, "0.00"},
      {ovOBDLambdaUEGOCurrent1, {0x00, 0x00}, -128.0, "-128.00"},
      {ovOBDCatalystTemperatureBank1Sensor1, {0x00, 0x00}, -40.0, "-40.0"},
      {ovOBDCatalystTemperatureBank2Sensor2, {0x1F, 0x40}, 760.0, "760.0"},
      {ovOBDControlModuleVoltage, {0x36, 0xB0}, 14.0, "14.00"},
      {ovOBDAbsoluteLoadValue, {0x00, 0xFF}, 100.0, "100.0"},
      // The commanded ratio keeps its decimals: lean 1.05 must not show as 1.
      {ovOBDCommandedEquivalenceRatio, {0x86, 0x7A}, 1.049993, "1.050"},
      {ovOBDCommandedEquivalenceRatio, {0x79, 0xAC}, 0.950014, "0.950"},
      {ovOBDAmbientAirTemperature, {0x28}, 0.0, "0"},
      {ovOBDCommandedThrottleActuator, {0x80}, 50.196, "50.2"},
      {ovOBDTimeRunMILon, {0x00, 0x3C}, 60.0, "60"},
      {ovOBDEthanolFuelPerc, {0x33}, 20.0, "20.0"},
  };
  // Without connecting first, every reading would show dashes.
  ConnectWithAllPids();
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(State.Var(c.Var).Name()) + " " + c.Text);
    Raw(c.Var, c.Answer);
    // A tolerance of 1e-4 covers values with no short decimal form, such as 128 * 100 / 255 for
    // the throttle actuator.
    EXPECT_NEAR(State.Var(c.Var).DoubleValue(), c.Value, 1e-4);
    // The number of decimals is the variable's own; RPM rounds 16383.75 to a whole 16384.
    EXPECT_EQ(State.Var(c.Var).Formatted(), c.Text);
  }
}

TEST_F(OBDStateTest, DisplayRuleHidesReadingsUnlessConnectedAllowedAndSupported) {
  struct TCase {
    const char* Name;
    int ActionMain;
    std::uint8_t Allows;  // OBDAllows09to10: RPM is PID 0x0C, mask 0x10
    std::uint8_t Pids;
    bool Compatible;
    const char* Text;
  };
  const TCase cases[] = {
      {"connected, allowed, supported", 4, 0x10, 0x10, true, "1726"},
      {"connected (second state)", 5, 0x10, 0x10, true, "1726"},
      {"supported but not allowed", 4, 0x00, 0x10, true, "-----"},
      {"allowed but not supported", 4, 0x10, 0x00, true, "-----"},
      {"another PID's bit", 4, 0xEF, 0xEF, true, "-----"},
      {"connecting", 2, 0x10, 0x10, true, "-----"},
      {"delayed connect", 25, 0x10, 0x10, true, "-----"},
      {"module not answering", 4, 0x10, 0x10, false, "-----"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The lambda holds c by reference, so the query reports the current case's flag.
    State.SetModuleCompatibleQuery([&c] { return c.Compatible; });
    Byte(ovOBDactionMain, static_cast<std::uint8_t>(c.ActionMain));
    Byte(ovOBDAllows09to10, c.Allows);
    Byte(ovOBDPIDs09to10, c.Pids);
    Raw(ovOBDRPM, {0x1A, 0xF8});
    // The texts are recomputed from this case's action, allow and PID bytes; the raw RPM bytes
    // stay the same in every case.
    State.RefreshReadingTexts();
    EXPECT_EQ(State.Var(ovOBDRPM).Formatted(), c.Text);
  }
}

TEST_F(OBDStateTest, PidsBeyondTheBytesAreNeverAvailable) {
  ConnectWithAllPids();
  // PID 0 is never available, even with every bit set.
  EXPECT_FALSE(State.PidAvailable(0));
  EXPECT_TRUE(State.PidAvailable(0x01));
  EXPECT_TRUE(State.PidAvailable(kOBDLastPid));
  // Any PID past kOBDLastPid has no bit in the bytes, so it is refused even with every byte at
  // 0xFF.
  EXPECT_FALSE(State.PidAvailable(kOBDLastPid + 1));
  EXPECT_FALSE(State.PidAvailable(0xFF));
}

TEST_F(OBDStateTest, FuelSystemStatusTexts) {
  struct TCase {
    std::uint8_t Code;
    const char* Text;
  };
  // The status is a set of bits: 18 is 2 and 16, and their texts are joined. Code 3, which is 1
  // and 2, is still the unknown state.
  const TCase cases[] = {
      {0, "-----"},
      {1, "Open loop"},
      {2, "Closed loop"},
      {4, "Open loop due to driving conditions"},
      {8, "Open loop due to detected system fault"},
      {16, "Closed loop but fault with at least one oxygen sensor"},
      {18, "Closed loop / Closed loop but fault with at least one oxygen sensor"},
      {3, "Unknown state"},
      {255, "Unknown state"},
  };
  ConnectWithAllPids();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    Byte(ovOBDFuelSystemStatusB1, c.Code);
    EXPECT_EQ(State.Var(ovOBDFuelSystemStatusB1).Formatted(), c.Text);
  }
  // Clearing every allow bit of the first byte drops PID 03, the fuel-system status.
  Byte(ovOBDAllows01to08, 0x00);  // PID 03 no longer asked for
  State.RefreshReadingTexts();
  EXPECT_EQ(State.Var(ovOBDFuelSystemStatusB1).Formatted(), "-----");
}

TEST(OBDTextsTest, FuelStatusColours) {
  constexpr TColor parent = 0x123456;
  struct TCase {
    const char* Name;
    bool Connected, Supported, Allowed;
    int Code;
    bool Coloured;
    TColor Color;
  };
  // Not supported is red but not allowed keeps the parent colour. The open-loop codes are teal,
  // the closed-loop codes green, and code 3 and no state keep the parent colour.
  const TCase cases[] = {
      {"not connected", false, true, true, 2, false, 0},
      {"not supported", true, false, true, 2, true, kOBDColorRed},
      {"not allowed", true, true, false, 2, true, parent},
      {"no state", true, true, true, 0, true, parent},
      {"open loop", true, true, true, 1, true, kOBDColorTeal},
      {"open loop, fault", true, true, true, 8, true, kOBDColorTeal},
      {"closed loop", true, true, true, 2, true, kOBDColorGreen},
      {"both banks", true, true, true, 18, true, kOBDColorGreen},
      {"unknown", true, true, true, 3, true, parent},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TColor color = 0;
    // The result says whether to colour at all; when it is false the colour is left as it was,
    // which is 0 here.
    EXPECT_EQ(
        TOBDTexts::FuelStatusColor(c.Connected, c.Supported, c.Allowed, c.Code, parent, color),
        c.Coloured);
    EXPECT_EQ(color, c.Color);
  }
}

TEST(OBDTextsTest, ProtocolTexts) {
  EXPECT_EQ(TOBDTexts::Protocol(0), "UNKNOWN");
  EXPECT_EQ(TOBDTexts::Protocol(1), "ISO9141");
  EXPECT_EQ(TOBDTexts::Protocol(7), "CAN_29_250k");
  // A number without a name is shown as that number in brackets.
  EXPECT_EQ(TOBDTexts::Protocol(9), "OBD protocol [9]");
}

TEST(OBDUIStateTest, MirrorBuildsTheViewsOverItsOwnBytes) {
  TGlobalDevState global;
  TDevStateOBD device(&global);
  TGlobalDevState uiGlobal;
  TUIStateOBD ui(&uiGlobal, device);
  // Only the UI state's own Flags3 is written; the device state is untouched, yet the flag-22 view
  // follows it.
  ui.Var(ovOBDFlags3).SetRawData(Bytes{0x20}, true);
  EXPECT_TRUE(ui.GetUI<ouOBD_flg_isConnectionResumed>().Enabled());
  EXPECT_FALSE(ui.GetUI<ouOBD_flg_isInitInProgress>().Enabled());
  ui.Var(ovOBDConfig_1_EE).SetRawData(Bytes{0x02}, true);
  EXPECT_TRUE(ui.GetUI<ouOBDConfig_1_EE_isAdaptationEnabled>().Enabled());
  // The view's description is its own text, kept apart from the byte it watches.
  EXPECT_EQ(ui.UIVar(ouOBDConfig_1_EE_isAdaptationEnabled).VarDesc(), "VAZ*");
  EXPECT_FALSE(ui.GetUI<ouOBD_flg_INVALID_00>().Enabled());
}

TEST(OBDUIStateTest, CopyComputesStatusAndTakesADetectedProtocolOnce) {
  TGlobalDevState global;
  TDevStateOBD device(&global);
  TGlobalDevState uiGlobal;
  TUIStateOBD ui(&uiGlobal, device);
  int offers = 0;
  ui.SetOnOBDConnectInvokeLater([&offers] { ++offers; });
  auto copy = [&ui](int Main, int Detect, int Protocol) {
    ui.Var(ovOBDactionMain).SetRawData(Bytes{static_cast<std::uint8_t>(Main)}, true);
    ui.Var(ovOBDactionDetect).SetRawData(Bytes{static_cast<std::uint8_t>(Detect)}, true);
    ui.Var(ovOBDactualProtocol).SetRawData(Bytes{static_cast<std::uint8_t>(Protocol)}, true);
    ui.CopyExtraFromDevState();
  };
  // Detection is not seen to start, so the detected protocol 4 is neither offered nor taken.
  copy(24, 8, 4);
  EXPECT_EQ(offers, 0) << "no detection was seen to start";
  EXPECT_EQ(ui.Var(ovOBDProtocol_EE).IntValue(), 0);
  // Detect 3 marks detection as started.
  copy(24, 3, 0);
  EXPECT_EQ(ui.UIVar(ouOBDConnectionStatus).IntValue(), obdconn_DETECTING);
  // Detection seen to end with protocol 5 makes one offer and copies 5 into Protocol_EE.
  copy(24, 8, 5);
  EXPECT_EQ(offers, 1);
  EXPECT_EQ(ui.Var(ovOBDProtocol_EE).IntValue(), 5);
  // The same bytes again keep the count at one.
  copy(24, 8, 5);
  EXPECT_EQ(offers, 1) << "offered once per detection";
  // Main 25 gives the delayed-connect status even with detect 0.
  copy(25, 0, 5);
  EXPECT_EQ(ui.UIVar(ouOBDConnectionStatus).IntValue(), obdconn_DELAY_CONNECT);
}

// A reading's text follows the allow bits and the client's state, not only
// its own bytes: the copy's extra step shows it afresh when the module
// marked a section it depends on as changed, or a page asked for it.
TEST(OBDUIStateTest, ReadingTextsFollowTheSectionsMarkedChanged) {
  TGlobalDevState global;
  TDevStateOBD device(&global);
  TGlobalDevState uiGlobal;
  TUIStateOBD ui(&uiGlobal, device);
  for (TOBDStateVar v : kOBDPidBytes) ui.Var(v).SetRawData(Bytes{0xFF}, true);
  ui.Var(ovOBDactionMain).SetRawData(Bytes{4}, true);
  // 0x1F40 is 8000, which gives 2000 after the divide by 4.
  ui.Var(ovOBDRPM).SetRawData(Bytes{0x1F, 0x40}, true);  // 2000 r/min
  // The allow byte that holds RPM's PID 0x0C.
  TVariable& rpmAllowed = ui.Var(OBDAllowByte(0x0C));
  const auto allowRpm = [&](bool On) {
    rpmAllowed.SetRawData(Bytes{static_cast<std::uint8_t>(On ? 0xFF : 0x00)}, true);
  };
  // Starts with RPM hidden: allow off, and a copy with the allow section marked changed.
  allowRpm(false);
  ui.SetSectionsChanged({snOBDAllows}, true);
  ui.CopyExtraFromDevState();
  ui.SetSectionsChanged({snOBDAllows}, false);
  EXPECT_EQ(ui.Var(ovOBDRPM).Formatted(), "-----");

  struct TCase {
    const char* Name;
    TSectionNames Changed;
    bool Refresh;
    bool Shown;
  };
  const TCase cases[] = {
      {"a copy of the debug bytes", {snOBDDebug}, false, false},
      {"the allow masks copied", {snOBDAllows}, false, true},
      {"the readings copied", {snOBDReadings}, false, true},
      {"a page asked", {}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case refreshes with RPM's allow off, then sets it on without a refresh, so only the
    // copy can show the value.
    allowRpm(false);
    ui.RefreshReadingTexts();
    allowRpm(true);
    ui.SetSectionsChanged(c.Changed, true);
    if (c.Refresh) ui.RequestSectionRefresh(snOBDReadings);
    ui.CopyExtraFromDevState();
    // Unmarked again so the next case starts with no section changed.
    ui.SetSectionsChanged(c.Changed, false);
    EXPECT_EQ(ui.Var(ovOBDRPM).Formatted() != "-----", c.Shown);
    // A page's request is served by one copy and then cleared.
    EXPECT_FALSE(ui.SectionRefreshPending(snOBDReadings)) << "a refresh is done once";
  }
}

}  // namespace
}  // namespace trel
