// The map page's model through the application logic without a device: the
// collection window's lower speeds refused before release D with their
// warning, the fit ratio's label, the adaptation table's cell hints, when
// the auto-verification panel shows on the map, when the RPM sound is due,
// and the adaptation limit refused while the ECU is locked.

#include <gtest/gtest.h>

#include <string>

#include "LogicRig.h"
#include "app/core/ModuleSet.h"
#include "app/pages/MapPage.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"

namespace trel::test {
namespace {

struct TMapRig : TLogicRig {
  TMapRig() {
    // Every beep from the logic is counted, so refusals can be checked by the number of beeps.
    Logic->OnBeep = [this] { ++Beeps; };
  }
  TModuleTrel& Trel() { return Logic->Modules().ModuleTrel(); }
  TUIStateTrel& State() { return Trel().UIStateTrel(); }
  // The release letter is stored as its character code, then both the manager and the module are
  // marked compatible.
  void Connect(char Release) {
    Trel().DeviceInfo().AppReleaseVersion().SetIntValue(Release);
    Manager.SetDeviceCompatible(true);
    Trel().SetModuleCompatible(true);
  }
  // Returns an empty text when no box has been shown yet.
  std::string LastBox() const { return UI.Shown().empty() ? "" : UI.Shown().back().Text; }
  // Point I of Map at pressure Pcol with time Tb.
  void SetPoint(TTrelStateVar Map, std::size_t I, double Pcol, double Tb) {
    // Points are stored flat, mapFieldCount fields per point: point 2's pressure is at 2 *
    // mapFieldCount + mapLocalPcol.
    State().Var(Map, I * mapFieldCount + mapLocalPcol).SetDoubleValue(Pcol);
    State().Var(Map, I * mapFieldCount + mapTb).SetDoubleValue(Tb);
  }
  // Returns the index of the option whose value equals Value exactly, or -1 when there is none.
  static int ItemOf(const char* Variable, double Value) {
    const TOptionList* list = FindOptionList(Variable);
    for (std::size_t i = 0; i < list->Items.size(); ++i)
      if (list->Items[i].Value == Value) return static_cast<int>(i);
    return -1;
  }

  TMapPage Page{*Logic};
  int Beeps = 0;
};

TEST(MapPage, LowSpeedsOfTheCollectionWindowNeedReleaseD) {
  struct TCase {
    char Release;  // 0: off-line
    bool Minimum;
    double Rpm;
    const char* Refusal;  // empty: taken
  };
  // On release C, a minimum of 1000 and a maximum of 1500 are refused, while 1500 and 1750 are
  // taken. Release D, or running off-line, takes the low speeds too.
  const TCase cases[] = {
      {'C', true, 1000, "1000 - 1400"},
      {'C', true, 1500, ""},
      {'C', false, 1500, "1000 - 1500"},
      {'C', false, 1750, ""},
      {'D', true, 1000, ""},
      {'D', false, 1100, ""},
      {0, true, 1000, ""},
  };
  for (const TCase& c : cases) {
    TMapRig rig;
    if (c.Release) rig.Connect(c.Release);
    const char* variable = c.Minimum ? "MinRpmForMap" : "MaxRpmForMap";
    const int item = TMapRig::ItemOf(variable, c.Rpm);
    ASSERT_GE(item, 0) << variable << " " << c.Rpm;
    TVariable& stored = *rig.State().VariableByName(variable);
    // The value before the choice is kept, so a refused choice can be checked as leaving the value
    // unchanged.
    const double before = stored.DoubleValue();
    const bool taken = c.Minimum ? rig.Page.ChooseMinRpm(item) : rig.Page.ChooseMaxRpm(item);
    const std::string refusal = c.Refusal;
    const std::string label = std::string(variable) + " " + std::to_string(c.Rpm) + " at " +
                              (c.Release ? std::string(1, c.Release) : "off-line");
    EXPECT_EQ(taken, refusal.empty()) << label;
    if (refusal.empty()) {
      EXPECT_DOUBLE_EQ(stored.DoubleValue(), c.Rpm) << label;
      continue;
    }
    EXPECT_DOUBLE_EQ(stored.DoubleValue(), before) << label;
    // The warning is the refused range, a blank line and the release that allows it.
    EXPECT_EQ(rig.LastBox(), refusal + "\r\n\r\nThis option is available from version: 4.0D")
        << label;
  }
}

TEST(MapPage, TheFitRatioLabelNeedsBothMapsAndTellsTheMeanDifference) {
  struct TCase {
    int Read;
    double GasOffset;
    const char* Text;
  };
  // With the last read index at 4 the label stays empty. At 6 with identical maps it reads 100.0%
  // and 0.00. At 6 with every gas point 0.1 above, it reads 90.0% and 0.10.
  const TCase cases[] = {
      {4, 0, ""}, {6, 0, "Fit ratio = 100.0%, 0.00"}, {6, 0.1, "Fit ratio = 90.0%, 0.10"}};
  for (const TCase& c : cases) {
    TMapRig rig;
    for (std::size_t i = 0; i < 6; ++i) {
      const double p = 0.3 + 0.1 * static_cast<double>(i);
      rig.SetPoint(tvMapPetrolPoint, i, p, 2 + 3 * p);
      rig.SetPoint(tvMapGasPoint, i, p, 2 + 3 * p + c.GasOffset);
    }
    rig.State().UIVar(tuLocalLastPetrolMapPointIdx).SetIntValue(c.Read);
    rig.State().UIVar(tuLocalLastGasMapPointIdx).SetIntValue(c.Read);
    EXPECT_EQ(rig.Page.FitRatioText(), c.Text) << c.Read << " " << c.GasOffset;
  }
}

TEST(MapPage, AdaptationHintsCountTheBandsPetrolPointsByPressure) {
  TMapRig rig;
  // The 3000 band: two points at or below 0.6 bar, three above, one empty.
  const double pressures[] = {0.4, 0.6, 0.7, 0.9, 1.0};
  for (std::size_t i = 0; i < 5; ++i) rig.SetPoint(tvMapPetrolPoint3000, i, pressures[i], 3.5);
  rig.SetPoint(tvMapPetrolPoint3000, 5, 0.8, 0);
  // Cell (1,1) gives the low-pressure count and cell (4,1) the high one, each with its share.
  EXPECT_EQ(rig.Page.AdaptationHint(1, 1),
            "LOW Pcol (<= 0.6 [bar])  -  Petrol map points:  2 / 4  (50%)");
  EXPECT_EQ(rig.Page.AdaptationHint(4, 1),
            "HIGH Pcol (> 0.6 [bar])  -  Petrol map points:  3 / 6  (50%)");
  // Cell (0,0) belongs to another band, where no point was set.
  EXPECT_EQ(rig.Page.AdaptationPoints(0, 0).Count, 0) << "another band";
}

TEST(MapPage, TheAutoVerificationPanelShowsOnTheMapWhileTheCarIsOnGas) {
  struct TCase {
    int SystemState;
    bool Malfunction;
    int PanelOutputs;
    bool Shown;
  };
  // State 5 shows the panel with no outputs. State 3 shows it only with output 0x04 and no
  // malfunction. State 1 never shows it, even with 0x1E.
  const TCase cases[] = {{5, false, 0, true},     {3, false, 0x04, true}, {3, true, 0x04, false},
                         {3, false, 0x01, false}, {3, false, 0, false},   {1, false, 0x1E, false}};
  for (const TCase& c : cases) {
    TMapRig rig;
    rig.Connect('K');
    // Auto-verification is enabled and the idle point is ready in every case, so only the three
    // varied inputs decide.
    rig.State().UIVar(tuOptionAutoVerifyEnabled).SetIntValue(1);
    rig.State().Var(tvIdlePointIsReady).SetIntValue(1);
    rig.State().Var(tvRealSystemState).SetIntValue(c.SystemState);
    rig.State().Var(tvRealPanelOutputs).SetIntValue(c.PanelOutputs);
    rig.State().UIVar(tuRealMalfunction).SetIntValue(c.Malfunction ? 1 : 0);
    EXPECT_EQ(rig.Page.AutoVerifyShown(), c.Shown)
        << c.SystemState << " " << c.Malfunction << " " << c.PanelOutputs;
  }
}

TEST(MapPage, TheRpmSoundIsDueWithAWarmReducerInsideTheWindow) {
  struct TCase {
    double Tred;
    int Rpm;
    bool Due;
  };
  // The window is 1500 to 3000 rpm. At 2000 rpm a Tred of 45 is due and 39 is not. At Tred 45,
  // both 900 and 3500 rpm fall outside the window.
  const TCase cases[] = {{45, 2000, true}, {39, 2000, false}, {45, 900, false}, {45, 3500, false}};
  for (const TCase& c : cases) {
    TMapRig rig;
    rig.Connect('K');
    TDevStateTrel& device = rig.Trel().DevStateTrel();
    device.Var(tvMinRpmForMap).SetDoubleValue(1500);
    device.Var(tvMaxRpmForMap).SetDoubleValue(3000);
    device.Var(tvRealRPM).SetDoubleValue(c.Rpm);
    // The copy brings the window and the RPM into the UI state. Tred is written afterwards, so the
    // copy does not overwrite it.
    rig.State().CopyExtraFromDevState();
    rig.State().Var(tvRealTred).SetDoubleValue(c.Tred);
    EXPECT_EQ(rig.Page.SoundDue(), c.Due) << c.Tred << " " << c.Rpm;
  }
}

TEST(MapPage, TheAdaptationLimitIsRefusedWhileTheEcuIsLocked) {
  TMapRig rig;
  rig.Connect('K');
  rig.State().UIVar(tuRealDeviceIsLocked).SetIntValue(1);
  EXPECT_FALSE(rig.Page.SetAdaptationLimit(5));
  rig.State().UIVar(tuRealDeviceIsLocked).SetIntValue(0);
  // Unlocked, 200 is still refused because it does not fit in a signed byte.
  EXPECT_FALSE(rig.Page.SetAdaptationLimit(200)) << "not a signed byte";
  // Each of the two refusals beeps once.
  EXPECT_EQ(rig.Beeps, 2);
}

}  // namespace
}  // namespace trel::test
