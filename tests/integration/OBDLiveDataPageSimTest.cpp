// The OBD live-data page through the application logic with the simulated
// client behind it: "Read from OBD" written to the client at once, locked
// for the readings the adaptation needs while it runs, refused without a
// device; the extra reading's release gate on each host; the settings
// buttons over the allow masks and the settings.

#include <gtest/gtest.h>

#include <string>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/OBDLiveDataPage.h"
#include "devices/obd/ModuleOBD.h"

namespace trel::test {
namespace {

class TQuietUI : public IUserInterface {
 public:
  TModalResult ShowMessageBox(const TMessageBoxRequest& Request) override {
    return Request.Buttons == TMsgDlgButtons::mbOK ? mrOk : Request.DefaultButton;
  }
  std::optional<std::string> ShowInputBox(const TInputBoxRequest&) override { return std::nullopt; }
};

struct TPageRig {
  TPageRig() { ShortTimeouts(Manager); }
  void Connect(sim::TSimulator& Sim, bool AdapterOnly = false) {
    if (AdapterOnly) Logic.Modules().SetAdapterStandalone(true);
    Logic.InitPort(Sim.PortPath(), true, true);
  }
  TModuleOBD& OBD() { return Logic.Modules().ModuleOBD(); }
  int DeviceAllows(TOBDStateVar Byte) { return OBD().DevStateOBD().Var(Byte).IntValue(); }

  TTempDir dir;
  TAppFolderRoots roots = ProgramRootsIn(dir.Path());
  TQuietUI UI;
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
  TOBDLiveDataPage Page{Logic};
};

constexpr std::uint8_t kCoolant = 0x05, kRpm = 0x0C, kShortTrimB1 = 0x06;

TEST(OBDLiveDataPage, ReadFromOBDGoesToTheClientAtOnce) {
  auto sim = StartLine("ecu", 'K', true);
  TPageRig rig;
  rig.Connect(*sim);
  ASSERT_TRUE(rig.OBD().ModuleCompatible());
  // The standard masks ask for RPM, not for the coolant temperature.
  EXPECT_TRUE(rig.Page.ReadFromOBD(kRpm));
  EXPECT_FALSE(rig.Page.ReadFromOBD(kCoolant));
  ASSERT_TRUE(rig.Page.SetReadFromOBD(kCoolant, true));
  EXPECT_TRUE(rig.Page.ReadFromOBD(kCoolant));
  EXPECT_EQ(rig.DeviceAllows(ovOBDAllows01to08), 0x27 | 0x08) << "the client holds it";
  EXPECT_FALSE(rig.Logic.UIState().Modified()) << "nothing left unsent";
  ASSERT_TRUE(rig.Page.SetReadFromOBD(kRpm, false));
  EXPECT_EQ(rig.DeviceAllows(ovOBDAllows09to10), 0xB0 & ~0x10);

  // While the adaptation runs, the readings it needs keep their boxes.
  TUIStateOBD& ui = rig.OBD().UIStateOBD();
  ui.GetUI<ouOBDConfig_1_EE_isAdaptationEnabled>().SetIntValue(1);
  ASSERT_TRUE(rig.Page.SettingsAction(sbWrite, true));
  EXPECT_FALSE(rig.Page.CanChangeReadFromOBD(kShortTrimB1));
  EXPECT_FALSE(rig.Page.SetReadFromOBD(kShortTrimB1, false));
  EXPECT_TRUE(rig.Page.ReadFromOBD(kShortTrimB1));
  EXPECT_TRUE(rig.Page.CanChangeReadFromOBD(kCoolant));

  // Standard brings the standard masks back on screen; Write sends them.
  ASSERT_TRUE(rig.Page.SettingsAction(sbStandard, true));
  EXPECT_EQ(ui.Var(ovOBDAllows01to08).IntValue(), 0x27);
  EXPECT_EQ(ui.Var(ovOBDConfig_1_EE).IntValue(), 8);
  ASSERT_TRUE(rig.Page.SettingsAction(sbWrite, true));
  EXPECT_EQ(rig.DeviceAllows(ovOBDAllows01to08), 0x27);
  ASSERT_TRUE(rig.Page.SettingsAction(sbRead, true));
  rig.Manager.Shutdown();
}

TEST(OBDLiveDataPage, NothingChangesWithoutAClient) {
  auto sim = StartSim('K');  // a gas ECU without the client
  TPageRig rig;
  rig.Connect(*sim);
  EXPECT_FALSE(rig.OBD().ModuleCompatible());
  EXPECT_FALSE(rig.Page.CanChangeReadFromOBD(kCoolant));
  EXPECT_FALSE(rig.Page.SetReadFromOBD(kCoolant, true));
  EXPECT_FALSE(rig.Page.ReadFromOBD(kCoolant));
  EXPECT_FALSE(rig.Page.SettingsAction(sbRead, false));
  EXPECT_FALSE(rig.Page.SettingsAction(sbWrite, false));
  EXPECT_FALSE(rig.Page.ReadFromOBD(0)) << "PID 0 has no bit";
  EXPECT_FALSE(rig.Page.ReadFromOBD(0x61));
  rig.Manager.Shutdown();
}

TEST(OBDLiveDataPage, TheExtraReadingComesWithTheExtendedReadings) {
  struct TCase {
    const char* Devices;
    bool EcuObd, AdapterOnly;
    sim::TRelease Ecu, Adapter;
    bool Enabled;
    const char* Hint;
  };
  const TCase cases[] = {
      {"ecu", true, false, 'C', 'C', false, "Available from version: 4.0D"},
      {"ecu", true, false, 'D', 'C', true, ""},
      {"adapter", false, true, 'K', 'A', false, "Available from version: 2.0B"},
      {"ecu,adapter", false, false, 'K', 'B', true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Devices) + " " + c.Ecu + "/" + c.Adapter);
    auto sim = StartLine(c.Devices, c.Ecu, c.EcuObd, c.Adapter);
    TPageRig rig;
    rig.Connect(*sim, c.AdapterOnly);
    ASSERT_TRUE(rig.OBD().ModuleCompatible());
    const TReleaseGate gate = rig.Page.ExtraLiveDataGate();
    EXPECT_EQ(gate.Enabled, c.Enabled);
    EXPECT_EQ(gate.Hint, c.Hint);
    rig.Manager.Shutdown();
  }
}

TEST(OBDLiveDataPage, EitherUegoCaptionTogglesCurrentsAndVoltages) {
  TPageRig rig;
  TVariable& type = rig.OBD().UIStateOBD().UIVar(ouOBDUegoType);
  EXPECT_EQ(type.IntValue(), 0);
  rig.Page.ToggleUegoType();
  EXPECT_EQ(type.IntValue(), 1);
  rig.Page.ToggleUegoType();
  EXPECT_EQ(type.IntValue(), 0);
}

}  // namespace
}  // namespace trel::test
