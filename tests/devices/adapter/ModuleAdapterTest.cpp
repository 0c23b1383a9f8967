// The OBD adapter module: identification from its test and information
// answers in the layout of the adapter's own release, answers too short for
// what they must carry, the action table and the state it reports, and the
// poll step.

#include <gtest/gtest.h>

#include "devices/adapter/AdapterFixture.h"

namespace trel::adapter_test {
namespace {

using ModuleAdapterTest = AdapterFixture;

// ---- Identification ---------------------------------------------------------

TEST_F(ModuleAdapterTest, TestAnswerIdentifiesTheAdapter) {
  // The device must be compatible first; the test command is the one request sent before the
  // adapter is identified.
  Manager.SetDeviceCompatible(true);
  // Then queues one answer that the next request consumes; with nothing queued the adapter stays
  // silent.
  Device.Then(Answer(0x01, TestData()));
  ASSERT_TRUE(Adapter.GetTest(false));
  // One good answer means one request, with no repeat.
  EXPECT_EQ(Device.Requests, std::vector<Bytes>{Request(0x01)});
  EXPECT_TRUE(Adapter.PresentInSession());
  EXPECT_TRUE(Adapter.ModuleCompatible());
  // The answer is copied from the AdapterTest section first, and only then is the module
  // reconfigured.
  EXPECT_EQ(Logic.Log, (std::vector<std::string>{"from:AdapterTest", "reconfigure:Adapter"}));

  // The names follow the order of the answer bytes, one byte per variable, which is the packing
  // the layout table test demands.
  const char* const names[] = {"TestAdapterMainVersion",        "TestAdapterReleaseVersion",
                               "TestAdapterCompatBootVersion",  "TestAdapterProductFamilyName",
                               "TestAdapterApplicationType",    "TestAdapterSupportedModules",
                               "TestAdapterOBDMainVersion",     "TestAdapterOBDReleaseVersion",
                               "TestAdapterOBDRevisionVersion", "TestAdapterAIOMainVersion",
                               "TestAdapterAIOReleaseVersion",  "TestAdapterAIORevisionVersion"};
  const Bytes data = TestData();
  // TestData has 12 bytes, one for each name; the full answer is 3 leading bytes, 12 data bytes
  // and one closing byte, so 16.
  for (std::size_t i = 0; i < data.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(UI(names[i]).IntValue(), data[i]);
  }
  // IntValue holds the raw release byte, while Formatted turns it into the letter "C".
  EXPECT_EQ(UI("TestAdapterReleaseVersion").Formatted(), "C") << "the release is shown as a letter";
}

// No answer is queued in this test, so every request goes unanswered.
TEST_F(ModuleAdapterTest, TestRepeatsOnlyWhenAskedAndRestoresTheSetting) {
  Manager.SetDeviceCompatible(true);
  // A silent adapter: one attempt, or one and its repeat.
  EXPECT_FALSE(Adapter.GetTest(false));
  // Without the repeat flag, a silent adapter costs exactly one request.
  EXPECT_EQ(Device.Requests.size(), 1u);
  // Cleared so the next count covers only the call made with repeat on.
  Device.Requests.clear();
  EXPECT_FALSE(Adapter.GetTest(true));
  EXPECT_EQ(Device.Requests.size(), 2u);
  // GetTest(true) turns repeating on for its own call only, and the protocol reads false again
  // afterwards.
  EXPECT_FALSE(Protocol.RepeatCommandIfError());
}

TEST_F(ModuleAdapterTest, TestUnderAnUnansweringParentWaitsForTheBootloaderRestart) {
  // The parent has no protocol and starts as not internally compatible, so it stands for a gas ECU
  // that does not answer.
  test::TTestModule trel(Manager, Logic, nullptr, "Trel");
  Adapter.SetParent(&trel);
  bool restarting = false;
  // The lambda captures restarting by reference, so changing the flag changes what the next
  // GetTest sees.
  Adapter.SetApplicationRestartQuery([&] { return restarting; });
  Manager.SetDeviceCompatible(true);

  // Under a silent parent, the test is not sent at all and simply fails.
  EXPECT_FALSE(Adapter.GetTest(false));
  EXPECT_TRUE(Device.Requests.empty()) << "nothing is sent past a gas ECU that does not answer";

  restarting = true;
  Device.Then(Answer(0x01, TestData()));
  // A bootloader restart lets the request go past the silent parent.
  EXPECT_TRUE(Adapter.GetTest(false));
  EXPECT_EQ(Device.Requests.size(), 1u);

  restarting = false;
  trel.SetInternalModuleCompatible(true);
  Device.Then(Answer(0x01, TestData()));
  EXPECT_TRUE(Adapter.GetTest(false));
  // Once the parent answers, the request goes out without the restart; the count is 2 because the
  // requests were not cleared.
  EXPECT_EQ(Device.Requests.size(), 2u);
  // Detached before the local trel is destroyed, so the adapter keeps no pointer to it.
  Adapter.SetParent(nullptr);
}

// The decoder reads the release letter inside the answer and needs that release's data length: A
// 64, B 69, C 70.
TEST_F(ModuleAdapterTest, InformationFollowsTheAdaptersOwnRelease) {
  struct TCase {
    std::uint8_t Release;
    std::size_t DataLength;
    int ServiceMode;
    const char* MinimumSoftware;
    int NoPetrolAdd;
  };
  // Release A ends with the device-type bytes, B adds the service fields,
  // C the no-petrol-add flag at data offset 69.
  const TCase cases[] = {
      {'A', 64, 0, "0.0.0.0", 0},
      {'B', 69, 1, "1.2.0.0", 0},
      {'C', 70, 1, "1.2.0.0", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.Release)));
    Manager.Errors.clear();
    Logic.Log.clear();
    // Marking the module compatible allows GetInfo without running Identify first.
    Adapter.SetModuleCompatible(true);
    // Values of a unit connected before, which an older release must not keep.
    Info().TesterServiceMode().SetIntValue(7);
    Info().MinSoftVer_Major().SetIntValue(7);
    Info().TesterNoPetrolAdd().SetIntValue(7);
    Device.Then(Answer(0x02, InfoData(c.Release, c.DataLength)));
    ASSERT_TRUE(Adapter.GetInfo());
    // The information request is the same fixed five-byte frame for every release.
    EXPECT_EQ(Device.Requests.back(), (Bytes{0xC4, 0x05, 0x02, 0x25, 0x80}));
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
    // The information answer fills DevInfo and then AdapterInfo, with no reconfigure, unlike the
    // test answer.
    EXPECT_EQ(Logic.Log, (std::vector<std::string>{"from:DevInfo", "from:AdapterInfo"}));

    // The release letter is part of the application version, so row C reads "2.0C r7".
    EXPECT_EQ(Adapter.GetAppFirmwareVersion(foFull), std::string("2.0") + char(c.Release) + " r7");
    EXPECT_EQ(Adapter.GetBootFirmwareVersion(bfoFull), "3.1 r0");
    EXPECT_EQ(Info().AppDateCompilation().Formatted(), "2019-03-14");
    EXPECT_EQ(Info().BootTimeCompilation().Formatted(), "10:42:17");
    EXPECT_EQ(Info().TesterProductName().Formatted(), "TAV");
    EXPECT_EQ(Info().TesterSerialNumber().IntValue(), 123456);
    EXPECT_EQ(Adapter.GetFullSN(true), "23456-02-0319");
    EXPECT_EQ(UI("AdapterDeviceType").Formatted(), "XDG128");
    EXPECT_EQ(UI("AdapterSoftOptions").Formatted(), "ViVAD_ver1");
    EXPECT_EQ(UI("AdapterHardwareOptions").Formatted(), "UNKNOWN");
    EXPECT_EQ(UI("AdapterHardwareVersion").Formatted(), "---");
    // HardwareType gets the same 5 that FullInfo shows after "Hardware:".
    EXPECT_EQ(Info().HardwareType().IntValue(), 5) << "the hardware version is the hardware type";

    EXPECT_EQ(Info().TesterServiceMode().IntValue(), c.ServiceMode);
    EXPECT_EQ(Adapter.IncompatibleFirmwareSoftware("1.0.0.0").Firmware, c.MinimumSoftware);
    EXPECT_EQ(Info().TesterNoPetrolAdd().IntValue(), c.NoPetrolAdd);
  }
}

TEST_F(ModuleAdapterTest, ReleaseAHasNoSoftwareRequirementNorServiceMode) {
  Identify('A');
  EXPECT_FALSE(Adapter.IncompatibleFirmwareSoftware("0.0.0.1").Incompatible);
  EXPECT_FALSE(Adapter.ServiceModeActive());
}

// ---- Answers too short for what they carry ----------------------------------

TEST_F(ModuleAdapterTest, ShortAnswersDecodeNothing) {
  struct TCase {
    const char* Label;
    std::uint8_t Command;
    Bytes Data;
    const char* Error;
  };
  // Dropping one byte leaves 11 data bytes, so the answer is 3 + 11 + 1 = 15 against the 16
  // needed.
  Bytes shortTest = TestData();
  shortTest.pop_back();
  // Each expected length follows the release inside the answer: B data at A's 64 bytes gives 3 +
  // 64 + 1 = 68, but B needs 69 data bytes, so 73.
  const TCase cases[] = {
      {"test without its last byte", 0x01, shortTest,
       "[Adapter] Decode_GetTest: [Answer] = 15, Offset = 3, Len = 15, Expected = 16"},
      {"release A without its last device-type byte", 0x02, InfoData('A', 63),
       "[Adapter] Decode_GetInfo: [Answer] = 67, Offset = 3, Len = 67, Expected = 68"},
      {"release B of release A's length", 0x02, InfoData('B', 64),
       "[Adapter] Decode_GetInfo: [Answer] = 68, Offset = 3, Len = 68, Expected = 73"},
      {"release C without the no-petrol-add flag", 0x02, InfoData('C', 69),
       "[Adapter] Decode_GetInfo: [Answer] = 73, Offset = 3, Len = 73, Expected = 74"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Manager.Errors.clear();
    Logic.Log.clear();
    Adapter.SetModuleCompatible(true);
    // Cleared here so the check below proves that a short answer does not mark the adapter
    // present.
    Adapter.SetPresentInSession(false);
    Device.Then(Answer(c.Command, c.Data));
    // Command 0x01 goes through GetTest and 0x02 through GetInfo, so each row tests its own
    // decoder.
    EXPECT_FALSE(c.Command == 0x01 ? Adapter.GetTest(false) : Adapter.GetInfo());
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{c.Error});
    EXPECT_EQ(Logic.Log, std::vector<std::string>{}) << "nothing copied, no reconfiguration";
    // All the checked fields stay 0, because the length is checked before any byte is copied.
    EXPECT_EQ(Adapter.DevStateAdapter().Var(avTestAdapterMainVersion).IntValue(), 0);
    EXPECT_EQ(Info().AppMainVersion().IntValue(), 0);
    EXPECT_EQ(Info().HardwareType().IntValue(), 0);
    EXPECT_EQ(Adapter.DevStateAdapter().Var(avAdapterDeviceType).IntValue(), 0);
    EXPECT_FALSE(Adapter.PresentInSession());
  }
}

TEST_F(ModuleAdapterTest, ShortTestAnswerLeavesTheAdapterUnidentified) {
  Manager.SetDeviceCompatible(true);
  // Only two data bytes are queued, so the test answer is short and identification fails.
  Device.Then(Answer(0x01, {0x20, 'C'}));
  Adapter.InitCommunication();
  EXPECT_FALSE(Adapter.ModuleCompatible());
  // InitCommunication stops after the failed test and never sends the information request.
  EXPECT_EQ(Device.Requests.size(), 1u) << "no information asked of an unidentified adapter";
}

// A compatible device alone is not enough: without identification, none of these commands sends a
// request.
TEST_F(ModuleAdapterTest, CommandsOtherThanTheTestNeedTheAdapter) {
  Manager.SetDeviceCompatible(true);
  EXPECT_FALSE(Adapter.GetInfo());
  EXPECT_FALSE(Adapter.GoToBootloader());
  EXPECT_FALSE(Adapter.DoAction(doACT_ADAPTER_GET_STATE));
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(ModuleAdapterTest, BootloaderEntryNeedsTheAcknowledgement) {
  Identify();
  // Bootloader entry succeeds only when the one-byte answer is 0xA5; 0x00 fails it.
  Device.Then(Answer(0x03, {0x00}));
  EXPECT_FALSE(Adapter.GoToBootloader());
  Device.Then(Answer(0x03, {0xA5}));
  EXPECT_TRUE(Adapter.GoToBootloader());
  EXPECT_EQ(Device.Requests.back(), Request(0x03));
}

// ---- Actions ----------------------------------------------------------------

TEST_F(ModuleAdapterTest, ActionTable) {
  // In these rows, actions 1 and 2 pass only on 0xA5, action 3 takes ten state bytes, 4 to 8 store
  // their byte as TestModeInitResult, and 9 to 11 need only the echo.
  struct TCase {
    std::uint8_t Action;
    Bytes Data;  // after the command echo: the action echo first
    bool Result;
    int TestModeInitResult;  // -1: not touched
  };
  const TCase cases[] = {
      {1, {1, 0xA5}, true, -1},
      {1, {1, 0x5A}, false, -1},  // answered, but not confirmed
      {2, {2, 0xA5}, true, -1},
      {2, {2, 0x00}, false, -1},
      {3, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, -1},
      {4, {4, 0x31}, true, 0x31},
      {5, {5, 0x32}, true, 0x32},
      {6, {6, 0x33}, true, 0x33},
      {7, {7, 0x34}, true, 0x34},
      {8, {8, 0x00}, true, 0x00},
      {9, {9}, true, -1},
      {10, {10}, true, -1},
      {11, {11}, true, -1},
  };
  Identify();
  for (const TCase& c : cases) {
    SCOPED_TRACE(int{c.Action});
    Manager.Errors.clear();
    // Captured so a row that does not touch the result compares against what earlier rows left;
    // row 9 expects the 0x00 left by action 8.
    const int before = Adapter.TestModeInitResult();
    Device.Then(Answer(0x04, c.Data));
    EXPECT_EQ(Adapter.DoAction(c.Action), c.Result);
    // Each action is command 0x04 with the action code as its only data byte.
    EXPECT_EQ(Device.Requests.back(), Request(0x04, {c.Action}));
    // An unconfirmed action returns false but raises no error.
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
    EXPECT_EQ(Adapter.TestModeInitResult(),
              c.TestModeInitResult < 0 ? before : c.TestModeInitResult);
  }
}

// Errors carry the "[A]" prefix and a row label, INTERNAL_COMM for 1 and 2, and the value starts
// at offset 4, after the echo.
TEST_F(ModuleAdapterTest, ShortActionAnswersAreReportedByTheirRow) {
  struct TCase {
    std::uint8_t Action;
    Bytes Data;
    const char* Error;
  };
  // Action 1 with only its echo gives 3 + 1 + 1 = 5 against 6; the state with nine of its ten
  // bytes gives 14 against 15.
  const TCase cases[] = {
      {1,
       {1},
       "[A] Decode_DoAction {INTERNAL_COMM}: Param = 1, [Answer] = 5, Offset = 4, Len = 5, "
       "Expected = 6"},
      {2,
       {2},
       "[A] Decode_DoAction {INTERNAL_COMM}: Param = 2, [Answer] = 5, Offset = 4, Len = 5, "
       "Expected = 6"},
      {3,
       {3, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       "[A] Decode_DoAction {doACT_ADAPTER_GET_STATE}: Param = 3, [Answer] = 14, Offset = 4, "
       "Len = 14, Expected = 15"},
      {6,
       {6},
       "[A] Decode_DoAction {TEST_MODE}: Param = 6, [Answer] = 5, Offset = 4, Len = 5, "
       "Expected = 6"},
  };
  Identify();
  for (const TCase& c : cases) {
    SCOPED_TRACE(int{c.Action});
    Manager.Errors.clear();
    Logic.Log.clear();
    Device.Then(Answer(0x04, c.Data));
    EXPECT_FALSE(Adapter.DoAction(c.Action));
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{c.Error});
    EXPECT_EQ(Logic.Log, std::vector<std::string>{});
    // Nothing from a short answer is stored: Helper1 and the init result both stay 0.
    EXPECT_EQ(Adapter.DevStateAdapter().Var(avAdapterHelper1).IntValue(), 0);
    EXPECT_EQ(Adapter.TestModeInitResult(), 0);
  }
}

TEST_F(ModuleAdapterTest, UnknownActionsAreReported) {
  Identify();
  // A code the adapter does not know is the caller's mistake: never sent.
  EXPECT_FALSE(Adapter.DoAction(12));
  EXPECT_FALSE(Adapter.DoAction(doACT_ADAPTER_UNKNOWN));
  EXPECT_TRUE(Device.Requests.empty());
  // An echo the program does not know fails the action.
  Device.Then(Answer(0x04, {0x00}));
  // This action is sent, but the answer's echo is not known, so decoding fails.
  EXPECT_FALSE(Adapter.DoAction(doACT_ADAPTER_RESET_EEPROM_FIRMWARE));
  EXPECT_EQ(Manager.Errors, (std::vector<std::string>{"[A] Prepare_DoAction {case}: Param = 12",
                                                      "[A] Prepare_DoAction {case}: Param = 0",
                                                      "[A] Decode_DoAction {case}: Param = 0"}));
}

TEST_F(ModuleAdapterTest, StateAnswerFillsTheInternalStateAndTheTestMode) {
  Identify();
  // Helper1 0x11: internal communication allowed, reinit requested;
  // Helper2 0x45: gas ECU version detected, Duvo present, waiting for
  // configs; global result 0x8B: request, init, active, normal mode.
  Device.Then(Answer(0x04, {3, 0x11, 0x45, 2, 0x8B, 5, 6, 7, 8, 9, 10}));
  ASSERT_TRUE(Adapter.DoAction(doACT_ADAPTER_GET_STATE));
  // The state answer is copied to IntState and then to TestMode.
  EXPECT_EQ(Logic.Log, (std::vector<std::string>{"from:IntState", "from:TestMode"}));

  const std::pair<const char*, int> values[] = {
      {"AdapterHelper1", 0x11},          {"AdapterHelper2", 0x45},
      {"AdapterNrOfDetectionECU", 2},    {"AdapterTestModeGlobalResult", 0x8B},
      {"AdapterTestModeStatus", 5},      {"AdapterTestModeNrOfCanErr", 6},
      {"AdapterTestModeKlineResult", 7}, {"AdapterTestModeCanResult", 8},
      {"AdapterTestModeLlineResult", 9}, {"AdapterTestModeAioResult", 10}};
  for (const auto& [name, value] : values) EXPECT_EQ(UI(name).IntValue(), value) << name;

  // Consistent with 0x11 and 0x45: the first five views match Helper1 bits 0 to 4 and the last
  // seven match Helper2 bits 0 to 6; for example, 0x45 has bits 0, 2 and 6 set, which turns on
  // views 6, 8 and 12.
  const std::pair<const char*, bool> views[] = {{"IsAllowInternalCommunicationWithECU", true},
                                                {"IsSendingInternalDataToECU", false},
                                                {"IsWaitingForInternalResponseFromECU", false},
                                                {"IsOBDsettingsChanged", false},
                                                {"IsOBDrequestToReinit", true},
                                                {"IsGasECUversionDetected", true},
                                                {"IsGasECUversionDetecting", false},
                                                {"IsDuvopresent", true},
                                                {"IsVESKpresent", false},
                                                {"IsInvalidECU", false},
                                                {"IsWaitingForGasECU", false},
                                                {"IsWaitingForConfigsFromECU", true}};
  for (const auto& [name, on] : views) {
    EXPECT_EQ(UI(name).Section(), "IntState") << name;
    EXPECT_EQ(UI(name).IntValue() != 0, on) << name;
  }
  EXPECT_TRUE(Adapter.InternalCommunicationAllowed());

  EXPECT_TRUE(Adapter.IsTestModeRequest());
  EXPECT_TRUE(Adapter.IsTestModeInit());
  EXPECT_FALSE(Adapter.IsTestModeInitCanErr());
  EXPECT_TRUE(Adapter.IsTestModeActive());
  EXPECT_TRUE(Adapter.IsNormalModeActive());

  // The next answer turns the flags round.
  Device.Then(Answer(0x04, {3, 0x00, 0x00, 0, 0x04, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(Adapter.DoAction(doACT_ADAPTER_GET_STATE));
  EXPECT_FALSE(Adapter.InternalCommunicationAllowed());
  EXPECT_FALSE(Adapter.IsTestModeRequest());
  EXPECT_FALSE(Adapter.IsTestModeInit());
  EXPECT_TRUE(Adapter.IsTestModeInitCanErr());
  EXPECT_FALSE(Adapter.IsTestModeActive());
  EXPECT_FALSE(Adapter.IsNormalModeActive());
}

TEST_F(ModuleAdapterTest, BlockingIsRepeatedWhileItFails) {
  struct TCase {
    int Refusals;  // answers without the acknowledgement before a good one
    int Repeats;
    bool Result;
    std::size_t Requests;
  };
  // Repeats counts attempts after the first: with 5 repeats, 5 refusals and then a confirmation
  // take 6 requests, while 6 refusals fail at 6.
  const TCase cases[] = {
      {0, 5, true, 1}, {3, 5, true, 4}, {5, 5, true, 6}, {6, 5, false, 6}, {2, 0, false, 1},
  };
  Identify();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Refusals);
    Device.Requests.clear();
    // Exactly Requests answers are queued, the first Refusals of them with 0x00 and the rest with
    // 0xA5.
    for (std::size_t i = 0; i < c.Requests; ++i)
      Device.Then(Answer(
          0x04, {2, static_cast<int>(i) < c.Refusals ? std::uint8_t{0x00} : std::uint8_t{0xA5}}));
    EXPECT_EQ(Adapter.BlockInternalCommunication(c.Repeats), c.Result);
    EXPECT_EQ(Device.Requests.size(), c.Requests);
    // Every attempt is the same block request, action 2.
    for (const Bytes& r : Device.Requests) EXPECT_EQ(r, Request(0x04, {2}));
  }
  Device.Then(Answer(0x04, {1, 0xA5}));
  // Allowing communication is action 1, confirmed by one answer.
  EXPECT_TRUE(Adapter.AllowInternalCommunication());
  EXPECT_EQ(Device.Requests.back(), Request(0x04, {1}));
}

// ---- Poll step --------------------------------------------------------------

TEST_F(ModuleAdapterTest, PollStep) {
  struct TCase {
    const char* Label;
    bool WithParent;
    bool StateOption;
    bool ShortExit;
    std::vector<Bytes> Requests;
  };
  // The state request is action 3; the rows show that it is sent only when optAdapterState is set
  // and no short exit cuts the step.
  const Bytes state = Request(0x04, {3});
  // Alone, each step first checks presence with the test command; under the gas ECU that check is
  // left out.
  const TCase cases[] = {
      {"alone: presence check, nothing else asked", false, false, false, {Request(0x01)}},
      {"alone, the state asked", false, true, false, {Request(0x01), state}},
      {"alone, short exit", false, true, true, {Request(0x01)}},
      {"under the gas ECU", true, true, false, {state}},
      {"under the gas ECU, nothing asked", true, false, false, {}},
  };
  test::TTestModule trel(Manager, Logic, nullptr, "Trel");
  Identify();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Device.Requests.clear();
    // Set on every row, so the parent always counts as answering and no restart query is needed.
    trel.SetInternalModuleCompatible(true);
    Adapter.SetParent(c.WithParent ? &trel : nullptr);
    Manager.Options = c.StateOption ? ThreadOption(optAdapterState) : 0;
    Manager.ShortExit = c.ShortExit;
    // Answers are queued only for the expected requests: a zeroed state answer for action 3 and
    // test data for the presence check.
    for (const Bytes& request : c.Requests)
      Device.Then(request == state ? Answer(0x04, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
                                   : Answer(0x01, TestData()));
    Adapter.TimerThreadWorkStep();
    EXPECT_EQ(Device.Requests, c.Requests);
    // With no answer left over, the step sent no fewer requests than expected.
    EXPECT_EQ(Device.Unused(), 0u);
    EXPECT_TRUE(Adapter.ModuleCompatible());
  }
  // Detached before the local trel is destroyed.
  Adapter.SetParent(nullptr);
}

TEST_F(ModuleAdapterTest, PollStepKeepsSilentInBootloaderMode) {
  Identify();
  Manager.Options = ThreadOption(optAdapterState);
  Manager.SetBootloaderMode(true);
  // In bootloader mode the step sends nothing, even with the state option set, and clears internal
  // compatibility.
  Adapter.TimerThreadWorkStep();
  EXPECT_TRUE(Device.Requests.empty());
  EXPECT_FALSE(Adapter.InternalModuleCompatible());
}

}  // namespace
}  // namespace trel::adapter_test
