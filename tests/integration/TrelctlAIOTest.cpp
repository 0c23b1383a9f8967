// trelctl aio against the simulated analog in/out unit on each of its hosts:
// the live inputs with their rich/lean mark and the values a mode hides;
// settings set by name with the curve rules' consequences, asked and read
// back; the threshold table exported, edited and imported, and files an
// import must refuse by line and column; the release gates and the usage
// errors refused before the port is opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

using json = nlohmann::ordered_json;

// The part of the simulator's status line after Key ("modes" -> "2,1,1,1").
std::string AioStatus(sim::TSimulator& Sim, const std::string& Key) {
  // Sends the simulator's "aio" control command and returns the word after Key, or "?" when Key is
  // absent. For "modes 3,1,1,1 emulation 1,0", Key "emulation" gives "1,0".
  const std::string line = Sim.Control("aio");
  const std::size_t at = line.find(Key + " ");
  if (at == std::string::npos) return "?";
  const std::size_t start = at + Key.size() + 1;
  // When nothing follows the value, find_first_of returns npos and substr takes the rest of the
  // line.
  return line.substr(start, line.find_first_of(" \n", start) - start);
}

// getline drops the last empty piece, so text ending in a newline gives no extra empty line, and
// Joined(Lines(t)) gives back t.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\n";
  return text;
}

// The names of the changes a set or an import reported.
std::vector<std::string> ChangedNames(const json& Report) {
  std::vector<std::string> names;
  // Each change is expected to carry a string "name"; the json conversion throws otherwise.
  for (const json& change : Report["changes"]) names.push_back(change["name"]);
  return names;
}

// One place for the unit: the devices on the line, whether the gas ECU or the adapter carries the
// unit, options placed before "aio", and the "host" value the report must name.
struct THost {
  const char* Name;
  const char* Devices;
  bool EcuAio, AdapterAio;
  const char* Options;
  const char* Key;
};

const THost kHosts[] = {
    {"GasEcu", "ecu", true, false, "", "gas-ecu"},
    {"AdapterBesideGasEcu", "ecu,adapter", false, true, "", "adapter"},
    {"AdapterAlone", "adapter", false, true, "--adapter-only", "adapter"},
};

class TrelctlAIOHost : public ::testing::TestWithParam<THost> {
 protected:
  void SetUp() override {
    // The last two flags come from the host and put the unit on the gas ECU or on the adapter.
    Sim = StartLine(GetParam().Devices, 'K', false, 'C', GetParam().EcuAio, GetParam().AdapterAio);
  }
  TRun Aio(const std::string& Args) {
    return Trelctl("--port " + Sim->PortPath() + " " + GetParam().Options + " aio " + Args);
  }
  // Only the adapter-alone host passes --adapter-only, so the option marks a line with no gas ECU.
  bool AdapterAlone() const { return std::string(GetParam().Options) == "--adapter-only"; }
  std::unique_ptr<sim::TSimulator> Sim;
};

TEST_P(TrelctlAIOHost, ShowsHeldInputRichInItsLambdaModeAndHidesDisabledOnes) {
  // Input 1 is set to mode 2 through trelctl first, then the simulator drives it to 0.8 V.
  const TRun set = Aio("set AnalogInputType1=2 --yes");
  ASSERT_EQ(set.Code, 0) << set.Err;
  ASSERT_EQ(Sim->Control("aio input 1 0.8"), "OK\n");

  const TRun shown = Aio("--json");
  ASSERT_EQ(shown.Code, 0) << shown.Err;
  const json report = json::parse(shown.Out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  // ordered_json keeps the keys in the order they were parsed, so this checks the order the report
  // prints them in.
  EXPECT_EQ(keys, (std::vector<std::string>{"port", "host", "release", "inputs", "outputs",
                                            "out12v", "panel_input", "pins"}));
  EXPECT_EQ(report["host"], GetParam().Key);
  // Only the adapter-alone host has no gas ECU, and so no release to report.
  EXPECT_EQ(report["release"].is_null(), AdapterAlone());
  const json& first = report["inputs"][0];
  EXPECT_EQ(first["mode"], 2);
  EXPECT_EQ(first["mode_text"], "Lambda 0 - 1 V");
  EXPECT_DOUBLE_EQ(first["volts"].get<double>(), 0.8);
  EXPECT_EQ(first["text"], "0.80");
  // 0.8 / 5 * 255 = 40.8, which rounds to 41 counts.
  EXPECT_EQ(first["atd"], 41) << "0.8 V of 5 V in 255 counts";
  EXPECT_EQ(first["mixture"], "rich") << "above 0.5 V in the 0-1 V mode";
  const json& second = report["inputs"][1];
  EXPECT_EQ(second["mode_text"], "Disabled");
  EXPECT_TRUE(second["volts"].is_null());
  EXPECT_EQ(second["text"], "-----");
  EXPECT_TRUE(second["mixture"].is_null());
  EXPECT_DOUBLE_EQ(report["outputs"][0]["volts"].get<double>(), 0.8) << "no emulation: follows";
  // Input 2 stays in its disabled mode, so output 2 has no value to follow either.
  EXPECT_TRUE(report["outputs"][1]["volts"].is_null()) << "output 2 follows input 2's mode";
  EXPECT_EQ(report["out12v"]["mode_text"], "Disabled");

  ASSERT_EQ(Sim->Control("aio input 1 0.3"), "OK\n");
  // An empty argument list shows the inputs in text form.
  const TRun lean = Aio("");
  ASSERT_EQ(lean.Code, 0) << lean.Err;
  EXPECT_TRUE(Contains(lean.Out, "Input 1: 0.30 V LEAN")) << lean.Out;
  EXPECT_TRUE(Contains(lean.Out, "Input 2: -----")) << lean.Out;
}

TEST_P(TrelctlAIOHost, SetShowsWhatFollowsAndReadsItBack) {
  // Choosing mode 3 and emulation type 1 also resets the four channel-1 curve coordinates. They
  // are reported after the two asked-for settings, as changes nobody asked for.
  const TRun mode = Aio("set AnalogInputType1=3 Lam1EmulationType=1 --yes --json");
  ASSERT_EQ(mode.Code, 0) << mode.Err;
  const json set = json::parse(mode.Out);
  EXPECT_EQ(ChangedNames(set),
            (std::vector<std::string>{"AnalogInputType1", "Lam1EmulationType",
                                      "Lam1EmuModelPoints_1_X", "Lam1EmuModelPoints_1_Y",
                                      "Lam1EmuModelPoints_2_X", "Lam1EmuModelPoints_2_Y"}));
  // changes[2] is Lam1EmuModelPoints_1_X: moved from 0.0 to 2.5 V, with "asked" false and the
  // value read back from the unit.
  const json& reset = set["changes"][2];
  EXPECT_EQ(reset["old"], "0.0");
  EXPECT_EQ(reset["new"], "2.5") << "the middle of the 0-5 V range";
  EXPECT_EQ(reset["asked"], false);
  EXPECT_EQ(reset["read_back"], "2.5");
  EXPECT_EQ(set["written"], true);
  // The simulator's own status confirms the write: input 1 in mode 3 and channel 1 emulation type
  // 1.
  EXPECT_EQ(AioStatus(*Sim, "modes"), "3,1,1,1");
  EXPECT_EQ(AioStatus(*Sim, "emulation"), "1,0");

  // A disabled input takes its channel's emulation with it.
  const TRun off = Aio("set AnalogInputType1=1 --yes");
  ASSERT_EQ(off.Code, 0) << off.Err;
  // The text form names each follow-on change with the words "follows the change".
  EXPECT_TRUE(Contains(off.Out, "Lam1EmulationType: 1 -> 0 (follows the change)")) << off.Out;
  EXPECT_EQ(AioStatus(*Sim, "emulation"), "0,0");
}

TEST_P(TrelctlAIOHost, TableNeedsAGasEcuOfReleaseF) {
  TTempDir dir;
  // Only the adapter-alone host has no gas ECU release to carry the table, so only it is refused,
  // with code 6.
  const TRun run = Aio("table 1 export " + (dir / "t.csv").string());
  if (AdapterAlone()) {
    EXPECT_EQ(run.Code, 6) << "no gas ECU: no release to hold the table";
    EXPECT_TRUE(Contains(run.Err, "Available from version: 4.0F")) << run.Err;
  } else {
    EXPECT_EQ(run.Code, 0) << run.Err;
  }
}

// gtest takes these names as test-name suffixes, so each Name must be unique and made of letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(TrelctlAIO, TrelctlAIOHost, ::testing::ValuesIn(kHosts),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- On the gas ECU ---------------------------------------------------------

class TrelctlAIO : public ::testing::Test {
 protected:
  // The unit sits on the gas ECU, as on the GasEcu host, and the line has no adapter.
  TrelctlAIO() : Sim(StartLine("ecu", 'K', false, 'C', true)) {}
  TRun Aio(const std::string& Args) {
    return Trelctl("--port " + Sim->PortPath() + " aio " + Args);
  }
  std::unique_ptr<sim::TSimulator> Sim;
};

TEST_F(TrelctlAIO, CurvePointsGivenInAnyOrderSettleOrAreRefused) {
  // Mode 3 resets channel 1's curve points to 2.5 V, as the set test shows, so both points start
  // from a known value.
  ASSERT_EQ(Aio("set AnalogInputType1=3 --yes").Code, 0);
  // Point 2 is set first, below point 1 as the unit holds it: the ordering
  // rule would stop it there, until point 1 has moved below it.
  const TRun settled = Aio("set Lam1EmuModelPoints_2_X=1 Lam1EmuModelPoints_1_X=0.5 --yes --json");
  ASSERT_EQ(settled.Code, 0) << settled.Err;
  const json report = json::parse(settled.Out);
  ASSERT_EQ(report["changes"].size(), 2u) << report.dump();
  // Point 1 is listed first although it was given second.
  EXPECT_EQ(report["changes"][0]["read_back"], "0.5");
  EXPECT_EQ(report["changes"][1]["read_back"], "1.0");

  const TRun crossed = Aio("set Lam1EmuModelPoints_1_X=2 Lam1EmuModelPoints_2_X=1.5 --yes");
  // Point 1 at 2 above point 2 at 1.5 breaks the ordering in any order of writing, so the set is
  // refused with code 2.
  EXPECT_EQ(crossed.Code, 2);
  EXPECT_TRUE(Contains(crossed.Err, "stay in order")) << crossed.Err;
}

TEST_F(TrelctlAIO, NotConfirmedWritesNothing) {
  const TRun run = Aio("set AnalogInputType2=4 --json");
  // Without --yes the change is only shown on stderr, the command ends with 7, and the simulator
  // keeps its starting modes.
  EXPECT_EQ(run.Code, 7);
  EXPECT_TRUE(Contains(run.Err, "AnalogInputType2: 1 -> 4")) << run.Err;
  EXPECT_EQ(json::parse(run.Out)["written"], false);
  EXPECT_EQ(AioStatus(*Sim, "modes"), "1,1,1,1");
}

TEST_F(TrelctlAIO, NoUnitOnTheLine) {
  // This line has only the gas ECU, with no unit on it, so nothing answers the aio requests.
  auto plain = StartLine("ecu");
  const TRun run = Trelctl("--port " + plain->PortPath() + " aio --json");
  // Code 3 with reason "no-aio-unit" sets this apart from the usage (2) and file (1) errors below.
  EXPECT_EQ(run.Code, 3);
  EXPECT_TRUE(Contains(run.Err, "no analog in/out unit answered on " + plain->PortPath()))
      << run.Err;
  EXPECT_EQ(json::parse(run.Out)["reason"], "no-aio-unit");
}

// The file's layout, an edited cell imported and exported again.
TEST_F(TrelctlAIO, TableExportEditImportExport) {
  TTempDir dir;
  const std::string file = (dir / "t1.csv").string();
  const TRun exported = Aio("table 1 export " + file);
  ASSERT_EQ(exported.Code, 0) << exported.Err;
  std::vector<std::string> lines = Lines(ReadText(file));
  // Seven lines: the RPM header, four MAP rows of 13 cells (the MAP value then 12 thresholds),
  // then the low and high levels.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "MAP \\ RPM,500,1000,1500,2000,2500,3000,3500,4000,4500,5000,5500,6000");
  EXPECT_EQ(lines[1], "0.30,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50");
  EXPECT_EQ(lines[4].substr(0, 5), "1.00,");
  EXPECT_EQ(lines[5], "low,0.10");
  EXPECT_EQ(lines[6], "high,0.80");

  // A threshold in a step the pages do not show (0.62 reads "0.6" there).
  lines[2] = "0.50,0.50,0.50,0.62,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50";
  lines[5] = "low,0.14";
  const std::string edited = (dir / "edited.csv").string();
  WriteText(edited, Joined(lines));
  const TRun dry = Aio("table 1 import " + edited + " --dry-run --json");
  ASSERT_EQ(dry.Code, 0) << dry.Err;
  const json preview = json::parse(dry.Out);
  EXPECT_EQ(ChangedNames(preview),
            (std::vector<std::string>{"Lam1EmuRectThreshold_1_2", "Lam1EmuRectMin"}));
  EXPECT_EQ(preview["changes"][0]["line"], 3);
  EXPECT_EQ(preview["changes"][0]["column"], 4);
  EXPECT_EQ(preview["written"], false);

  const TRun imported = Aio("table 1 import " + edited + " --yes --json");
  ASSERT_EQ(imported.Code, 0) << imported.Err;
  const json done = json::parse(imported.Out);
  EXPECT_EQ(done["written"], true);
  // The unit keeps 0.62 exactly, not the 0.6 the pages would show.
  EXPECT_EQ(done["changes"][0]["read_back"], "0.62");

  ASSERT_EQ(Aio("table 1 export " + file).Code, 0);
  // The new export matches the edited file byte for byte, so the import changed only the cells
  // that were edited.
  EXPECT_EQ(ReadText(file), Joined(lines));
  ASSERT_EQ(Aio("table 2 export " + file).Code, 0);
  // Channel 2 keeps the default low level, so the import wrote only to channel 1.
  EXPECT_TRUE(Contains(ReadText(file), "low,0.10\n")) << "channel 2 untouched";
}

// A value between two steps goes to the nearer one, a half step to the
// even one, and the change says what is sent.
TEST_F(TrelctlAIO, ValuesBetweenStepsAreRoundedAndShownSo) {
  TTempDir dir;
  const std::string file = (dir / "t1.csv").string();
  ASSERT_EQ(Aio("table 1 export " + file).Code, 0);
  std::vector<std::string> lines = Lines(ReadText(file));
  ASSERT_EQ(lines.size(), 7u);
  // 1250 lies halfway between 1200 and 1300 and goes to the even step, 1200. 6050 goes to 6000,
  // which equals the exported value, so that cell yields no change.
  lines[0] = "MAP \\ RPM,500,1000,1250,2000,2500,3000,3500,4000,4500,5000,5500,6050";
  // 0.51 lies halfway between 0.50 and 0.52 and goes to 0.52.
  lines[1] = "0.30,0.51,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50";
  const std::string edited = (dir / "edited.csv").string();
  WriteText(edited, Joined(lines));
  const TRun dry = Aio("table 1 import " + edited + " --dry-run --json");
  ASSERT_EQ(dry.Code, 0) << dry.Err;
  const json preview = json::parse(dry.Out);
  EXPECT_EQ(ChangedNames(preview),
            (std::vector<std::string>{"Lam1EmuRectRpmRange_2", "Lam1EmuRectThreshold_0_0"}));
  EXPECT_EQ(preview["changes"][0]["new"], "1200");
  EXPECT_EQ(preview["changes"][1]["new"], "0.52");
}

TEST_F(TrelctlAIO, SemicolonFileWithDecimalCommasReadsTheSame) {
  TTempDir dir;
  const std::string file = (dir / "t.csv").string();
  ASSERT_EQ(Aio("table 2 export " + file).Code, 0);
  std::string text = ReadText(file);
  // Each character is tested once, so a comma made from a dot is not turned into a semicolon. The
  // three bytes written first are the UTF-8 byte order mark.
  for (char& c : text) c = c == ',' ? ';' : c == '.' ? ',' : c;
  WriteText(file, "\xEF\xBB\xBF" + text);
  const TRun run = Aio("table 2 import " + file + " --dry-run");
  EXPECT_EQ(run.Code, 0) << run.Err;
  // "nothing to import" with code 0 shows the converted file reads as the same values as the
  // export.
  EXPECT_TRUE(Contains(run.Err, "nothing to import")) << run.Err;

  // Lone CRs, as some spreadsheet programs save: the same table.
  std::replace(text.begin(), text.end(), '\n', '\r');
  WriteText(file, text);
  const TRun cr = Aio("table 2 import " + file + " --dry-run");
  EXPECT_EQ(cr.Code, 0) << cr.Err;
  EXPECT_TRUE(Contains(cr.Err, "nothing to import")) << cr.Err;
}

// --- Files an import refuses, before the port is opened ------------------

struct TBrokenFile {
  const char* Name;
  int Line;          // the line to replace (1-based), 0: none
  const char* Text;  // its new text; with Line 0 the whole file
  int FaultLine, FaultColumn;
  const char* Says;
};

// The lines a fresh export of channel 1 gives, as the export test checks.
const char* const kGood[] = {
    "MAP \\ RPM,500,1000,1500,2000,2500,3000,3500,4000,4500,5000,5500,6000",
    "0.30,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50",
    "0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50",
    "0.80,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50",
    "1.00,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50",
    "low,0.10",
    "high,0.80",
};

const TBrokenFile kBroken[] = {
    {"Empty", 0, "", 1, 1, "the file is empty"},
    {"CornerLabel", 1, "RPM,500,1000,1500,2000,2500,3000,3500,4000,4500,5000,5500,6000", 1, 1,
     "'RPM' where the table has 'MAP \\ RPM'"},
    {"ShortRow", 3, "0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50", 3, 13,
     "the line has 12 cells, the table 13"},
    {"LongRow", 4, "0.80,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50", 4, 14,
     "the line has 14 cells, the table 13"},
    {"NoNumber", 2, "0.30,0.50,0.50,abc,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50", 2, 4,
     "'abc' is no number"},
    {"EmptyCell", 5, "1.00,0.50,,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50", 5, 3,
     "a number is missing"},
    {"ThresholdAbove", 2, "0.30,5.20,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50", 2, 2,
     "5.20 is outside 0.00 .. 5.10 V"},
    {"NegativeLevel", 6, "low,-0.02", 6, 2, "-0.02 is outside 0.00 .. 5.10 V"},
    {"RpmAbove", 1, "MAP \\ RPM,500,1000,1500,2000,2500,3000,3500,4000,4500,5000,5500,25600", 1, 13,
     "25600 is outside 0 .. 25500 rpm"},
    // The unit finds a threshold between the ranges around the readings.
    {"RpmFalling", 1, "MAP \\ RPM,500,1000,1500,1400,2500,3000,3500,4000,4500,5000,5500,6000", 1, 5,
     "1400 rpm is not above the range before it (1500 rpm)"},
    {"RpmOnOneStep", 1, "MAP \\ RPM,500,1000,1040,2000,2500,3000,3500,4000,4500,5000,5500,6000", 1,
     4, "1000 rpm is not above the range before it (1000 rpm)"},
    {"MapFalling", 3, "0.20,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50,0.50", 3, 1,
     "0.20 bar is not above the range before it (0.30 bar)"},
    {"HighLabel", 7, "top,0.80", 7, 1, "'top' where the table has 'high'"},
    {"HighMissing", 7, "", 7, 1, "the table ends early"},
    {"ExtraLine", 7, "high,0.80\n1,2", 8, 1, "more lines than the table's 7"},
};

class TrelctlAIOBrokenFile : public ::testing::TestWithParam<TBrokenFile> {};

TEST_P(TrelctlAIOBrokenFile, NamesTheFirstFaultAndSendsNothing) {
  const TBrokenFile& broken = GetParam();
  std::vector<std::string> lines(std::begin(kGood), std::end(kGood));
  std::string text;
  if (broken.Line == 0) {
    text = broken.Text;
  } else {
    lines[std::size_t(broken.Line) - 1] = broken.Text;
    text = Joined(lines);
  }
  TTempDir dir;
  WriteText(dir / "bad.csv", text);
  // No port behind the path: a fault found after opening it would end with 4.
  const TRun run = Trelctl("--port /dev/trel-no-such-port aio table 1 import " +
                           (dir / "bad.csv").string() + " --yes --json");
  // Code 1 with reason "invalid-file" shows the fault was found in the file before any port was
  // tried.
  EXPECT_EQ(run.Code, 1) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "line " + std::to_string(broken.FaultLine) + ", column " +
                                    std::to_string(broken.FaultColumn) + ": " + broken.Says))
      << run.Err;
  const json report = json::parse(run.Out);
  EXPECT_EQ(report["line"], broken.FaultLine);
  EXPECT_EQ(report["column"], broken.FaultColumn);
  EXPECT_EQ(report["reason"], "invalid-file");
}

INSTANTIATE_TEST_SUITE_P(TrelctlAIO, TrelctlAIOBrokenFile, ::testing::ValuesIn(kBroken),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Release gates ------------------------------------------------------------

struct TGate {
  const char* Name;
  char Release;
  const char* Args;
  int Code;
  const char* Says;  // on stderr
};

// Each gate runs on a gas ECU of the given release. Out12vType 5 opens at 'H' and 6 at 'I', so 'H'
// takes 5 and still refuses 6.
const TGate kGates[] = {
    {"TableBelowF", 'E', "table 1 export {dir}/t.csv", 6, "Available from version: 4.0F"},
    {"TableAtF", 'F', "table 2 export {dir}/t.csv", 0, ""},
    {"Out12vMode5BelowH", 'G', "set Out12vType=5 --yes", 6,
     "Out12vType = 5 (With gas valve, disable after Tred>): This option is available from "
     "version: 4.0H"},
    {"Out12vMode5AtH", 'H', "set Out12vType=5 --yes", 0, ""},
    {"Out12vMode6AtH", 'H', "set Out12vType=6 --yes", 6,
     "This option is available from version: 4.0I"},
    {"Out12vMode6AtI", 'I', "set Out12vType=6 --yes", 0, ""},
};

class TrelctlAIOGate : public ::testing::TestWithParam<TGate> {};

TEST_P(TrelctlAIOGate, RefusesWhatTheGasEcuReleaseLacks) {
  const TGate& gate = GetParam();
  auto sim = StartLine("ecu", gate.Release, false, 'C', true);
  TTempDir dir;
  std::string args = gate.Args;
  // Only the first "{dir}" is replaced; 5 is the length of that placeholder.
  if (const std::size_t at = args.find("{dir}"); at != std::string::npos)
    args.replace(at, 5, dir.Path().string());
  const TRun run = Trelctl("--port " + sim->PortPath() + " aio " + args);
  EXPECT_EQ(run.Code, gate.Code) << run.Err;
  EXPECT_TRUE(Contains(run.Err, gate.Says)) << run.Err;
  // For a refused Out12vType the simulator still holds 1, the mode it started with, so the gate
  // acted before anything was sent.
  if (gate.Code == 6 && Contains(gate.Args, "Out12vType")) {
    EXPECT_EQ(AioStatus(*sim, "out12vtype"), "1") << "nothing written";
  }
}

INSTANTIATE_TEST_SUITE_P(TrelctlAIO, TrelctlAIOGate, ::testing::ValuesIn(kGates),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- Usage ---------------------------------------------------------------------

struct TUsage {
  const char* Name;
  const char* Args;
  const char* Says;
};

// Setting names match without regard to case and are reported in their own spelling. So
// "out12vtype" counts as a second Out12vType, and the input mode ranges differ per input, 1 to 6
// on input 3 and 1 to 5 on input 1.
const TUsage kUsage[] = {
    {"SetNothing", "set", "aio set needs NAME=VALUE"},
    {"SetNoValue", "set Out12vType", "'Out12vType' is not NAME=VALUE"},
    {"SetUnknown", "set Out12vMode=2", "unknown setting 'Out12vMode'"},
    {"SetReading", "set RealAnalogInput1=1", "unknown setting 'RealAnalogInput1'"},
    {"SetNotANumber", "set Lam1EmuModelPoints_1_X=abc",
     "Lam1EmuModelPoints_1_X takes a number, not 'abc'"},
    {"SetFraction", "set Out12vType=2.5", "Out12vType takes a whole number, not '2.5'"},
    {"SetModeAbove", "set Out12vType=7", "Out12vType takes a value from 1 to 6, not 7"},
    {"SetInput3Mode7", "set AnalogInputType3=7", "AnalogInputType3 takes a value from 1 to 6"},
    {"SetInputMode0", "set analoginputtype1=0", "AnalogInputType1 takes a value from 1 to 5"},
    {"SetPointAbove", "set Lam2EmuModelPoints_0_Y=40", "Lam2EmuModelPoints_0_Y takes a value from"},
    {"SetTwice", "set Out12vType=2 out12vtype=3", "Out12vType is set twice"},
    {"SetDryRun", "set Out12vType=2 --dry-run", "aio set does not take --dry-run"},
    {"ShowWords", "show inputs", "aio show takes no names (given: inputs)"},
    {"Unknown", "status", "unknown aio command 'status'"},
    {"TableShort", "table 1 export", "table 1|2 export|import FILE.csv"},
    {"TableChannel", "table 3 export t.csv", "the emulation channel is 1 or 2, not '3'"},
    {"TableWhat", "table 1 show t.csv", "unknown aio table command 'show'"},
    {"TableExportDryRun", "table 1 export t.csv --dry-run", "aio table export does not take"},
};

class TrelctlAIOUsage : public ::testing::TestWithParam<TUsage> {};

TEST_P(TrelctlAIOUsage, RefusedBeforeThePortIsOpened) {
  // --json is appended after the arguments. The port path does not exist, so reaching it would
  // fail with a code other than 2.
  const TRun run =
      Trelctl("--port /dev/trel-no-such-port aio " + std::string(GetParam().Args) + " --json");
  EXPECT_EQ(run.Code, 2) << run.Err;
  EXPECT_TRUE(Contains(run.Err, GetParam().Says)) << run.Err;
  EXPECT_EQ(json::parse(run.Out)["reason"], "usage") << run.Out;
}

INSTANTIATE_TEST_SUITE_P(TrelctlAIO, TrelctlAIOUsage, ::testing::ValuesIn(kUsage),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TrelctlAIOUsageTest, NeedsAPort) {
  const TRun run = Trelctl("aio");
  EXPECT_EQ(run.Code, 2);
  // A bare "aio" runs the show command, so the message names "aio show".
  EXPECT_TRUE(Contains(run.Err, "aio show needs either --port PATH or --search")) << run.Err;
}

}  // namespace
}  // namespace trel::test
