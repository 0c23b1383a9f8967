// The settings-file format on a small state: what a file holds and in which
// order, how its lines are read without trusting them, and which values
// the variables take.

#include <gtest/gtest.h>

#include "../model/CommaLocale.h"
#include "app/files/SettingsFile.h"
#include "model/BoolVariable.h"
#include "model/ConversionMark.h"
#include "model/DoubleVariable.h"
#include "model/Formatting.h"
#include "model/OrdinalVariable.h"
#include "model/StringVariable.h"
#include "model/VariableList.h"

namespace trel {
namespace {

// The fixture's variables span five named sections plus Local, and include one non-parameter
// reading. Each test starts from IdleRpm 800, InjTime 3.3 ms, PanelFlags 0, MinPressure 1.0 bar,
// ModelPoint0 0 and ChartScale 5.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() {
    // The conversions are installed before any value is set. Values then land on what the raw
    // bytes can hold, so 1.005 bar comes back as 1.00.
    InstallConversion(injTime, TConversionMark::T);
    InstallConversion(pressure, TConversionMark::C);
    // Even when marked persistable, this reading is never taken from a file: the test of
    // unselected keys expects RealRpm among the unrecognized keys, with its value left at 0.
    reading.SetPersistable(true);
  }
  // The two Info entries are fixed so that the whole text can be compared byte for byte.
  std::string Compose(const TSectionNames& Sections) {
    return ComposeSettingsFile({{"SaveDate", "2026-12-13"}, {"Device", "VESK 4.4K r3"}}, vars,
                               Sections, nullptr);
  }

  TVariableList vars;
  TWordVariable& idle = *TWordVariable::CreateParam(&vars, "AppBasic:IdleRpm", 800, "rpm");
  TDoubleVariable& injTime = *TDoubleVariable::CreateParam(&vars, "AppBasic:InjTime", 3.3, "ms", 2);
  TBoolByteVariable& flags = *TBoolByteVariable::CreateParam(&vars, "AppPanel:PanelFlags", 0, "");
  TDoubleVariable& pressure =
      *TDoubleVariable::CreateParam(&vars, "AppStrategies:MinPressure", 1.0, "bar", 2);
  TWordVariable& model = *TWordVariable::CreateParam(&vars, "AppModel:ModelPoint0", 0, "");
  TWordVariable& local = *TWordVariable::CreateParam(&vars, "Local:ChartScale", 5, "");
  TWordVariable& reading = *TWordVariable::Create(&vars, "AppBasic:RealRpm", "rpm");
};

// --- Writing.

TEST_F(SettingsFileTest, InfoFirstThenTheSelectedSectionsInTheirVariablesOrder) {
  // The sections are asked for out of order, yet the text follows the order in which the variables
  // were created. AppModel and Local are not selected, and RealRpm is no parameter, so none of
  // them appear. Lines end in CR LF, and the doubles show the two decimals they were created with.
  const std::string text = Compose({snAppStrategies, snAppBasic, snAppPanel});
  EXPECT_EQ(text,
            "[Info]\r\nSaveDate=2026-12-13\r\nDevice=VESK 4.4K r3\r\n"
            "[AppBasic]\r\nIdleRpm=800\r\nInjTime=3.30\r\n"
            "[AppPanel]\r\nPanelFlags=0\r\n"
            "[AppStrategies]\r\nMinPressure=1.00\r\n");
}

TEST_F(SettingsFileTest, NumbersKeepEveryStepAndAPointWhateverTheLocale) {
  // Both the comma locale and the comma display separator are in force here, and the file must
  // still use a point.
  const testing::TScopedCommaLocale comma;
  SetDisplayDecimalSeparator(',');
  // Every raw value of the 187-ticks-per-ms time comes back as the same bytes.
  TDoubleVariable& back = *TDoubleVariable::CreateParam(&vars, "AppBasic:Back", 0.0, "ms", 2);
  InstallConversion(back, TConversionMark::T);
  // Raw values step by 7 below 4000 and are stored high byte first. Each is written as text, read
  // into a second variable with the same conversion, and must give identical bytes, so the written
  // decimals never lose a step.
  for (int raw = 0; raw < 4000; raw += 7) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(raw >> 8),
                                  static_cast<std::uint8_t>(raw & 0xFF)};
    injTime.SetRawData(bytes, false);
    const std::string text = SettingsValueText(injTime);
    ASSERT_NE(text.find('.'), std::string::npos) << text;
    ASSERT_EQ(text.find(','), std::string::npos) << text;
    // This counts the characters after the point, which must be at least two.
    ASSERT_GE(text.size() - text.find('.') - 1, 2u) << text;
    ASSERT_EQ(ReadSettingsValue(back, text), TSettingsValueRead::Taken) << text;
    ASSERT_TRUE(std::equal(back.RawData().begin(), back.RawData().end(), bytes))
        << raw << " " << text;
  }
  pressure.SetDoubleValue(1.005);
  EXPECT_EQ(SettingsValueText(pressure), "1.00");  // the bytes hold hundredths
  pressure.SetDoubleValue(1.5);
  EXPECT_EQ(SettingsValueText(pressure), "1.50");
  // Putting the point separator back keeps the comma from reaching later tests in the same
  // process.
  SetDisplayDecimalSeparator('.');
}

// Each case is a catalogue fault that must abort composing with ESettingsFileError. Reaching
// ADD_FAILURE means the save went through.
TEST_F(SettingsFileTest, CatalogueFaultsStopTheSave) {
  struct TCase {
    const char* Name;
    const char* Message;
  };
  const TCase cases[] = {
      {"NoSection", "Found variable NoSection with empty section while saving"},
      {"Nowhere:Key", "Found variable Key with unrecognized section Nowhere while saving"},
      {"AppBasic:Vin", "Unhandled variable type while saving: TStringVariable (Vin)"},
  };
  for (const TCase& c : cases) {
    TVariableList list;
    // Only the Vin case needs a string variable, the kind the writer refuses. The other cases are
    // word variables whose names give no section or an unknown one.
    if (std::string(c.Name) == "AppBasic:Vin")
      TStringVariable::CreateParam(&list, c.Name, "x", "", 4);
    else
      TWordVariable::CreateParam(&list, c.Name, 1, "");
    try {
      ComposeSettingsFile({}, list, FullLoadResetSections(), nullptr);
      ADD_FAILURE() << c.Name;
    } catch (const ESettingsFileError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// --- Reading.

TEST_F(SettingsFileTest, LinesAreReadWithoutTrustingThem) {
  const std::string text =
      "\xEF\xBB\xBF; saved by hand\r\n"
      "Orphan=1\n"
      "[Info]\r\n"
      "Device=VESK 4.4K r3\r\n"
      "[appbasic]\n"
      "IdleRpm = 900\n"
      "IdleRpm=950\n"
      "[AppBasic\n"
      "junk line\n"
      "Bad=1\x01"
      "2\n" +
      std::string(5000, 'x') + "\n[AppBasic]\nInjTime=2.5\nSwitchRpm=4";  // cut from 400
  const TSettingsFileText file = TSettingsFileText::Parse(text);
  // Lookups ignore case, so [appbasic] is AppBasic and "device" finds Device. Spaces around the
  // equals sign are dropped, which gives "900".
  EXPECT_EQ(file.Value("Info", "device"), "VESK 4.4K r3");
  EXPECT_EQ(file.Value("AppBasic", "IdleRpm"), "900");
  EXPECT_EQ(file.Value("AppBasic", "InjTime"), "2.5");  // a repeated section continues
  const std::vector<std::string> expected = {
      "line 2: the key stands before any section",
      "line 7: the key IdleRpm is repeated; the first one counts",
      "line 8: the section line is not closed",
      "line 9: the line is neither a section nor a key with a value",
      "line 10: the line holds control characters",
      "line 11: the line is too long",
      "line 14: the file ends inside this line: it was cut short",
  };
  EXPECT_EQ(file.Problems(), expected);
  // A line cut short is dropped whole; its "4" is not taken.
  EXPECT_EQ(file.Value("AppBasic", "SwitchRpm"), std::nullopt);
}

// --- Taking values.

TEST_F(SettingsFileTest, OnlyValuesOfTheVariablesKindAndRangeAreTaken) {
  // With limits of 500 to 1500, 900 is accepted while 9000 is out of range.
  idle.SetLimits(500, 1500);
  struct TCase {
    const char* Line;
    std::int32_t Idle;  // IdleRpm afterwards (800 unchanged)
    std::int32_t Flags;
    const char* Invalid;  // the report, or ""
  };
  // "On" is accepted but "on" is not. 165 fits in the flag byte and 300 does not. The comma in
  // "1,5" is refused whatever the locale.
  const TCase cases[] = {
      {"IdleRpm=900", 900, 0, ""},
      {"IdleRpm=9000", 800, 0, "IdleRpm=9000 (out of range)"},
      {"IdleRpm=nine", 800, 0, "IdleRpm=nine (not a value)"},
      {"IdleRpm=", 800, 0, "IdleRpm= (not a value)"},
      {"PanelFlags=On", 800, 1, ""},  // older files write single flags so
      {"PanelFlags=on", 800, 0, "PanelFlags=on (not a value)"},
      {"PanelFlags=1", 800, 1, ""},
      {"PanelFlags=165", 800, 165, ""},
      {"PanelFlags=300", 800, 0, "PanelFlags=300 (out of range)"},
      {"InjTime=1,5", 800, 0, "InjTime=1,5 (not a value)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    // The fixture's variables are shared across the loop, so each case starts from 800 and 0
    // again.
    idle.SetIntValue(800);
    flags.SetIntValue(0);
    // PanelFlags lives in AppPanel, and every other key in these cases lives in AppBasic.
    const std::string section = std::string(c.Line).starts_with("Panel") ? "AppPanel" : "AppBasic";
    const TSettingsFileText file = TSettingsFileText::Parse("[" + section + "]\n" + c.Line + "\n");
    const TSettingsLoadReport report = ApplySettingsFile(file, vars, {snAppBasic, snAppPanel});
    EXPECT_EQ(idle.IntValue(), c.Idle);
    EXPECT_EQ(flags.IntValue(), c.Flags);
    // Each case holds one line, so only the first report entry can be present.
    EXPECT_EQ(report.Invalid.empty() ? "" : report.Invalid.front(), std::string(c.Invalid));
  }
}

TEST_F(SettingsFileTest, KeysOutsideTheSelectedSectionsOrOfNoSettingAreReported) {
  const TSettingsFileText file = TSettingsFileText::Parse(
      "[AppStrategies]\nIdleRpm=1000\nMinPressure=2.5\n"  // a key under another section
      "[AppModel]\nModelPoint0=7\n"                       // not selected: not read at all
      "[AppBasic]\nRealRpm=3000\nChartScale=9\nUnknownKey=1\n");
  // AppModel is not selected, so ModelPoint0 keeps its 0. IdleRpm still takes 1000 although it
  // stands under the [AppStrategies] heading. RealRpm (no parameter), ChartScale (Local) and
  // UnknownKey are reported in file order.
  const TSettingsLoadReport report = ApplySettingsFile(file, vars, {snAppBasic, snAppStrategies});
  EXPECT_EQ(idle.IntValue(), 1000);
  EXPECT_DOUBLE_EQ(pressure.DoubleValue(), 2.5);
  EXPECT_EQ(model.IntValue(), 0);
  EXPECT_EQ(local.IntValue(), 5);
  EXPECT_EQ(reading.IntValue(), 0);
  EXPECT_EQ(report.Unrecognized, (std::vector<std::string>{"RealRpm", "ChartScale", "UnknownKey"}));
  // Only IdleRpm and MinPressure are loaded, and each of them has its Loaded flag set.
  ASSERT_EQ(report.Loaded.size(), 2u);
  EXPECT_TRUE(idle.Loaded());
  EXPECT_FALSE(model.Loaded());
}

// These counts pin the size of each fixed set, so any change to a set must be matched here.
TEST(SettingsFileSets, TheFixedSetsHoldWhatTheFilesNeed) {
  EXPECT_EQ(FullLoadResetSections().Count(), 60u);
  EXPECT_TRUE(TrelSettingsSections().Contains(snAppDiagnTests));
  EXPECT_TRUE(TrelSettingsSections().Contains(snAppBasic));
  EXPECT_FALSE(TrelSettingsSections().Contains(snAppReadings));
  EXPECT_EQ(PetrolMapSections().Count(), 6u);
  EXPECT_EQ(AIOSettingsSections().Count(), 5u);
}

}  // namespace
}  // namespace trel
