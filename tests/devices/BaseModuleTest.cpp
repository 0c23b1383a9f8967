// The module frame and its command sessions, driven through the program's
// real frame protocol by a scripted device on an in-memory line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "ModuleTestSupport.h"

namespace trel {
namespace {

using test::Answer;
using test::Bytes;
using test::ErrorFrame;
using test::TFakeLogic;
using test::TFakeManager;
using test::TScriptedDevice;
using test::TTestModule;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The snapshot holds each variable's raw bytes in list order, so two snapshots compare every value
// byte for byte.
std::vector<Bytes> RawBytes(const TVariableList& List) {
  std::vector<Bytes> bytes;
  for (const TVariable* v : List) bytes.emplace_back(v->RawData().begin(), v->RawData().end());
  return bytes;
}

// A request as the device receives it: the module's frame with its sum.
Bytes Request(std::uint8_t Command, const Bytes& Data = {}) {
  // The length byte counts the preamble, the length byte, the command, the data and the sum, which
  // is the data size plus 4. An empty request is therefore 4 bytes.
  Bytes frame{test::kPreambPC, static_cast<std::uint8_t>(Data.size() + 4), Command};
  frame.insert(frame.end(), Data.begin(), Data.end());
  // The sum covers every byte before it, as in the 0xC8 of the pseudo-terminal test.
  frame.push_back(Sum8(frame));
  return frame;
}

// The scripted device answers on the in-memory line that the protocol uses. Link joins the fake
// logic to the module's device-state list and user-interface list.
class BaseModuleTest : public ::testing::Test {
 protected:
  BaseModuleTest() {
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Logic.Link(Module.Dev, Module.UI);
  }
  // The device answered before: the module and the device are compatible.
  void Connect() { Module.SetModuleCompatible(true); }

  TMemoryChannel Line;
  TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                         test::kErrFrameLen};
  TFakeManager Manager;
  TFakeLogic Logic;
  TTestModule Module{Manager, Logic, &Protocol};
};

// ---------------------------------------------------------------------------
// Answers one byte short of what the decoder reads, and error frames.

struct TCommandCase {
  const char* Label;
  std::uint8_t Command;
  Bytes Data;  // the full answer's data
  std::function<bool(TTestModule&)> Call;
  // This sets Module.NewerDevice, which selects the longer information layout in GetInfo.
  bool NewerDevice;
  const char* ShortText;  // the error a one-byte-short answer registers
};

// gtest uses this to name each parameter by its label.
void PrintTo(const TCommandCase& Case, std::ostream* Out) { *Out << Case.Label; }

// The ShortText numbers follow from the data: settings read has 3 data bytes, so the short answer
// is 3 header bytes, 2 data bytes and the checksum, which makes 6. The full answer needs index 5
// plus the checksum, which makes 7.
const TCommandCase kCommandCases[] = {
    {"information, fixed minimum",
     0x02,
     {0x11, 0x22, 0x33, 0x00},
     [](TTestModule& M) { return M.GetInfo(); },
     false,
     "[Test] Decode_GetInfo: [Answer] = 7, Offset = 3, Len = 7, Expected = 8"},
    // The newer layout ends past the fixed minimum: the check follows the
    // last byte decoded, not the minimum.
    {"information, newer layout",
     0x02,
     {0x11, 0x22, 0x33, 0x00, 0x00, 0x44},
     [](TTestModule& M) { return M.GetInfo(); },
     true,
     "[Test] Decode_GetInfo: [Answer] = 9, Offset = 3, Len = 9, Expected = 10"},
    {"settings read",
     0x07,
     {0x12, 0x34, 0x05},
     [](TTestModule& M) { return M.ReadParams(); },
     false,
     "[Test] Decode_ReadParams: [Answer] = 6, Offset = 3, Len = 6, Expected = 7"},
    // Whether the family byte follows depends on the release byte of the
    // same answer.
    {"test, release B",
     0x01,
     {0x40, 'B', 0x63},
     [](TTestModule& M) { return M.GetTest(false); },
     false,
     "[Test] Decode_GetTest: [Answer] = 6, Offset = 3, Len = 6, Expected = 7"},
    {"confirmed action",
     0x04,
     {0x02, 0xA5},
     [](TTestModule& M) { return M.DoAction(2); },
     false,
     "[Test] Decode_DoAction {1B}: Param = 2, [Answer] = 5, Offset = 4, Len = 5, Expected = 6"},
    {"action with a value",
     0x04,
     {0x03, 0x12, 0x34},
     [](TTestModule& M) { return M.DoAction(3); },
     false,
     "[Test] Decode_DoAction {doACT_TEST_VALUE}: Param = 3, [Answer] = 6, Offset = 4, Len = 6, "
     "Expected = 7"},
};

class CommandAnswerTest : public BaseModuleTest,
                          public ::testing::WithParamInterface<TCommandCase> {
 protected:
  // The snapshots are taken after the layout is chosen, so Unchanged can show that a failed call
  // changed no variable in either list.
  void SetUp() override {
    Connect();
    Module.NewerDevice = GetParam().NewerDevice;
    DevBefore = RawBytes(Module.Dev);
    UIBefore = RawBytes(Module.UI);
  }
  bool Run() { return GetParam().Call(Module); }
  bool Unchanged() { return RawBytes(Module.Dev) == DevBefore && RawBytes(Module.UI) == UIBefore; }

  std::vector<Bytes> DevBefore, UIBefore;
};

TEST_P(CommandAnswerTest, FullAnswerIsDecodedAndCopiedToTheUserInterface) {
  Device.Then(Answer(GetParam().Command, GetParam().Data));
  EXPECT_TRUE(Run());
  EXPECT_THAT(Manager.Errors, IsEmpty());
  // Only the action with a value, whose echoed code is 3, sets LastValue, from its bytes 0x12
  // 0x34. Every other case expects 0.
  EXPECT_EQ(Module.LastValue, GetParam().Command == 0x04 && GetParam().Data[0] == 3 ? 0x1234 : 0);
  // Actions skip this check. For the reading commands, Dev must have changed and UI must now hold
  // the same bytes.
  if (GetParam().Command != 0x04) {
    EXPECT_NE(RawBytes(Module.Dev), DevBefore);
    EXPECT_EQ(RawBytes(Module.UI), RawBytes(Module.Dev));
  }
}

// Dropping the last data byte makes the answer exactly one byte short. The call must register one
// error with the case's text and leave every variable unchanged. The logic must not be notified.
TEST_P(CommandAnswerTest, OneByteShortFailsWithOneErrorAndDecodesNothing) {
  Bytes data = GetParam().Data;
  data.pop_back();
  Device.Then(Answer(GetParam().Command, data));
  EXPECT_FALSE(Run());
  EXPECT_THAT(Manager.Errors, ElementsAre(GetParam().ShortText));
  EXPECT_TRUE(Unchanged());
  EXPECT_EQ(Module.LastValue, 0);
  EXPECT_THAT(Logic.Log, IsEmpty());
  // The frame itself was good: the device is still there.
  EXPECT_TRUE(Module.ModuleCompatible());
}

// Unlike a short answer, an error frame registers no error, and it still decodes nothing.
TEST_P(CommandAnswerTest, ErrorFrameFailsAndDecodesNothing) {
  Device.Then(ErrorFrame());
  EXPECT_FALSE(Run());
  EXPECT_THAT(Manager.Errors, IsEmpty());
  EXPECT_TRUE(Unchanged());
  EXPECT_THAT(Logic.Log, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandAnswerTest, ::testing::ValuesIn(kCommandCases));

// ---------------------------------------------------------------------------
// Writes.

class WriteTest : public BaseModuleTest {
 protected:
  // D holds what the device has and U holds the user's edits. A write sends U's values.
  void SetUp() override {
    Connect();
    // The device holds 0x0102 / 3; the user edited 0x1234 / 5.
    Module.D.ParamX.SetIntValue(0x0102);
    Module.D.ParamY.SetIntValue(3);
    Module.U.ParamX.SetIntValue(0x1234);
    Module.U.ParamY.SetIntValue(5);
  }
};

// The request carries the user's 0x1234 and 5. The device's answer, with 4, is taken into D and
// copied back to U. The log shows the copy to the device state before the send and the copy back
// after it.
TEST_F(WriteTest, ConfirmedWriteKeepsWhatTheDeviceAnswered) {
  // The device stores 4 instead of 5 and says so.
  Device.Then(Answer(TTestModule::kWriteParams, {0x12, 0x34, 0x04}));
  EXPECT_TRUE(Module.WriteParams());
  EXPECT_THAT(Device.Requests, ElementsAre(Request(TTestModule::kWriteParams, {0x12, 0x34, 0x05})));
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0x1234);
  EXPECT_EQ(Module.D.ParamY.IntValue(), 4);
  EXPECT_EQ(Module.U.ParamY.IntValue(), 4);
  EXPECT_THAT(Logic.Log, ElementsAre("to:AppBasic", "from:AppBasic"));
}

// A confirmed write clears the mark left by an edit.
TEST_F(WriteTest, ConfirmedWriteClearsTheUnsentMark) {
  Module.U.ParamX.SetDirty(true);
  Device.Then(Answer(TTestModule::kWriteParams, {0x12, 0x34, 0x05}));
  EXPECT_TRUE(Module.WriteParams());
  EXPECT_FALSE(Module.U.ParamX.Dirty());
}

// A fitter's edit that lands while a write session takes the edits to the
// device either goes out with them or waits for the next write: it is never
// sent unnoted and then, when the device refuses, left without its mark.
TEST_F(WriteTest, AnEditLandingAsTheWriteStartsKeepsItsMarkWhenRefused) {
  std::thread editor;
  // The hook runs just before the session copies the edits into the device state. It starts an
  // editor thread that holds the variables' atomic section while it edits. The hook returns once
  // the edit has landed (Dirty) or the editor is waiting for the section, so both orderings are
  // tested. After the refusal, the value 7 and its mark must remain either way.
  Logic.BeforeCopyToDevState = [&] {
    editor = std::thread([&] {
      std::lock_guard vars(TVariable::AtomicSection());
      Module.U.ParamY.SetIntValue(7);
      Module.U.ParamY.SetDirty(true);
    });
    // Either the edit is made now or it waits for the section.
    while (TVariable::AtomicSection().Waiting() == 0 && !Module.U.ParamY.Dirty())
      std::this_thread::yield();
  };
  // The error frame is the device's refusal of the write.
  Device.Then(ErrorFrame());
  EXPECT_FALSE(Module.WriteParams());
  editor.join();
  EXPECT_EQ(Module.U.ParamY.IntValue(), 7);
  EXPECT_TRUE(Module.U.ParamY.Dirty());
}

struct TUnconfirmedCase {
  const char* Label;
  // An empty reply means silence, so nothing is queued on the line.
  Bytes Reply;  // empty: silence
  // This is the number of errors registered: only the short answer registers one.
  std::size_t Errors;
};

void PrintTo(const TUnconfirmedCase& Case, std::ostream* Out) { *Out << Case.Label; }

class UnconfirmedWriteTest : public WriteTest,
                             public ::testing::WithParamInterface<TUnconfirmedCase> {};

// Every reply case sends the same request with the user's values. Afterwards D must still show the
// device's 0x0102 and 3, and U must keep the edits 0x1234 and 5.
TEST_P(UnconfirmedWriteTest, LeavesTheDeviceStateAsBefore) {
  if (!GetParam().Reply.empty()) Device.Then(GetParam().Reply);
  EXPECT_FALSE(Module.WriteParams());
  // The user's values went out...
  EXPECT_THAT(Device.Requests, ElementsAre(Request(TTestModule::kWriteParams, {0x12, 0x34, 0x05})));
  // ...but the device state still shows the device, the user keeps the edit.
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0x0102);
  EXPECT_EQ(Module.D.ParamY.IntValue(), 3);
  EXPECT_EQ(Module.U.ParamX.IntValue(), 0x1234);
  EXPECT_EQ(Module.U.ParamY.IntValue(), 5);
  EXPECT_EQ(Manager.Errors.size(), GetParam().Errors);
}

// Marks are left as they were in both directions: ParamX stays marked, and ParamY stays unmarked
// rather than being marked by the failure.
TEST_P(UnconfirmedWriteTest, KeepsTheUsersEditsMarkedUnsent) {
  Module.U.ParamX.SetDirty(true);
  Module.U.ParamY.SetDirty(false);
  if (!GetParam().Reply.empty()) Device.Then(GetParam().Reply);
  EXPECT_FALSE(Module.WriteParams());
  // An edit that never reached the device must survive the next read.
  EXPECT_TRUE(Module.U.ParamX.Dirty());
  EXPECT_FALSE(Module.U.ParamY.Dirty());
}

// An answer to the read command does not confirm the write and registers no error.
INSTANTIATE_TEST_SUITE_P(
    Replies, UnconfirmedWriteTest,
    ::testing::Values(TUnconfirmedCase{"error frame", ErrorFrame(), 0},
                      TUnconfirmedCase{"one byte short",
                                       Answer(TTestModule::kWriteParams, {0x12, 0x34}), 1},
                      TUnconfirmedCase{"silence", {}, 0},
                      TUnconfirmedCase{"answer to another command",
                                       Answer(TTestModule::kReadParams, {0x12, 0x34, 0x05}), 0}));

// Zeros(300) makes a frame of 304 bytes, so Finish throws inside Prepare. RunSession lets the
// EModuleError out before anything is sent, and D is left untouched.
TEST_F(WriteTest, RequestThatCannotBeBuiltLeavesTheDeviceStateAsBefore) {
  TCommandSession session;
  session.Sent = {snAppBasic};
  session.Prepare = [&]() -> TCommandArray {
    return TRequestBuilder(test::kPreambPC, 0x08).Zeros(300).Finish();
  };
  EXPECT_THROW(Module.RunSession(session), EModuleError);
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0x0102);
  EXPECT_THAT(Device.Requests, IsEmpty());
}

// ---------------------------------------------------------------------------
// Sending only while compatible; identification.

TEST_F(BaseModuleTest, CommandsOfAnIncompatibleModuleSendNothing) {
  // The fixture never called Connect, so the module is incompatible and none of these calls
  // reaches the line or the logic.
  EXPECT_FALSE(Module.ReadParams());
  EXPECT_FALSE(Module.WriteParams());
  EXPECT_FALSE(Module.DoAction(1));
  EXPECT_THAT(Device.Requests, IsEmpty());
  EXPECT_THAT(Logic.Log, IsEmpty());
}

// GetTest is sent even though the module is incompatible. Its answer makes the module and the
// manager's device compatible and marks the module present. The release byte 'A' reaches U, and
// the logic is asked to reconfigure. The repeat setting is true again after the probe.
TEST_F(BaseModuleTest, TestCommandIsSentRegardlessAndMarksTheModulePresent) {
  Protocol.SetRepeatCommandIfError(true);
  Device.Then(Answer(0x01, {0x40, 'A'}));
  EXPECT_TRUE(Module.GetTest(false));
  EXPECT_TRUE(Module.ModuleCompatible());
  EXPECT_TRUE(Manager.DeviceCompatible());
  EXPECT_TRUE(Module.PresentInSession());
  EXPECT_EQ(Module.U.TestRelease.IntValue(), 'A');
  EXPECT_THAT(Logic.Log, ElementsAre("from:AppTest", "reconfigure:Test"));
  EXPECT_TRUE(Protocol.RepeatCommandIfError());
}

// No answer is scripted. Even with repeats on, the probe sends one request, because GetTest(false)
// turns repeats off for itself and then restores the setting.
TEST_F(BaseModuleTest, TestProbeWithoutRepeatCostsOneExchangeAndRestoresTheSetting) {
  Protocol.SetRepeatCommandIfError(true);
  EXPECT_FALSE(Module.GetTest(false));
  EXPECT_EQ(Device.Requests.size(), 1u);
  EXPECT_TRUE(Protocol.RepeatCommandIfError());
  EXPECT_FALSE(Module.PresentInSession());
  EXPECT_THAT(Logic.Log, IsEmpty());
}

// InitCommunication identifies the device with the test command, then reads the initial parameters
// once. The information answer decodes into InfoA.
TEST_F(BaseModuleTest, InitCommunicationIdentifiesThenReadsInitialParameters) {
  Device.Then(Answer(0x01, {0x40, 'A'}));
  Device.Then(Answer(0x02, {0x11, 0x22, 0x33, 0x00}));
  Module.InitCommunication();
  EXPECT_EQ(Module.ReadInitCount, 1);
  EXPECT_EQ(Module.D.InfoA.IntValue(), 0x11);
}

// Without an answer to the test command, only that one request goes out and no initial read
// follows.
TEST_F(BaseModuleTest, InitCommunicationOfAMissingDeviceReadsNothingMore) {
  Module.InitCommunication();
  EXPECT_EQ(Module.ReadInitCount, 0);
  EXPECT_EQ(Device.Requests.size(), 1u);
}

// In bootloader mode nothing is sent, and the module's own compatibility flag is cleared even
// though it was set just before.
TEST_F(BaseModuleTest, InBootloaderModeTheModuleKeepsSilentAndIncompatible) {
  Connect();
  Manager.SetBootloaderMode(true);
  Module.SetInternalModuleCompatible(true);
  Module.InitCommunication();
  EXPECT_THAT(Device.Requests, IsEmpty());
  EXPECT_FALSE(Module.InternalModuleCompatible());
  EXPECT_EQ(Module.ReadInitCount, 0);
}

// ---------------------------------------------------------------------------
// Actions.

TEST_F(BaseModuleTest, UnknownActionIsReportedAndNeverSent) {
  Connect();
  // Code 9 has no case in the request preparation, so an error names it and no request is sent.
  EXPECT_FALSE(Module.DoAction(9));
  EXPECT_THAT(Device.Requests, IsEmpty());
  EXPECT_THAT(Manager.Errors, ElementsAre("[Test] Prepare_DoAction {case}: Param = 9"));
}

// Code 1 counts once its echo arrives. Code 2 also needs 0xA5 after the echo: 0x00 is a refusal,
// which returns false but registers no error.
TEST_F(BaseModuleTest, ActionAnswerIsJudgedByTheEchoedCode) {
  Connect();
  Device.Then(Answer(0x04, {0x01}));        // acknowledged
  Device.Then(Answer(0x04, {0x02, 0x00}));  // refused
  Device.Then(Answer(0x04, {0x02, 0xA5}));  // confirmed
  EXPECT_TRUE(Module.DoAction(1));
  EXPECT_FALSE(Module.DoAction(2));
  EXPECT_TRUE(Module.DoAction(2));
  EXPECT_THAT(Manager.Errors, IsEmpty());
}

TEST_F(WriteTest, ActionSendsTheUsersValuesAndKeepsThemOnlyWhenAcknowledged) {
  // The payload reads D.ParamY, yet both requests carry the user's 5, so the session copies U into
  // D before it prepares the request. The error frame puts D back to the device's 3. The
  // acknowledgement keeps 5.
  const auto send = [&] {
    return Module.SendAction(1,
                             [&] {
                               return TByteArray(Module.D.ParamY.RawData().begin(),
                                                 Module.D.ParamY.RawData().end());
                             },
                             {snAppBasic});
  };
  Device.Then(ErrorFrame());
  Device.Then(Answer(0x04, {0x01}));
  EXPECT_FALSE(send());
  EXPECT_EQ(Module.D.ParamY.IntValue(), 3);
  EXPECT_TRUE(send());
  EXPECT_EQ(Module.D.ParamY.IntValue(), 5);
  EXPECT_THAT(Device.Requests,
              ElementsAre(Request(0x04, {0x01, 0x05}), Request(0x04, {0x01, 0x05})));
}

// An action that carries the user's values and is not acknowledged was not
// taken by the device: its state stays as it was and the edit stays unsent.
struct TRefusedCase {
  const char* Label;
  Bytes Reply;
};

void PrintTo(const TRefusedCase& Case, std::ostream* Out) { *Out << Case.Label; }

class RefusedActionTest : public WriteTest, public ::testing::WithParamInterface<TRefusedCase> {};

// Whether the device refuses or echoes an unknown code, D goes back to 3, the edit keeps its mark,
// and the log shows only the copy to the device state, with no copy back.
TEST_P(RefusedActionTest, LeavesTheDeviceStateAndKeepsTheEditUnsent) {
  Module.U.ParamY.SetDirty(true);
  Device.Then(GetParam().Reply);
  EXPECT_FALSE(Module.SendAction(2,
                                 [&] {
                                   return TByteArray(Module.D.ParamY.RawData().begin(),
                                                     Module.D.ParamY.RawData().end());
                                 },
                                 {snAppBasic}));
  EXPECT_THAT(Device.Requests, ElementsAre(Request(0x04, {0x02, 0x05})));
  EXPECT_EQ(Module.D.ParamY.IntValue(), 3);
  EXPECT_EQ(Module.U.ParamY.IntValue(), 5);
  EXPECT_TRUE(Module.U.ParamY.Dirty());
  EXPECT_THAT(Logic.Log, ElementsAre("to:AppBasic"));
}

INSTANTIATE_TEST_SUITE_P(Replies, RefusedActionTest,
                         ::testing::Values(TRefusedCase{"refused", Answer(0x04, {0x02, 0x00})},
                                           TRefusedCase{"unknown code echoed",
                                                        Answer(0x04, {0x09})}));

// A complete answer the decoder rejects (another device on the same frames)
// is kept in the device state, where the module may judge it, but is not
// shown to the user.
TEST_F(BaseModuleTest, RejectedAnswerIsNotCopiedToTheUserInterface) {
  Connect();
  TCommandSession session;
  session.Name = "Decode_ReadParams";
  session.Command = TTestModule::kReadParams;
  session.Received = {snAppBasic};
  session.Decode = [&](TAnswerDecoder& Reader) {
    Reader.Into(Module.D.ParamX);
    return false;
  };
  Device.Then(Answer(TTestModule::kReadParams, {0x12, 0x34}));
  EXPECT_FALSE(Module.RunSession(session));
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0x1234);
  EXPECT_EQ(Module.U.ParamX.IntValue(), 0);
  EXPECT_THAT(Logic.Log, IsEmpty());
  EXPECT_THAT(Manager.Errors, IsEmpty());
}

// Command 0x03 succeeds only with 0xA5. The 0x5A answer fails without registering an error.
TEST_F(BaseModuleTest, ConfirmedCommandNeedsTheAcknowledgement) {
  Connect();
  Device.Then(Answer(0x03, {0xA5}));
  Device.Then(Answer(0x03, {0x5A}));
  EXPECT_TRUE(Module.GoToBootloader());
  EXPECT_FALSE(Module.GoToBootloader());
  EXPECT_THAT(Manager.Errors, IsEmpty());
}

// ---------------------------------------------------------------------------
// Compatibility.

struct TCompatCase {
  // The fields follow the column order of the comment in the instantiation below.
  bool Enabled;
  bool HasParent;
  bool ParentCompatible;
  bool DeviceCompatible;
  bool Own;
  bool Expected;
};

class CompatibilityTest : public ::testing::TestWithParam<TCompatCase> {};

// The child is compatible only when it is enabled, its own flag is set, the manager's device is
// compatible and, if it has a parent, the parent is compatible too.
TEST_P(CompatibilityTest, ModuleIsCompatibleOnlyWhenItsWholePathIs) {
  const TCompatCase c = GetParam();
  TFakeManager manager;
  TFakeLogic logic;
  TTestModule parent(manager, logic, nullptr, "Parent");
  TTestModule child(manager, logic, nullptr, "Child");
  manager.SetDeviceCompatible(c.DeviceCompatible);
  parent.SetInternalModuleCompatible(c.ParentCompatible);
  if (c.HasParent) child.SetParent(&parent);
  child.SetEnabled(c.Enabled);
  child.SetInternalModuleCompatible(c.Own);
  EXPECT_EQ(child.ModuleCompatible(), c.Expected);
}

// In the rows without a parent, the parent's flag has no effect.
INSTANTIATE_TEST_SUITE_P(Paths, CompatibilityTest,
                         ::testing::Values(
                             // enabled, parent?, parent ok, device ok, own, expected
                             TCompatCase{true, false, false, true, true, true},
                             TCompatCase{true, false, false, false, true, false},
                             TCompatCase{true, false, false, true, false, false},
                             TCompatCase{false, false, false, true, true, false},
                             TCompatCase{true, true, true, true, true, true},
                             // a child's own success does not count while its parent is lost
                             TCompatCase{true, true, false, true, true, false},
                             TCompatCase{true, true, true, false, true, false},
                             TCompatCase{true, true, true, true, false, false}));

// A module the manager must not clear when the device is lost (the
// bootloader's rule).
class TStickyModule : public TTestModule {
 public:
  using TTestModule::TTestModule;
  // Returning false tells the manager to leave this module's flag alone when the device is lost.
  bool ChangeCompatiblityAllowed() const override { return false; }
};

class LostDeviceTest : public ::testing::Test {
 protected:
  // Each module gets its own protocol and line, because a protocol takes only one module. Nothing
  // is scripted, so every exchange ends in silence. Obd is Ecu's child.
  LostDeviceTest() {
    for (TTrelProtocol* p : {&EcuProtocol, &ObdProtocol}) p->SetRepeatCommandIfError(false);
    Obd.SetParent(&Ecu);
    Ecu.SetModuleCompatible(true);
    Obd.SetModuleCompatible(true);
    Sticky.SetInternalModuleCompatible(true);
  }
  TMemoryChannel EcuLine, ObdLine;
  TTrelProtocol EcuProtocol{&EcuLine, 0xC3, 0xD3, 0xEE, 6};
  TTrelProtocol ObdProtocol{&ObdLine, 0xC3, 0xD3, 0xEE, 6};
  TFakeManager Manager;
  TFakeLogic Logic;
  TTestModule Ecu{Manager, Logic, &EcuProtocol, "Trel"};
  TTestModule Obd{Manager, Logic, &ObdProtocol, "OBD"};
  TStickyModule Sticky{Manager, Logic, nullptr, "Bootloader"};
};

// A failure in the child clears only the child's own flag. The parent and the manager's device
// stay compatible.
TEST_F(LostDeviceTest, FailedChildExchangeClearsOnlyTheChild) {
  EXPECT_FALSE(Obd.ReadParams());
  EXPECT_FALSE(Obd.InternalModuleCompatible());
  EXPECT_TRUE(Ecu.ModuleCompatible());
  EXPECT_TRUE(Manager.DeviceCompatible());
}

// A failure in the top-level module loses the device and clears Ecu. Obd keeps its own flag but
// stops being compatible through Ecu, and the sticky module keeps its flag.
TEST_F(LostDeviceTest, FailedTopLevelExchangeLosesTheDeviceButNotTheStickyModule) {
  EXPECT_FALSE(Ecu.ReadParams());
  EXPECT_FALSE(Manager.DeviceCompatible());
  EXPECT_FALSE(Ecu.InternalModuleCompatible());
  EXPECT_FALSE(Obd.ModuleCompatible());  // through its parent
  EXPECT_TRUE(Obd.InternalModuleCompatible());
  EXPECT_TRUE(Sticky.InternalModuleCompatible());
}

// While the manager is off line, the failed exchange clears only the module, and the manager's
// device state stays compatible.
TEST_F(LostDeviceTest, OffLineTheManagerKeepsItsState) {
  Manager.OffLine = true;
  EXPECT_FALSE(Ecu.ReadParams());
  EXPECT_FALSE(Ecu.InternalModuleCompatible());
  EXPECT_TRUE(Manager.DeviceCompatible());
}

// ---------------------------------------------------------------------------
// SkipBecauseOfError.

struct TSkipCase {
  // Read and ErrorFrame are the inputs. Skip, ReadAfter and InputDropped are the expected results.
  bool Read;
  bool ErrorFrame;
  bool DeviceCompatible;
  bool Skip;
  bool ReadAfter;
  bool InputDropped;
};

class SkipTest : public BaseModuleTest, public ::testing::WithParamInterface<TSkipCase> {};

// The queued bytes stand for a stale answer. Whether they are still pending shows whether the call
// dropped the input.
TEST_P(SkipTest, DecidesAndDropsStaleInputOnlyWhenTheDeviceIsGone) {
  const TSkipCase c = GetParam();
  Manager.SetDeviceCompatible(c.DeviceCompatible);
  const Bytes stale{0x01, 0x02};
  Line.QueueInput(stale);
  bool read = c.Read;
  EXPECT_EQ(Module.SkipBecauseOfError(read, c.ErrorFrame), c.Skip);
  EXPECT_EQ(read, c.ReadAfter);
  EXPECT_EQ(Line.PendingInput() == 0, c.InputDropped);
}

// Only a read with no error frame, while the device is compatible, goes ahead with Read still set.
// An error frame or an unset Read skips and leaves Read false. Queued input is dropped only in the
// rows where the device is not compatible.
INSTANTIATE_TEST_SUITE_P(Outcomes, SkipTest,
                         ::testing::Values(TSkipCase{true, false, true, false, true, false},
                                           TSkipCase{true, true, true, true, false, false},
                                           TSkipCase{false, false, true, true, false, false},
                                           TSkipCase{false, false, false, true, false, true},
                                           TSkipCase{true, true, false, true, false, true}));

// ---------------------------------------------------------------------------
// Protocol binding.

constexpr const char* kInUse =
    "Unable to use a protocol with initialized SetDeviceCompatible (protocol used in another "
    "module)";

// Binding the protocol a second time throws, in the constructor or in SetProtocol. The failed
// module is left without a protocol, and the first module stays the owner. The manager lists
// Module and third but not second, whose constructor threw.
TEST_F(BaseModuleTest, ProtocolOfAnotherModuleIsRefused) {
  try {
    TTestModule second(Manager, Logic, &Protocol, "Second");
    FAIL() << "bound twice";
  } catch (const EModuleError& e) {
    EXPECT_STREQ(e.what(), kInUse);
  }
  TTestModule third(Manager, Logic, nullptr, "Third");
  EXPECT_THROW(third.SetProtocol(&Protocol), EModuleError);
  EXPECT_EQ(third.Protocol(), nullptr);
  // The protocol still reports to its module.
  EXPECT_EQ(Protocol.SetDeviceCompatibleOwner(), &Module);
  EXPECT_THAT(Manager.Modules, ElementsAre(&Module, &third));
}

// Binding the protocol the module already holds does not throw, and SetProtocol(nullptr) leaves
// that binding in place. Exchanges still work afterwards.
TEST_F(BaseModuleTest, BindingTheSameProtocolAgainIsAccepted) {
  EXPECT_NO_THROW(Module.SetProtocol(&Protocol));
  Module.SetProtocol(nullptr);
  EXPECT_EQ(Module.Protocol(), &Protocol);
  Device.Then(Answer(0x01, {0x40, 'A'}));
  EXPECT_TRUE(Module.GetTest(false));
  EXPECT_TRUE(Module.InternalModuleCompatible());
}

// Destroying temporary frees other. Moving Module to other frees Protocol, so second can take
// Protocol. Once second is gone, Module goes back to Protocol and other is left without an owner.
TEST_F(BaseModuleTest, ProtocolGivenUpOrLeftByADestroyedModuleIsFreeAgain) {
  TMemoryChannel otherLine;
  TTrelProtocol other{&otherLine, 0xC3, 0xD3, 0xEE, 6};
  auto temporary = std::make_unique<TTestModule>(Manager, Logic, &other, "Temporary");
  temporary.reset();
  EXPECT_FALSE(other.HasSetDeviceCompatible());
  Module.SetProtocol(&other);
  {
    TTestModule second(Manager, Logic, &Protocol, "Second");
    EXPECT_EQ(Protocol.SetDeviceCompatibleOwner(), &second);
  }
  Module.SetProtocol(&Protocol);
  EXPECT_EQ(other.SetDeviceCompatibleOwner(), nullptr);
}

}  // namespace
}  // namespace trel
