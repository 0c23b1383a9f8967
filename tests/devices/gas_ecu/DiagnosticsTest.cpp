// The error list, freeze frames, reactions and the injectors test's
// verdict, worked out from the user-interface state as the pages and the
// command-line tool show them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/DiagnosticErrors.h"
#include "devices/gas_ecu/DiagnosticReactions.h"
#include "devices/gas_ecu/InjectorsTestAnalysis.h"
#include "model/Variable.h"

namespace trel {
namespace {

// Stands in for the connected unit's state: it reports the module as compatible and colouring as
// allowed, and it answers release gates by comparing one letter with a fixed release byte.
class TReleaseContext : public ITrelStateContext {
 public:
  explicit TReleaseContext(char Release) : FRelease(Release) {}
  bool StateModuleCompatible() const override { return true; }
  bool StateReleaseAtLeast(std::string_view Letter) const override {
    // Only the first character of Letter counts, and an empty letter never passes; release 'C'
    // passes "B" and "C" but not "D".
    return !Letter.empty() && FRelease >= Letter[0];
  }
  bool StateColouringAllowed() const override { return true; }

 private:
  char FRelease;
};

class DiagnosticsState : public ::testing::Test {
 protected:
  // Errors are numbered from 1, and each one owns eeFieldCount consecutive elements, so error N's
  // field F sits at (N - 1) * eeFieldCount + F.
  TVariable& Error(int Number, TEepromErrorField Field) {
    return ui.Var(tvEepromError, static_cast<std::size_t>(Number - 1) * eeFieldCount + Field);
  }
  // Freeze frames are indexed from 0, unlike errors, so frame I's field F sits at I * ffFieldCount
  // + F.
  TVariable& Frame(int Index, TFreezeFrameField Field) {
    return ui.Var(tvFreezeFrame, static_cast<std::size_t>(Index) * ffFieldCount + Field);
  }
  // A non-zero count is what puts an error on the list; the stamp defaults to 0 because most tests
  // never read the time.
  void Occurred(int Number, int Count, int Stamp = 0) {
    Error(Number, eeOccursCount).SetIntValue(Count);
    Error(Number, eeTimeOfLastOccur).SetIntValue(Stamp);
  }
  void Present(int Number) {
    // The active errors form a bitmap: error N is bit (N - 1) % 8 of byte (N - 1) / 8, so error 33
    // is bit 0 of byte 4. The byte is read and OR-ed so that other errors set in the same byte
    // stay set.
    TVariable& byte = ui.Var(tvActualErrorsByte, static_cast<std::size_t>((Number - 1) / 8));
    byte.SetIntValue(byte.IntValue() | 1 << ((Number - 1) % 8));
  }
  // Returns null when the number has no row, so the tests can assert that a row exists before they
  // dereference it.
  const TDiagnosticErrorRow* Row(const TDiagnosticErrorList& List, int Number) {
    for (const TDiagnosticErrorRow& row : List.Rows)
      if (row.Number == Number) return &row;
    return nullptr;
  }

  // These are declared before dev and ui because members are built in declaration order; the two
  // parents must exist before the states that point at them, and dev must exist before ui, which
  // takes it.
  TGlobalDevState devParent, uiParent;
  TDevStateTrel dev{&devParent};
  TUIStateTrel ui{&uiParent, dev};
};

TEST_F(DiagnosticsState, TheListHoldsErrorsThatOccurredWithTheirMarks) {
  Present(5);  // present, but never counted: not listed
  Occurred(3, 2);
  Present(3);
  Occurred(33, 1);
  Present(33);  // the fifth active-error byte
  Occurred(17, 15);
  Frame(0, ffErrorCode).SetIntValue(9);
  Frame(1, ffErrorCode).SetIntValue(17);
  Frame(2, ffErrorCode).SetIntValue(17);

  // Errors 33 and 17 were counted out of numeric order, yet the rows come back as 3, 17, 33, and
  // the present-only error 5 is missing.
  const TDiagnosticErrorList list = BuildDiagnosticErrorList(ui);
  std::vector<int> numbers;
  for (const TDiagnosticErrorRow& row : list.Rows) numbers.push_back(row.Number);
  EXPECT_EQ(numbers, (std::vector<int>{3, 17, 33}));
  ASSERT_TRUE(Row(list, 3) && Row(list, 17) && Row(list, 33));
  EXPECT_TRUE(Row(list, 3)->Present);
  EXPECT_TRUE(Row(list, 33)->Present);
  EXPECT_FALSE(Row(list, 17)->Present);
  EXPECT_EQ(Row(list, 33)->Code, "E033");
  // Only the errors that have a flash code get one; error 33 shows the four-dash mark instead.
  EXPECT_EQ(Row(list, 3)->FlashCode, "RGgg");
  EXPECT_EQ(Row(list, 33)->FlashCode, "----");
  // Frames 1 and 2 both hold code 17, and the row takes the lower index. Frame 0 holds code 9,
  // which has no count, so it adds no row.
  EXPECT_EQ(Row(list, 17)->FreezeFrame, 1);  // the first frame recorded for it
  EXPECT_EQ(Row(list, 3)->FreezeFrame, -1);
  EXPECT_TRUE(list.ReducerTemperatureWarning);
}

TEST_F(DiagnosticsState, NoErrorNoRowsAndNoWarning) {
  // An error that is present but has no count adds no row and does not set the warning.
  Present(24);
  const TDiagnosticErrorList list = BuildDiagnosticErrorList(ui);
  EXPECT_TRUE(list.Rows.empty());
  EXPECT_FALSE(list.ReducerTemperatureWarning);
}

TEST_F(DiagnosticsState, ReactionTextsFollowTheActionAndTheHemiOption) {
  struct TCase {
    int Number, Action;
    bool Hemi;
    std::string Text;
  };
  const TCase cases[] = {
      {2, 1, false, "Switch to petrol"},
      {2, 1, true, "Internal / HEMI"},
      {9, 1, true, "Switch to petrol"},
      {25, 2, false, "Petrol with auto-return"},
      {25, 0, false, "Do not signal"},
      {4, 3, true, "3"},
      {30, 7, false, "7"},
  };
  // Every pass reuses the same fixture, so counts from earlier cases stay set. Errors 2 and 25 are
  // rewritten with a new action and HEMI value each time. Actions 3 and 7 have no named text here
  // and show as their number.
  for (const TCase& c : cases) {
    Occurred(c.Number, 1);
    Error(c.Number, eeAction).SetIntValue(c.Action);
    ui.UIVar(tuOptionEngineHemi).SetIntValue(c.Hemi ? 1 : 0);
    const TDiagnosticErrorList list = BuildDiagnosticErrorList(ui);
    const TDiagnosticErrorRow* row = Row(list, c.Number);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->ActionText, c.Text) << "E" << c.Number << " action " << c.Action;
  }
}

TEST(DiagnosticErrorTimes, HoursSinceTheLastOccurrenceWrapAsTheEcuCounts) {
  struct TCase {
    long Petrol, Gas;
    int Stamp;
    bool Overflow;
    std::string Text;
  };
  // Petrol and gas seconds are each cut to whole hours before they are summed, so 3599 s adds
  // nothing. A negative difference from the stamp adds 255, as in the first case (5 - 250 + 255 =
  // 10). The overflow flag alone gives ">255 h".
  const TCase cases[] = {
      {3 * 3600, 2 * 3600 + 3599, 250, false, "10 h"},  // 5 - 250 + 255
      {7200, 3600, 1, false, "2 h"},
      {3599, 3599, 0, false, "0 h"},               // whole hours of each, summed
      {200 * 3600, 100 * 3600, 40, false, "4 h"},  // 300 modulo 256 = 44
      {0, 0, 12, true, ">255 h"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LastOccurrenceText(HoursSinceLastOccurrence(c.Petrol, c.Gas, c.Stamp, c.Overflow)),
              c.Text)
        << c.Petrol << " + " << c.Gas << " s, stamp " << c.Stamp;
}

TEST_F(DiagnosticsState, FreezeFrameLinesShowWhatTheReleaseRecords) {
  Frame(2, ffErrorCode).SetIntValue(23);
  Frame(2, ffRpm).SetIntValue(850);
  Frame(2, ffLoadTb).SetIntValue(40);
  Frame(2, ffLoadTg).SetIntValue(42);
  struct TCase {
    char Release;  // 0: off-line
    std::string Load, Tank;
  };
  // Release B shows "---" for the load; release C shows both loads. With no context (off-line) the
  // load shows, and the tank line is only required to be non-empty.
  const TCase cases[] = {{'B', "---", "---"}, {'C', "40 / 42 [%]", "---"}, {0, "40 / 42 [%]", ""}};
  for (const TCase& c : cases) {
    TReleaseContext context(c.Release);
    // The context lives inside the loop body, so every pass installs its own before
    // FreezeFrameLines reads it.
    ui.SetContext(c.Release ? &context : nullptr);
    const std::vector<TFreezeFrameLine> lines = FreezeFrameLines(ui, 2);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].Value, "E023");
    EXPECT_EQ(lines[1].Value, "850 [r/min]");
    EXPECT_EQ(lines[10].Key, "LoadTb");
    EXPECT_EQ(lines[10].Value, c.Load) << c.Release;
    if (!c.Tank.empty()) {
      EXPECT_EQ(lines[11].Value, c.Tank) << c.Release;
    }
    EXPECT_NE(lines[11].Value, "") << c.Release;
  }
  // Clears the pointer to the last pass's context, which no longer exists once the loop ends.
  ui.SetContext(nullptr);
}

TEST_F(DiagnosticsState, ReactionSelectorsMapItemsToActions) {
  // The petrol-injector selector writes all eight records.
  const TReactionGroup* petrol = FindReactionGroup(5);
  ASSERT_TRUE(petrol);
  EXPECT_EQ(ReactionGroupCaption(*petrol), "E001 - E008");
  // Group 5 spans errors 1 to 8. Choosing item 1 writes action 1 into all eight records and leaves
  // error 9 at 0.
  SetReactionGroupItem(ui, *petrol, 1);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Error(n, eeAction).IntValue(), 1) << n;
  EXPECT_EQ(Error(9, eeAction).IntValue(), 0);
  EXPECT_FALSE(ReactionGroupDisabled(ui, *petrol));
  ui.UIVar(tuOptionEngineHemi).SetIntValue(1);
  // The HEMI option disables the petrol-injector group but not group 9.
  EXPECT_TRUE(ReactionGroupDisabled(ui, *petrol));
  EXPECT_FALSE(ReactionGroupDisabled(ui, *FindReactionGroup(9)));

  // Low gas pressure offers only "Switch to petrol", item 0 for action 1.
  const TReactionGroup* low = FindReactionGroup(23);
  ASSERT_TRUE(low);
  EXPECT_EQ(ReactionGroupCaption(*low), "E023");
  EXPECT_EQ(ReactionItems(low->List).size(), 1u);
  Error(23, eeAction).SetIntValue(1);
  // Action 1 maps back to item 0; action 0 matches no item and reads as -1, meaning nothing is
  // selected.
  EXPECT_EQ(ReactionGroupItem(ui, *low), 0);
  Error(23, eeAction).SetIntValue(0);
  EXPECT_EQ(ReactionGroupItem(ui, *low), -1);
  SetReactionGroupItem(ui, *low, 0);
  EXPECT_EQ(Error(23, eeAction).IntValue(), 1);

  EXPECT_EQ(ReactionItems(FindReactionGroup(25)->List).size(), 3u);
  EXPECT_EQ(ReactionItems(FindReactionGroup(26)->List).size(), 3u);
  EXPECT_EQ(ReactionItems(FindReactionGroup(27)->List).size(), 2u);
  EXPECT_EQ(FindReactionGroup(37), nullptr);
  // Error 37 has no selector; 22 groups exist in all.
  EXPECT_EQ(ReactionGroups().size(), 22u);
}

TEST(InjectorsTestAnalysis, VerdictsAndCorrections) {
  struct TCase {
    std::vector<TInjectorsTestCylinder> Cylinders;
    int Reference, Verdict;
    std::vector<std::optional<int>> Shown;
  };
  using C = TInjectorsTestCylinder;
  const std::optional<int> none;
  // Reference is 1-based, with 0 when no cylinder was tested, and Shown is the percent difference
  // from the reference. In the eight-cylinder case the mean is 1620 / 8 = 202.5. Cylinders at 200
  // and at 205 are both 2.5 away, and the lower one wins, so the reference is cylinder 1. Then 215
  // is 7.5 % above it, rounded to 8, while the verdict is graded on 7.5. With 10, 10, 10, 100, the
  // last cylinder is 900 % above and shows 100.
  const TCase cases[] = {
      // The first at distance 0 from the mean is the reference.
      {{{100}, {110}, {90}, {100}}, 1, 2, {0, 10, -10, 0}},
      {{{100}, {104}, {96}, {100}}, 1, 1, {0, 4, -4, 0}},
      {{{100}, {130}, {100}, {100}}, 1, 3, {0, 30, 0, 0}},
      // Beyond 100 % the correction stays at 100.
      {{{10}, {10}, {10}, {100}}, 1, 3, {0, 0, 0, 100}},
      // Equally near the mean (202.5): the lower cylinder. Halves to even:
      // 2.5 -> 2, 7.5 -> 8, the class taken from the exact value.
      {{{200}, {205}, {215}, {200}, {200}, {200}, {200}, {200}}, 1, 1, {0, 2, 8, 0, 0, 0, 0, 0}},
      {{{350}, {350}, {350}, {350}}, 1, 4, {none, none, none, none}},
      // A reference of 0 cycles gives no corrections.
      {{{0}, {0}, {0}, {1}}, 1, 1, {0, 0, 0, 0}},
      // A cylinder left out of the test does not count.
      {{{100}, {110}, {90}, C{0, false}}, 1, 2, {0, 10, -10, none}},
      {{C{0, false}, C{0, false}}, 0, 0, {none, none}},
      {{}, 0, 0, {}},
  };
  for (const TCase& c : cases) {
    const TInjectorsTestAnalysis a = AnalyseInjectorsTest(c.Cylinders);
    std::string name;
    // The cycle counts, plus a mark for cylinders left out, name the failing case.
    for (const TInjectorsTestCylinder& cylinder : c.Cylinders)
      name += std::to_string(cylinder.Cycles) + (cylinder.Tested ? " " : "(not tested) ");
    EXPECT_EQ(a.Reference, c.Reference) << name;
    EXPECT_EQ(a.Verdict, c.Verdict) << name;
    EXPECT_EQ(a.Shown, c.Shown) << name;
  }
  EXPECT_EQ(InjectorsTestVerdictText(4), "Check if gas valve is working properly");
  EXPECT_EQ(InjectorsTestVerdictText(0), "");
  // A bar of 200 cycles reads 5; 350 and 0 both read 0.
  EXPECT_DOUBLE_EQ(InjectorsTestBar(200), 5);
  EXPECT_DOUBLE_EQ(InjectorsTestBar(350), 0);
  EXPECT_DOUBLE_EQ(InjectorsTestBar(0), 0);
}

}  // namespace
}  // namespace trel
