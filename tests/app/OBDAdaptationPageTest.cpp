// The OBD adaptation page's pure parts: the acceptable trim windows from
// the settings, the tables' cell of the engine's operating point at every
// band edge, the lists it offers and the inversion panel's colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/pages/OBDAdaptationPage.h"
#include "devices/obd/DevStateOBD.h"
#include "model/DevState.h"

namespace trel {
namespace {

TEST(OBDAdaptationPageTest, TrimWindowText) {
  EXPECT_EQ(TOBDAdaptationPage::TrimWindowText("STFT [%]:", 0, 4), "STFT [%]:   -4   -:-   4");
  EXPECT_EQ(TOBDAdaptationPage::TrimWindowText("X:", -6, 4), "X:   -10   -:-   -2");
  EXPECT_EQ(TOBDAdaptationPage::TrimWindowText("X:", 3, 0), "X:   3   -:-   3");
}

struct TTrimSettings {
  int StBase, StRange, LtBaseB1, LtBaseB2, LtRange;
  TOBDTrimWindowTexts Expected;
};

// Each window takes its own base; both long-term windows share one range.
TEST(OBDAdaptationPageTest, TrimWindowsFromTheSettingsShown) {
  const TTrimSettings cases[] = {
      {0,
       4,
       0,
       0,
       4,
       {"STFT [%]:   -4   -:-   4", "LTFT B1 [%]:   -4   -:-   4", "LTFT B2 [%]:   -4   -:-   4"}},
      {-5,
       3,
       7,
       -12,
       6,
       {"STFT [%]:   -8   -:-   -2", "LTFT B1 [%]:   1   -:-   13",
        "LTFT B2 [%]:   -18   -:-   -6"}},
      {-128,
       10,
       127,
       2,
       0,
       {"STFT [%]:   -138   -:-   -118", "LTFT B1 [%]:   127   -:-   127",
        "LTFT B2 [%]:   2   -:-   2"}},
  };
  TGlobalDevState global;
  TDevStateOBD device(&global);
  TGlobalDevState uiGlobal;
  TUIStateOBD ui(&uiGlobal, device);
  for (const TTrimSettings& c : cases) {
    ui.Var(ovOBDAdaptStFtBase_EE).SetIntValue(c.StBase);
    ui.Var(ovOBDAdaptStFtRange_EE).SetIntValue(c.StRange);
    ui.Var(ovOBDAdaptLtFtBaseB1_EE).SetIntValue(c.LtBaseB1);
    ui.Var(ovOBDAdaptLtFtBaseB2_EE).SetIntValue(c.LtBaseB2);
    ui.Var(ovOBDAdaptLtFtRange_EE).SetIntValue(c.LtRange);
    EXPECT_EQ(TOBDAdaptationPage::TrimWindowTexts(ui), c.Expected) << c.Expected[0];
  }
}

struct TCellCase {
  int Rpm;
  double TbMs;
  TOBDAdaptCell Cell;
};

TEST(OBDAdaptationPageTest, OperatingPointCellAtTheBandEdges) {
  const TCellCase cases[] = {
      // Columns by revolutions; 4000..4999 is the fourth.
      {0, 1, {1, 1}},
      {2000, 1, {1, 1}},
      {2001, 1, {2, 1}},
      {2999, 1, {2, 1}},
      {3000, 1, {3, 1}},
      {3999, 1, {3, 1}},
      {4000, 1, {4, 1}},
      {4999, 1, {4, 1}},
      {5000, 1, {5, 1}},
      {9000, 1, {5, 1}},
      // Rows by whole milliseconds: 2.9 ms counts as 2.
      {800, 0.0, {1, 1}},
      {800, 2.0, {1, 1}},
      {800, 2.9, {1, 1}},
      {800, 3.0, {1, 2}},
      {800, 5.99, {1, 2}},
      {800, 6.0, {1, 3}},
      {800, 9.9, {1, 3}},
      {800, 10.0, {1, 4}},
      {800, 13.9, {1, 4}},
      {800, 14.0, {1, 5}},
      {800, 250.0, {1, 5}},
      // Both at once.
      {4500, 7.5, {4, 3}},
      // Readings that are no time at all land in the first row.
      {800, -1.0, {1, 1}},
      {800, std::nan(""), {1, 1}},
      {800, 1e12, {1, 5}},
  };
  for (const TCellCase& c : cases)
    EXPECT_EQ(TOBDAdaptationPage::OperatingPointCell(c.Rpm, c.TbMs), c.Cell)
        << c.Rpm << " r/min, " << c.TbMs << " ms";
}

TEST(OBDAdaptationPageTest, Lists) {
  const std::vector<int> rpm = TOBDAdaptationPage::MinRpmValues();
  ASSERT_EQ(rpm.size(), 16u);
  for (std::size_t i = 0; i < rpm.size(); ++i) EXPECT_EQ(rpm[i], 1000 + 100 * static_cast<int>(i));
  // The standard 1200 r/min is one of them.
  EXPECT_NE(std::find(rpm.begin(), rpm.end(), 1200), rpm.end());

  const std::vector<int> temperatures = TOBDAdaptationPage::MinReducerTemperatureValues();
  ASSERT_EQ(temperatures.size(), 12u);
  for (std::size_t i = 0; i < temperatures.size(); ++i)
    EXPECT_EQ(temperatures[i], 15 + 5 * static_cast<int>(i));
  EXPECT_NE(std::find(temperatures.begin(), temperatures.end(), 50), temperatures.end());

  const std::vector<TOBDAdaptListItem> types = {{1, "based on RPM and Tb"}, {2, "based on RPM"}};
  EXPECT_EQ(TOBDAdaptationPage::AdaptationTypes(), types);
}

TEST(OBDAdaptationPageTest, InversionPanelIsRedOnlyWhileSet) {
  EXPECT_EQ(TOBDAdaptationPage::InversionPanelColour(true), TColor{0xFF0000});
  EXPECT_EQ(TOBDAdaptationPage::InversionPanelColour(false), std::nullopt);
}

}  // namespace
}  // namespace trel
