// The recorder's buffer: sets and blocks as recording starts, pauses and
// the choice of variables changes; samples at the position, overwritten
// when the position goes back; values of variables without a valid value;
// the default selection; and views that each learn of a changed choice.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/VariableList.h"
#include "recorder/DataRecorder.h"

namespace trel {
namespace {

class TCountingView : public IRecorderView {
 public:
  void RecorderRepaint(bool, bool) override { ++Repaints; }
  void RecorderVariablesChanged() override { ++VariablesChanged; }
  void RecorderRefreshRequired() override { ++RefreshRequired; }
  void GetVariablesOrder(TChannelOrder& Order) override { Order = FOrder; }
  void SetVariablesOrder(const TChannelOrder& Order) override { FOrder = Order; }
  int Repaints = 0, VariablesChanged = 0, RefreshRequired = 0;

 private:
  TChannelOrder FOrder;
};

class DataRecorderTest : public ::testing::Test {
 protected:
  DataRecorderTest()
      : Rpm(*TWordVariable::Create(&Vars, "AppReadings:Rpm", "r/min")),
        Pcol(*TWordVariable::Create(&Vars, "AppReadings:Pcol", "bar")),
        Tred(*TWordVariable::Create(&Vars, "AppReadings:Tred", "C.deg")),
        Recorder([this](TVariableRecList& List) { Catalogue(List); },
                 [this](std::string_view Name) { return Vars.VariableByName(Name); },
                 [this] { return TRecTime{} + std::chrono::milliseconds(Clock += 50); }) {}

  void Catalogue(TVariableRecList& List) {
    List.Add(&Rpm, 0, 8000, 0, true, true, false);
    List.Add(&Pcol, 0, 2, 0, false, true, false);  // offered, not recorded by default
    List.Add(&Tred, -40, 120, 0, true, false, true);
  }
  std::vector<std::size_t> BlocksPerSet() {
    std::vector<std::size_t> counts;
    for (const auto& set : Recorder.Buffer().Sets()) counts.push_back(set->Blocks().size());
    return counts;
  }

  TVariableList Vars;
  TWordVariable& Rpm;
  TWordVariable& Pcol;
  TWordVariable& Tred;
  long Clock = 0;
  TDataRecorder Recorder;
};

TEST_F(DataRecorderTest, TheDefaultSelectionTakesPermanentThenRecordedEntries) {
  Recorder.PrepareSettings(false);
  TVariableRecList& current = Recorder.CurrentVariables();
  ASSERT_EQ(current.Count(), 2u);
  EXPECT_EQ(current[0].Source, &Tred);
  EXPECT_EQ(current[1].Source, &Rpm);

  Recorder.AllVariables().Add(&Pcol, 0, 2, 0, false, false, true);  // permanent, not recorded
  EXPECT_THROW(Recorder.PrepareSettings(true), ERecorderError);
}

TEST_F(DataRecorderTest, BlocksAndSetsFollowStartsPausesAndTheChoice) {
  Recorder.PrepareSettings(false);
  // Never cleared: the first start makes its own set.
  Recorder.StartRecording();
  Recorder.AddSample();
  Recorder.StartRecording();  // again, same choice: a block in the same set
  Recorder.AddSample();
  EXPECT_EQ(BlocksPerSet(), (std::vector<std::size_t>{2}));
  Recorder.SetPaused(true);  // pausing while recording starts a block
  Recorder.SetPaused(false);
  EXPECT_EQ(BlocksPerSet(), (std::vector<std::size_t>{3}));

  TVariableRecList other;
  other.Add(&Pcol, 0, 2, 0, true, true, false);
  Recorder.CurrentVariables().Assign(&other);
  Recorder.StartRecording();
  Recorder.AddSample();
  EXPECT_EQ(BlocksPerSet(), (std::vector<std::size_t>{3, 1}));
  EXPECT_EQ(Recorder.DataCount(), 3u);
  ASSERT_TRUE(Recorder.FindBlock(2));
  EXPECT_EQ(&Recorder.FindBlock(2)->Owner(), Recorder.Buffer().Sets()[1].get());
  EXPECT_EQ(Recorder.FindSample(2)->Values.size(), 1u);
  EXPECT_EQ(Recorder.FindSample(3), nullptr);
}

TEST_F(DataRecorderTest, SamplesGoToThePositionAndOverwriteWhenItWentBack) {
  Recorder.PrepareSettings(false);
  Recorder.ClearBuffer(true);
  Recorder.StartRecording();
  Rpm.SetIntValue(800);
  Tred.SetIntValue(20);
  Recorder.AddSample();
  Rpm.SetIntValue(900);
  Recorder.AddSample();
  EXPECT_EQ(Recorder.Position(), 2u);
  Recorder.SetPosition(1);
  Rpm.SetIntValue(1000);
  Recorder.AddSample();  // overwrites the second sample
  EXPECT_EQ(Recorder.DataCount(), 2u);
  EXPECT_EQ(Recorder.FindSample(1)->Values, (std::vector<double>{20, 1000}));
  Recorder.SetPosition(99);
  EXPECT_EQ(Recorder.Position(), 2u);  // held to the number of samples
}

TEST_F(DataRecorderTest, NothingIsRecordedBeforeAStart) {
  Recorder.AddSample();  // no set, no block: nothing to dereference
  EXPECT_EQ(Recorder.DataCount(), 0u);
  Recorder.ClearBuffer(false);
  Recorder.StartRecording();  // an empty choice still records times
  Recorder.AddSample();
  EXPECT_EQ(Recorder.DataCount(), 1u);
  EXPECT_TRUE(Recorder.FindSample(0)->Values.empty());
}

TEST_F(DataRecorderTest, EveryViewLearnsOfAChangedChoiceOnce) {
  TCountingView first, second;
  Recorder.RegisterView(first);
  Recorder.RegisterView(first);  // once only
  Recorder.RegisterView(second);
  Recorder.PrepareSettings(false);
  // Starting reads the change for its set; the views still learn of it.
  Recorder.StartRecording();
  EXPECT_EQ(first.VariablesChanged, 1);
  EXPECT_EQ(second.VariablesChanged, 1);
  Recorder.RefreshAllViews(false, false, false);
  EXPECT_EQ(first.VariablesChanged, 1);
  Recorder.RefreshAllViews(false, false, true);
  EXPECT_EQ(second.VariablesChanged, 2);
  Recorder.RefreshRequired();
  EXPECT_EQ(first.RefreshRequired, 1);

  TChannelOrder order;
  order[0] = "Rpm";
  Recorder.SetVariablesOrder(order);
  EXPECT_EQ(Recorder.GetVariablesOrder()[0], "Rpm");
  Recorder.UnregisterView(first);
  EXPECT_EQ(Recorder.GetVariablesOrder()[0], "");  // the second view's
}

}  // namespace
}  // namespace trel
