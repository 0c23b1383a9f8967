// Every device table and block layout of the program, walked row by row:
// what a device state would refuse to build or would lose, and layouts that
// place a value where another lies or where its variable does not exist.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "devices/BlockLayout.h"
#include "devices/DeviceInfo.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelLayouts.h"
#include "devices/gas_ecu/TrelTableLayouts.h"

namespace trel {
namespace {

// Pairs a label, shown in failure traces, with a descriptor table, so one loop can run
// CheckDescriptors over each table in turn.
struct TTable {
  const char* Label;
  std::span<const TVariableDescriptor> Rows;
};

// Ties a block layout to the descriptor rows its positions refer to; CheckLayout checks the layout
// against exactly these rows.
struct TLayout {
  const char* Label;
  TBlockLayout Layout;
  std::span<const TVariableDescriptor> Rows;
};

// Only tables listed here are walked by EveryRowOfEveryTableHolds; a table left out is never
// checked row by row.
const TTable kTables[] = {
    {"gas ECU state", kTrelStateVars},
    {"gas ECU user-interface additions", kTrelUIVars},
    {"identity record", kDeviceInfoVars},
};

// All of these layouts refer into kTrelStateVars, so each entry passes that table as its Rows; a
// layout is only checked against the rows named in its entry.
const TLayout kLayouts[] = {
    {"gas ECU test answer", kTrelTestLayout, kTrelStateVars},
    {"gas ECU information answer", kTrelInfoLayout, kTrelStateVars},
    {"gas ECU session constants", kTrelSessionLayout, kTrelStateVars},
    {"gas ECU diagnostic parameters", kTrelDiagnosticLayout, kTrelStateVars},
    {"gas ECU change history", kTrelChangesLayout, kTrelStateVars},
    {"gas ECU converter counts", kTrelAtdLayout, kTrelStateVars},
    {"gas ECU gas-injector test", kTrelGasInjTestLayout, kTrelStateVars},
    {"gas ECU RGB panel", kTrelRgbPanelLayout, kTrelStateVars},
    {"gas ECU test state", kTrelTestStateLayout, kTrelStateVars},
    {"gas ECU panel information", kTrelPanelInfoLayout, kTrelStateVars},
    {"gas ECU error records (read)", kTrelEepromReadLayout, kTrelStateVars},
    {"gas ECU error settings (write)", kTrelEepromWriteLayout, kTrelStateVars},
    {"gas ECU freeze frames", kTrelFreezeFrameLayout, kTrelStateVars},
    {"gas ECU readings", kTrelReadingsLayout, kTrelStateVars},
    {"gas ECU configuration (read)", kTrelConfigurationLayout, kTrelStateVars},
    {"gas ECU configuration (write)", kTrelConfigurationWriteLayout, kTrelStateVars},
    {"gas ECU calibration parameters (read)", kTrelCalibrationLayout, kTrelStateVars},
    {"gas ECU calibration parameters (write)", kTrelCalibrationWriteLayout, kTrelStateVars},
    {"gas ECU model", kTrelModelLayout, kTrelStateVars},
    {"gas ECU corrections-map ranges, bank 1", kTrelMapCorrsRangesB1Layout, kTrelStateVars},
    {"gas ECU corrections-map ranges, bank 2", kTrelMapCorrsRangesB2Layout, kTrelStateVars},
    {"gas ECU map adaptation", kTrelAdaptCorrsB1Layout, kTrelStateVars},
    {"gas ECU OBD adaptation, bank 1", kTrelOBDAdaptTableB1Layout, kTrelStateVars},
    {"gas ECU OBD adaptation, bank 2", kTrelOBDAdaptTableB2Layout, kTrelStateVars},
};

// The tables sent block by block, every block.
TEST(DeviceTablesTest, EveryBlockOfTheCalibrationTablesFitsTheState) {
  // Tables sent in several blocks come as spans of layouts, one per block, and each block is
  // checked alone against the state's rows.
  const struct {
    const char* Label;
    std::span<const TBlockLayout> Blocks;
  } tables[] = {
      {"petrol map", kTrelMapPetrolLayouts},
      {"gas map", kTrelMapGasLayouts},
      {"petrol RPM maps", kTrelRpmMapPetrolLayouts},
      {"gas RPM maps", kTrelRpmMapGasLayouts},
      {"corrections", kTrelCorrectionLayouts},
      {"corrections map, bank 1", kTrelMapCorrsValuesB1Layouts},
      {"corrections map, bank 2", kTrelMapCorrsValuesB2Layouts},
  };
  for (const auto& t : tables) {
    for (std::size_t b = 0; b < t.Blocks.size(); ++b) {
      // The trace names table and block, e.g. "gas map block 2", because the expectation below
      // does not name the block.
      SCOPED_TRACE(std::string(t.Label) + " block " + std::to_string(b));
      // CheckLayout returns problem texts; comparing with an empty vector makes a failure print
      // every problem rather than a count.
      EXPECT_EQ(CheckLayout(t.Blocks[b], kTrelStateVars), std::vector<std::string>{});
    }
  }
}

TEST(DeviceTablesTest, EveryRowOfEveryTableHolds) {
  // Each table is checked on its own, with its label in the trace, so one bad table does not hide
  // the others.
  for (const TTable& t : kTables) {
    SCOPED_TRACE(t.Label);
    EXPECT_EQ(CheckDescriptors(t.Rows), std::vector<std::string>{});
  }
}

TEST(DeviceTablesTest, EveryLayoutFitsItsTable) {
  for (const TLayout& l : kLayouts) {
    SCOPED_TRACE(l.Label);
    EXPECT_EQ(CheckLayout(l.Layout, l.Rows), std::vector<std::string>{});
  }
}

TEST(DeviceTablesTest, GasEcuStateHandsOutItsVariablesAsTheirRowsBuiltThem) {
  // A default-built TGlobalDevState is enough as the parent for the gas ECU state to build its
  // variables.
  TGlobalDevState parent;
  TDevStateTrel state(&parent);
  // Exactly one variable per enumerator, so every index below maps onto a TTrelStateVar value.
  ASSERT_EQ(state.VariableCount(), static_cast<int>(tvTrelStateVarCount));
  for (std::size_t i = 0; i < tvTrelStateVarCount; ++i) {
    // Access by index and by enumerator must give the same object, and its name must be row i's
    // bare name, which ties the enumerator order to the table order.
    EXPECT_EQ(state.Variables(static_cast<int>(i)), &state.Var(static_cast<TTrelStateVar>(i)));
    EXPECT_EQ(state.Var(static_cast<TTrelStateVar>(i)).Name(),
              DescriptorBareName(kTrelStateVars[i]));
  }
  // Get<> yields the variable's concrete type at compile time; the build fails if the row's type
  // is changed.
  static_assert(std::is_same_v<decltype(state.Get<tvTestAppReleaseVersion>()), TByteVariable&>);
  EXPECT_EQ(state.Var(tvTestAppProductFamilyName).MinimumVersion(), "B");
  const std::uint8_t release[] = {'K'};
  // One raw byte is stored with the second argument false; Formatted then applies the row's text
  // rule, so 'K' must read back as "K".
  state.Var(tvTestAppReleaseVersion).SetRawData(release, false);
  EXPECT_EQ(state.Var(tvTestAppReleaseVersion).Formatted(), "K") << "its row's text rule";
  // As<> checks the requested type against the variable's real one and throws EVariableError when
  // they differ, as for tvAppDeviceType here.
  EXPECT_THROW(state.Vars().As<TWordVariable>(tvAppDeviceType), EVariableError);
}

}  // namespace
}  // namespace trel
