// The OBD module against a scripted client hosted by a gas ECU: the answer
// layouts and the lengths they need at each gate, answers too short for the
// host's gate (nothing decoded), the settings write, the actions, and the
// helpers of the pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/MemoryChannel.h"
#include "comm/TrelProtocol.h"
#include "devices/ModuleTestSupport.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDLayouts.h"

namespace trel {
namespace {

using test::Answer;
using test::Bytes;

// CheckLayout returns one text per fault it finds, so an empty vector means the layout's offsets
// and widths agree with the rows of kOBDStateVars. The extended layout is left out of this loop
// because it is allowed one kind of fault.
TEST(OBDLayoutsTest, LayoutsHoldOverTheTable) {
  for (const TBlockLayout& layout :
       {kOBDReadingsLayout, kOBDErrorsLayout, kOBDConfigLayout, kOBDDebugLayout})
    EXPECT_EQ(CheckLayout(layout, kOBDStateVars), std::vector<std::string>{});
  // The extended answer keeps its positions whatever the gate: the first
  // automatic-clearing bytes lie before the on-board test bytes of the
  // earlier gate, and that is the only thing the check may find.
  for (const std::string& fault : CheckLayout(kOBDExtdReadingsLayout, kOBDStateVars)) {
    // Each fault must be the expected overlap; a check that finds no fault at all passes this loop
    // too.
    EXPECT_NE(fault.find("(release D) lies before OBDExtdReadings:OBDonBoardTestInfo__"),
              std::string::npos)
        << fault;
  }
}

// OBDAnswerMinimum gives the whole answer length a host at the given gate needs. It counts four
// bytes beyond the data, so the "K/E" 77 matches the 73 data bytes the readings tests send, and
// the "settings, D/B" 27 matches a 23-byte settings answer.
TEST(OBDLayoutsTest, AnswersMustCarryEveryByteTheHostsGateReads) {
  struct TCase {
    const char* Name;
    TBlockLayout Layout;
    std::size_t Fixed;
    char Level;
    std::size_t Minimum;
  };
  const TCase cases[] = {
      {"readings, no gate", kOBDReadingsLayout, kOBDReadingsMinimum, 'A', 66},
      {"readings, D/B", kOBDReadingsLayout, kOBDReadingsMinimum, 'B', 76},
      {"readings, J/D", kOBDReadingsLayout, kOBDReadingsMinimum, 'D', 76},
      {"readings, K/E (ethanol)", kOBDReadingsLayout, kOBDReadingsMinimum, 'E', 77},
      {"errors", kOBDErrorsLayout, kOBDErrorsMinimum, 'E', 46},
      {"settings, no gate", kOBDConfigLayout, kOBDConfigMinimum, 'A', 23},
      {"settings, D/B", kOBDConfigLayout, kOBDConfigMinimum, 'B', 27},
      {"settings, J/D", kOBDConfigLayout, kOBDConfigMinimum, 'D', 50},
      {"extended, D/B", kOBDExtdReadingsLayout, kOBDExtdReadingsMinimum, 'B', 67},
      {"extended, F/C", kOBDExtdReadingsLayout, kOBDExtdReadingsMinimum, 'C', 70},
      {"extended, J/D", kOBDExtdReadingsLayout, kOBDExtdReadingsMinimum, 'D', 88},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The minimum grows with the gate: readings need 66 with no gate, 76 at B and D, and 77 at E
    // for the ethanol byte; the extended answer needs 67, then 70, then 88.
    EXPECT_EQ(OBDAnswerMinimum(c.Layout, c.Fixed, c.Level), c.Minimum);
  }
}

// Builds an OBD module whose parent is a test host named "Trel", wired to a scripted device over
// an in-memory line; the Release member supplies the host's release, and the gate follows it.
class ModuleOBDTest : public ::testing::Test {
 protected:
  ModuleOBDTest() {
    Protocol.SetRepeatCommandIfError(false);
    // The manager and the protocol share the one channel the scripted device answers on.
    Manager.Port = &Line;
    Manager.SetDeviceCompatible(true);
    // The fake logic is linked to the module's own device and UI states, so the Dev and UI helpers
    // below see what the module decodes and sends.
    Logic.Link(OBD.DevStateOBD(), OBD.UIStateOBD());
    Host.SetInternalModuleCompatible(true);
    OBD.SetParent(&Host);
    // The release is read through a lambda over this, so a test can change Release between calls
    // without linking the host again.
    OBD.SetHostLinks({TOBDHost::GasECU, [this] { return Release; }, nullptr, nullptr, false});
    // The PC's number and clock go into each readings request; the clock's fields are fixed so the
    // stamp in ReadingsRequestCarriesThePcAndItsClock can be worked out exactly.
    OBD.SetPcIdentity([] { return 0x01020304u; },
                      [] {
                        std::tm t{};
                        t.tm_year = 2026 - 1900;
                        t.tm_mon = 11;
                        t.tm_mday = 13;
                        t.tm_hour = 17;
                        t.tm_min = 5;
                        return t;
                      });
    // TesterSkip is raised only around InitCommunication and lowered again, so every later call in
    // the tests runs with it off.
    Manager.TesterSkip = true;
    OBD.InitCommunication();
    Manager.TesterSkip = false;
  }
  // Dev reads what the module decoded from answers; UI holds what a page sets, which is what
  // writes and actions send.
  TVariable& Dev(TOBDStateVar Index) { return OBD.DevStateOBD().Var(Index); }
  TVariable& UI(TOBDStateVar Index) { return OBD.UIStateOBD().Var(Index); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                         test::kErrFrameLen};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  test::TTestModule Host{Manager, Logic, nullptr, "Trel"};
  TGlobalDevState UIParent;
  TModuleOBD OBD{Manager, Logic, &Protocol, &UIParent};
  // K gives gate E, the highest level in GateLevelFollowsTheGasEcuRelease, so tests that leave
  // Release alone see every byte decoded.
  std::string Release = "K";
};

TEST_F(ModuleOBDTest, GateLevelFollowsTheGasEcuRelease) {
  const std::pair<const char*, char> cases[] = {{"C", 'A'}, {"D", 'B'}, {"E", 'B'}, {"F", 'C'},
                                                {"J", 'D'}, {"K", 'E'}, {"M", 'E'}};
  for (const auto& [release, level] : cases) {
    SCOPED_TRACE(release);
    Release = release;
    // Releases C, D, F, J and K each step the gate; E shares B with D, and M shares E with K.
    EXPECT_EQ(OBD.GateLevel(), level);
  }
  std::string warning;
  Release = "C";
  // Release C is below the minimum D asked for, so the check fails and the warning carries the
  // text the test expects.
  EXPECT_FALSE(OBD.CheckMinReleaseTrelandAdapterWarning('D', 'B', warning));
  EXPECT_EQ(warning, " 4.0D");
}

TEST_F(ModuleOBDTest, ReadingsRequestCarriesThePcAndItsClock) {
  Device.Then(Answer(cmdOBDGetReadings, Bytes(73, 0)));
  ASSERT_TRUE(OBD.GetReadings());
  ASSERT_EQ(Device.Requests.size(), 1u);
  const Bytes& r = Device.Requests[0];
  ASSERT_EQ(r.size(), 12u);
  // The stamp packs year from bit 20, month from bit 16, day from bit 11, hour from bit 6 and
  // minute in the low bits; tm_mon counts from zero, so the month stored is one more than the
  // clock's field.
  const std::uint32_t stamp = 2026u << 20 | 12u << 16 | 13u << 11 | 17u << 6 | 5u;
  // Request bytes 3 to 10 hold the PC's number and then the stamp, each most significant byte
  // first.
  EXPECT_EQ(Bytes(r.begin() + 3, r.begin() + 11),
            (Bytes{1, 2, 3, 4, static_cast<std::uint8_t>(stamp >> 24),
                   static_cast<std::uint8_t>(stamp >> 16), static_cast<std::uint8_t>(stamp >> 8),
                   static_cast<std::uint8_t>(stamp)}));
}

// 73 data bytes make a 77-byte answer, the gate-E minimum, so the last data byte, 72, is read as
// ethanol.
TEST_F(ModuleOBDTest, ReadingsDecodeAtTheirOffsetsWithEthanolLast) {
  Bytes data(73, 0);
  data[4] = 4;      // connected
  // Per the OBD standard RPM is (A * 256 + B) / 4: 0x1AF8 is 6904, which gives 1726.
  data[28] = 0x1A;  // RPM 1726
  data[29] = 0xF8;
  // Ethanol is A * 100 / 255: 0x33 is 51, which gives 20.
  data[72] = 0x33;  // ethanol 20 %
  Device.Then(Answer(cmdOBDGetReadings, data));
  ASSERT_TRUE(OBD.GetReadings());
  EXPECT_EQ(Dev(ovOBDactionMain).IntValue(), 4);
  EXPECT_DOUBLE_EQ(Dev(ovOBDRPM).DoubleValue(), 1726.0);
  EXPECT_NEAR(Dev(ovOBDEthanolFuelPerc).DoubleValue(), 20.0, 1e-9);
}

// Each answer is one byte under its gate's minimum and filled with 0x55, so any decoded byte would
// change the probed value.
TEST_F(ModuleOBDTest, ShortAnswersChangeNothing) {
  struct TCase {
    const char* Name;
    std::string Release;
    std::uint8_t Command;
    std::size_t Data;  // one byte short of what the host's gate reads
    std::function<bool(TModuleOBD&)> Run;
    TOBDStateVar Probe;
    const char* Error;
  };
  const TCase cases[] = {
      {"readings before D", "C", cmdOBDGetReadings, 61,
       [](TModuleOBD& M) { return M.GetReadings(); }, ovOBDactionMain,
       "[OBD] Decode_GetReadings: [Answer] = 65, Offset = 3, Len = 65, Expected = 66"},
      {"readings of K (ethanol)", "K", cmdOBDGetReadings, 72,
       [](TModuleOBD& M) { return M.GetReadings(); }, ovOBDactionMain,
       "[OBD] Decode_GetReadings: [Answer] = 76, Offset = 3, Len = 76, Expected = 77"},
      {"errors", "K", cmdOBDGetAllErrorsTables, 41,
       [](TModuleOBD& M) { return M.GetAllErrorsTables(); }, ovOBDRecordedError,
       "[OBD] Decode_GetAllErrorsTables: [Answer] = 45, Offset = 3, Len = 45, Expected = 46"},
      {"settings of J", "J", cmdOBDReadConfig, 45,
       [](TModuleOBD& M) { return M.ReadConfig({snOBDSettings}); }, ovOBDProtocol_EE,
       "[OBD] Decode_ReadConfig: [Answer] = 49, Offset = 3, Len = 49, Expected = 50"},
      {"extended of J", "J", cmdOBDGetExtdReadings, 83,
       [](TModuleOBD& M) { return M.GetExtdReadings(); }, ovOBDRunTimeSinceEngineStart,
       "[OBD] Decode_GetExtdReadings: [Answer] = 87, Offset = 3, Len = 87, Expected = 88"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Release = c.Release;
    // Cleared per case, so each case must log exactly its own one message.
    Manager.Errors.clear();
    const std::string before = Dev(c.Probe).Formatted();
    Device.Then(Answer(c.Command, Bytes(c.Data, 0x55)));
    EXPECT_FALSE(c.Run(OBD));
    EXPECT_EQ(Dev(c.Probe).Formatted(), before);
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{c.Error});
  }
}

// Releases C, D and J give gates A, B and D; at each gate the frame stays 50 bytes.
TEST_F(ModuleOBDTest, SettingsWriteIsFiftyBytesWithZerosBelowAutoClearing) {
  for (const char* release : {"C", "D", "J"}) {
    SCOPED_TRACE(release);
    Release = release;
    Device.Requests.clear();
    UI(ovOBDProtocol_EE).SetIntValue(4);
    UI(ovOBDAutoClearErrorsType).SetIntValue(1);
    UI(ovOBDAdaptStFtBase_EE).SetIntValue(-3);
    UI(ovOBDAdaptType).SetIntValue(1);
    UI(ovOBDConfig_2_EE).SetIntValue(0x80);
    // 46 data bytes make a 50-byte answer.
    Device.Then(Answer(cmdOBDWriteConfig, Bytes(46, 0)));
    EXPECT_TRUE(OBD.WriteConfig({snOBDSettings, snOBDAllows}));
    ASSERT_EQ(Device.Requests.size(), 1u);
    const Bytes& r = Device.Requests[0];
    ASSERT_EQ(r.size(), 50u);
    EXPECT_EQ(r[2], cmdOBDWriteConfig);
    // Payload byte 8, counted from frame byte 3, is the protocol set on the page.
    EXPECT_EQ(r[3 + 8], 4);
    EXPECT_EQ(r[3 + 10], 0x81) << "OBDWaitIfError above the adaptation type";
    EXPECT_EQ(r[3 + 11], 0xFD) << "a signed whole percent";
    // The auto-clearing type is sent only at J's gate D; the lower gates send zero in its place.
    EXPECT_EQ(r[3 + 23], std::string(release) == "J" ? 1 : 0);
  }
}

// Payload byte 10 holds both Config_2_EE and the adaptation type in its low bits.
TEST_F(ModuleOBDTest, SettingsSplitTheSharedByteAndReadZeroBelowAutoClearing) {
  Release = "J";
  Bytes data(46, 0);
  data[10] = 0x81;  // wait if error, adaptation type 1
  data[23] = 2;
  Device.Then(Answer(cmdOBDReadConfig, data));
  ASSERT_TRUE(OBD.ReadConfig({snOBDSettings}));
  // Byte 23 is within J's 50-byte minimum, so the type is decoded.
  EXPECT_EQ(Dev(ovOBDAutoClearErrorsType).IntValue(), 2);
  EXPECT_EQ(Dev(ovOBDAdaptType).IntValue(), 1);
  EXPECT_EQ(Dev(ovOBDConfig_2_EE).IntValue(), 0x80) << "the type's bits are not kept twice";
  Release = "E";
  // E's gate B needs 27 bytes, so 23 data bytes are enough; they end before byte 23, and the type
  // reads as zero.
  Device.Then(Answer(cmdOBDReadConfig, Bytes(23, 0)));
  ASSERT_TRUE(OBD.ReadConfig({snOBDSettings}));
  EXPECT_EQ(Dev(ovOBDAutoClearErrorsType).IntValue(), 0);
}

// The connect request is six bytes; its action byte is followed by the protocol chosen on the
// page.
TEST_F(ModuleOBDTest, ConnectCarriesTheChosenProtocol) {
  UI(ovOBDProtocol_EE).SetIntValue(5);
  Device.Then(Answer(cmdOBDDoAction, {doACT_OBD_CONNECT, 0xA5}));
  EXPECT_TRUE(OBD.DoAction(doACT_OBD_CONNECT));
  ASSERT_EQ(Device.Requests.size(), 1u);
  EXPECT_EQ(Device.Requests[0].size(), 6u);
  EXPECT_EQ(Device.Requests[0][2], cmdOBDDoAction);
  EXPECT_EQ(Device.Requests[0][3], doACT_OBD_CONNECT);
  EXPECT_EQ(Device.Requests[0][4], 5);
}

// A result byte of 0xA5 after the echoed action means done and 0x00 means refused. Without a
// result byte, READ_ALL_ERRORS fails but SIM_ENABLE succeeds, so whether that byte is needed
// depends on the action.
TEST_F(ModuleOBDTest, ActionAnswers) {
  struct TCase {
    std::uint8_t Action;
    Bytes Data;
    bool Done;
  };
  const TCase cases[] = {
      {doACT_OBD_DETECT_PROTOCOL, {doACT_OBD_DETECT_PROTOCOL, 0xA5}, true},
      {doACT_OBD_DISCONNECT, {doACT_OBD_DISCONNECT, 0xA5}, true},
      {doACT_OBD_DISCONNECT, {doACT_OBD_DISCONNECT, 0x00}, false},
      {doACT_OBD_READ_ALL_ERRORS, {doACT_OBD_READ_ALL_ERRORS}, false},  // short
      {doACT_OBD_SIM_ENABLE, {doACT_OBD_SIM_ENABLE}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int{c.Action});
    Device.Then(Answer(cmdOBDDoAction, c.Data));
    EXPECT_EQ(OBD.DoAction(c.Action), c.Done);
  }
  // Set by the successful detect action at the start of the table.
  EXPECT_TRUE(OBD.ProtocolDetectionStarted());
  Device.Requests.clear();
  // Action 15 is refused before anything is put on the line.
  EXPECT_FALSE(OBD.DoAction(15));
  EXPECT_TRUE(Device.Requests.empty()) << "an unknown action is not sent";
}

TEST_F(ModuleOBDTest, DebugStateSplitsTheStatusByteAndWaitsForItsGate) {
  Release = "E";
  // E's gate B is below what the debug state needs, so the call fails without sending.
  EXPECT_FALSE(OBD.GetDebugState());
  EXPECT_TRUE(Device.Requests.empty());
  Release = "F";
  Bytes data(104, 0);
  // The high nibble of the status byte becomes the mode and the low nibble the PID.
  data[46] = 0x31;   // status: mode 3, PID 1
  data[103] = 0x7E;  // last live command byte
  Device.Then(Answer(cmdOBDGetDebugState, data));
  ASSERT_TRUE(OBD.GetDebugState());
  EXPECT_EQ(Dev(ovOBDstatusTest).IntValue(), 0x31);
  EXPECT_EQ(Dev(ovOBDnrOfLastSentMODE).IntValue(), 3);
  EXPECT_EQ(Dev(ovOBDnrOfLastSentPID).IntValue(), 1);
  EXPECT_EQ(Dev(ovOBDLiveCommandTableLast_).IntValue(), 0x7E);
  EXPECT_EQ(Dev(ovOBDLiveCommandTableLast_).Formatted(), "7E") << "two hex digits";
  // 103 data bytes are one under F's minimum.
  Device.Then(Answer(cmdOBDGetDebugState, Bytes(103, 0)));
  EXPECT_FALSE(OBD.GetDebugState());
  EXPECT_EQ(Dev(ovOBDstatusTest).IntValue(), 0x31) << "a short answer changes nothing";
}

// The cases run in order on one module, so each asked value differs from what the client held
// after the case before it.
TEST_F(ModuleOBDTest, AdaptationWriteAsksToClearTheTablesOnlyForAChangeTheClientTook) {
  struct TCase {
    const char* Name;
    std::uint8_t Asked;     // OBDConfig_1_EE on the page
    std::uint8_t Answered;  // what the client holds afterwards
    bool Clear;
  };
  const TCase cases[] = {
      {"inversion switched on", 0x0C, 0x0C, true},
      {"long-term trims no longer controlled", 0x04, 0x04, true},
      {"refused by the client", 0x00, 0x04, false},
      {"only auto-connect changed", 0x05, 0x05, false},
  };
  // C's gate A reads a settings answer of 19 data bytes, the 23-byte minimum less four.
  Release = "C";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes data(19, 0);
    // Data byte 9 is what the client reports it now holds in Config_1_EE.
    data[9] = c.Answered;
    UI(ovOBDConfig_1_EE).SetIntValue(c.Asked);
    Device.Then(Answer(cmdOBDWriteConfig, data));
    // The flag starts opposite to the expected result, so a call that never sets it fails the
    // check.
    bool clear = !c.Clear;
    EXPECT_TRUE(OBD.WriteAdaptationSettings(clear));
    EXPECT_EQ(clear, c.Clear);
  }
  // The standard values land in the UI state only; nothing is sent.
  OBD.SetAdaptationStandard();
  EXPECT_EQ(UI(ovOBDConfig_1_EE).IntValue(), 8);
  EXPECT_EQ(UI(ovOBDAdaptMinRPM_EE).IntValue(), 1200);
  EXPECT_DOUBLE_EQ(UI(ovOBDAdaptMinTRed_EE).DoubleValue(), 50.0);
}

TEST(OBDHelpersTest, CanIdentifiersAndPidLists) {
  // Numbers 0 to 7 map onto 0x7E0 to 0x7E7; any number outside that range, negative included,
  // gives 0.
  EXPECT_EQ(TModuleOBD::ConvertNumbertToCANid(0), 0x7E0u);
  EXPECT_EQ(TModuleOBD::ConvertNumbertToCANid(7), 0x7E7u);
  EXPECT_EQ(TModuleOBD::ConvertNumbertToCANid(8), 0u);
  EXPECT_EQ(TModuleOBD::ConvertNumbertToCANid(-1), 0u);
  EXPECT_EQ(TModuleOBD::CalculateCANid(0xFD, 0x00, 0, 0), 0x7E8u);  // 11-bit reply 0x7E8
  EXPECT_EQ(TModuleOBD::CalculateCANid(0xFD, 0x20, 0, 0), 0x7E9u);
  // PID bits run from the high bit of the first byte: 0xBE sets PIDs 01 and 03 to 07, and 0x01 in
  // the last byte sets PID 0x20.
  const std::uint8_t bytes[4] = {0xBE, 0x00, 0x00, 0x01};
  const std::string list = TModuleOBD::DecodePIDsOrAllows(0, bytes);
  // Each of the 32 entries takes three characters: the PID in hex, or xx when its bit is clear.
  EXPECT_EQ(list.substr(0, 24), "01 xx 03 04 05 06 07 xx ");
  // The 32nd entry starts at character 93.
  EXPECT_EQ(list.substr(93), "20 ");
  // Six bits in 0xBE and one in 0x01 make 7.
  EXPECT_EQ(TModuleOBD::CalculateNumberOfPIDsOrAllows(bytes), 7);
}

}  // namespace
}  // namespace trel
