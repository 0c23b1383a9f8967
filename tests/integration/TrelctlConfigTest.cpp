// trelctl config against the simulated ECU: the parameters a release has,
// names and values refused before anything is written, writes that ask
// first, touch only the blocks changed and are read back, and values the
// ECU keeps to itself reported as a difference.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "SimRig.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

// Each of these codes is matched against the request's third byte (index 2) by Requests. The fault
// "error@08#1" makes the configuration write fail, and "error@0A#1" makes the calibration write
// fail, so these two codes are the two kinds of write.
constexpr std::uint8_t kWriteConfiguration = 0x08;
constexpr std::uint8_t kWriteCalibration = 0x0A;
constexpr std::uint8_t kAction = 0x04;

// Requests with command Code the simulator received.
int Requests(const sim::TSimulator& Sim, std::uint8_t Code) {
  // Scans the simulator's whole log. The log keeps growing across trelctl runs against the same
  // simulator, so counts add up over a test. Requests of two bytes or fewer are skipped because
  // they have no index 2.
  int count = 0;
  for (const auto& entry : Sim.Log())
    if (entry.Request.size() > 2 && entry.Request[2] == Code) ++count;
  return count;
}

std::string Config(const sim::TSimulator& Sim, const std::string& Args) {
  return "config " + Args + " --port " + Sim.PortPath();
}

// For each case, a fresh simulator of the release with cylinder count 6 stored. The case checks
// the sections in their listed order, the parameters that must appear and those that must not.
TEST(TrelctlConfig, ShowListsWhatTheReleaseHas) {
  struct TCase {
    sim::TRelease Release;
    const char* Args;
    std::vector<std::string> Sections;         // as listed
    std::vector<std::string> Present, Absent;  // "Section:Name"
  };
  // Release A lists no AppConfExtd section and lacks the parameters of later releases. The last
  // case shows that section arguments are matched case-insensitively and without the "App" prefix.
  const TCase cases[] = {
      {'K',
       "show --json",
       {"AppBasic", "AppStrategies", "AppPanel", "AppNozzle", "AppBank", "AppConfExtd",
        "AppCalibrModel", "AppCalibrMap", "AppCalibrCorrsMap"},
       {"AppBasic:ConfigHotStartTemp", "AppBank:ConfigInjectorCorrection8",
        "AppCalibrMap:MapAdaptMaxCorr"},
       // Views and values of the program are not parameters.
       {"AppBank:OptionBank2Injector_1", "AppPanel:BorderPanelRgbLedState"}},
      {'A',
       "show --json",
       {"AppBasic", "AppStrategies", "AppPanel", "AppNozzle", "AppBank", "AppCalibrModel",
        "AppCalibrMap", "AppCalibrCorrsMap"},
       {"AppBasic:ConfigCylindersCount"},
       {"AppBasic:ConfigHotStartTemp", "AppBank:ConfigInjectorCorrection1",
        "AppCalibrMap:MapAdaptMaxCorr"}},
      {'K', "show BASIC calibrmap --json", {"AppBasic", "AppCalibrMap"}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.Release) + " " + c.Args);
    auto sim = StartSim(c.Release);
    // The stored byte 06 is what the check below expects back as ConfigCylindersCount with value 6
    // and text "6".
    ASSERT_EQ(sim->Control("store 07 0 6 06"), "OK\n");
    const TRun run = Trelctl(Config(*sim, c.Args));
    ASSERT_EQ(run.Code, 0) << run.Err;
    // ordered_json keeps keys in the order trelctl printed them, so the section list can be
    // compared against the expected order. Plain json would sort them alphabetically.
    const auto shown = nlohmann::ordered_json::parse(run.Out);
    EXPECT_EQ(shown["release"], std::string(1, c.Release));
    std::vector<std::string> sections;
    for (const auto& [name, values] : shown["sections"].items()) sections.push_back(name);
    EXPECT_EQ(sections, c.Sections);
    EXPECT_EQ(shown["sections"]["AppBasic"]["ConfigCylindersCount"],
              nlohmann::ordered_json({{"value", 6}, {"text", "6"}, {"unit", ""}}));
    // Splits "Section:Name" at the first colon. It checks contains before indexing because
    // operator[] on a const JSON object with a missing key is not allowed.
    auto has = [&](const std::string& Name) {
      const std::size_t colon = Name.find(':');
      const auto& section = shown["sections"];
      return section.contains(Name.substr(0, colon)) &&
             section[Name.substr(0, colon)].contains(Name.substr(colon + 1));
    };
    for (const std::string& name : c.Present) EXPECT_TRUE(has(name)) << name;
    for (const std::string& name : c.Absent) EXPECT_FALSE(has(name)) << name;
  }

  // For people: the section, then name, value and unit.
  auto sim = StartSim('K');
  // Stores the value that the text output then shows as "3.10 bar" for ConfigWorkingPressure.
  ASSERT_EQ(sim->Control("store 07 0 11 0136"), "OK\n");
  const TRun text = Trelctl("--port " + sim->PortPath() + " config show basic");
  ASSERT_EQ(text.Code, 0) << text.Err;
  // rfind with position 0 returns 0 only when the output starts with the given text, so this is a
  // starts-with check.
  EXPECT_EQ(text.Out.rfind("AppBasic\n  ConfigFuelType ", 0), 0u) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "  3.10 bar\n")) << text.Out;
}

TEST(TrelctlConfig, GetNamesParametersTheReleaseHas) {
  struct TCase {
    sim::TRelease Release;
    const char* Args;
    int Code;
    const char* Expected;  // in stdout (exit 0), else the stderr line after "trelctl: "
  };
  // A name may come with or without its section and in any letter case
  // ("basic:configcylinderscount"). A section prefix that does not hold the name is an unknown
  // parameter. A name from a later release is refused before anything is read.
  const TCase cases[] = {
      {'K', "get ConfigWorkingPressure basic:configcylinderscount", 0,
       R"({"AppBasic":{"ConfigWorkingPressure":{"value":3.1,"text":"3.10","unit":"bar"},)"
       R"("ConfigCylindersCount":{"value":6,"text":"6","unit":""}}})"},
      {'K', "get AppCalibrMap:MinRpmForMap", 0, R"("MinRpmForMap":{"value":)"},
      {'K', "get Frobnicate", 2, "unknown parameter 'Frobnicate' (parameters are named like "},
      {'K', "get RealRPM", 2,
       "'RealRPM' is not a parameter of the configuration or calibration (sections: AppBasic, "},
      {'K', "get AppPanel:ConfigCylindersCount", 2,
       "unknown parameter 'AppPanel:ConfigCylindersCount'"},
      {'A', "get ConfigCylindersCount ConfigHotStartTemp", 2,
       "AppBasic:ConfigHotStartTemp comes with release K of the gas ECU firmware; the connected "
       "ECU has release A"},
      {'K', "get", 2, "config get needs the names of parameters"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    auto sim = StartSim(c.Release);
    ASSERT_EQ(sim->Control("store 07 0 6 06"), "OK\n");
    ASSERT_EQ(sim->Control("store 07 0 11 0136"), "OK\n");
    // Adding --json in every case means even failures print a JSON object on stdout carrying the
    // exit code.
    const TRun run = Trelctl(Config(*sim, std::string(c.Args) + " --json"));
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    if (c.Code == 0) {
      // The compact dump has no spaces, so an expected fragment written without spaces can be
      // found as a substring of it.
      EXPECT_TRUE(Contains(nlohmann::ordered_json::parse(run.Out)["sections"].dump(), c.Expected))
          << run.Out;
    } else {
      // For failures, stderr must start with "trelctl: " followed by the expected message.
      EXPECT_EQ(run.Err.rfind(std::string("trelctl: ") + c.Expected, 0), 0u) << run.Err;
      EXPECT_EQ(nlohmann::json::parse(run.Out)["exit"], c.Code);
    }
  }
}

// Nothing reaches the ECU unless every value is good and the write was
// confirmed.
TEST(TrelctlConfig, SetRefusesWithoutWriting) {
  struct TCase {
    const char* Args;
    int Code;
    const char* Line;  // the start of the stderr line after "trelctl: "
  };
  // Cases up to the "set twice" one fail before connecting. The range and release cases fail only
  // after reading the ECU. The last two are valid values refused for lack of confirmation, which
  // gives exit 7 instead of 2.
  const TCase cases[] = {
      {"set", 2, "config set needs NAME=VALUE"},
      {"set ConfigCylindersCount", 2, "'ConfigCylindersCount' is not NAME=VALUE"},
      {"set ConfigCylindersCount=", 2, "'ConfigCylindersCount=' is not NAME=VALUE"},
      {"set Frobnicate=1", 2, "unknown parameter 'Frobnicate'"},
      {"set OptionBank2Injector_1=1", 2, "AppBank:OptionBank2Injector_1 is read-only"},
      {"set RealRPM=900", 2, "'RealRPM' is not a parameter of the configuration"},
      {"set ConfigCylindersCount=four", 2,
       "AppBasic:ConfigCylindersCount takes a whole number, not 'four'"},
      {"set ConfigCylindersCount=4.5", 2, "AppBasic:ConfigCylindersCount takes a whole number"},
      {"set ConfigWorkingPressure=1,2", 2, "AppBasic:ConfigWorkingPressure takes a number"},
      {"set ConfigCylindersCount=4 basic:configcylinderscount=6", 2,
       "AppBasic:ConfigCylindersCount is set twice"},
      // Known only once connected: the range, the release.
      {"set ConfigCylindersCount=256", 2,
       "AppBasic:ConfigCylindersCount takes one of 1, 2, 3, 4, 5, 6, 8, not 256"},
      {"set ConfigEnginePower=65536", 2,
       "AppNozzle:ConfigEnginePower takes a value from 0 to 65535, not 65536"},
      {"set ConfigInjectorCorrection1=-200", 2,
       "AppBank:ConfigInjectorCorrection1 takes a value from "},
      {"set ConfigCylindersCount=6 ConfigHotStartTemp=60", 2,
       "AppBasic:ConfigHotStartTemp comes with release K"},
      {"set ConfigCylindersCount=6", 7,
       "the settings were not written: not confirmed (--yes writes them)"},
      {"set ConfigCylindersCount=6 --no", 7, "the settings were not written"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    auto sim = StartSim('J');
    const TRun run = Trelctl(Config(*sim, c.Args));
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    // Contains rather than starts-with, because the message may follow other stderr output, such
    // as the confirmation question.
    EXPECT_TRUE(Contains(run.Err, std::string("trelctl: ") + c.Line)) << run.Err;
    // Both counts must stay zero, also for the unconfirmed cases with exit 7, proving the refusal
    // happens before any write request.
    EXPECT_EQ(Requests(*sim, kWriteConfiguration), 0);
    EXPECT_EQ(Requests(*sim, kWriteCalibration), 0);
  }
}

TEST(TrelctlConfig, SetWritesTheBlocksTouchedAndReadsBack) {
  struct TCase {
    const char* Assignments;
    int ConfigurationWrites, CalibrationWrites;
    const char* Get;
    const char* Shown;  // in the get's JSON
  };
  // Configuration parameters alone give one 0x08 write, a map parameter alone gives one 0x0A
  // write, and a mix gives one of each. Several changes in one block still give a single write.
  const TCase cases[] = {
      {"ConfigCylindersCount=6 ConfigWorkingPressure=1.3", 1, 0,
       "ConfigCylindersCount ConfigWorkingPressure",
       R"("ConfigCylindersCount":{"value":6,"text":"6","unit":""},)"
       R"("ConfigWorkingPressure":{"value":1.3,"text":"1.30","unit":"bar"})"},
      {"MinRpmForMap=1500", 0, 1, "MinRpmForMap", R"("MinRpmForMap":{"value":1500,)"},
      {"ConfigInjectorCorrection2=-5 MaxRpmForMap=3500", 1, 1,
       "ConfigInjectorCorrection2 MaxRpmForMap",
       R"("ConfigInjectorCorrection2":{"value":-5,"text":"-5","unit":"%"})"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Assignments);
    auto sim = StartSim('K');
    // --yes answers the confirmation question, so the write goes ahead without input.
    const TRun run = Trelctl(Config(*sim, std::string("set ") + c.Assignments + " --yes --json"));
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(Requests(*sim, kWriteConfiguration), c.ConfigurationWrites);
    EXPECT_EQ(Requests(*sim, kWriteCalibration), c.CalibrationWrites);
    const auto report = nlohmann::json::parse(run.Out);
    // Asserted non-empty so the loop below cannot pass by checking nothing.
    ASSERT_FALSE(report["changes"].empty()) << run.Out;
    for (const auto& change : report["changes"]) {
      // Each change must read back as the value requested and be reported as taken by the ECU.
      EXPECT_EQ(change["read_back"], change["new"]) << change.dump();
      EXPECT_EQ(change["taken"], true);
    }
    // A second, separate run must see the new values, so they live in the simulated ECU and not
    // only in the first run's report.
    const TRun get = Trelctl(Config(*sim, std::string("get ") + c.Get + " --json"));
    ASSERT_EQ(get.Code, 0) << get.Err;
    EXPECT_TRUE(Contains(nlohmann::ordered_json::parse(get.Out)["sections"].dump(), c.Shown))
        << get.Out;
  }

  // For people: what changed, read back; the question on stderr.
  auto sim = StartSim('K');
  const TRun text = Trelctl(Config(*sim, "set ConfigCylindersCount=6 --yes"));
  ASSERT_EQ(text.Code, 0) << text.Err;
  // A fresh release K simulator holds cylinder count 4, so the change reads "4 -> 6".
  EXPECT_EQ(text.Out, "AppBasic:ConfigCylindersCount: 4 -> 6 (reads back 6)\n");
  EXPECT_TRUE(Contains(text.Err,
                       "Write 1 changed settings to the ECU? It changes the device.\n"
                       "  AppBasic:ConfigCylindersCount: 4 -> 6\n"
                       "answer: yes (--yes)\n"))
      << text.Err;

  // A value the ECU holds already sends nothing.
  const TRun same = Trelctl(Config(*sim, "set ConfigCylindersCount=6 --yes"));
  EXPECT_EQ(same.Code, 0) << same.Err;
  EXPECT_EQ(Requests(*sim, kWriteConfiguration), 1);
}

// What no page of the program would offer for the connected ECU never
// reaches it, whatever the byte could carry: the simulated ECU drives 8
// injectors.
TEST(TrelctlConfig, SetRefusesWhatNoPageOffers) {
  struct TCase {
    sim::TRelease Release;
    const char* Assignment;
    const char* Line;  // the start of the stderr line after "trelctl: "
  };
  // Each value fits its byte on the wire but is outside what the connected release offers. For
  // example, 7 and 9 cylinders are refused on K, and 2 cylinders is refused on E but accepted on G
  // (see below).
  const TCase cases[] = {
      {'K', "ConfigCylindersCount=9",
       "AppBasic:ConfigCylindersCount takes one of 1, 2, 3, 4, 5, 6, 8, not 9"},
      {'K', "ConfigCylindersCount=7",
       "AppBasic:ConfigCylindersCount takes one of 1, 2, 3, 4, 5, 6, 8, not 7"},
      {'E', "ConfigCylindersCount=2",
       "AppBasic:ConfigCylindersCount = 2 comes with release G of the gas ECU firmware; the "
       "connected ECU has release E"},
      {'K', "ConfigFuelType=3", "AppBasic:ConfigFuelType takes one of 1, 2, not 3"},
      {'K', "ConfigAccelerationCorrect=-128",
       "AppStrategies:ConfigAccelerationCorrect takes a whole number from -20 to 20, not -128"},
      {'K', "ConfigInjectionSystemCorr=-51",
       "AppStrategies:ConfigInjectionSystemCorr takes a whole number from -50 to 50, not -51"},
      {'K', "ConfigWorkingPressure=1.25", "AppBasic:ConfigWorkingPressure takes one of 0.7, 0.8, "},
      {'C', "MinRpmForMap=1000",
       "AppCalibrMap:MinRpmForMap = 1000 comes with release D of the gas ECU firmware"},
      // The ECU keeps its own tank-level input type: a write never carries it.
      {'K', "TankLevelInputType=0",
       "AppPanel:TankLevelInputType cannot be set: the ECU keeps its own value"},
      // A colour is 24 bits on the wire.
      {'K', "PanelRgbLedState=16777216",
       "AppPanel:PanelRgbLedState takes a whole number from 0 to 16777215, not 16777216"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Assignment);
    auto sim = StartSim(c.Release);
    // --yes is given so that a refusal can only come from the value check, not from the missing
    // confirmation.
    const TRun run = Trelctl(Config(*sim, std::string("set ") + c.Assignment + " --yes --json"));
    EXPECT_EQ(run.Code, 2) << run.Err;
    EXPECT_TRUE(Contains(run.Err, std::string("trelctl: ") + c.Line)) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["reason"], "bad-value");
    // Besides the exit code and reason, the simulator must have received no write at all.
    EXPECT_EQ(DeviceWrites(*sim), 0);
  }
  // What a page offers goes: six of the eight outputs, two cylinders from
  // release G on.
  for (const auto& [release, assignment] :
       {std::pair<sim::TRelease, const char*>{'K', "ConfigCylindersCount=6"},
        {'G', "ConfigCylindersCount=2"},
        {'K', "ConfigAccelerationCorrect=-20"}}) {
    SCOPED_TRACE(assignment);
    auto sim = StartSim(release);
    const TRun run = Trelctl(Config(*sim, std::string("set ") + assignment + " --yes"));
    EXPECT_EQ(run.Code, 0) << run.Err;
  }
}

// The ECU names the PC of the latest readings request as the author of a
// change: the first change of a run goes after one.
TEST(TrelctlConfig, AChangeIsStampedWithThisPc) {
  auto sim = StartSim('K');
  const TRun run = Trelctl(Config(*sim, "set ConfigCylindersCount=6 --yes"));
  ASSERT_EQ(run.Code, 0) << run.Err;
  std::vector<std::uint8_t> stamp;
  // Keeps the last readings request (code 0x06) before the first configuration write. Its bytes 3
  // to 6 are the PC stamp the ECU then records for the change.
  for (const auto& entry : sim->Log()) {
    const std::vector<std::uint8_t>& request = entry.Request;
    if (request.size() > 2 && request[2] == 0x06)
      stamp.assign(request.begin() + 3, request.begin() + 7);
    if (request.size() > 2 && request[2] == kWriteConfiguration) break;
  }
  // Four bytes means a readings request was found before the write. Otherwise the stamp would be
  // empty.
  ASSERT_EQ(stamp.size(), 4u) << "no readings request before the write";
  char code[16];
  // Formats the stamp as history prints it; for example, bytes 12 34 AB CD become "1234-ABCD".
  std::snprintf(code, sizeof code, "%02X%02X-%02X%02X", stamp[0], stamp[1], stamp[2], stamp[3]);
  const TRun history = Trelctl("history --json --port " + sim->PortPath());
  ASSERT_EQ(history.Code, 0) << history.Err;
  EXPECT_TRUE(Contains(history.Out, code)) << code << "\n" << history.Out;
}

// A write the ECU refuses is a failure; the report names the blocks that
// reached the ECU and, read back, what it holds (the simulated ECU takes a
// block before it answers with the error).
TEST(TrelctlConfig, RefusedWrites) {
  struct TCase {
    const char* Fault;
    const char* Told;
    std::vector<std::string> Written;
  };
  // With the 0x08 fault, the configuration block is the one refused, so "written" is empty, the
  // calibration is never sent and MinRpmForMap reads back its old 1200. With the 0x0A fault, the
  // configuration went through, and the refused calibration block was still taken, so it reads
  // back 1500.
  const TCase cases[] = {
      {"error@08#1", "\ntrelctl: the configuration could not be written: ErrorFrame", {}},
      {"error@0A#1",
       "\ntrelctl: the calibration parameters could not be written: ErrorFrame",
       {"configuration"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fault);
    auto sim = StartSim('K', {}, c.Fault);
    const TRun run =
        Trelctl(Config(*sim, "set ConfigCylindersCount=6 MinRpmForMap=1500 --yes --json"));
    // Exit 6 with reason "device-error" is the code for a write the ECU answered with an error.
    EXPECT_EQ(run.Code, 6) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Told)) << run.Err;
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["reason"], "device-error");
    EXPECT_EQ(report["written"], c.Written);
    ASSERT_EQ(report["changes"].size(), 2u) << run.Out;
    // Reads back "6" in both cases: even the refused configuration block was kept by the simulated
    // ECU.
    EXPECT_EQ(report["changes"][0]["read_back"], "6");
    EXPECT_EQ(report["changes"][1]["read_back"], c.Written.empty() ? "1200" : "1500");
  }
}

TEST(TrelctlConfig, ResetPutsInTheStandardOrFactorySettings) {
  struct TCase {
    const char* Args;
    int Code;
    std::vector<std::string> Changed;  // names in the report, each now the standard
    int ConfigurationWrites;
    bool MapsCleared;
  };
  // Without --yes, nothing is written and the exit is 7. "standard panel" changes only the panel
  // sensor. "factory" changes the same settings as "standard" and also sends an action request
  // (code 0x04).
  const TCase cases[] = {
      {"reset standard", 7, {}, 0, false},
      {"reset standard panel --yes", 0, {"AppPanel:ConfigGasLevelSensor"}, 1, false},
      {"reset standard --yes",
       0,
       {"AppBasic:ConfigReducerTempSensor", "AppPanel:ConfigGasLevelSensor"},
       1,
       false},
      {"reset factory", 7, {}, 0, false},
      {"reset factory --yes",
       0,
       {"AppBasic:ConfigReducerTempSensor", "AppPanel:ConfigGasLevelSensor"},
       1,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    auto sim = StartSim('K');
    // Sensors other than the standard ones.
    ASSERT_EQ(sim->Control("store 07 0 35 03"), "OK\n");
    ASSERT_EQ(sim->Control("store 07 0 36 03"), "OK\n");
    const TRun run = Trelctl(Config(*sim, std::string(c.Args) + " --json"));
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_EQ(Requests(*sim, kWriteConfiguration), c.ConfigurationWrites);
    // Any action request counts as the maps being cleared. Only the factory reset with --yes
    // should send one.
    EXPECT_EQ(Requests(*sim, kAction) > 0, c.MapsCleared);
    // Unconfirmed runs print no report of changes to check.
    if (c.Code != 0) continue;
    const auto report = nlohmann::json::parse(run.Out);
    std::vector<std::string> changed;
    for (const auto& change : report["changes"]) {
      changed.push_back(change["name"]);
      EXPECT_EQ(change["new"], change["name"] == "AppPanel:ConfigGasLevelSensor" ? "2" : "1");
      EXPECT_EQ(change["taken"], true);
    }
    EXPECT_EQ(changed, c.Changed);
  }
}

TEST(TrelctlConfig, BadUsageExitsWith2) {
  struct TCase {
    const char* Args;
    const char* Line;
  };
  // None of these runs gets a --port. Malformed commands are refused first, so they fail with
  // their own message and never reach the port check. "config show" alone fails on the missing
  // port.
  const TCase cases[] = {
      {"config", "config needs what to do: show, get, set or reset"},
      {"config frob", "unknown config command 'frob' (show, get, set, reset)"},
      {"config show frob", "unknown section 'frob' (sections: AppBasic, AppStrategies, "},
      {"config reset", "config reset needs standard [SECTION...] or factory"},
      {"config reset factory basic", "config reset factory takes no sections"},
      {"config reset standard frob", "unknown section 'frob'"},
      {"config show", "config needs either --port PATH or --search"},
      {"config show --count 3", "config does not take --count"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    // No simulator is started: each of these must fail on usage alone.
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, 2) << run.Err;
    EXPECT_EQ(run.Err.rfind(std::string("trelctl: ") + c.Line, 0), 0u) << run.Err;
  }
}

}  // namespace
}  // namespace trel::test
