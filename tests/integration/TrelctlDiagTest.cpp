// trelctl diag against the simulated ECU: the errors it injects are listed
// with their marks and freeze frames, clearing empties the ECU's records,
// and reactions written are the ones the ECU holds afterwards; changes are
// refused on a locked ECU and without --yes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SimRig.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

// The port goes after the subcommand arguments, so an empty Args gives "diag  --port ...", which
// the plain-text runs below expect to succeed.
std::string Diag(const sim::TSimulator& Sim, const std::string& Args) {
  return "diag " + Args + " --port " + Sim.PortPath();
}

// A simulator with no errors recorded but those the lines inject.
std::unique_ptr<sim::TSimulator> SimWithErrors(sim::TRelease Release,
                                               const std::vector<std::string>& Lines) {
  auto sim = StartSim(Release);
  // Clearing first leaves only the injected errors in the listing. Every control line, this one
  // included, must answer OK, and a failing injection names its own line in the failure message.
  EXPECT_EQ(sim->Control("error clear all"), "OK\n");
  for (const std::string& line : Lines) EXPECT_EQ(sim->Control(line), "OK\n") << line;
  return sim;
}

// Collects each error's "number" in the order the report lists them, so a comparison checks the
// order as well as the set.
std::vector<int> Numbers(const nlohmann::json& Errors) {
  std::vector<int> numbers;
  for (const auto& error : Errors) numbers.push_back(error["number"]);
  return numbers;
}

TEST(TrelctlDiag, ListsCountedErrorsWithTheirMarksAndFreezeFrames) {
  // The errors go in as 3, 33, 5, 18 but are expected back as 3, 18, 33: sorted by number, with
  // E005 dropped for its count of 0. The freeze line ties frame 1 to E018.
  auto sim = SimWithErrors(
      'K', {"error 3 count 2 present", "error 33 count 1 present", "error 5 count 0 present",
            "error 18 count 4 absent overflow", "freeze 1 18 Rpm=850"});
  const TRun run = Trelctl(Diag(*sim, "--json"));
  ASSERT_EQ(run.Code, 0) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  const nlohmann::json& errors = report["errors"];
  // Present but never counted (E005) is not listed.
  EXPECT_EQ(Numbers(errors), (std::vector<int>{3, 18, 33}));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0]["present"], true);
  EXPECT_EQ(errors[0]["id"], "ERR_PETROL_INJ_NO_SIGNAL_CYL3");
  EXPECT_EQ(errors[2]["present"], true);  // from the fifth active-error byte
  EXPECT_EQ(errors[1]["present"], false);
  // E018 was injected with overflow, so its time reads as >255 h and its hour count is null rather
  // than a number.
  EXPECT_EQ(errors[1]["last_time"], ">255 h");
  EXPECT_TRUE(errors[1]["hours_since_last"].is_null());
  EXPECT_EQ(errors[1]["freeze_frame"], 1);
  EXPECT_EQ(report["reducer_temperature_warning"], true);
  ASSERT_EQ(report["freeze_frames"].size(), 1u);
  EXPECT_EQ(report["freeze_frames"][0]["error"], 18);
  // The injected Rpm=850 comes back as the frame's second line, with its unit attached.
  EXPECT_EQ(report["freeze_frames"][0]["lines"][1]["value"], "850 [r/min]");

  // Empty Args gives the plain-text listing of the same ECU.
  const TRun text = Trelctl(Diag(*sim, ""));
  ASSERT_EQ(text.Code, 0) << text.Err;
  EXPECT_TRUE(Contains(text.Out, "E033  ----")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "Reducer temperature error")) << text.Out;
}

TEST(TrelctlDiag, NoErrorsSaysSo) {
  // With every error cleared, release A must print exactly this one line and still exit 0.
  auto sim = SimWithErrors('A', {});
  const TRun run = Trelctl(Diag(*sim, ""));
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, "No registered diagnostic errors\n");
}

TEST(TrelctlDiag, ClearEmptiesTheEcuRecordsOnlyWhenConfirmed) {
  auto sim = SimWithErrors('G', {"error 3 count 2 present", "error 36 count 1", "freeze 0 3"});
  // Taken before the unconfirmed clear, so that any write it made would show as a changed count.
  const int writes = DeviceWrites(*sim);
  const TRun refused = Trelctl(Diag(*sim, "clear"));
  // Without --yes the question is answered no and the exit is 7, leaving the records untouched.
  EXPECT_EQ(refused.Code, 7) << refused.Err;
  EXPECT_TRUE(Contains(refused.Err, "Clear diagnostic codes?")) << refused.Err;
  EXPECT_EQ(DeviceWrites(*sim), writes);

  const TRun run = Trelctl(Diag(*sim, "clear --yes --json"));
  ASSERT_EQ(run.Code, 0) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  // E036 was injected with count 1 and no present mark, yet it is still listed, so the count
  // decides what is listed, not the mark.
  EXPECT_EQ(Numbers(report["before"]), (std::vector<int>{3, 36}));
  EXPECT_TRUE(report["after"].empty());
  // A fresh read after the clear shows that the ECU itself lost its errors and freeze frame, not
  // just the report.
  const TRun after = Trelctl(Diag(*sim, "--json"));
  ASSERT_EQ(after.Code, 0) << after.Err;
  EXPECT_TRUE(nlohmann::json::parse(after.Out)["errors"].empty());
  EXPECT_TRUE(nlohmann::json::parse(after.Out)["freeze_frames"].empty());
}

TEST(TrelctlDiag, ReactionsWrittenAreReadBack) {
  auto sim = SimWithErrors('K', {});
  const TRun run =
      Trelctl(Diag(*sim, "reactions set E003=none e25=petrol 9=1 E030=petrol --yes --json"));
  ASSERT_EQ(run.Code, 0) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  EXPECT_EQ(report["written"], true);
  // E003 and 9 each change a group of eight errors that share one selector, and E025 and E030
  // change one each: 8 + 8 + 2 = 18.
  EXPECT_EQ(report["changes"].size(), 8u + 8u + 2u) << run.Out;
  const TRun shown = Trelctl(Diag(*sim, "reactions show --json"));
  ASSERT_EQ(shown.Code, 0) << shown.Err;
  const nlohmann::json reactions = nlohmann::json::parse(shown.Out)["reactions"];
  struct TCase {
    std::size_t Group;
    const char* Errors;
    int Action;
  };
  // E003 sets the selector all eight petrol-injector errors share.
  const TCase cases[] = {{0, "E001 - E008", 0},
                         {1, "E009 - E016", 1},
                         {10, "E025", 1},
                         {15, "E030", 1},
                         {8, "E023", 1}};
  // Group is an index into the shown reactions. E023 was never written but is expected at action
  // 1, the only reaction the refused cases show it accepts.
  for (const TCase& c : cases) {
    EXPECT_EQ(reactions[c.Group]["errors"], c.Errors);
    EXPECT_EQ(reactions[c.Group]["action"], c.Action) << c.Errors;
  }
  // Written again, nothing changes and nothing is sent.
  const int writes = DeviceWrites(*sim);
  // E001 shares the selector that E003 already set to none, so this run has nothing to send and
  // still exits 0.
  const TRun again = Trelctl(Diag(*sim, "reactions set E001=none --yes"));
  EXPECT_EQ(again.Code, 0) << again.Err;
  EXPECT_EQ(DeviceWrites(*sim), writes);
}

TEST(TrelctlDiag, RefusedChanges) {
  struct TCase {
    const char* Args;
    int Code;
    const char* Line;
  };
  const TCase cases[] = {
      {"reactions set E023=none --yes", 2, "E023 takes one of: 1 Switch to petrol"},
      {"reactions set E026=3 --yes", 2, "E026 takes one of"},
      {"reactions set E037=petrol --yes", 2, "is not ERROR=REACTION"},
      {"reactions set --yes", 2, "diag reactions needs show"},
      {"frobnicate", 2, "unknown diag command"},
  };
  auto sim = SimWithErrors('K', {"error 3 count 1"});
  // Every usage refusal exits 2 and comes before any write, which the unchanged count after the
  // loop confirms.
  const int writes = DeviceWrites(*sim);
  for (const TCase& c : cases) {
    const TRun run = Trelctl(Diag(*sim, c.Args));
    EXPECT_EQ(run.Code, c.Code) << c.Args << "\n" << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Line)) << c.Args << "\n" << run.Err;
  }
  EXPECT_EQ(DeviceWrites(*sim), writes);

  // A locked ECU keeps its errors and reactions.
  ASSERT_EQ(sim->Control("reading RealSystemStateFlags3 1"), "OK\n");
  // With RealSystemStateFlags3 set to 1 the ECU reports itself locked: a confirmed clear and a
  // confirmed reactions write both end with exit 6 and send nothing.
  for (const char* args : {"clear --yes", "reactions set E030=petrol --yes"}) {
    const TRun run = Trelctl(Diag(*sim, args));
    EXPECT_EQ(run.Code, 6) << args << "\n" << run.Err;
    EXPECT_TRUE(Contains(run.Err, "locked")) << run.Err;
  }
  EXPECT_EQ(DeviceWrites(*sim), writes);
}

}  // namespace
}  // namespace trel::test
