// trelctl settings against the simulated ECU: a saved file checks clean and
// equals the device however another program lays it out, one edited value
// is the one difference and the one change a load makes, nothing reaches
// the ECU before the load is confirmed, and files a load must refuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

std::string OnPort(const sim::TSimulator& Sim, const std::string& Args) {
  return "settings " + Args + " --port " + Sim.PortPath();
}

// Text with Key's value in Section replaced by Value.
std::string WithValue(std::string Text, const std::string& Section, const std::string& Key,
                      const std::string& Value) {
  const std::size_t section = Text.find("[" + Section + "]");
  const std::size_t line = Text.find("\n" + Key + "=", section);
  if (section == std::string::npos || line == std::string::npos) {
    ADD_FAILURE() << Section << ":" << Key << " not in the file";
    return Text;
  }
  const std::size_t start = line + Key.size() + 2;
  Text.replace(start, Text.find('\r', start) - start, Value);
  return Text;
}

// The same file as LF text, and with its sections in the reverse order
// (the header first still), as other programs write them.
std::string LfOnly(std::string Text) {
  Text.erase(std::remove(Text.begin(), Text.end(), '\r'), Text.end());
  return Text;
}
std::string SectionsReversed(const std::string& Text) {
  std::vector<std::string> sections;
  for (std::size_t at = 0; at < Text.size();) {
    const std::size_t next = Text.find("\r\n[", at);
    const std::size_t end = next == std::string::npos ? Text.size() : next + 2;
    sections.push_back(Text.substr(at, end - at));
    at = end;
  }
  std::reverse(sections.begin() + 1, sections.end());
  std::string text;
  for (const std::string& section : sections) text += section;
  return text;
}

// A device whose cylinder count is 6, and the file saved from it.
struct TSavedDevice {
  explicit TSavedDevice(sim::TRelease Release) : Sim(StartSim(Release)) {
    EXPECT_EQ(Sim->Control("store 07 0 6 06"), "OK\n");
    const TRun run = Trelctl(OnPort(*Sim, "save " + Saved.string() + " --json"));
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["file"], Saved.string()) << run.Out;
    Text = ReadText(Saved);
  }
  std::filesystem::path Write(const std::string& Name, const std::string& Content) const {
    WriteText(Dir / Name, Content);
    return Dir / Name;
  }
  TTempDir Dir;
  std::unique_ptr<sim::TSimulator> Sim;
  std::filesystem::path Saved = Dir / "car.xsf";
  std::string Text;
};

TEST(TrelctlSettings, ASavedFileIsCleanAndEqualsTheDeviceInAnyLayout) {
  for (const sim::TRelease release : {'A', 'K'}) {
    SCOPED_TRACE(release);
    TSavedDevice device(release);
    ASSERT_NE(device.Text.find("\r\nConfigCylindersCount=6\r\n"), std::string::npos);
    struct TLayout {
      const char* Name;
      std::string Text;
    };
    const TLayout layouts[] = {
        {"as saved", device.Text},
        {"LF only", LfOnly(device.Text)},
        {"sections reversed", SectionsReversed(device.Text)},
    };
    for (const TLayout& layout : layouts) {
      SCOPED_TRACE(layout.Name);
      const std::string file = device.Write("layout.xsf", layout.Text).string();
      const TRun check =
          Trelctl("settings check " + file + " --json --release " + std::string(1, release));
      EXPECT_EQ(check.Code, 0) << check.Out;
      EXPECT_EQ(nlohmann::json::parse(check.Out)["clean"], true);
      const TRun diff = Trelctl(OnPort(*device.Sim, "diff " + file));
      EXPECT_EQ(diff.Code, 0) << diff.Out << diff.Err;
      EXPECT_EQ(diff.Out, "");
      const TRun files = Trelctl("settings diff " + device.Saved.string() + " " + file);
      EXPECT_EQ(files.Code, 0) << files.Out << files.Err;
      const TRun load = Trelctl(OnPort(*device.Sim, "load " + file + " --dry-run --json"));
      EXPECT_EQ(load.Code, 0) << load.Err;
      EXPECT_EQ(nlohmann::json::parse(load.Out)["changes"].size(), 0u) << load.Out;
    }
    EXPECT_EQ(DeviceWrites(*device.Sim), 0);
  }
}

TEST(TrelctlSettings, AnEditedValueIsTheOneDifferenceAndTheOneChange) {
  TSavedDevice device('K');
  const std::string edited =
      device.Write("edited.xsf", WithValue(device.Text, "AppBasic", "ConfigCylindersCount", "4"))
          .string();
  const std::string line = "AppBasic:ConfigCylindersCount: 4 -> 6\n";

  const TRun withDevice = Trelctl(OnPort(*device.Sim, "diff " + edited));
  EXPECT_EQ(withDevice.Code, 1) << withDevice.Err;
  EXPECT_EQ(withDevice.Out, line);
  const TRun files = Trelctl("settings diff " + edited + " " + device.Saved.string() + " --json");
  EXPECT_EQ(files.Code, 1) << files.Err;
  const auto report = nlohmann::json::parse(files.Out);
  EXPECT_EQ(report["equal"], false);
  EXPECT_EQ(report["differences"],
            nlohmann::json::parse(
                R"([{"name":"AppBasic:ConfigCylindersCount","a":"4","b":"6","unit":""}])"));

  // Asked without --yes, or only shown: nothing reaches the ECU.
  struct TCase {
    const char* Args;
    int Code;
  };
  for (const TCase& c : {TCase{"--dry-run", 0}, TCase{"", 7}, TCase{"--no", 7}}) {
    SCOPED_TRACE(c.Args);
    const TRun load = Trelctl(OnPort(*device.Sim, "load " + edited + " " + c.Args));
    EXPECT_EQ(load.Code, c.Code) << load.Err;
    // Only shown: that line alone on stdout; asked: the same in the question.
    if (c.Code == 0)
      EXPECT_EQ(load.Out, "AppBasic:ConfigCylindersCount: 6 -> 4\n");
    else
      EXPECT_TRUE(Contains(
          load.Err, "The file changes these settings:\n  AppBasic:ConfigCylindersCount: 6 -> 4\n"))
          << load.Err;
    EXPECT_EQ(DeviceWrites(*device.Sim), 0);
  }

  const TRun load = Trelctl(OnPort(*device.Sim, "load " + edited + " --yes --json"));
  ASSERT_EQ(load.Code, 0) << load.Err;
  const auto loaded = nlohmann::json::parse(load.Out);
  EXPECT_EQ(loaded["written"], true);
  EXPECT_EQ(loaded["changes"],
            nlohmann::json::parse(R"([{"name":"AppBasic:ConfigCylindersCount","old":"6",)"
                                  R"("new":"4","unit":"","read_back":"4","taken":true}])"));
  EXPECT_GT(DeviceWrites(*device.Sim), 0);
  const std::filesystem::path again = device.Dir / "again.xsf";
  ASSERT_EQ(Trelctl(OnPort(*device.Sim, "save " + again.string())).Code, 0);
  EXPECT_NE(ReadText(again).find("\r\nConfigCylindersCount=4\r\n"), std::string::npos);
  EXPECT_EQ(Trelctl(OnPort(*device.Sim, "diff " + edited)).Code, 0);
}

// A file cut short would leave every section it lacks at the standard
// values: named, and loaded only when the fitter agrees.
TEST(TrelctlSettings, AFileCutShortIsNotLoadedUnasked) {
  TSavedDevice device('K');
  const std::string file =
      device.Write("cut.xsf", device.Text.substr(0, device.Text.find("[AppCorrPcol]"))).string();
  // A correction of its own in a section the file lacks: the load would
  // set it back to standard.
  ASSERT_EQ(device.Sim->Control("store 10 3 20 F0"), "OK\n");
  const TRun dry = Trelctl(OnPort(*device.Sim, "load " + file + " --dry-run --json"));
  EXPECT_EQ(dry.Code, 0) << dry.Err;
  EXPECT_TRUE(Contains(nlohmann::json::parse(dry.Out)["problems"].dump(),
                       "no settings for section AppCorrPcol: a load sets it to its standard "
                       "values"))
      << dry.Out;
  const TRun load = Trelctl(OnPort(*device.Sim, "load " + file + " --json"));
  EXPECT_EQ(load.Code, 1) << load.Err;
  EXPECT_TRUE(Contains(load.Err, "The file holds no settings for:")) << load.Err;
  EXPECT_TRUE(Contains(load.Err, "AppCorrPcol")) << load.Err;
  EXPECT_EQ(DeviceWrites(*device.Sim), 0);
}

// A save that could not read the device writes no file: a header without
// settings would pass for a backup.
TEST(TrelctlSettings, ASaveThatCannotReadTheEcuWritesNothing) {
  TTempDir dir;
  // Behind a link, as a cable: the terminal that goes may come back as
  // another test's device, but the link goes with it.
  auto sim = StartSim('K', (dir / "ecu").string(), "disconnect=60000@0B#1");
  const std::filesystem::path file = dir / "car.xsf";
  const TRun save = Trelctl(OnPort(*sim, "save " + file.string() + " --json"));
  EXPECT_EQ(save.Code, 6) << save.Err;
  EXPECT_TRUE(Contains(save.Err, "the ECU stopped answering")) << save.Err;
  EXPECT_FALSE(std::filesystem::exists(file));
}

// An ECU that falls silent in the middle of a load: the load fails, and
// says what the ECU took once it answers again, or that nobody knows.
TEST(TrelctlSettings, AnEcuFallingSilentMidLoadIsAFailure) {
  TSavedDevice device('K');
  std::string text = WithValue(device.Text, "AppBasic", "ConfigSwitchingRpm", "500");
  text = WithValue(text, "AppAdaptCorrsB1", "AdaptCorrsB1_12", "3");
  const std::string file = device.Write("edited.xsf", text).string();
  struct TCase {
    const char* Fault;  // on the second correction block written
    std::vector<nlohmann::json> Taken;
  };
  const TCase cases[] = {
      // Back after 1.5 s: the configuration went first (the file's six
      // cylinders, its switching speed), the adaptation table never came.
      {"disconnect=1500@11#2", {true, true, false}},
      {"disconnect=60000@11#2", {nullptr, nullptr, nullptr}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fault);
    // Behind a link, as a cable: a terminal number given up is soon another
    // test's simulator, and trelctl would take that one for the ECU back.
    TTempDir dir;
    auto sim = StartSim('K', (dir / "ecu").string(), c.Fault);
    const TRun load = Trelctl(OnPort(*sim, "load " + file + " --yes --json"));
    EXPECT_EQ(load.Code, 6) << load.Err;
    EXPECT_TRUE(Contains(load.Err, "trelctl: the settings were not written whole: ")) << load.Err;
    const auto report = nlohmann::json::parse(load.Out);
    ASSERT_EQ(report["changes"].size(), c.Taken.size()) << load.Out;
    for (std::size_t i = 0; i < c.Taken.size(); ++i)
      EXPECT_EQ(report["changes"][i]["taken"], c.Taken[i]) << report["changes"][i].dump();
  }
}

// Without a device the fuel type has no text of its own ("?"): a diff of
// files reads it from the list of fuels.
TEST(TrelctlSettings, ADiffNamesTheFuel) {
  TSavedDevice device('K');
  const std::string cng =
      device.Write("cng.xsf", WithValue(device.Text, "AppBasic", "ConfigFuelType", "2")).string();
  const TRun files = Trelctl("settings diff " + device.Saved.string() + " " + cng);
  EXPECT_EQ(files.Code, 1) << files.Err;
  EXPECT_EQ(files.Out, "AppBasic:ConfigFuelType: LPG -> CNG\n");
  const TRun withDevice = Trelctl(OnPort(*device.Sim, "diff " + cng));
  EXPECT_EQ(withDevice.Out, "AppBasic:ConfigFuelType: CNG -> LPG\n");
}

// The ECU keeps its own tank-level input type whatever is written: a file's
// other value is no change and no failure.
TEST(TrelctlSettings, TheTankLevelInputTypeIsNoChange) {
  TSavedDevice device('K');
  const std::string file =
      device.Write("tank.xsf", WithValue(device.Text, "AppPanel", "TankLevelInputType", "0"))
          .string();
  const TRun load = Trelctl(OnPort(*device.Sim, "load " + file + " --yes --json"));
  EXPECT_EQ(load.Code, 0) << load.Err;
  EXPECT_EQ(nlohmann::json::parse(load.Out)["changes"].size(), 0u) << load.Out;
  EXPECT_EQ(DeviceWrites(*device.Sim), 0);
}

// A file's value no page would offer this ECU, and a table whose axis does
// not rise, are refused and listed: the ECU keeps its own, the rest of the
// file goes.
TEST(TrelctlSettings, ValuesNoPageOffersAndFallingAxesKeepTheEcusValues) {
  TSavedDevice device('K');
  std::string text = WithValue(device.Text, "AppBasic", "ConfigCylindersCount", "9");
  text = WithValue(text, "AppBasic", "ConfigFuelType", "3");
  text = WithValue(text, "AppCorrRpm", "CorrRpm_5_Range", "100");
  text = WithValue(text, "AppBasic", "ConfigSwitchingRpm", "500");
  const std::string file = device.Write("unfit.xsf", text).string();
  const TRun load = Trelctl(OnPort(*device.Sim, "load " + file + " --yes --json"));
  ASSERT_EQ(load.Code, 0) << load.Err;
  const auto report = nlohmann::json::parse(load.Out);
  EXPECT_EQ(report["changes"],
            nlohmann::json::parse(R"([{"name":"AppBasic:ConfigSwitchingRpm","old":"400",)"
                                  R"("new":"500","unit":"r/min","read_back":"500","taken":true}])"))
      << load.Out;
  const std::string problems = report["problems"].dump();
  for (const char* problem :
       {"ConfigCylindersCount takes one of 1, 2, 3, 4, 5, 6, 8, not 9",
        "ConfigFuelType takes one of 1, 2, not 3",
        "CorrRpm_5_Range = 100 is not above the breakpoint before it (2500): the axis must rise"})
    EXPECT_TRUE(Contains(problems, problem)) << problem << "\n" << problems;
  // The ECU holds what it held, the one good change made.
  const TRun get = Trelctl("config get ConfigCylindersCount ConfigFuelType --json --port " +
                           device.Sim->PortPath());
  EXPECT_TRUE(Contains(nlohmann::ordered_json::parse(get.Out)["sections"].dump(),
                       R"("ConfigCylindersCount":{"value":6,)"))
      << get.Out;
  const TRun rpm = Trelctl("maps show corr-rpm --json --port " + device.Sim->PortPath());
  EXPECT_TRUE(Contains(rpm.Out, "\"3000\"")) << rpm.Out;
}

// A file of another firmware: the corrections-map breakpoints it gives in
// its own steps arrive in the target's, and what it lacks and has no
// standard value stays as the ECU had it.
TEST(TrelctlSettings, AFileOfAnotherReleaseLoadsWhatItMeans) {
  TTempDir dir;
  const std::filesystem::path newer = dir / "k.xsf", older = dir / "e.xsf";
  {
    auto k = StartSim('K');
    // Rows 0, 1, .. 11 ms in the 0.1 ms steps of release J on.
    ASSERT_EQ(k->Control("store 12 0 1 000A141E28323C46505A646E"), "OK\n");
    ASSERT_EQ(Trelctl(OnPort(*k, "save " + newer.string())).Code, 0);
  }
  {
    auto e = StartSim('E');
    const TRun load = Trelctl(OnPort(*e, "load " + newer.string() + " --yes --json"));
    EXPECT_EQ(load.Code, 0) << load.Err;
    EXPECT_FALSE(Contains(load.Err, "Invalid corrections map ranges")) << load.Err;
    // The same breakpoints in release E's 0.5 ms steps.
    EXPECT_TRUE(Contains(e->Control("get 12"), "01 00 02 04 06 08 0A 0C 0E 10 12 14 16"))
        << e->Control("get 12");
    ASSERT_EQ(Trelctl(OnPort(*e, "save " + older.string())).Code, 0);
  }
  auto k = StartSim('K');
  // The panel block but its buzzer frequency (byte 21), which has a
  // standard value.
  const auto panel = [&k] {
    std::string bytes = k->Control("get 2F");
    return bytes.replace(3 * 21, 2, "..");
  };
  const std::string before = panel();
  const TRun load = Trelctl(OnPort(*k, "load " + older.string() + " --yes --json"));
  EXPECT_EQ(load.Code, 0) << load.Err;
  EXPECT_EQ(panel(), before) << "the driver panel's colours and scales stay";
  const auto kept = nlohmann::json::parse(load.Out)["kept"];
  for (const char* name : {"AppPanel:PanelRgbLedState", "AppPanel:PanelRgbBrightScale",
                           "AppDiagnTests:MaxEmergencyStarts"})
    EXPECT_TRUE(Contains(kept.dump(), name)) << name << "\n" << kept.dump();
  EXPECT_TRUE(Contains(load.Err, "the ECU keeps its own")) << load.Err;
}

TEST(TrelctlSettings, CheckListsWhatALoadWouldNotTake) {
  const std::string header = "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n";
  const std::string whole = TSavedDevice('K').Text;  // every section of release K
  std::string garbage(3000, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 % 256);
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Args;
    const char* Field;  // the JSON list that names the fault
    const char* Entry;  // the start of one of its entries
  };
  const TCase cases[] = {
      {"clean", whole, "", nullptr, nullptr},
      // Cut short, or saved in part: the sections a load would set to their
      // standard values are named.
      {"cut short", whole.substr(0, whole.find("[AppCorrPcol]")), "", "missing_sections",
       "AppCorrPcol"},
      // Cut inside a value: "=4" may be what is left of "=400".
      {"cut inside a value",
       whole.substr(0, whole.find("\r\n", whole.find("[AppBasic]\r\n") + 12) - 1), "",
       "line_problems", "the file ends inside this line: it was cut short"},
      {"one section alone", header + "[AppBasic]\r\nConfigCylindersCount=4\r\n", "",
       "missing_sections", "AppStrategies"},
      {"unknown key", header + "[AppBasic]\r\nConfigCylindersCount=4\r\nGone=1\r\n", "",
       "unknown_keys", "Gone"},
      // A key in a code page of its own: its bytes that are no UTF-8 come
      // out as U+FFFD, the output never fails.
      {"a key in another code page",
       header + "[AppBasic]\r\nConfigCylindersCount=4\r\nGr\xF6\xDF=1\r\n", "", "unknown_keys",
       "Gr\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"not a number", header + "[AppBasic]\r\nConfigCylindersCount=four\r\n", "", "invalid_values",
       "ConfigCylindersCount=four (not a value)"},
      {"out of range", header + "[AppBasic]\r\nConfigCylindersCount=300\r\n", "", "invalid_values",
       "ConfigCylindersCount=300 (out of range)"},
      {"repeated key",
       header + "[AppBasic]\r\nConfigCylindersCount=4\r\nConfigCylindersCount=5\r\n", "",
       "line_problems", "line 6: "},
      {"release K key for release A", whole, "--release a", "not_in_release",
       "AppBasic:ConfigHotStartTemp"},
      {"the same for release K", whole, "--release K", nullptr, nullptr},
      {"no header", "[AppBasic]\r\nConfigCylindersCount=4\r\n", "", "header_problems",
       "Invalid configuration file format: Missing product and device info."},
      {"binary garbage", garbage, "", "header_problems", "Invalid configuration file format"},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteText(dir / "c.xsf", c.Text);
    const TRun run = Trelctl("settings check " + (dir / "c.xsf").string() + " --json " + c.Args);
    EXPECT_EQ(run.Code, c.Field ? 1 : 0) << run.Err;
    const auto report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["clean"], c.Field == nullptr) << run.Out;
    if (!c.Field) continue;
    EXPECT_EQ(report.value("reason", ""), "file-problems");
    const auto& list = report[c.Field];
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const auto& e) {
      return e.dump().find(c.Entry) != std::string::npos;
    })) << run.Out;
  }

  // A header alone is no settings file.
  WriteText(dir / "h.xsf", header);
  const TRun headerOnly = Trelctl("settings check " + (dir / "h.xsf").string() + " --json");
  EXPECT_EQ(headerOnly.Code, 1) << headerOnly.Out;
  EXPECT_EQ(nlohmann::json::parse(headerOnly.Out)["clean"], false);

  // For people: the header, the sections as found and the findings.
  WriteText(dir / "p.xsf", header + "[appbasic]\r\nGone=1\r\n[Frob]\r\nA=1\r\n");
  const TRun text = Trelctl("settings check " + (dir / "p.xsf").string());
  EXPECT_EQ(text.Code, 1);
  EXPECT_TRUE(Contains(text.Out,
                       "Device: VESK Workshop 4.4K r3\nProduct: X\nSoftVersion: "
                       "(missing)\nSaveDate: (missing)\nSections:\n  appbasic (keys: 1)\n"
                       "  Frob (keys: 1; unknown to the program)\n"))
      << text.Out;
  EXPECT_TRUE(Contains(text.Out, "Unknown or obsolete keys:\n  Gone\n")) << text.Out;
}

TEST(TrelctlSettings, FilesALoadRefusesSendNothing) {
  std::string garbage(3000, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 % 256);
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Args;
    int Code;
  };
  const TCase cases[] = {
      {"binary garbage", garbage, "--yes", 1},
      {"no header", "[AppBasic]\r\nConfigCylindersCount=4\r\n", "--yes", 1},
      {"garbage, only shown", garbage, "--dry-run", 1},
      // Values a load cannot use, not accepted without --yes.
      {"a bad value",
       "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n[AppBasic]\r\n"
       "ConfigCylindersCount=4\r\nConfigWorkingPressure=abc\r\n",
       "", 1},
  };
  auto sim = StartSim('K');
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteText(dir / "h.xsf", c.Text);
    const TRun run =
        Trelctl(OnPort(*sim, "load " + (dir / "h.xsf").string() + " --json " + c.Args));
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["written"], false);
    EXPECT_EQ(DeviceWrites(*sim), 0);
  }
}

TEST(TrelctlSettings, UsageAndFileErrors) {
  TTempDir dir;
  const std::string file = (dir / "f.xsf").string();
  WriteText(file, "[Info]\r\nProduct=X\r\n");
  struct TCase {
    std::string Args;
    int Code;
    const char* Line;  // the start of the stderr line after "trelctl: "
  };
  const TCase cases[] = {
      {"settings", 2, "settings needs what to do: save, check, load or diff"},
      {"settings frob " + file, 2, "unknown settings command 'frob'"},
      {"settings save", 2, "settings save needs one FILE"},
      {"settings save a.xsf b.xsf --port /dev/null", 2, "settings save needs one FILE"},
      {"settings save " + file, 2, "settings save needs either --port PATH or --search"},
      {"settings save " + file + " --sections AppBasic,Frob --port /dev/null", 2,
       "unknown section 'Frob' (sections: AppBasic, "},
      {"--sections basic settings check " + file, 2, "settings check does not take --sections"},
      {"settings check " + file + " --port /dev/null", 2,
       "settings check reads the file alone: it takes no --port or --search"},
      {"settings check " + file + " --release 7", 2,
       "--release takes the letter of a firmware release, like K, not '7'"},
      {"settings load " + file + " --release K --port /dev/null", 2,
       "settings load does not take --release"},
      {"settings diff " + file + " --dry-run", 2, "settings diff does not take --dry-run"},
      {"settings diff " + file, 2, "settings diff compares two files (diff A B), or a file"},
      {"settings diff " + file + " " + file + " --port /dev/null", 2,
       "settings diff compares two files"},
      {"settings check " + (dir / "none.xsf").string(), 1, ""},
      {"settings diff " + file + " " + (dir / "none.xsf").string(), 1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(c.Args + " --json");
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_EQ(run.Err.rfind(std::string("trelctl: ") + c.Line, 0), 0u) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["exit"], c.Code);
  }

  // A file that cannot be written: the device is read, the file not made.
  auto sim = StartSim('K');
  const std::string target = (dir / "no-such-folder" / "car.xsf").string();
  const TRun save = Trelctl(OnPort(*sim, "save " + target));
  EXPECT_EQ(save.Code, 1);
  EXPECT_EQ(save.Err.rfind("trelctl: the settings could not be saved: ", 0), 0u) << save.Err;
  const TRun unknown = Trelctl(OnPort(*sim, "save " + file + " --sections OBDSettings"));
  EXPECT_EQ(unknown.Code, 2);
  EXPECT_EQ(unknown.Err.rfind("trelctl: section OBDSettings is not on the connected device", 0), 0u)
      << unknown.Err;
}

}  // namespace
}  // namespace trel::test
