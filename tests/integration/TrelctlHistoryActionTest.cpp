// trelctl history and action against the simulated ECU: the change history
// in the order a fitter reads it, and actions that ask before they change
// anything, refuse bad data before connecting, and report what the ECU
// refused or answered short as failures.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SimRig.h"
#include "TrelctlRun.h"
#include "devices/TextFormat.h"

namespace trel::test {
namespace {

// A PC time stamp as the ECU keeps it.
std::uint32_t Stamp(int Year, int Month, int Day, int Hour, int Minute) {
  // Packs the time into bit fields: minute in bits 0-5, hour from bit 6, day from bit 11, month
  // from bit 16 and year from bit 20. For 2023-01-02 09:05 this gives 0x7E700000 + 0x10000 +
  // 0x1000 + 0x240 + 5 = 0x7E711245.
  return static_cast<std::uint32_t>(Year << 20 | Month << 16 | Day << 11 | Hour << 6 | Minute);
}

// Eight upper-case, zero-padded hex digits, so each 32-bit field takes exactly four bytes of the
// block.
std::string Hex32(std::uint32_t Value) { return StrFormat("%.8X", Value); }

// The change-history block: first PC, five (code, time) entries, then the
// fields of release B on.
struct THistoryBlock {
  // Its hex form 1A2B3C4D is expected back as the code 1A2B-3C4D.
  std::uint32_t FirstCode = 0x1A2B3C4D;
  std::uint32_t FirstTime = Stamp(2023, 1, 2, 9, 5);
  // Indices of the entries that get a time. The others are stored with time 0, and the listing
  // leaves them out.
  std::vector<int> Filled = {0, 1, 2, 3, 4};  // entries with a time stamp
  // Index of the newest entry in the five-entry ring, written only from release B on. A value past
  // 4 makes the tool keep the stored order.
  int Newest = 0;
  // Ratio 60 and distance 15000 come back as next_inspection. A distance of 0xFFFF instead reads
  // as disabled, with a null distance.
  int Ratio = 60;
  int Distance = 15000;

  // Entry i: code A0B0-000i, time 2024-05-(10+i) 08:3i.
  static std::string Code(int Entry) { return StrFormat("A0B0-%.4X", Entry); }
  // Matches the time that Hex stores for the entry: entry 2 is 2024-05-12 08:32.
  static std::string Time(int Entry) {
    return StrFormat("2024-05-%.2d 08:%.2d", 10 + Entry, 30 + Entry);
  }

  // The block is 4 + 4 + 5 × 8 = 48 bytes, or 52 with release B's fields: Newest at byte 48, Ratio
  // at 49 and the two-byte Distance at 50-51.
  std::string Hex(bool FromB) const {
    std::string hex = Hex32(FirstCode) + Hex32(FirstTime);
    for (int i = 0; i < 5; ++i) {
      const bool filled = std::find(Filled.begin(), Filled.end(), i) != Filled.end();
      // Each entry's code is 0xA0B00000 plus its index, which the tool shows as A0B0-000i.
      hex += Hex32(0xA0B00000u + static_cast<std::uint32_t>(i));
      hex += Hex32(filled ? Stamp(2024, 5, 10 + i, 8, 30 + i) : 0);
    }
    // With the defaults this appends 00, 3C and 3A98.
    if (FromB) hex += StrFormat("%.2X%.2X%.4X", Newest, Ratio, Distance);
    return hex;
  }
};

// Requests of action Code the simulator received.
int ActionRequests(const sim::TSimulator& Sim, std::uint8_t Code) {
  // Counts logged requests whose third byte is 0x04 and whose fourth byte is Code. The action
  // tables below carry the action code in that fourth byte.
  int count = 0;
  for (const auto& entry : Sim.Log())
    if (entry.Request.size() > 3 && entry.Request[2] == 0x04 && entry.Request[3] == Code) ++count;
  return count;
}

TEST(TrelctlHistory, ListsTheChangesAsTheEcuKeepsThem) {
  struct TCase {
    const char* Name;
    sim::TRelease Release;
    THistoryBlock Block;
    bool Configured;
    std::vector<int> Order;  // entries as listed
    bool NewestFirst;
    bool Inspection;
  };
  // Each block below changes one thing from the defaults, whose ring has its newest entry at index
  // 0.
  THistoryBlock ring;
  // With the newest at 1, the list runs backwards around the ring: 1, 0, 4, 3, 2.
  ring.Newest = 1;
  THistoryBlock gaps;
  gaps.Newest = 3;
  // Going backwards from 3 gives 3, 2, 1, 0, 4. Entries 2 and 4 have no time and drop out, which
  // leaves 3, 1, 0.
  gaps.Filled = {0, 1, 3};
  THistoryBlock never;
  // With no first PC code or time and no entry times, the ECU reads as never configured and no
  // changes are listed.
  never.FirstCode = never.FirstTime = 0;
  never.Filled = {};
  never.Distance = 0xFFFF;
  THistoryBlock noFirstTime;
  // A first code without a time is enough to make configured false, while the entries are still
  // listed, newest first from 0.
  noFirstTime.FirstTime = 0;
  THistoryBlock badIndex;
  // Index 7 lies outside the five entries, so the list falls back to stored order and newest_first
  // is false.
  badIndex.Newest = 7;
  THistoryBlock releaseA;
  releaseA.Newest = 3;  // release A has no such byte: the order stays as stored

  const TCase cases[] = {
      {"ring from entry 1 backwards", 'K', ring, true, {1, 0, 4, 3, 2}, true, true},
      {"entries without a time left out", 'K', gaps, true, {3, 1, 0}, true, true},
      {"never configured", 'K', never, false, {}, true, true},
      {"first PC without time", 'K', noFirstTime, false, {0, 4, 3, 2, 1}, true, true},
      {"newest index out of the ring", 'K', badIndex, true, {0, 1, 2, 3, 4}, false, true},
      {"release A", 'A', releaseA, true, {0, 1, 2, 3, 4}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto sim = StartSim(c.Release);
    // Release A gets the block without the three trailing fields, because Hex adds them only for
    // 'B' and later.
    ASSERT_EQ(sim->Control("store 25 0 0 " + c.Block.Hex(c.Release >= 'B')), "OK\n");

    // Each case checks the JSON output and then the text output of the same simulator.
    const TRun json = Trelctl("history --json --port " + sim->PortPath());
    ASSERT_EQ(json.Code, 0) << json.Err;
    // A readable history writes nothing to stderr.
    EXPECT_EQ(json.Err, "");
    const auto history = nlohmann::json::parse(json.Out);
    EXPECT_EQ(history["release"], std::string(1, c.Release));
    EXPECT_EQ(history["configured"], c.Configured);
    if (c.Configured)
      EXPECT_EQ(history["first_pc"],
                nlohmann::json({{"code", "1A2B-3C4D"}, {"time", "2023-01-02 09:05"}}));
    else
      EXPECT_TRUE(history["first_pc"].is_null());
    EXPECT_EQ(history["newest_first"], c.NewestFirst);
    nlohmann::json expected = nlohmann::json::array();
    for (int entry : c.Order)
      expected.push_back({{"entry", entry},
                          {"code", THistoryBlock::Code(entry)},
                          {"time", THistoryBlock::Time(entry)}});
    EXPECT_EQ(history["changes"], expected);
    // There are three inspection shapes: null where the release keeps none, disabled when the
    // distance is 0xFFFF, and otherwise the ratio and distance as stored.
    if (!c.Inspection)
      EXPECT_TRUE(history["next_inspection"].is_null());
    else if (c.Block.Distance == 0xFFFF)
      EXPECT_EQ(history["next_inspection"],
                nlohmann::json({{"ratio", 60}, {"distance", nullptr}, {"disabled", true}}));
    else
      EXPECT_EQ(history["next_inspection"],
                nlohmann::json({{"ratio", 60}, {"distance", 15000}, {"disabled", false}}));

    // The same for people.
    const TRun text = Trelctl("--port " + sim->PortPath() + " history");
    ASSERT_EQ(text.Code, 0) << text.Err;
    EXPECT_EQ(Contains(text.Out, "first configured by PC 1A2B-3C4D on 2023-01-02 09:05\n"),
              c.Configured)
        << text.Out;
    EXPECT_EQ(Contains(text.Out, "this ECU has never been configured by a PC\n"), !c.Configured);
    std::string lines;
    for (int entry : c.Order)
      lines += "  " + THistoryBlock::Time(entry) + "  " + THistoryBlock::Code(entry) + "\n";
    // The heading says whether the list runs newest first or in stored order, and the entry lines
    // follow it directly.
    if (c.Order.empty())
      EXPECT_TRUE(Contains(text.Out, "no changes recorded\n")) << text.Out;
    else
      EXPECT_TRUE(Contains(text.Out, (c.NewestFirst ? "last changes, newest first:\n"
                                                    : "last changes, in the order the ECU keeps "
                                                      "them:\n") +
                                         lines))
          << text.Out;
    // Contains matches any part of the output, so the release A line needs no trailing newline.
    const char* inspection = !c.Inspection ? "next inspection: not kept by release A"
                             : c.Block.Distance == 0xFFFF
                                 ? "next inspection: off, time/distance ratio 60\n"
                                 : "next inspection in 15000 km, time/distance ratio 60\n";
    EXPECT_TRUE(Contains(text.Out, inspection)) << text.Out;
  }
}

// The tool's connection reads only the identity, so the command's own read
// is the first 0x25. A refused or short answer is a failure, never an empty
// history.
TEST(TrelctlHistory, UnreadableHistoryExitsWith6) {
  struct TCase {
    const char* Fault;
    const char* Line;
  };
  const TCase cases[] = {
      {"error@25#1", "trelctl: the change history could not be read: ErrorFrame: ["},
      {"short=10@25#1",
       "trelctl: the change history could not be read: [Trel] Decode_GetChangesList: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fault);
    // Each case starts a fresh simulator with its fault already set, so no earlier run leaves
    // anything behind.
    auto sim = StartSim('K', {}, c.Fault);
    const TRun run = Trelctl("history --json --port " + sim->PortPath());
    EXPECT_EQ(run.Code, 6);
    // rfind at position 0 checks that stderr starts with the expected text.
    EXPECT_EQ(run.Err.rfind(c.Line, 0), 0u) << run.Err;
    // Even on failure, stdout holds one JSON object with the exit code and the reason but no
    // changes.
    const auto error = nlohmann::json::parse(run.Out);
    EXPECT_EQ(error["exit"], 6);
    EXPECT_EQ(error["reason"], "device-error");
    EXPECT_FALSE(error.contains("changes")) << run.Out;
  }
}

// Names and data are checked before any port is opened: /dev/null would
// otherwise fail with exit 4.
TEST(TrelctlAction, BadNamesAndDataAreRefusedBeforeConnecting) {
  struct TCase {
    const char* Args;
    const char* Line;  // the start of the stderr line after "trelctl: "
  };
  // The cases cover a missing or unknown name, options an action does not take, missing required
  // options, values that are malformed or out of range, and action options given to other
  // commands.
  const TCase cases[] = {
      {"action", "action needs the name of an action: autoCalibration_START, "},
      {"action frobnicate", "unknown action 'frobnicate' (actions: autoCalibration_START, "},
      {"action doACT_APP_", "unknown action 'doACT_APP_'"},
      {"action buzzerBeep --code 12", "doACT_APP_buzzerBeep does not take --code"},
      {"action buzzerBeep --mazda", "doACT_APP_buzzerBeep does not take --mazda"},
      {"action lockDevice", "doACT_APP_lockDevice needs --code N"},
      {"action unLockDevice --code 0", "--code takes a whole number from 1 to 9999, not '0'"},
      {"action lockDevice --code 10000", "--code takes a whole number from 1 to 9999"},
      {"action lockDevice --code 12ab", "--code takes a whole number from 1 to 9999, not '12ab'"},
      {"action writeSoftwareMarkers --markers 0x100",
       "--markers takes a whole number from 0 to 255"},
      {"action setGasEmulatorState --mask -1", "--mask takes a whole number from 0 to 255"},
      {"action setGasRelayEmulatorState", "doACT_APP_setGasRelayEmulatorState needs --mask N"},
      {"action gasInjectorsTest_START --cylinders 0,9",
       "--cylinders takes cylinder numbers from 1 to 8 separated by commas, or all, not '0,9'"},
      {"action gasInjectorsTest_START --cylinders 1,,2", "--cylinders takes cylinder numbers"},
      {"action setGasValveState --valve half", "--valve takes open or closed, not 'half'"},
      {"action setNextInspection", "doACT_APP_setNextInspection needs --ratio, --distance or both"},
      {"action setNextInspection --distance 65535",
       "--distance takes a distance from 1 to 65534 km, or off, not '65535'"},
      {"action setNextInspection --ratio 101", "--ratio takes a whole number from 20 to 100"},
      {"action determineCamshaftRpmDivider --rpm 0", "--rpm takes a whole number from 1 to 20000"},
      {"action autoCalibration_START --offset 1",
       "doACT_APP_autoCalibration_START needs --min-time MS"},
      {"action autoCalibration_START --offset 351 --min-time 1",
       "--offset takes a time in ms from 0 to 350.45, not '351'"},
      {"action autoCalibration_START --offset nan --min-time 1", "--offset takes a time in ms"},
      {"--code 5 identify", "identify does not take --code"},
      {"--mask 5 history", "history does not take --mask"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    // Every case gets the same port and --json, so an exit of 2 with reason usage can only come
    // from the argument checks.
    const TRun run = Trelctl(std::string(c.Args) + " --port /dev/null --json");
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err.rfind(std::string("trelctl: ") + c.Line, 0), 0u) << run.Err;
    // Exactly one newline, so the refusal is a single stderr line with nothing else printed there.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["reason"], "usage") << run.Out;
  }
}

// Without --yes a changing action is asked about, answered No and never
// sent, whichever way its name is written.
TEST(TrelctlAction, ChangingActionRunsOnlyWithYes) {
  auto sim = StartSim('K');
  const std::string port = " --port " + sim->PortPath();
  // Plain, upper case with --no, and the doACT_APP_ prefix after a leading --no must all end the
  // same way.
  for (const char* args :
       {"action buzzerBeep", "action BUZZERBEEP --no", "--no action doACT_APP_buzzerBeep --json"}) {
    SCOPED_TRACE(args);
    const TRun run = Trelctl(args + port);
    // Exit 7 is the not-confirmed outcome. Stdout stays empty in text mode and carries a report
    // with --json.
    EXPECT_EQ(run.Code, 7);
    EXPECT_TRUE(Contains(run.Err,
                         "Run doACT_APP_buzzerBeep on the ECU? It changes the device.\n"
                         "answer: no (--yes runs it)\n"
                         "trelctl: doACT_APP_buzzerBeep was not run: not confirmed "
                         "(--yes runs it)\n"))
        << run.Err;
    if (Contains(args, "--json")) {
      const auto report = nlohmann::json::parse(run.Out);
      EXPECT_EQ(report["confirmed"], false);
      EXPECT_EQ(report["done"], false);
      EXPECT_EQ(report["reason"], "not-confirmed");
    } else {
      EXPECT_EQ(run.Out, "");
    }
  }
  // No request with code 35 reached the simulator across the three refusals. The confirmed run
  // below makes exactly one.
  EXPECT_EQ(ActionRequests(*sim, 35), 0);

  // A lower-case name with --yes: the answer is printed as yes and the action is sent once.
  const TRun run = Trelctl("action buzzerbeep --yes" + port);
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "answer: yes (--yes)\n")) << run.Err;
  EXPECT_EQ(run.Out, "doACT_APP_buzzerBeep: done\n");
  EXPECT_EQ(ActionRequests(*sim, 35), 1);
}

TEST(TrelctlAction, ReadActionsRunWithoutAskingAndPrintWhatTheyRead) {
  struct TCase {
    const char* Name;
    nlohmann::json Values;
  };
  const TCase cases[] = {
      {"readSoftwareMarkers", {{"SoftwareMarkers", "0x00"}}},
      {"getGasRelayEmulatorState", {{"RelayEmulatorOnOffMask", "0x00"}}},
      {"GET_STATE",
       {{"TrelTestModeGlobalResult", "128"},
        {"TrelTestModeStatus", "0"},
        {"TrelTestModeNrOfCanErr", "0"},
        {"TrelTestModeKlineResult", "1"},
        {"TrelTestModeCanResult", "1"},
        {"TrelTestModeLlineResult", "1"},
        {"TrelTestModeAioResult", "1"},
        {"IsTestModeActive", "0"},
        {"IsNormalModeActive", "1"}}},
      {"panelRGB_getInfo",
       {{"dPanelRgbInfoValue", "0x01"},
        {"dPanelMainVersion", "1"},
        {"dPanelReleaseVersion", "3"},
        {"dPanelRevisionVersion", "2"},
        {"dPanelHelperResponse", "0"},
        {"dPanelFactoryTrimC3byte", "0x5A"},
        {"dPanelProgrammedTrimC3byte", "0x5A"},
        {"dPanelCrcErrorsCounter", "0"},
        {"dPanelRequestsCounter", "17"},
        {"dPanelTimeBreak", "50"}}},
  };
  auto sim = StartSim('K');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // No --yes is given, yet read actions run and leave stderr empty, because nothing is asked.
    const TRun run = Trelctl(std::string("action ") + c.Name + " --json --port " + sim->PortPath());
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["action"], std::string("doACT_APP_") + c.Name);
    EXPECT_EQ(report["changes_device"], false);
    EXPECT_EQ(report["done"], true);
    // Values are compared as the strings the tool prints: hex for masks and markers, decimal for
    // counts.
    EXPECT_EQ(report["values"], c.Values);
  }
  // The engine speed moves; it is there and a number.
  const TRun rpm = Trelctl("action getRpmWithoutAverage --port " + sim->PortPath());
  EXPECT_EQ(rpm.Code, 0) << rpm.Err;
  EXPECT_TRUE(Contains(rpm.Out, "doACT_APP_getRpmWithoutAverage: done\n  RpmWithoutAverage = "))
      << rpm.Out;
}

// Data reaches the ECU in the bytes the action carries; what can be read
// back is, and the change shows old -> new.
TEST(TrelctlAction, ActionsCarryTheirDataAndReadItBack) {
  struct TCase {
    const char* Args;
    std::vector<std::uint8_t> Request;  // the action code and its data
    nlohmann::json Changes;
  };
  // Request is the action code followed by its data: 0b110 is 0x06, cylinders 1, 3 and 8 are bits
  // 0, 2 and 7 (0x85), 850 rpm is 0x0352 and 12000 km is 0x2EE0, high byte first.
  const TCase cases[] = {
      {"writeSoftwareMarkers --markers 0b110",
       {32, 0x06},
       {{{"name", "SoftwareMarkers"}, {"old", "0x00"}, {"new", "0x06"}, {"read_back", "0x06"}}}},
      {"setGasRelayEmulatorState --mask 0x81",
       {45, 0x81},
       {{{"name", "RelayEmulatorOnOffMask"},
         {"old", "0x00"},
         {"new", "0x81"},
         {"read_back", "0x81"}}}},
      {"setNextInspection --distance 12000 --ratio 55",
       {36, 55, 0x2E, 0xE0},
       {{{"name", "InspectionTimeDistRatio"}, {"old", "0"}, {"new", "55"}, {"read_back", "55"}},
        {{"name", "NextInspectionDistance"},
         {"old", "15000"},
         {"new", "12000"},
         {"read_back", "12000"}}}},
      // What is left out stays as the ECU has it.
      {"setNextInspection --distance off",
       {36, 55, 0xFF, 0xFF},
       {{{"name", "InspectionTimeDistRatio"}, {"old", "55"}, {"new", "55"}, {"read_back", "55"}},
        {{"name", "NextInspectionDistance"},
         {"old", "12000"},
         {"new", "off"},
         {"read_back", "off"}}}},
      {"setGasEmulatorState --mask 15",
       {23, 0x0F},
       {{{"name", "RealEmulatorsOnOffMask"},
         {"old", nullptr},
         {"new", "0x0F"},
         {"read_back", nullptr}}}},
      {"setGasValveState --valve open",
       {24, 1},
       {{{"name", "RealValvePin"}, {"old", nullptr}, {"new", "1"}, {"read_back", nullptr}}}},
      {"gasInjectorsTest_START --cylinders 1,3,8",
       {21, 0x85},
       {{{"name", "GasInjsTestSelectedCylindersMask"},
         {"old", nullptr},
         {"new", "0x85"},
         {"read_back", nullptr}}}},
      {"determineCamshaftRpmDivider --rpm 850",
       {47, 0x03, 0x52},
       {{{"name", "SetRpmFromCamshaft"},
         {"old", nullptr},
         {"new", "850"},
         {"read_back", nullptr}}}},
      // 1.5 ms and 2 ms are 280 and 374 ticks; bit 1 of the flags is the special engine.
      {"autoCalibration_START --offset 1.5 --min-time 2 --mazda",
       {1, 0x01, 0x18, 0x02, 0x01, 0x76},
       {{{"name", "InitialOffset"}, {"old", nullptr}, {"new", "1.50"}, {"read_back", nullptr}},
        {{"name", "MinInjTime"}, {"old", nullptr}, {"new", "2.00"}, {"read_back", nullptr}},
        {{"name", "OptionAllCylinders"}, {"old", nullptr}, {"new", "0"}, {"read_back", nullptr}},
        {{"name", "OptionMazdaCar"}, {"old", nullptr}, {"new", "1"}, {"read_back", nullptr}}}},
  };
  auto sim = StartSim('K');
  // A known inspection to start from.
  ASSERT_EQ(sim->Control("store 25 0 49 003A98"), "OK\n");
  // The cases run in order on one simulator, so the second setNextInspection sees the 55 and 12000
  // that the first one left.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    // Clearing the log for each case limits the search below to this run's requests.
    sim->Control("log clear");
    const TRun run =
        Trelctl(std::string("action ") + c.Args + " --yes --json --port " + sim->PortPath());
    EXPECT_EQ(run.Code, 0) << run.Err;
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["confirmed"], true);
    EXPECT_EQ(report["done"], true);
    EXPECT_EQ(report["changes"], c.Changes);
    // Each change is also printed on stderr as "name: old -> new", with ? where the old value
    // could not be read.
    for (const auto& change : c.Changes)
      EXPECT_TRUE(
          Contains(run.Err, "  " + change["name"].get<std::string>() + ": " +
                                (change["old"].is_null() ? "?" : change["old"].get<std::string>()) +
                                " -> " + change["new"].get<std::string>() + "\n"))
          << run.Err;
    // A matching request is four bytes longer than the case's bytes, has 0x04 at index 2, and
    // holds the case's bytes from index 3 on.
    bool sent = false;
    for (const auto& entry : sim->Log())
      if (entry.Request.size() == 4 + c.Request.size() && entry.Request[2] == 0x04)
        sent = sent || std::equal(c.Request.begin(), c.Request.end(), entry.Request.begin() + 3);
    EXPECT_TRUE(sent) << sim->Control("log");
  }
  // The ECU keeps what was set.
  const auto history =
      nlohmann::json::parse(Trelctl("history --json --port " + sim->PortPath()).Out);
  // The last inspection case left ratio 55 and distance off, which history reads back as disabled.
  EXPECT_EQ(history["next_inspection"],
            nlohmann::json({{"ratio", 55}, {"distance", nullptr}, {"disabled", true}}));
}

// What the ECU refuses or answers short is a failure (exit 6), never "done".
TEST(TrelctlAction, RefusedOrShortAnswersExitWith6) {
  auto sim = StartSim('K');
  const std::string port = " --yes --json --port " + sim->PortPath();
  // Locking with 1234 first makes 4321 a wrong unlock code. The last case unlocks with 1234 and
  // exits 0.
  ASSERT_EQ(Trelctl("action lockDevice --code 1234" + port).Code, 0);

  struct TCase {
    std::string Args;
    std::string Fault;
    int Code;
    const char* Reason;
    const char* Line;  // the start of stderr's last line
  };
  const TCase cases[] = {
      {"unLockDevice --code 4321", "", 6, "refused", "trelctl: the ECU refused the unlock code\n"},
      {"getRpmWithoutAverage", "short=1@04", 6, "device-error",
       "trelctl: the ECU did not carry out doACT_APP_getRpmWithoutAverage: [Trel] Decode_DoAction "
       "{doACT_APP_getRpmWithoutAverage}"},
      {"buzzerBeep", "error@04", 6, "device-error",
       "trelctl: the ECU did not carry out doACT_APP_buzzerBeep: ErrorFrame: ["},
      // The markers cannot be read first: nothing is asked and nothing written.
      {"writeSoftwareMarkers --markers 1", "error@04", 6, "device-error",
       "trelctl: the software markers could not be read: ErrorFrame: ["},
      {"unLockDevice --code 1234", "", 0, nullptr, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    // An empty Fault leaves the simulator as it is.
    if (!c.Fault.empty()) sim->Control("fault " + c.Fault);
    const TRun run = Trelctl("action " + c.Args + port);
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    // The final unlock checks only its exit code.
    if (!c.Reason) continue;
    // Takes stderr from its last "trelctl: " onward, because earlier lines may hold the question
    // and its answer.
    const std::string last = run.Err.substr(run.Err.rfind("trelctl: "));
    EXPECT_EQ(last.rfind(c.Line, 0), 0u) << run.Err;
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["exit"], c.Code);
    EXPECT_EQ(report["reason"], c.Reason);
    EXPECT_EQ(report["done"], false);
  }
  // writeSoftwareMarkers failed while reading the markers, so no request with its code 32 was ever
  // sent.
  EXPECT_EQ(ActionRequests(*sim, 32), 0);
}

TEST(TrelctlAction, ReleaseAKeepsNoNextInspection) {
  auto sim = StartSim('A');
  // The release check ends the run with exit 6 and a single stderr line before any request with
  // setNextInspection's code 36 is sent.
  const TRun run = Trelctl("action setNextInspection --ratio 50 --yes --port " + sim->PortPath());
  EXPECT_EQ(run.Code, 6);
  EXPECT_EQ(run.Err,
            "trelctl: release A of the ECU keeps no next inspection (from release B on)\n");
  EXPECT_EQ(ActionRequests(*sim, 36), 0);
}

}  // namespace
}  // namespace trel::test
