// The workshop page's model through the application logic without a
// device: the changes list read backwards through the ECU's ring from its
// newest entry (and as stored when the index is outside the ring, as an
// erased memory holds, or before release B), blank rows for entries never
// written, this PC's rows marked, the release gates, and "Set" refused
// without an authorised device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogicRig.h"
#include "app/core/ModuleSet.h"
#include "app/pages/WorkshopPage.h"
#include "devices/gas_ecu/ChangeHistory.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

struct TWorkshopRig : TLogicRig {
  TWorkshopPage Page{*Logic};
  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }
  TVariable& Device(TTrelStateVar V, std::size_t Element = 0) {
    return Trel().DevStateTrel().Var(V, Element);
  }
  void Connect(char Release) {
    Trel().DeviceInfo().AppReleaseVersion().SetIntValue(Release);
    Trel().SetModuleCompatible(true);
    Manager.SetDeviceCompatible(true);
  }
  // Entry e was written at time stamp 1000 + e by PC 0x1000 + e.
  void FillRing() {
    for (std::size_t e = 0; e < kChangeEntries; ++e) {
      Device(tvLastChangesPCtimeAndDate, e).SetIntValue(static_cast<std::int32_t>(1000 + e));
      Device(tvLastChangesPCcomputerCode, e).SetIntValue(static_cast<std::int32_t>(0x1000 + e));
    }
  }
  // The entries in the order shown, by their PC codes' last digit.
  std::string Order() {
    std::string order;
    for (const TWorkshopPage::TChangeRow& row : Page.Changes()) order += row.Code.back();
    return order;
  }
};

TEST(WorkshopPage, TheChangesListGoesBackwardsFromTheNewestEntry) {
  struct TCase {
    char Release;
    int Newest;
    const char* Order;
  };
  const TCase cases[] = {
      {'K', 1, "10432"},   {'K', 0, "04321"},
      {'K', 4, "43210"},   {'K', 7, "01234"},  // an erased memory: the entries as stored
      {'K', 255, "01234"}, {'A', 3, "01234"},  // before release B the ECU keeps no index
  };
  for (const TCase& c : cases) {
    TWorkshopRig rig;
    rig.Connect(c.Release);
    rig.FillRing();
    rig.Device(tvLastModificationIdx).SetIntValue(c.Newest);
    EXPECT_EQ(rig.Order(), c.Order) << c.Release << " newest " << c.Newest;
  }
}

TEST(WorkshopPage, EntriesNeverWrittenAreBlankAndThisComputersAreMarked) {
  TWorkshopRig rig;
  rig.Connect('K');
  rig.FillRing();
  rig.Device(tvLastModificationIdx).SetIntValue(2);
  rig.Device(tvLastChangesPCtimeAndDate, 0).SetIntValue(0);
  const auto mine = static_cast<std::int32_t>(rig.Common->GetSystemVolumeSerialNumber());
  rig.Device(tvLastChangesPCcomputerCode, 1).SetIntValue(mine);
  const std::vector<TWorkshopPage::TChangeRow> rows = rig.Page.Changes();
  ASSERT_EQ(rows.size(), 5u);
  // Rows: entries 2, 1, 0, 4, 3.
  EXPECT_FALSE(rows[0].ThisComputer);
  EXPECT_TRUE(rows[1].ThisComputer);
  EXPECT_EQ(rows[1].Code, rig.Page.ThisComputerCode());
  EXPECT_EQ(rows[2].Date, "");
  EXPECT_EQ(rows[2].Code, "");
  EXPECT_FALSE(rows[2].ThisComputer);
  EXPECT_NE(rows[3].Date, "");
}

TEST(WorkshopPage, TheListNeedsReleaseBAndTheGasBlockReleaseH) {
  struct TCase {
    char Release;  // 0: off-line
    bool Changes, Block;
  };
  const TCase cases[] = {{'A', false, false},
                         {'B', true, false},
                         {'G', true, false},
                         {'H', true, true},
                         {0, true, true}};
  for (const TCase& c : cases) {
    TWorkshopRig rig;
    if (c.Release) rig.Connect(c.Release);
    EXPECT_EQ(rig.Page.ChangesGate().Enabled, c.Changes) << c.Release;
    EXPECT_EQ(rig.Page.BlockWorkOnGasGate().Enabled, c.Block) << c.Release;
    if (!c.Block) {
      EXPECT_EQ(rig.Page.BlockWorkOnGasGate().Hint, "Available from version: 4.0H") << c.Release;
    }
  }
}

TEST(WorkshopPage, SetAndTheSettingsButtonsNeedAnAuthorisedDeviceOfReleaseB) {
  TWorkshopRig rig;
  int beeps = 0;
  rig.Logic->OnBeep = [&beeps] { ++beeps; };
  EXPECT_FALSE(rig.Page.SetNextInspection());
  EXPECT_EQ(beeps, 1);
  EXPECT_TRUE(rig.UI.Shown().empty()) << "no question without a device";
  EXPECT_FALSE(rig.Page.SettingsAction(sbRead, false));
  EXPECT_FALSE(rig.Page.SettingsAction(sbStandard, false));
}

TEST(WorkshopPage, TheListsOfferTheInspectionSteps) {
  EXPECT_EQ(TWorkshopPage::RatioItems().front(), "20");
  EXPECT_EQ(TWorkshopPage::RatioItems().back(), "100");
  EXPECT_EQ(TWorkshopPage::RatioItems().size(), 17u);
  const std::vector<std::string> distances = TWorkshopPage::DistanceItems();
  EXPECT_EQ(distances.front(), "Disabled");
  EXPECT_EQ(TWorkshopPage::DistanceValues().front(), kInspectionDisabled);
  EXPECT_EQ(distances[1], "1000");
  EXPECT_EQ(distances.back(), "30000");
  EXPECT_EQ(distances.size(), 15u);
}

}  // namespace
}  // namespace trel::test
