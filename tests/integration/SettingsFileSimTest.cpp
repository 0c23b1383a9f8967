// Settings files through the application logic with the simulator behind
// it: a save and a load give every byte back, the header checks and the
// questions around a load, and files that are no settings files.

#include <gtest/gtest.h>

#include <fstream>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/files/SettingsFile.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/BoolVariable.h"
#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel::test {
namespace {

// Answers every box by a rule of the test and keeps the texts shown.
class TScriptedUI : public IUserInterface {
 public:
  // Optional rule for answering boxes; while it is empty, OK-only boxes get mrOk and all others
  // their default button.
  std::function<TModalResult(const TMessageBoxRequest&)> Answer;
  std::vector<std::string> Texts;
  // Records the text before answering, so Shown also sees boxes whose answer came from Answer.
  TModalResult ShowMessageBox(const TMessageBoxRequest& Request) override {
    Texts.push_back(Request.Text);
    if (Answer) return Answer(Request);
    return Request.Buttons == TMsgDlgButtons::mbOK ? mrOk : Request.DefaultButton;
  }
  // Input boxes always get no text back.
  std::optional<std::string> ShowInputBox(const TInputBoxRequest&) override { return std::nullopt; }
  // Substring match over every text recorded since the rig was made or Texts was last cleared.
  bool Shown(std::string_view Part) const {
    return std::any_of(Texts.begin(), Texts.end(),
                       [&](const std::string& t) { return t.find(Part) != std::string::npos; });
  }
};

// Members are built in declaration order, and each depends on the ones before it: dir before
// roots, then UI, Shell and roots before Common, then Manager and Common before Logic.
struct TConfigRig {
  TConfigRig() {
    ShortTimeouts(Manager);
    // Saved files carry this version info in their Info section: the off-line save test expects
    // the Device value to begin with the FileDescription, and the newer-program header case has to
    // outrank this FileVersion.
    TVersionInfo version;
    version.FileDescription = "VESK Workshop";
    version.ProductName = "Trel Workshop";
    version.FileVersion = "1.0.0.0";
    version.InternalName = "20261201";
    Common.SetVersionInfo(version);
  }
  // An ASSERT in a void helper returns only from the helper, so the calling test keeps running
  // after a failed compatibility check.
  void Connect(sim::TSimulator& Sim) {
    Logic.InitPort(Sim.PortPath(), true, true);
    ASSERT_TRUE(Manager.DeviceCompatible());
  }
  // Binary mode keeps "\r\n" and NUL bytes exactly as given; the temporary stream is flushed and
  // closed at the end of the statement.
  std::filesystem::path Write(const std::string& Name, const std::string& Text) const {
    const std::filesystem::path file = dir / Name;
    std::ofstream(file, std::ios::binary) << Text;
    return file;
  }
  // A full load of every section with every option, checked against the connected releases; in the
  // header tests a declined device write also gives false.
  bool Load(const std::filesystem::path& File, TDataTransferOptions Options = {dtoAllOptions}) {
    return Logic.LoadConfig(File, Logic.ConfigSections(true), Options, Logic.ReleaseVersions());
  }
  TVariable& Var(std::string_view Name) const { return *Logic.UIState().VariableByName(Name); }
  // Yes to the question a file without some sections asks before a full
  // load; every other question keeps its default answer.
  void AcceptMissingSections() {
    UI.Answer = [](const TMessageBoxRequest& Request) {
      // Only a box whose text starts with this question gets Yes.
      if (Request.Text.starts_with("The file holds no settings for:")) return mrYes;
      return Request.Buttons == TMsgDlgButtons::mbOK ? mrOk : Request.DefaultButton;
    };
  }

  TTempDir dir;
  TAppFolderRoots roots = ProgramRootsIn(dir.Path());
  TScriptedUI UI;
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
};

// Two uppercase hex digits per byte, e.g. {0x0A, 0xFF} gives "0AFF".
std::string Hex(const TRawData& Bytes) {
  std::string text;
  for (const std::uint8_t b : Bytes) text += FormatPlain("%.2X", b);
  return text;
}

// The raw bytes of every setting a file of this firmware holds, by name.
std::map<std::string, TRawData> SettingsBytes(TLogic& Logic) {
  std::map<std::string, TRawData> bytes;
  const TSectionNames sections = Logic.ConfigSections(false);
  // The first entry of the release list is taken as this firmware's release.
  const std::string release = Logic.ReleaseVersions()[0];
  for (const TVariable* v : Logic.UIState()) {
    const auto section = SectionFromName(v->Section());
    // A one-letter minimum is compared as a string with the release: with minimum "L" and release
    // "K", "K" < "L", so the setting is skipped. Minimums of other lengths are not filtered here.
    if (v->MinimumVersion().size() == 1 && release < v->MinimumVersion()) continue;
    // Kept only when the variable can be set from a file and its section is among those a file of
    // this firmware holds.
    if (SettableFromFile(*v) && section && sections.Contains(*section))
      bytes[v->Name()] = TRawData(v->RawData().begin(), v->RawData().end());
  }
  return bytes;
}

TEST(SettingsFileSim, ASavedFileGivesEveryByteBack) {
  // The round trip is run once for each of three simulator releases.
  for (const sim::TRelease release : {'A', 'E', 'K'}) {
    SCOPED_TRACE(release);
    auto sim = StartSim(release);
    TConfigRig rig;
    rig.Connect(*sim);
    const auto saved = SettingsBytes(rig.Logic);
    // Requiring more than 100 settings keeps an empty or near-empty map from passing trivially.
    ASSERT_GT(saved.size(), 100u);
    const std::filesystem::path file = rig.dir / "car.xsf";
    // Saved before anything changes, so the file holds the original bytes.
    rig.Logic.SaveConfig(file, rig.Logic.ConfigSections(false), rig.Logic.ReleaseVersions());

    // Every setting changed on the device: the lowest bit of each.
    {
      // The UI variables are changed and written under the manager's atomic section.
      const std::lock_guard lock(rig.Manager.AtomicSection());
      for (const auto& [name, bytes] : saved) {
        TVariable& v = rig.Var(name);
        // Flags that report a Source keep their value, so their compared bytes are never altered.
        if (auto* flag = dynamic_cast<TBoolVariable*>(&v); flag && flag->Source()) continue;
        // The breakpoints in axis units are the program's, worked out from
        // the steps the ECU holds.
        if (name.find("LocalRange") != std::string::npos) continue;
        TRawData changed = bytes;
        // Flips the lowest bit of the last byte, e.g. 0x04 becomes 0x05 and 0x01 becomes 0x00, so
        // every setting kept here differs from the file.
        changed.back() ^= 0x01;
        v.SetRawData(changed, false);
      }
      // Copying to the device state and writing all parameters puts the changed bytes on the
      // simulator, so the load has to restore each one.
      rig.Logic.UIState().CopyToDevState(vcopyWriteOnly);
      rig.Manager.WriteAllParameters({dtoAllOptions});
    }
    // On failure, prints every box text shown during the load.
    ASSERT_TRUE(rig.Load(file)) << ::testing::PrintToString(rig.UI.Texts);
    // What the device holds now, read back.
    {
      const std::lock_guard lock(rig.Manager.AtomicSection());
      // Reads the device back, so the comparison reflects what the simulator holds rather than the
      // UI values the load left.
      rig.Manager.ReadInitParameters();
    }
    rig.Logic.ForceRefreshUI();
    int differing = 0;
    // Every difference is counted, but only the first nine are reported one by one: differing
    // reaches 10 on the tenth. at() throws std::out_of_range for a name that was not saved.
    for (const auto& [name, bytes] : SettingsBytes(rig.Logic))
      if (saved.at(name) != bytes && ++differing < 10)
        ADD_FAILURE() << name << " was " << Hex(saved.at(name)) << ", is " << Hex(bytes);
    EXPECT_EQ(differing, 0);
  }
}

TEST(SettingsFileSim, HeaderProblemsAreToldAndNothingReachesTheDevice) {
  struct TCase {
    const char* Name;
    const char* Info;
    bool Loads;
    const char* Told;
  };
  const TCase cases[] = {
      {"no product, no device", "", false, "Missing product and device info."},
      {"two-word device", "Device=VESK 4.4K\r\nProduct=Trel Workshop\r\n", false,
       "Incorrect device info."},
      {"save date only", "SaveDate=2020-01-01\r\n", true,
       "Found configuration file for unknown product."},
      {"other product", "Device=OTHER Tool 4.4K r3\r\nProduct=X\r\n", true,
       "Found configuration file for different product:"},
      {"newer program",
       "Device=VESK Workshop 4.4K r3\r\nProduct=X\r\nSoftVersion=9.0.0.0 20991231\r\n", true,
       "* Selected file contains settings saved in newer program: [9.0.0.0 20991231]"},
  };
  // One simulator serves all cases, each with a fresh rig; the write count is taken again before
  // each load.
  auto sim = StartSim('K');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConfigRig rig;
    rig.Connect(*sim);
    // Questions: yes to going on, no to writing into the device.
    rig.UI.Answer = [](const TMessageBoxRequest& r) {
      // The device-write question is answered No, so no case can write the device.
      if (r.Text.find("Load configuration into device?") != std::string::npos) return mrNo;
      return r.Buttons == TMsgDlgButtons::mbOK ? mrOk : mrYes;
    };
    const int writes = DeviceWrites(*sim);
    const auto file = rig.Write(
        "h.xsf", std::string("[Info]\r\n") + c.Info + "[AppBasic]\r\nConfigCylindersCount=4\r\n");
    EXPECT_FALSE(rig.Load(file));  // in every case the device is not written
    EXPECT_TRUE(rig.UI.Shown(c.Told));
    // The device question is reached exactly for the headers that are accepted, and the read error
    // is shown exactly for the others.
    EXPECT_EQ(rig.UI.Shown("Load configuration into device?"), c.Loads);
    EXPECT_EQ(rig.UI.Shown("Error while reading configuration file."), !c.Loads);
    EXPECT_EQ(DeviceWrites(*sim), writes);
  }
}

TEST(SettingsFileSim, UnknownKeysAreListedTenAtATime) {
  // Twelve unknown keys, Gone0 to Gone11; the question lists ten and sums up the other two.
  auto sim = StartSim('K');
  TConfigRig rig;
  rig.Connect(*sim);
  std::string text = "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n[AppBasic]\r\n";
  for (int i = 0; i < 12; ++i) text += "Gone" + std::to_string(i) + "=1\r\n";
  // Yes to the unknown-keys question, so loading goes on until the device question, which gets No.
  rig.UI.Answer = [](const TMessageBoxRequest& r) {
    return r.Text.find("Load configuration") != std::string::npos ? mrNo : mrYes;
  };
  EXPECT_FALSE(rig.Load(rig.Write("u.xsf", text)));
  const auto question = std::find_if(rig.UI.Texts.begin(), rig.UI.Texts.end(), [](const auto& t) {
    return t.starts_with("Unrecognized or obsolete parameters found:");
  });
  ASSERT_NE(question, rig.UI.Texts.end());
  // Gone9 is the tenth name listed and is followed directly by the count of the rest.
  EXPECT_NE(question->find("\r\nGone9\r\n(2 more...)\r\n\r\nContinue?"), std::string::npos);
  EXPECT_EQ(question->find("Gone10"), std::string::npos);
  // Declining the device write is no error.
  EXPECT_FALSE(rig.UI.Shown("Error while reading configuration file."));
}

TEST(SettingsFileSim, AModelLoadLeavesTheRestAndAFullLoadResetsWhatTheFileLacks) {
  auto sim = StartSim('K');
  TConfigRig rig;
  rig.Connect(*sim);
  TVariable& cylinders = rig.Var("ConfigCylindersCount");
  const std::int32_t standard = cylinders.DefaultInt();
  // Always differs from the default: a default of 6 gives 4, any other gives 6.
  const std::int32_t changed = standard == 6 ? 4 : 6;
  {
    const std::lock_guard lock(rig.Manager.AtomicSection());
    cylinders.SetIntValue(changed);
    rig.Logic.UIState().CopyToDevState(vcopyWriteOnly);
    // Written to the device, so the later full load has a non-default value to reset.
    rig.Manager.WriteAllParameters({dtoSettings});
  }
  const auto file = rig.Write("m.xsf",
                              "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n"
                              "[AppModel]\r\n");
  // A model-only load with its own device question; the file's AppModel section is empty.
  ASSERT_TRUE(rig.Logic.LoadConfig(file, ModelSections(), {dtoModel}, rig.Logic.ReleaseVersions(),
                                   "Save model to device?"));
  EXPECT_TRUE(rig.UI.Shown("Save model to device?"));
  EXPECT_EQ(cylinders.IntValue(), changed);
  EXPECT_FALSE(rig.UI.Shown("The file holds no settings for:"));
  // The full load asks first (the standard answer is No), then resets.
  EXPECT_FALSE(rig.Load(file));
  EXPECT_TRUE(rig.UI.Shown("The file holds no settings for:"));
  // The report names each section the file lacked; AppBasic is among them.
  const std::vector<std::string>& missing = rig.Logic.LastLoadReport().Missing;
  EXPECT_NE(std::find(missing.begin(), missing.end(), "AppBasic"), missing.end());
  EXPECT_EQ(cylinders.IntValue(), changed);
  rig.AcceptMissingSections();
  // With the missing sections accepted, the full load resets the cylinder count to its default.
  ASSERT_TRUE(rig.Load(file));
  EXPECT_EQ(cylinders.IntValue(), standard);
}

TEST(SettingsFileSim, ANewerSettingIsLeftOutOnlyWhenTheDeviceIsKnown) {
  auto sim = StartSim('K');
  TConfigRig rig;
  TVariable& cylinders = rig.Var("ConfigCylindersCount");
  // A minimum above the simulator's release K.
  cylinders.SetMinimumVersion("L");
  // Saves all settings sections and reports whether the cylinder key was written.
  const auto saved = [&] {
    const std::filesystem::path file = rig.dir / "n.xsf";
    rig.Logic.SaveConfig(file, TrelSettingsSections(), rig.Logic.ReleaseVersions());
    return TSettingsFileText::Load(file).Value("AppBasic", "ConfigCylindersCount").has_value();
  };
  EXPECT_TRUE(saved());  // nothing known about the device
  rig.Connect(*sim);
  // Once connected to release K, "K" < "L", so the key is left out.
  EXPECT_FALSE(saved());
  // A release list for more devices than there are is a catalogue fault.
  cylinders.SetMinimumVersion("C/D/E");
  try {
    // Expected to throw; reaching the next statement counts as a failure.
    saved();
    ADD_FAILURE() << "saved";
  } catch (const ESettingsFileError& e) {
    EXPECT_STREQ(e.what(), "Unsupported length of AppRelease in SkipVariableWhileSaving");
  }
}

// The OBD client's automatic-clearing settings come with gas ECU release J
// or adapter release D: a file saved from an older host leaves them out, by
// the release of the device that hosts the client.
TEST(SettingsFileSim, OBDSettingsFollowTheReleaseOfTheClientsHost) {
  struct TCase {
    const char* Devices;
    bool EcuObd;
    sim::TRelease Ecu, Adapter;
    bool AutoClearSaved;
  };
  const TCase cases[] = {
      {"ecu", true, 'F', 'C', false},
      {"ecu", true, 'J', 'C', true},
      {"ecu,adapter", false, 'K', 'C', false},
      {"ecu,adapter", false, 'F', 'D', true},
  };
  for (const TCase& c : cases) {
    // Every case traces its devices and the ECU/adapter releases.
    SCOPED_TRACE(std::string(c.Devices) + " " + c.Ecu + "/" + c.Adapter);
    auto sim = StartLine(c.Devices, c.Ecu, c.EcuObd, c.Adapter);
    TConfigRig rig;
    rig.Connect(*sim);
    const std::filesystem::path file = rig.dir / "obd.xsf";
    rig.Logic.SaveConfig(file, rig.Logic.ConfigSections(false), rig.Logic.ReleaseVersions());
    const TSettingsFileText saved = TSettingsFileText::Load(file);
    // The OBD configuration is saved on every host.
    EXPECT_TRUE(saved.Value("OBDSettings", "OBDConfig_1_EE").has_value());
    EXPECT_EQ(saved.Value("OBDSettings", "OBDAutoClearErrorsType").has_value(), c.AutoClearSaved);
    EXPECT_EQ(saved.Value("OBDSettings", "OBDACEUserTable1").has_value(), c.AutoClearSaved);
    // Not settings of a car: never in a file.
    EXPECT_FALSE(saved.Value("OBDAllows", "OBDAllows01to08").has_value());
    // Shuts the manager down before the next case starts its own line.
    rig.Manager.Shutdown();
  }
}

TEST(SettingsFileSim, SavingOverAFileLeavesNothingOfIt) {
  TConfigRig rig;
  const auto file = rig.Write("old.xsf",
                              "[Foreign]\r\nKey=1\r\n[AppBasic]\r\nConfigCylindersCount=8\r\n"
                              "OldKey=3\r\n[Info]\r\nDevice=OLD\r\n");
  // Only AppBasic is saved over a file that held foreign sections, an extra key and an older Info
  // section.
  rig.Logic.SaveConfig(file, {snAppBasic}, rig.Logic.ReleaseVersions());
  const TSettingsFileText saved = TSettingsFileText::Load(file);
  // Checked first, so that indexing the first two sections stays in range.
  ASSERT_GE(saved.Sections().size(), 2u);
  EXPECT_EQ(saved.Sections()[0].Name, "Info");
  EXPECT_EQ(saved.Sections()[1].Name, "AppBasic");
  EXPECT_EQ(saved.Sections().size(), 2u);
  EXPECT_EQ(saved.Value("AppBasic", "OldKey"), std::nullopt);
  EXPECT_EQ(saved.Value("Info", "Device"), "VESK Workshop 4.0K r0");  // off-line, never connected
  EXPECT_TRUE(saved.Problems().empty());
}

TEST(SettingsFileSim, CorrectionsMapBreakpointsOutOfOrderGetTheDefaults) {
  auto sim = StartSim('E');
  TConfigRig rig;
  rig.Connect(*sim);
  std::string ranges = "[AppMapCorrsRanges]\r\nConfigMapCorrsBank1MapCorrsType=1\r\n";
  for (int i = 0; i < 12; ++i)
    ranges += FormatPlain("ConfigMapCorrsBank1LocalRangeX_%d=%d\r\n", i, i == 2 ? 2 : 2 * i);
  const auto file =
      rig.Write("c.xsf", "[Info]\r\nDevice=VESK Workshop 4.0E r3\r\nProduct=X\r\n" + ranges);
  // The file holds only the ranges section, so the missing-sections question must be answered Yes.
  rig.AcceptMissingSections();
  ASSERT_TRUE(rig.Load(file));
  EXPECT_TRUE(
      rig.UI.Shown("Invalid corrections map ranges detected:\r\n\r\nBank1:\r\n  Corrections "
                   "map ranges for rows are set in wrong order: Petrol injection time --> "
                   "Setting default values\r\n\r\nCheck manually other settings relevant "
                   "to corrections map"));
  // The breakpoint gets its default of 4 back.
  EXPECT_EQ(rig.Var("ConfigMapCorrsBank1LocalRangeX_2").DoubleValue(), 4);
  // In the steps of release E (0.5 ms).
  EXPECT_EQ(rig.Var("ConfigMapCorrsBank1RangeX_11").IntValue(), 44);
  EXPECT_EQ(rig.Var("ConfigMapCorrsBank1MapCorrsVariant").IntValue(), 2);
}

TEST(SettingsFileSim, AnOffLineLoadNeverAsksAboutTheDevice) {
  TConfigRig rig;
  // Off-line, values go into the UI state and the fitter is told the device is not written.
  rig.Manager.SetOffLineMode(true);
  const auto file = rig.Write("o.xsf",
                              "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n"
                              "[AppBasic]\r\nConfigCylindersCount=5\r\n");
  ASSERT_TRUE(rig.Load(file));
  EXPECT_EQ(rig.Var("ConfigCylindersCount").IntValue(), 5);
  EXPECT_FALSE(rig.UI.Shown("Load configuration into device?"));
  EXPECT_TRUE(rig.UI.Shown("Configuration WILL NOT be loaded into device!"));
}

TEST(SettingsFileSim, BuiltInFilesLoadWithoutTheDeviceQuestion) {
  auto sim = StartSim('K');
  TConfigRig rig;
  int beeps = 0;
  rig.Logic.OnBeep = [&] { ++beeps; };
  // An empty name fails with a single beep and no box.
  EXPECT_FALSE(rig.Logic.LoadConfigResource("", false, dtoSettings));
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(rig.Logic.LoadConfigResource("Default.xsf", false, dtoSettings));
  EXPECT_TRUE(
      rig.UI.Shown("Error while reading configuration file.\r\n\r\nDefault.xsf - file not found!"));
  // The resource is stored as _Default.xsf under prog/Resource, yet requested as Default.xsf.
  std::filesystem::create_directories(rig.dir / "prog" / "Resource");
  rig.Write("prog/Resource/_Default.xsf",
            "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n"
            "[AppBasic]\r\nConfigCylindersCount=6\r\n");
  // Not connected: a second beep.
  EXPECT_FALSE(rig.Logic.LoadConfigResource("Default.xsf", false, dtoSettings));  // not connected
  EXPECT_EQ(beeps, 2);
  rig.Connect(*sim);
  // Cleared so that the checks below see only this load's boxes.
  rig.UI.Texts.clear();
  ASSERT_TRUE(rig.Logic.LoadConfigResource("Default.xsf", false, dtoSettings));
  EXPECT_EQ(rig.Var("ConfigCylindersCount").IntValue(), 6);
  EXPECT_FALSE(rig.UI.Shown("Load configuration into device?"));
  EXPECT_EQ(rig.Logic.LastConfigFileName(), "Default.xsf");

  // A file holding only the model section gets a note; the full settings sections get none.
  EXPECT_EQ(rig.Logic.SavedSectionsNote({snAppModel}), "Saved file is probably invalid");
  EXPECT_EQ(rig.Logic.SavedSectionsNote(TrelSettingsSections()), "");
}

TEST(SettingsFileSim, FilesThatAreNoSettingsFilesChangeNothing) {
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Told;
  };
  const std::string header = "[Info]\r\nDevice=VESK Workshop 4.4K r3\r\nProduct=X\r\n";
  std::string garbage(3000, '\0');
  // Byte i is i·131 mod 256; since 131 is odd, each run of 256 bytes holds every byte value once.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 % 256);
  const TCase cases[] = {
      {"binary garbage", garbage, "Missing product and device info."},
      {"a 10 MB line", header + "[AppBasic]\r\nConfigCylindersCount=" + std::string(10 << 20, '7'),
       "is not a settings file."},
      {"no Info", "[AppBasic]\r\nConfigCylindersCount=5\r\n", "Missing product and device info."},
      {"duplicated keys",
       header + "[AppBasic]\r\nConfigCylindersCount=5\r\nConfigCylindersCount=6\r\n",
       "the key ConfigCylindersCount is repeated"},
      {"NUL in a value",
       header + "[AppBasic]\r\nConfigCylindersCount=5" + std::string(1, '\0') + "\r\n",
       "the line holds control characters"},
      {"line break in a value", header + "[AppBasic]\r\nConfigCylindersCount=5\r7\r\n",
       "the line holds control characters"},
  };
  auto sim = StartSim('K');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConfigRig rig;
    rig.Connect(*sim);
    // Every question gets No, and OK-only boxes get OK.
    rig.UI.Answer = [](const TMessageBoxRequest& r) {
      return r.Buttons == TMsgDlgButtons::mbOK ? mrOk : mrNo;
    };
    const std::int32_t before = rig.Var("ConfigCylindersCount").IntValue();
    const int writes = DeviceWrites(*sim);
    EXPECT_FALSE(rig.Load(rig.Write("x.xsf", c.Text)));
    EXPECT_TRUE(rig.UI.Shown(c.Told));
    EXPECT_EQ(rig.Var("ConfigCylindersCount").IntValue(), before);
    // No case writes the device, and the cylinder count stays as it was.
    EXPECT_EQ(DeviceWrites(*sim), writes);
  }
}

}  // namespace
}  // namespace trel::test
