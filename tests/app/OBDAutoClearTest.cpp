// Auto-Clear through the application logic without a device: the offered
// codes (the resources' list or the built-in one), the working selection
// and the user table it is written to, the rows both lists show, the
// dialog's availability by the host's release, and the three indicators
// with their hold and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "OBDLogicRig.h"
#include "app/pages/OBDAutoClear.h"
#include "devices/obd/OBDTroubleCode.h"

namespace trel::test {
namespace {

using TCodes = std::vector<std::uint16_t>;

// Off-line mode gives the right to change settings, and beeps are counted to check the refusals.
struct TAutoClearRig : TOBDLogicRig {
  TAutoClearRig() {
    Manager.SetOffLineMode(true);
    Logic->OnBeep = [this] { ++Beeps; };
  }
  // Reads the ten user-table entries from ovOBDACEUserTable onwards as 16-bit codes. In these
  // tests, 0 means an empty entry.
  TCodes Table() {
    TCodes table;
    for (int i = 0; i < 10; ++i)
      table.push_back(static_cast<std::uint16_t>(
          State().Var(static_cast<TOBDStateVar>(ovOBDACEUserTable + i)).IntValue()));
    return table;
  }
  TOBDAutoClear AutoClear{*Logic};
  int Beeps = 0;
};

std::uint16_t Code(const char* Text) { return EncodeOBDTroubleCodes(Text); }

// With no list file in the resources, 195 built-in codes are offered, starting with P0133 and
// ending with P30D4. Because none of them is 0, the AllowedRows indexes match the AllowedCodes
// indexes in later tests.
TEST(OBDAutoClear, OffersTheBuiltInCodesWithoutAListFile) {
  TAutoClearRig rig;
  const TCodes& allowed = rig.AutoClear.AllowedCodes();
  ASSERT_EQ(allowed.size(), 195u);
  EXPECT_EQ(allowed.front(), Code("P0133"));
  EXPECT_EQ(allowed.back(), Code("P30D4"));
  EXPECT_EQ(std::count(allowed.begin(), allowed.end(), 0), 0) << "every built-in code is valid";
}

// The list keeps one entry per line, in file order. Lines that don't encode, here "x" and the
// lower-case "p0133", stay in place as 0 and AllowedRows leaves them out. U0073 has no line in the
// descriptions file, so its description is empty.
TEST(OBDAutoClear, AListFileReplacesTheBuiltInCodesAndItsBadLinesAreNotOffered) {
  TAutoClearRig rig;
  rig.WriteDescriptions("P0420 Catalyst efficiency below threshold, bank 1\n");
  rig.WriteResource("OBD-Codes-List.lng",
                    "P0420 anything after the code\r\nx\r\np0133\r\nU0073\r\n");
  const TCodes& allowed = rig.AutoClear.AllowedCodes();
  EXPECT_EQ(allowed, (TCodes{Code("P0420"), 0, 0, Code("U0073")}));
  const std::vector<TOBDAutoClearRow> rows = rig.AutoClear.AllowedRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].CodeText, "P0420");
  EXPECT_EQ(rows[0].Description, "Catalyst efficiency below threshold, bank 1");
  EXPECT_EQ(rows[1].CodeText, "U0073");
  EXPECT_EQ(rows[1].Description, "");
}

// The table holds ten codes. The first eight go in, then allowed[0] is skipped as a duplicate and
// allowed[8] makes nine. Of three more, only allowed[9] fits, so Select returns false and beeps
// once. The table ends as the first ten allowed codes in order.
TEST(OBDAutoClear, SelectFillsTheTableAndBeepsOnceWhenFull) {
  TAutoClearRig rig;
  const TCodes& allowed = rig.AutoClear.AllowedCodes();
  const TCodes first(allowed.begin(), allowed.begin() + 8);
  ASSERT_TRUE(rig.AutoClear.Select(first));
  ASSERT_TRUE(rig.AutoClear.Select({allowed[0], allowed[8]})) << "a selected code is skipped";
  EXPECT_EQ(rig.AutoClear.Selection().size(), 9u);
  EXPECT_EQ(rig.Beeps, 0);

  // Three more codes for one free entry: the first goes in, one beep.
  EXPECT_FALSE(rig.AutoClear.Select({allowed[9], allowed[10], allowed[11]}));
  EXPECT_EQ(rig.Beeps, 1);
  const TCodes table = rig.Table();
  EXPECT_EQ(table, TCodes(allowed.begin(), allowed.begin() + 10));
  EXPECT_TRUE(rig.AutoClear.SelectionFull());
  EXPECT_FALSE(rig.AutoClear.SelectEnabled());

  // Allowed rows of selected codes are marked; nothing picked beeps.
  const std::vector<TOBDAutoClearRow> rows = rig.AutoClear.AllowedRows();
  // Row 9 is allowed[9], which made it into the table, and row 10 is allowed[10], which did not.
  EXPECT_TRUE(rows[9].Selected);
  EXPECT_FALSE(rows[10].Selected);
  EXPECT_FALSE(rig.AutoClear.Select({}));
  EXPECT_EQ(rig.Beeps, 2);
}

// Removing the middle code moves P0455 up into its place and leaves zeros after it.
TEST(OBDAutoClear, RemovingClosesUpTheTable) {
  TAutoClearRig rig;
  const TCodes three{Code("P0133"), Code("P0420"), Code("P0455")};
  ASSERT_TRUE(rig.AutoClear.Select(three));
  ASSERT_TRUE(rig.AutoClear.RemoveSelected({Code("P0420")}));
  EXPECT_EQ(rig.Table(), (TCodes{Code("P0133"), Code("P0455"), 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(rig.AutoClear.Selection(), (TCodes{Code("P0133"), Code("P0455")}));

  // The selected rows carry the client's counters by row.
  rig.Set(ovOBDACEcntUserTable, 3);
  const std::vector<TOBDAutoClearRow> rows = rig.AutoClear.SelectedRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Prefix, "[3] ");
  EXPECT_EQ(rows[1].Prefix, "[0] ");

  EXPECT_FALSE(rig.AutoClear.RemoveSelected({})) << "nothing picked";
  ASSERT_TRUE(rig.AutoClear.RemoveAll());
  EXPECT_EQ(rig.Table(), TCodes(10, 0));
  EXPECT_TRUE(rig.AutoClear.Selection().empty());
}

// The selection is read again from the table: the 0 at index 2 is skipped and P0456 follows P0455.
// The next Select appends after those three, closing the gap, so P0441 lands at index 3.
TEST(OBDAutoClear, TheSelectionFollowsATableChangedElsewhere) {
  TAutoClearRig rig;
  ASSERT_TRUE(rig.AutoClear.Select({Code("P0133"), Code("P0420")}));
  // A loaded file puts another code where P0420 was and one more at the
  // end; the replaced code must not come back with the next Select.
  rig.SetWords(ovOBDACEUserTable, {Code("P0133"), Code("P0455"), 0, Code("P0456")}, 10);
  EXPECT_EQ(rig.AutoClear.Selection(), (TCodes{Code("P0133"), Code("P0455"), Code("P0456")}));
  ASSERT_TRUE(rig.AutoClear.Select({Code("P0441")}));
  EXPECT_EQ(rig.Table(),
            (TCodes{Code("P0133"), Code("P0455"), Code("P0456"), Code("P0441"), 0, 0, 0, 0, 0, 0}));
}

// Off-line mode is turned off with no device, so both changes are refused with a beep each and the
// table stays all zero.
TEST(OBDAutoClear, NothingChangesWithoutTheRightToChangeSettings) {
  TAutoClearRig rig;
  rig.Manager.SetOffLineMode(false);  // not connected either
  EXPECT_FALSE(rig.AutoClear.Select({Code("P0133")}));
  EXPECT_FALSE(rig.AutoClear.RemoveAll());
  EXPECT_EQ(rig.Table(), TCodes(10, 0));
  EXPECT_EQ(rig.Beeps, 2);
}

// The module's clock is injected through now, and each step sets the flags, moves the clock and
// runs one update. The hold counts from the last update with flags set, not from the first update
// without them. Set at 1000 and cleared at 2000, the indicators still show at 3000 = 1000 + 2000
// ms and are gone at 3001. While held, the texts are "-----".
TEST(OBDAutoClear, IndicatorsFollowTheFlagsWithAHold) {
  TAutoClearRig rig;
  std::uint32_t now = 1000;
  rig.OBD().SetTickCount([&now] { return now; });
  const auto step = [&](int Flags, std::uint32_t At) {
    rig.Set(ovOBDAutoClrErrsFlags, Flags);
    now = At;
    rig.OBD().UpdateACEIndicatorTimersAndFlags();
  };
  const auto shown = [&rig](TOBDUIVar Indicator) {
    return rig.State().UIVar(Indicator).IntValue() != 0;
  };
  const auto text = [&rig](TOBDUIVar Indicator) {
    return rig.State().UIVar(Indicator).Formatted();
  };
  // This protocol code appears as "[31]" in every warning text below.
  rig.Set(ovOBDerrorProtocolCode, 0x31);

  // Reading and ignition errors at once: the reading error's text wins.
  step(0x18 | 0x04 | 0x01, 1000);
  EXPECT_TRUE(shown(ouOBDACEinfoWarning));
  EXPECT_EQ(text(ouOBDACEinfoWarning), "[31] Error while reading OBD trouble codes!");
  EXPECT_EQ(text(ouOBDACEinfoNotice),
            "Detected presence of OBD trouble codes which are not selected for automatic "
            "clearing.");
  EXPECT_TRUE(shown(ouOBDACEinfoInProgress));

  // The conditions went: held for 2 s with no text, then cleared.
  step(0, 2000);
  EXPECT_TRUE(shown(ouOBDACEinfoWarning));
  EXPECT_TRUE(shown(ouOBDACEinfoNotice));
  EXPECT_EQ(text(ouOBDACEinfoWarning), "-----");
  EXPECT_EQ(text(ouOBDACEinfoNotice), "-----");
  step(0, 3000);
  EXPECT_TRUE(shown(ouOBDACEinfoWarning)) << "exactly 2 s is still held";
  step(0, 3001);
  EXPECT_FALSE(shown(ouOBDACEinfoWarning));
  EXPECT_FALSE(shown(ouOBDACEinfoInProgress));

  // Each bit alone.
  step(0x08, 4000);
  EXPECT_EQ(text(ouOBDACEinfoWarning),
            "[31] Unable to automatically clear OBD trouble codes. Turn off the engine, turn on "
            "only the ignition and wait min. 5-10 seconds before restarting the engine.");
  step(0x28, 4100);
  EXPECT_EQ(text(ouOBDACEinfoWarning), "[31] Error while clearing OBD trouble codes!");
}

// Auto-clear type 1 turns on the local active flag and the petrol warning, and type 0 turns both
// off. Before Connect the state text is "-----" even for 1. After Connect, 11 shows "-----" and
// 0x81 shows "IDLE", the same as 1.
TEST(OBDAutoClear, SwitchAndStateTexts) {
  TAutoClearRig rig;
  rig.Set(ovOBDAutoClearErrorsType, 1);
  EXPECT_EQ(rig.State().GetUI<ouLocalOBDAutoClrErrsActive>().IntValue(), 1);
  EXPECT_TRUE(rig.AutoClear.PetrolWarningActive()) << "the gas ECU is not on gas";
  rig.Set(ovOBDAutoClearErrorsType, 0);
  EXPECT_EQ(rig.State().GetUI<ouLocalOBDAutoClrErrsActive>().IntValue(), 0);
  EXPECT_FALSE(rig.AutoClear.PetrolWarningActive());

  const std::pair<int, const char*> states[] = {
      {0, "UNKNOWN"},  {1, "IDLE"},      {2, "WAITING"},   {4, "READING"}, {6, "CHECKING"},
      {7, "CLEARING"}, {9, "VERIFYING"}, {10, "FINISHED"}, {11, "-----"},  {0x81, "IDLE"},
  };
  rig.Set(ovOBDAutoClearErrorsState, 1);
  EXPECT_EQ(rig.State().Var(ovOBDAutoClearErrorsState).Formatted(), "-----") << "not connected";
  rig.Connect();
  for (const auto& [value, text] : states) {
    rig.Set(ovOBDAutoClearErrorsState, value);
    EXPECT_EQ(rig.State().Var(ovOBDAutoClearErrorsState).Formatted(), text) << value;
  }
}

}  // namespace
}  // namespace trel::test
