// One poll step of the gas ECU on a scripted line: what the ECU's change
// flags and the shown pages make it read after the readings, the early end
// the manager can ask for, the gas-injector test that suspends the
// readings, failed re-reads that wait before they are tried again, the
// incremental map read and what is offered to the recorder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/VariableRec.h"
#include "devices/gas_ecu/TrelFixture.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel {
namespace {

// Readings builds an all-zero answer of the release K readings layout and writes only this byte,
// so every other reading decodes as zero and only these flags steer what the step reads next.
constexpr std::size_t kChangeFlagsAt = 82;  // RealBitsInfoToSoft
// Each case sets one or more of these bits. For example, 0x40 | 0x04 = 0x44 asks for both the
// configuration and the model to be read again.
constexpr std::uint8_t kErrorsChanged = 0x20, kConfigurationChanged = 0x40, kModelChanged = 0x04;

class TrelPollTest : public IdentifiedTrelTest {
 protected:
  // Identification uses release K, so every layout length below is taken for 'K'. The ASSERT stops
  // the test if the module reported any error while identifying.
  void SetUp() override { ASSERT_TRUE(IdentifyAs(1, APP_TREL_STD, 'K')); }

  // A release K readings answer with the given change flags.
  static Bytes Readings(std::uint8_t Flags) {
    // The length comes from the release K layout, so the module takes the answer as a full
    // readings block.
    Bytes data(LayoutAnswerLength(kTrelReadingsLayout, 'K', 0), 0);
    data[kChangeFlagsAt] = Flags;
    return Answer(0x06, data);
  }
  // An all-zero answer of a layout's full length, for reads whose contents these tests do not
  // check.
  static Bytes Full(std::uint8_t Command, const TBlockLayout& Layout) {
    return Answer(Command, Bytes(LayoutAnswerLength(Layout, 'K', 0), 0));
  }
  // The commands of the requests sent by one step.
  std::vector<int> Step() {
    // Only requests sent during this step are collected, because the scripted device keeps every
    // request from identification and earlier steps.
    const std::size_t before = Device.Requests.size();
    Module.TimerThreadWorkStep();
    std::vector<int> commands;
    for (std::size_t i = before; i < Device.Requests.size(); ++i)
      commands.push_back(Device.Requests[i][2]);
    return commands;
  }
};

TEST_F(TrelPollTest, ChangeFlagsAndPagesDecideWhatIsReadAfterTheReadings) {
  const Bytes configuration = Full(0x07, kTrelConfigurationLayout);
  const Bytes panel = Full(0x2F, kTrelRgbPanelLayout);
  const Bytes model = Answer(0x0B, Bytes(68, 0));
  const struct {
    const char* Label;
    std::uint8_t Flags;
    TThreadOptions Options;
    bool ShortExit;
    // The device answers requests in order, so these must be queued in the order the step sends
    // its reads.
    std::vector<Bytes> Answers;  // after the readings
    std::vector<int> Sent;
    // Counted by the fake manager. In the "configuration and model changed" case, flags 0x44 lead
    // to reads 0x07, 0x2F and 0x0B and two forced refreshes.
    int Refreshes, Updates;
  } cases[] = {
      {"no flags", 0, ThreadOption(optRealVariables), false, {}, {0x06}, 0, 0},
      {"configuration changed",
       kConfigurationChanged,
       ThreadOption(optRealVariables),
       false,
       {configuration, panel},
       {0x06, 0x07, 0x2F},
       1,
       0},
      {"configuration and model changed",
       kConfigurationChanged | kModelChanged,
       ThreadOption(optRealVariables),
       false,
       {configuration, panel, model},
       {0x06, 0x07, 0x2F, 0x0B},
       2,
       0},
      {"a short exit still reads the configuration, nothing after it",
       kConfigurationChanged | kModelChanged,
       ThreadOption(optRealVariables),
       true,
       {configuration, panel},
       {0x06, 0x07, 0x2F},
       1,
       0},
      {"errors changed while no page shows them",
       kErrorsChanged,
       ThreadOption(optRealVariables),
       false,
       {},
       {0x06},
       0,
       0},
      {"errors changed while their page is shown",
       kErrorsChanged,
       ThreadOption(optRealVariables) | ThreadOption(optErrorsCodes),
       false,
       {Full(0x1A, kTrelEepromReadLayout), Full(0x1C, kTrelFreezeFrameLayout)},
       {0x06, 0x1A, 0x1C},
       0,
       1},
      {"the map adaptation page",
       0,
       ThreadOption(optRealVariables) | ThreadOption(optMapAdaptCorrs),
       false,
       {Answer(0x21, Bytes(25, 0))},
       {0x06, 0x21},
       0,
       0},
  };
  // All cases share one fixture, so each resets the manager's counters, options and errors before
  // its step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Manager.Options = c.Options;
    Manager.ShortExit = c.ShortExit;
    Manager.ForceRefreshes = Manager.UpdateRequests = 0;
    Manager.Errors.clear();
    Device.Then(Readings(c.Flags));
    for (const Bytes& a : c.Answers) Device.Then(a);
    EXPECT_EQ(Step(), c.Sent);
    EXPECT_EQ(Manager.ForceRefreshes, c.Refreshes);
    EXPECT_EQ(Manager.UpdateRequests, c.Updates);
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
    // No answer may be left queued, or it would be taken as the reply to the next case's first
    // request.
    EXPECT_EQ(Device.Unused(), 0u);
  }
}

TEST_F(TrelPollTest, TheGasInjectorTestSuspendsTheReadings) {
  // Work type 3 is set in both the device state and the user-interface state, since the step may
  // read either one.
  Module.DevStateTrel().Var(tvRealSystemWorkType).SetRawData(TRawData{3}, true);
  Module.UIStateTrel().Var(tvRealSystemWorkType).SetRawData(TRawData{3}, true);
  Device.Then(Answer(0x28, Bytes(63, 0)));
  // The step sends the 0x28 injector-test request alone, and the 0x06 readings request does not go
  // out.
  EXPECT_EQ(Step(), std::vector<int>{0x28});
}

// The ECU keeps a change flag set until its read succeeds: a read that
// fails is reported and waits before it is tried again, instead of going
// out again on every step.
TEST_F(TrelPollTest, AFailedReReadWaitsBeforeItIsTriedAgain) {
  Device.Then(Readings(kModelChanged));
  // Ten bytes is shorter than the model answer, so ReadModel fails.
  Device.Then(Answer(0x0B, Bytes(10, 0)));  // short
  EXPECT_EQ(Step(), (std::vector<int>{0x06, 0x0B}));
  // Two errors are expected: the second is the step's own report of the failed re-read and its 500
  // ms pause.
  ASSERT_EQ(Manager.Errors.size(), 2u);
  EXPECT_EQ(Manager.Errors[1],
            "[Trel] TimerThreadWorkStep: ReadModel failed, tried again in 500 ms");

  Device.Then(Readings(kModelChanged));
  // The flag is still set, but the second step comes within 500 ms, so only the readings go out
  // and no new error is reported.
  EXPECT_EQ(Step(), std::vector<int>{0x06}) << "not again at once";
  EXPECT_EQ(Manager.Errors.size(), 2u);
}

TEST(TrelRetryGate, PausesDoubleUpToTheLongestAndASuccessOpensAtOnce) {
  using namespace std::chrono;
  // The first pause is 500 ms and no pause exceeds 2 s. Each Failed call returns the pause
  // measured from the time it is given.
  TRetryGate gate(milliseconds(500), seconds(2));
  const TRetryGate::TClock::time_point t0{};
  EXPECT_TRUE(gate.Open(t0));
  EXPECT_EQ(gate.Failed(t0), milliseconds(500));
  EXPECT_FALSE(gate.Open(t0 + milliseconds(499)));
  // The gate opens exactly when the pause ends: 499 ms is too early, 500 ms is enough.
  EXPECT_TRUE(gate.Open(t0 + milliseconds(500)));
  // Pauses double on each failure, 500 ms then 1 s then 2 s, and then stay at 2 s.
  EXPECT_EQ(gate.Failed(t0), seconds(1));
  EXPECT_EQ(gate.Failed(t0), seconds(2));
  EXPECT_EQ(gate.Failed(t0), seconds(2)) << "never longer than the longest";
  EXPECT_EQ(gate.Failures(), 4);
  gate.Succeeded();
  EXPECT_TRUE(gate.Open(t0));
  EXPECT_EQ(gate.Failed(t0), milliseconds(500)) << "starts over";
}

TEST_F(TrelPollTest, TheIncrementalMapReadFetchesUpToTheEcusLastPoint) {
  // L, the point index the program has read up to, kept in the user-interface state.
  TVariable& read = Module.UIStateTrel().UIVar(tuLocalLastPetrolMapPointIdx);
  // R, the ECU's last filled point, is 25 here.
  Module.DevStateTrel().Var(tvRealLastPetrolMapPointIdx).SetRawData(TRawData{25}, true);
  // A point beyond what the ECU has filled, left from an earlier read.
  Module.DevStateTrel()
      .Var(tvMapPetrolPoint, 60 * mapFieldCount + mapTb)
      .SetRawData(TRawData{0x01, 0x00}, true);
  read.SetIntValue(0);
  Device.Then(Answer(0x0D, Bytes(81, 0)));
  Device.Then(Answer(0x0D, Bytes(81, 1)));
  const std::size_t before = Device.Requests.size();
  EXPECT_TRUE(Module.ReadMapPetrol());
  // With 20 points to a block, 25 points need block 0 (points 0 to 19) and block 1 (points 20 to
  // 24).
  ASSERT_EQ(Device.Requests.size(), before + 2);
  // The fourth byte of a 0x0D request is the block index.
  EXPECT_EQ(Device.Requests[before][3], 0);
  EXPECT_EQ(Device.Requests[before + 1][3], 1);
  // After the read, L equals R, so the next call has nothing to fetch.
  EXPECT_EQ(read.IntValue(), 25);
  EXPECT_EQ(Module.UIStateTrel().Var(tvMapPetrolPoint, 60 * mapFieldCount + mapTb).DoubleValue(),
            0.0);
  // The ECU counts 25 points: block 1 holds five of them (20 .. 24), and
  // the rest of its answer, though not zero, is no point.
  const auto field = [&](std::size_t Point, std::size_t Field) {
    return Module.UIStateTrel().Var(tvMapPetrolPoint, Point * mapFieldCount + Field).DoubleValue();
  };
  EXPECT_NE(field(24, mapTb), 0.0);
  // These points fall inside block 1's answer of all ones, but they lie beyond R, so they stay
  // zero.
  for (const std::size_t point : {25u, 26u, 39u}) {
    SCOPED_TRACE(point);
    EXPECT_EQ(field(point, mapTb), 0.0);
    EXPECT_EQ(field(point, mapLocalRpm), 0.0);
    EXPECT_EQ(field(point, mapLocalPcol), 0.0);
  }

  // Nothing new: nothing sent.
  EXPECT_TRUE(Module.ReadMapPetrol());
  // L = R = 25, so the second call succeeds without sending anything.
  EXPECT_EQ(Device.Requests.size(), before + 2);
}

TEST_F(TrelPollTest, TheMapReadFollowsTheEcusIndexAndRestartsWhenTheMapWasCleared) {
  struct TCase {
    const char* Name;
    int Read;    // L before
    int Filled;  // R
    std::vector<std::uint8_t> Blocks;
  };
  // 45 points need blocks 0, 1 and 2. An L of 50 above an R of 10 means the ECU cleared its map,
  // so reading starts over from block 0. An L equal to R sends nothing.
  const TCase cases[] = {
      {"a new map", 0, 45, {0, 1, 2}},
      {"cleared by the ECU", 50, 10, {0}},
      {"nothing new", 30, 30, {}},
  };
  TVariable& read = Module.UIStateTrel().UIVar(tuLocalLastPetrolMapPointIdx);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Module.DevStateTrel()
        .Var(tvRealLastPetrolMapPointIdx)
        .SetRawData(TRawData{static_cast<std::uint8_t>(c.Filled)}, true);
    // A stale point beyond every case's R is set again in each case, to show that only a read that
    // sent blocks clears it.
    Module.DevStateTrel()
        .Var(tvMapPetrolPoint, 70 * mapFieldCount + mapTb)
        .SetRawData(TRawData{0x01, 0x00}, true);
    read.SetIntValue(c.Read);
    for (const std::uint8_t b : c.Blocks) Device.Then(Answer(0x0D, Bytes(81, b)));
    const std::size_t before = Device.Requests.size();
    EXPECT_TRUE(Module.ReadMapPetrol());
    ASSERT_EQ(Device.Requests.size(), before + c.Blocks.size());
    for (std::size_t i = 0; i < c.Blocks.size(); ++i)
      EXPECT_EQ(Device.Requests[before + i][3], c.Blocks[i]);
    EXPECT_EQ(read.IntValue(), c.Filled);
    if (!c.Blocks.empty()) {  // points beyond the ECU's index are cleared
      EXPECT_EQ(
          Module.UIStateTrel().Var(tvMapPetrolPoint, 70 * mapFieldCount + mapTb).DoubleValue(),
          0.0);
    }
  }
}

TEST_F(TrelPollTest, TheRotatingReadWaitsForItsSystemState) {
  TVariable& state = Module.DevStateTrel().Var(tvRealSystemState);
  // System state 2 is not petrol, so the rotating read waits.
  state.SetRawData(TRawData{2}, true);
  const std::size_t before = Device.Requests.size();
  // Waiting still counts as success, and nothing is sent.
  EXPECT_TRUE(Module.GetRotateMapPetrol());
  EXPECT_EQ(Device.Requests.size(), before);  // not on petrol: nothing sent
  state.SetRawData(TRawData{3}, true);
  Device.Then(Answer(0x0D, Bytes(81, 0)));
  EXPECT_TRUE(Module.GetRotateMapPetrol());
  ASSERT_EQ(Device.Requests.size(), before + 1);
  EXPECT_EQ(Device.Requests[before][3], 0);  // the block index did not move while waiting
}

TEST_F(TrelPollTest, IgnitionDetectionNeedsPetrolAndEveryActiveCylindersTime) {
  TUIStateTrel& ui = Module.UIStateTrel();
  // Four active cylinders, system state 3 (petrol), and a non-zero petrol time for each one.
  ui.Var(tvConfigCylindersCount).SetIntValue(4);
  ui.Var(tvRealSystemState).SetRawData(TRawData{3}, true);
  for (std::size_t c = 0; c < 4; ++c)
    ui.Var(tvRealTimePetrol, c).SetRawData(TRawData{0, 187}, true);
  EXPECT_TRUE(Module.HasAllTbReadings());
  EXPECT_TRUE(Module.CanDetectIgnitionSequence());
  ui.Var(tvRealSystemState).SetRawData(TRawData{5}, true);
  // System state 5 (gas) rules out detection even though every reading is there.
  EXPECT_FALSE(Module.CanDetectIgnitionSequence()) << "on gas";
  ui.Var(tvRealSystemState).SetRawData(TRawData{3}, true);
  ui.Var(tvRealTimePetrol, 3).SetRawData(TRawData{0, 0}, true);
  // Cylinder 4's petrol time is zero, so the readings are incomplete.
  EXPECT_FALSE(Module.HasAllTbReadings()) << "cylinder 4 without a petrol time";
  ui.Var(tvConfigCylindersCount).SetIntValue(3);
  // Only the first three cylinders are checked once the count is 3, so the zero time of cylinder 4
  // no longer matters.
  EXPECT_TRUE(Module.HasAllTbReadings()) << "cylinder 4 is not active";
}

TEST_F(TrelPollTest, TheRecorderIsOfferedTheReadingsOrTheStateAloneWithTheAdapterAlone) {
  TVariableRecList all;
  Module.AddRecorderVariables(all);
  // 28 + 8 + 8 + 10 + 8 + 8 = 70 records, and the petrol-time group starts at record 28.
  EXPECT_EQ(all.Count(), 28u + 8 + 8 + 10 + 8 + 8);
  EXPECT_EQ(all[0].Source->Name(), "RealSystemState");
  EXPECT_TRUE(all[0].Permanent);
  EXPECT_EQ(all[28].Category, "Readings (petrol)");
  EXPECT_EQ(all[28].Source->Name(), "RealTimePetrol_1");
  EXPECT_EQ(all[2].Color, 0xDA4040u);

  // In standalone mode only two records are offered.
  Manager.Standalone = true;
  TVariableRecList alone;
  Module.AddRecorderVariables(alone);
  EXPECT_EQ(alone.Count(), 2u);
}

}  // namespace
}  // namespace trel
