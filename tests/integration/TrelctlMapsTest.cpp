// trelctl maps against the simulated ECU: an exported table imported back
// puts the very bytes back into the ECU, one edited cell is the one change
// a dry run lists, files an import must refuse name their first bad cell and
// send nothing, and usage errors end with 2.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

std::string Maps(const sim::TSimulator& Sim, const std::string& Args) {
  return "maps " + Args + " --port " + Sim.PortPath();
}

// The stored bytes of one block of the simulated ECU, in hex.
std::string Stored(sim::TSimulator& Sim, const std::string& Code, int Block) {
  return Sim.Control("get " + Code + " " + std::to_string(Block));
}

// Text with the line that starts with Start (up to its first comma, or the
// whole line) replaced by Line.
std::string WithLine(std::string Text, const std::string& Start, const std::string& Line) {
  std::size_t at = Text.rfind("\n" + Start + ",");
  if (Text.rfind(Start + ",", 0) == 0)
    at = 0;
  else if (at == std::string::npos) {
    ADD_FAILURE() << "no line " << Start;
    return Text;
  } else {
    ++at;
  }
  Text.replace(at, Text.find('\r', at) - at, Line);
  return Text;
}

struct TExported {
  TExported(sim::TSimulator& Sim, const std::string& Table) {
    const TRun run = Trelctl(Maps(Sim, "export " + Table + " " + File.string() + " --json"));
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["file"], File.string()) << run.Out;
    Text = ReadText(File);
  }
  std::string Write(const std::string& Content) const {
    WriteText(Dir / "edited.csv", Content);
    return (Dir / "edited.csv").string();
  }
  TTempDir Dir;
  std::filesystem::path File = Dir / "table.csv";
  std::string Text;
};

TEST(TrelctlMaps, AnExportedTableImportedBackRestoresTheStoredBytes) {
  struct TPoke {
    int Block, Offset;
    const char* Hex;
  };
  struct TCase {
    const char* Table;
    sim::TRelease Release;
    std::vector<std::pair<const char*, int>> Blocks;  // read command code, block
    std::vector<std::pair<const char*, TPoke>> Pokes;
  };
  // Each poke changes what the ECU holds after the export: a value, an
  // empty model point filled, a breakpoint moved (still rising). The model's
  // times go back to ticks by truncation, so the model cells poked are ones
  // whose shown time is a whole number of ticks (3.0 ms, 1.0 ms).
  const TCase cases[] = {
      {"model", 'K', {{"0B", 0}}, {{"0B", {0, 0, "0123"}}, {"0B", {0, 22, "0200"}}}},
      {"model", 'A', {{"0B", 0}}, {{"0B", {0, 38, "0345"}}}},
      {"corr-psys", 'K', {{"10", 0}}, {{"10", {0, 22, "05"}}}},
      {"corr-tgas", 'A', {{"10", 1}}, {{"10", {1, 19, "02"}}, {"10", {1, 3, "FA"}}}},
      {"corr-rpm", 'K', {{"10", 2}}, {{"10", {2, 30, "07"}}}},
      {"corr-pcol", 'K', {{"10", 3}}, {{"10", {3, 20, "F0"}}}},
      {"corr-tred", 'K', {{"10", 4}}, {{"10", {4, 25, "03"}}}},
      {"corrs-map-b1",
       'K',
       {{"12", 0}, {"14", 0}, {"14", 1}},
       {{"14", {0, 5, "07"}}, {"14", {1, 70, "FD"}}, {"12", {0, 13, "04"}}}},
      {"corrs-map-b2", 'K', {{"12", 0}, {"15", 0}, {"15", 1}}, {{"15", {1, 3, "FD"}}}},
      {"adapt-b1", 'K', {{"21", 0}}, {{"21", {0, 6, "02"}}}},
      {"obd-adapt-b1", 'K', {{"29", 0}}, {{"29", {0, 0, "FE"}}}},
      {"obd-adapt-b2", 'K', {{"2A", 0}}, {{"2A", {0, 24, "03"}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Table) + " " + c.Release);
    auto sim = StartSim(c.Release);
    std::vector<std::string> before;
    for (const auto& [code, block] : c.Blocks) before.push_back(Stored(*sim, code, block));
    const TExported exported(*sim, c.Table);
    for (const auto& [code, poke] : c.Pokes)
      ASSERT_EQ(sim->Control("store " + std::string(code) + " " + std::to_string(poke.Block) + " " +
                             std::to_string(poke.Offset) + " " + poke.Hex),
                "OK\n");
    const TRun run = Trelctl(Maps(
        *sim, "import " + std::string(c.Table) + " " + exported.File.string() + " --yes --json"));
    ASSERT_EQ(run.Code, 0) << run.Err << run.Out;
    const nlohmann::json report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["written"], true);
    EXPECT_EQ(report["changes"].size(), c.Pokes.size()) << run.Out;
    for (std::size_t i = 0; i < c.Blocks.size(); ++i)
      EXPECT_EQ(Stored(*sim, c.Blocks[i].first, c.Blocks[i].second), before[i])
          << c.Blocks[i].first << " block " << c.Blocks[i].second;
    // Imported again, the file finds nothing to change and sends nothing.
    const int writes = DeviceWrites(*sim);
    const TRun again = Trelctl(
        Maps(*sim, "import " + std::string(c.Table) + " " + exported.File.string() + " --yes"));
    EXPECT_EQ(again.Code, 0) << again.Err;
    EXPECT_TRUE(Contains(again.Err, "nothing to import")) << again.Err;
    EXPECT_EQ(DeviceWrites(*sim), writes);
  }
}

TEST(TrelctlMaps, ShowLaysTheTableOutWithUnitsAndEmptyPoints) {
  auto sim = StartSim('K');
  const TRun model = Trelctl(Maps(*sim, "show model --json"));
  ASSERT_EQ(model.Code, 0) << model.Err;
  const nlohmann::json table = nlohmann::json::parse(model.Out);
  EXPECT_EQ(table["table"], "model");
  EXPECT_EQ(table["release"], "K");
  EXPECT_EQ(table["columns"], nlohmann::json({"Point", "Tb (ms)", "Tg (ms)"}));
  ASSERT_EQ(table["rows"].size(), 17u);
  EXPECT_EQ(table["rows"][0], nlohmann::json({"IdlePoint_0", "3.0", "4.0"}));
  EXPECT_EQ(table["rows"][5], nlohmann::json({"ModelPoint_3", "8.0", "9.0"}));
  EXPECT_EQ(table["rows"][9], nlohmann::json({"ModelPoint_7", "", ""}));  // empty

  const TRun map = Trelctl(Maps(*sim, "show corrs-map-b1 --json"));
  ASSERT_EQ(map.Code, 0) << map.Err;
  const nlohmann::json corrs = nlohmann::json::parse(map.Out);
  ASSERT_EQ(corrs["rows"].size(), 13u);  // the column breakpoints, then 12 rows
  EXPECT_EQ(corrs["columns"][0], "X (ms) \\ Y (r/min)");
  EXPECT_EQ(corrs["rows"][0][1], "500");
  EXPECT_EQ(corrs["rows"][0][12], "6000");
  EXPECT_EQ(corrs["rows"][3][0], "4.0");

  const TRun rpm = Trelctl(Maps(*sim, "show rpm-petrol-3000 --json"));
  ASSERT_EQ(rpm.Code, 0) << rpm.Err;
  EXPECT_EQ(nlohmann::json::parse(rpm.Out)["rows"].size(), 10u);
  EXPECT_EQ(Trelctl(Maps(*sim, "import rpm-gas-6000 g.csv")).Code, 2);  // collected: read only

  const TRun gas = Trelctl(Maps(*sim, "show gas"));
  ASSERT_EQ(gas.Code, 0) << gas.Err;
  EXPECT_TRUE(Contains(gas.Out, "LocalRpm (r/min)")) << gas.Out;
  EXPECT_EQ(DeviceWrites(*sim), 0);
}

TEST(TrelctlMaps, OneEditedCellIsTheOneChangeAndNothingIsSentUnconfirmed) {
  auto sim = StartSim('K');
  const TExported exported(*sim, "corr-rpm");
  const std::string file = exported.Write(WithLine(exported.Text, "CorrRpm_7", "CorrRpm_7,4000,6"));
  const TRun dry = Trelctl(Maps(*sim, "import corr-rpm " + file + " --dry-run --json"));
  ASSERT_EQ(dry.Code, 0) << dry.Err;
  const nlohmann::json report = nlohmann::json::parse(dry.Out);
  EXPECT_EQ(report["dry_run"], true);
  EXPECT_EQ(report["written"], false);
  ASSERT_EQ(report["changes"].size(), 1u) << dry.Out;
  const nlohmann::json& change = report["changes"][0];
  EXPECT_EQ(change["name"], "CorrRpm_7_Value");
  EXPECT_EQ(change["row"], 8);
  EXPECT_EQ(change["column"], 3);
  EXPECT_EQ(change["old"], "2");
  EXPECT_EQ(change["new"], "6");
  EXPECT_EQ(change["unit"], "%");
  const TRun text = Trelctl(Maps(*sim, "import corr-rpm " + file + " --dry-run"));
  EXPECT_EQ(text.Out, "CorrRpm_7_Value: 2 -> 6 % (row 8, column 3)\n");
  // Saved with lone CRs, as some spreadsheet programs do: the same file.
  std::string crOnly = ReadText(file);
  for (std::size_t at; (at = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(at + 1, 1);
  const TRun cr = Trelctl(Maps(*sim, "import corr-rpm " + exported.Write(crOnly) + " --dry-run"));
  EXPECT_EQ(cr.Out, text.Out) << cr.Err;

  const TRun refused = Trelctl(Maps(*sim, "import corr-rpm " + file + " --no"));
  EXPECT_EQ(refused.Code, 7) << refused.Err;
  EXPECT_EQ(DeviceWrites(*sim), 0);
}

// A file named in an older code page (Windows-1250 here): the table is
// written and the report names the file, a byte it cannot show as U+FFFD.
TEST(TrelctlMaps, AFileNameInAnOlderCodePageIsWrittenAndReported) {
  auto sim = StartSim('K');
  const TExported exported(*sim, "corr-rpm");
  const std::filesystem::path file = exported.Dir /
                                     "mapa-\xb3\xf3"
                                     "d\xbc.csv";
  WriteText(file, WithLine(exported.Text, "CorrRpm_7", "CorrRpm_7,4000,6"));
  const TRun run = Trelctl(Maps(*sim, "import corr-rpm '" + file.string() + "' --yes --json"));
  ASSERT_EQ(run.Code, 0) << run.Err << run.Out;
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  EXPECT_EQ(report["written"], true);
  EXPECT_EQ(report["file"], (exported.Dir / "mapa-\uFFFD\uFFFDd\uFFFD.csv").string());
  EXPECT_EQ(report["changes"].size(), 1u);
}

TEST(TrelctlMaps, AFileAnImportRefusesNamesItsFirstBadCellAndSendsNothing) {
  struct TCase {
    const char* What;
    const char* Table;
    std::string (*Edit)(const std::string&);
    int Row, Column;
    const char* Told;
  };
  const TCase cases[] = {
      {"a wrong header", "corr-psys",
       [](const std::string& t) { return WithLine(t, "Point", "Point,Range (psi),Value (%)"); }, 0,
       2, "Range (psi)"},
      {"a missing column", "corr-psys",
       [](const std::string& t) { return WithLine(t, "CorrPsys_3", "CorrPsys_3,0.5"); }, 4, 3,
       "2 columns"},
      {"a missing row", "corr-psys",
       [](const std::string& t) { return WithLine(t, "CorrPsys_19", ""); }, 20, 0, "19 rows"},
      {"a wrong row name", "corr-psys",
       [](const std::string& t) { return WithLine(t, "CorrPsys_2", "CorrPsys_X,0.4,60"); }, 3, 1,
       "CorrPsys_X"},
      {"a word for a number, after a good change", "corr-psys",
       [](const std::string& t) {
         return WithLine(WithLine(t, "CorrPsys_1", "CorrPsys_1,0.3,81"), "CorrPsys_5",
                         "CorrPsys_5,0.7,abc");
       },
       6, 3, "'abc' is not a number"},
      {"an empty value", "corr-psys",
       [](const std::string& t) { return WithLine(t, "CorrPsys_5", "CorrPsys_5,,23"); }, 6, 2,
       "not a number"},
      {"a value out of range", "corr-psys",
       [](const std::string& t) { return WithLine(t, "CorrPsys_3", "CorrPsys_3,0.5,470"); }, 4, 3,
       "from -128 to 127"},
      {"a value out of range in a grid", "adapt-b1",
       [](const std::string& t) { return WithLine(t, "R2", "R2,0,0,0,0,999"); }, 3, 6, "999"},
      {"row breakpoints not rising", "corrs-map-b1",
       [](const std::string& t) { return WithLine(t, "4.0", "2.0,0,0,0,0,0,0,0,0,0,0,0,0"); }, 4, 1,
       "not greater"},
      {"column breakpoints not rising", "corrs-map-b1",
       [](const std::string& t) {
         return WithLine(t, "Y (r/min)",
                         "Y (r/min),500,1000,900,2000,2500,3000,3500,4000,4500,5000,5500,6000");
       },
       1, 4, "not greater"},
      {"a model point's value out of range", "model",
       [](const std::string& t) { return WithLine(t, "ModelPoint_2", "ModelPoint_2,400,5.0"); }, 5,
       2, "from -175.23 to 175.22, not 400"},
      // The ECU looks a value up between the breakpoints around it: a table
      // whose axis would leave its range or stop rising is refused whole.
      // 26 ms would go out as the low byte of 260 steps: 0.4 ms.
      {"a row breakpoint beyond the axis", "corrs-map-b1",
       [](const std::string& t) { return WithLine(t, "22.0", "26.0,0,0,0,0,0,0,0,0,0,0,0,0"); }, 13,
       1, "26.0 lies outside the axis (0 to 25.0)"},
      {"a correction range below the one before it", "corr-rpm",
       [](const std::string& t) { return WithLine(t, "CorrRpm_5", "CorrRpm_5,2000,0"); }, 6, 2,
       "CorrRpm_5_Range = 2000 is not above the breakpoint before it (2500)"},
      {"a model point below the one before it", "model",
       [](const std::string& t) { return WithLine(t, "ModelPoint_3", "ModelPoint_3,3.0,9.0"); }, 6,
       2, "ModelPoint_3_Tb = 3.0 is not above the breakpoint before it (4)"},
  };
  auto sim = StartSim('K');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TExported exported(*sim, c.Table);
    const std::string file = exported.Write(c.Edit(exported.Text));
    const TRun run =
        Trelctl(Maps(*sim, std::string("import ") + c.Table + " " + file + " --yes --json"));
    EXPECT_EQ(run.Code, 1) << run.Err;
    const nlohmann::json report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report.value("row", -1), c.Row) << run.Out;
    EXPECT_EQ(report.value("column", -1), c.Column) << run.Out;
    EXPECT_EQ(report["reason"], "invalid-file");
    EXPECT_TRUE(Contains(run.Err, c.Told)) << run.Err;
  }
  EXPECT_EQ(DeviceWrites(*sim), 0);
}

// A breakpoint goes to the nearest step of its axis, and bank 2's axes,
// which travel as bank 1's, show bank 1's change as well.
TEST(TrelctlMaps, BreakpointsGoToTheirStepAndBothBanksShowTheirChange) {
  auto sim = StartSim('K');
  const TExported b1(*sim, "corrs-map-b1");
  const TRun rounded =
      Trelctl(Maps(*sim, "import corrs-map-b1 " +
                             b1.Write(WithLine(b1.Text, "4.0", "4.06,0,0,0,0,0,0,0,0,0,0,0,0")) +
                             " --dry-run --json"));
  ASSERT_EQ(rounded.Code, 0) << rounded.Err;
  const nlohmann::json one = nlohmann::json::parse(rounded.Out)["changes"];
  ASSERT_EQ(one.size(), 1u) << one.dump();
  EXPECT_EQ(one[0]["name"], "ConfigMapCorrsBank1LocalRangeX_2");
  EXPECT_EQ(one[0]["new"], "4.1");
  EXPECT_EQ(one[0]["unit"], "ms");

  const TExported b2(*sim, "corrs-map-b2");
  const TRun both =
      Trelctl(Maps(*sim, "import corrs-map-b2 " +
                             b2.Write(WithLine(b2.Text, "4.0", "4.5,0,0,0,0,0,0,0,0,0,0,0,0")) +
                             " --dry-run --json"));
  ASSERT_EQ(both.Code, 0) << both.Err;
  const nlohmann::json changes = nlohmann::json::parse(both.Out)["changes"];
  std::vector<std::string> names;
  for (const auto& change : changes) names.push_back(change["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"ConfigMapCorrsBank2LocalRangeX_2",
                                             "ConfigMapCorrsBank1LocalRangeX_2"}));
  EXPECT_EQ(DeviceWrites(*sim), 0);
}

// A table written in parts: when one is refused, the report names those
// that reached the ECU and, read back, what it holds.
TEST(TrelctlMaps, APartlyWrittenTableSaysWhatReachedTheEcu) {
  auto sim = StartSim('K', {}, "error@16#2");  // the second block of values refused
  const TExported exported(*sim, "corrs-map-b1");
  std::string text = WithLine(exported.Text, "4.0", "4.5,1,0,0,0,0,0,0,0,0,0,0,0");
  text = WithLine(text, "20.0", "20.0,0,0,0,0,0,0,0,0,0,0,0,2");
  const TRun run =
      Trelctl(Maps(*sim, "import corrs-map-b1 " + exported.Write(text) + " --yes --json"));
  EXPECT_EQ(run.Code, 6) << run.Err;
  const nlohmann::json report = nlohmann::json::parse(run.Out);
  EXPECT_EQ(report["written"], false);
  EXPECT_EQ(report["written_parts"], nlohmann::json({"breakpoints", "rows 1-6"}));
  ASSERT_EQ(report["changes"].size(), 3u) << run.Out;
  for (const auto& change : report["changes"])
    EXPECT_FALSE(change["read_back"].is_null()) << change.dump();
}

// A vacuum axis in 0.02 bar steps: shown with two decimals and its unit,
// so that an export imports back unchanged.
TEST(TrelctlMaps, AnAxisInFineStepsImportsBackUnchanged) {
  auto sim = StartSim('K');
  // Vacuum rows 1.00, 1.02, .. 1.22 bar over the RPM columns.
  ASSERT_EQ(sim->Control("store 12 0 0 03"), "OK\n");
  ASSERT_EQ(sim->Control("store 12 0 1 32333435363738393A3B3C3D"), "OK\n");
  const TExported exported(*sim, "corrs-map-b1");
  EXPECT_EQ(exported.Text.substr(0, exported.Text.find(',')), "X (bar) \\ Y (r/min)");
  EXPECT_TRUE(Contains(exported.Text, "\n1.02,")) << exported.Text;
  const TRun again =
      Trelctl(Maps(*sim, "import corrs-map-b1 " + exported.File.string() + " --yes"));
  EXPECT_EQ(again.Code, 0) << again.Err;
  EXPECT_TRUE(Contains(again.Err, "nothing to import")) << again.Err;
  EXPECT_EQ(DeviceWrites(*sim), 0);
}

TEST(TrelctlMaps, UsageErrorsEndWithTwo) {
  auto sim = StartSim('A');
  struct TCase {
    std::string Args;
    const char* Told;
  };
  const TCase cases[] = {
      {"maps", "show, export or import"},
      {"maps draw model --port /dev/null", "unknown maps command 'draw'"},
      {"maps show --port /dev/null", "one NAME"},
      {"maps show nosuch --port /dev/null", "unknown table 'nosuch'"},
      {"maps export model --port /dev/null", "a NAME and a FILE.csv"},
      {"maps import petrol p.csv --port /dev/null", "cannot be written"},
      {"maps show model --dry-run --port /dev/null", "does not take --dry-run"},
      {"maps show model", "--port PATH or --search"},
      {"maps show model --sections AppBasic --port /dev/null", "does not take --sections"},
      {Maps(*sim, "show corrs-map-b1"), "release B"},
      {Maps(*sim, "show obd-adapt-b2"), "release C"},
      {Maps(*sim, "show corr-tred"), "release C"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, 2) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Told)) << run.Err;
  }
  EXPECT_EQ(DeviceWrites(*sim), 0);
}

}  // namespace
}  // namespace trel::test
