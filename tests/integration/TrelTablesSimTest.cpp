// Every calibration table the program writes comes back byte for byte
// when it is read again, for the releases that changed the tables.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "SimRig.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/BoolVariable.h"
#include "model/Variable.h"

namespace trel::test {
namespace {

// One table under test: the sections its variables belong to, the first release letter that has
// it, and the module calls that write it and read it back.
struct TTable {
  const char* Name;
  TSectionNames Sections;
  char Since;
  std::function<bool(TModuleTrel&)> Write, Read;
};

// The variables of the table that travel to the ECU for this release.
std::vector<TVariable*> TableVariables(TModuleTrel& Trel, const TTable& Table, char Release) {
  // The result keeps every writable variable of the table's sections that exists in this release,
  // in the order the UI state lists them.
  std::vector<TVariable*> vars;
  for (TVariable* v : Trel.UIStateTrel()) {
    const auto section = SectionFromName(v->Section());
    if (!section || !Table.Sections.Contains(*section) || v->ReadOnly()) continue;
    // A one-letter minimum version is compared with the release letter as a char, so 'C' drops a
    // variable on releases 'A' and 'B'. Other lengths are not filtered here.
    if (v->MinimumVersion().size() == 1 && Release < v->MinimumVersion()[0]) continue;
    // The last point's range is the program's own; it is never sent.
    if (v->Name().ends_with("_19_Range")) continue;
    vars.push_back(v);
  }
  return vars;
}

// Toggles the lowest bit of each variable's last byte. Every value then differs from what it held,
// and a second call restores it.
void FlipLowestBits(const std::vector<TVariable*>& Vars) {
  for (TVariable* v : Vars) {
    TRawData bytes(v->RawData().begin(), v->RawData().end());
    bytes.back() ^= 0x01;
    v->SetRawData(bytes, true);
  }
}

TEST(TrelTablesSim, EveryTableWrittenIsReadBackByteForByte) {
  const TTable tables[] = {
      {"model", {snAppModel}, 'A', &TModuleTrel::WriteModel, &TModuleTrel::ReadModel},
      {"linear corrections",
       {snAppCorrPsys, snAppCorrTgas, snAppCorrRpm, snAppCorrPcol, snAppCorrTred},
       'A',
       &TModuleTrel::WriteCorrections,
       &TModuleTrel::ReadCorrections},
      {"map adaptation",
       {snAppAdaptCorrsB1},
       'A',
       &TModuleTrel::WriteAdaptCorrsB1,
       &TModuleTrel::ReadAdaptCorrsB1},
      {"corrections map, bank 1",
       {snAppMapCorrsValuesB1},
       'B',
       &TModuleTrel::WriteMapCorrsValuesB1,
       &TModuleTrel::ReadMapCorrsValuesB1},
      {"corrections map, bank 2",
       {snAppMapCorrsValuesB2},
       'B',
       &TModuleTrel::WriteMapCorrsValuesB2,
       &TModuleTrel::ReadMapCorrsValuesB2},
      {"OBD adaptation, bank 1",
       {snAppOBDAdaptTableB1},
       'C',
       &TModuleTrel::WriteOBDAdaptTableB1,
       &TModuleTrel::ReadOBDAdaptTableB1},
      {"OBD adaptation, bank 2",
       {snAppOBDAdaptTableB2},
       'C',
       &TModuleTrel::WriteOBDAdaptTableB2,
       &TModuleTrel::ReadOBDAdaptTableB2},
  };
  // Each release gets its own simulator and rig, so no table state carries over from one release
  // to the next.
  for (const char release : {'A', 'B', 'C', 'K'}) {
    auto sim = StartSim(release);
    TRig rig;
    rig.Manager.InitPort(sim->PortPath(), true, true);
    ASSERT_TRUE(rig.Manager.DeviceCompatible()) << release;
    TModuleTrel& trel = rig.Set.ModuleTrel();
    // The whole write-then-read sequence of a release runs with the manager's atomic section held.
    const std::lock_guard lock(rig.Manager.AtomicSection());
    for (const TTable& table : tables) {
      // Tables newer than the release are skipped. Letters compare by code, so 'K' has every table
      // and 'A' has only the first three.
      if (release < table.Since) continue;
      SCOPED_TRACE(std::string(1, release) + " " + table.Name);
      const std::vector<TVariable*> vars = TableVariables(trel, table, release);
      // An empty list would let the round trip pass without comparing anything.
      ASSERT_FALSE(vars.empty());
      // Flipping before the write makes the written bytes differ from what the simulator held at
      // start, so an unchanged unit cannot pass.
      FlipLowestBits(vars);
      std::map<TVariable*, TRawData> written;
      for (TVariable* v : vars) written[v] = TRawData(v->RawData().begin(), v->RawData().end());
      ASSERT_TRUE(table.Write(trel));
      // Flipping again leaves every variable different from what was written, so only the read can
      // make them match.
      FlipLowestBits(vars);  // what the read must replace
      ASSERT_TRUE(table.Read(trel));
      int differing = 0;
      for (TVariable* v : vars)
        if (TRawData(v->RawData().begin(), v->RawData().end()) != written[v] && ++differing < 5)
          ADD_FAILURE() << v->Name() << " did not come back";
      EXPECT_EQ(differing, 0);
    }
  }
}

}  // namespace
}  // namespace trel::test
