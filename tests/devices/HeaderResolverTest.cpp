/*
 * Exercises THeaderResolver, which reads the key=value lines of a saved settings header into two
 * identities, Trel for the gas ECU and Adapter, plus presence flags. Version lines give the
 * family, type word, version digits, build date and time, and the bootloader's fields after a "|";
 * information lines give serial, production date, hardware words, hosted-module versions and
 * options. The tests cover translated labels, dates split by a blank, missing or malformed parts,
 * values cleared between calls, random input that must not throw, and FormatFullInfo output read
 * back through the resolver.
 */
#include <gtest/gtest.h>

#include <random>

#include "devices/FullInfo.h"
#include "devices/HeaderResolver.h"
#include "devices/TextFormat.h"
#include "devices/TrelIdentTexts.h"

namespace trel {
namespace {

// Lines as the settings-file writer produces them for a connected gas ECU
// (PRO, release K, hosting OBD and analog functions) and adapter.
const std::string kTrelVersion =
    "VersionFirmware=Trel - VESK PRO: 4.4K r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, "
    "2018-05-01, 10:00:00";
// The serial word 34567010319 packs serial 34567, product code 01, month 03 and year 19; the day
// comes from the 12/03/19 word.
const std::string kTrelInfo =
    "FirmwareInfo=Serial number: 34567010319  |  Hardware: 5 100R 6 12/03/19   4.1r2 1.0r7  |  1 2 "
    "3";
const std::string kAdapterVersion =
    "VersionAdapter=Adapter - TAV OBDv2: 2.0E r5, 2019-02-01, 08:00:00 | Bootloader: 1.1 r0, "
    "2018-01-01, 07:00:00";
const std::string kAdapterInfo =
    "AdapterInfo=Serial number: 00077020419  |  Hardware: 3   12/04/19   2.3r4   |  1 1 1";

// VersionAdapter comes before AdapterInfo here; AdapterInfoNeedsItsVersionLine shows the adapter's
// information line sets nothing without its version line.
std::vector<std::string> FullHeader() {
  return {"SaveDate=2020-01-01", "Device=Trel", kTrelVersion, kTrelInfo,
          kAdapterVersion,       kAdapterInfo};
}

TEST(HeaderResolver, ReadsGasEcuVersionLine) {
  THeaderResolver r;
  ASSERT_TRUE(r.ResolveHeader(FullHeader()));
  // The expected numbers are the codes the resolver gives the words of kTrelVersion: family 99 for
  // this line, ApplicationType 3 for "PRO:".
  EXPECT_EQ(r.Trel.BootCompatAppFamily, 99);
  EXPECT_EQ(r.Trel.ProductName, 1);
  EXPECT_EQ(r.Trel.ApplicationType, 3);
  // The version word 4.4K gives MainVersion 0x44, the two digits as nibbles, and release 'K';
  // "r3," gives revision 3.
  EXPECT_EQ(r.Trel.MainVersion, 0x44);
  EXPECT_EQ(r.Trel.ReleaseVersion, 'K');
  EXPECT_EQ(r.Trel.RevisionVersion, 3);
  EXPECT_EQ(r.Trel.AppDateCompilation, "2019-01-12");
  EXPECT_EQ(r.Trel.AppTimeCompilation, "12:34:56");
  EXPECT_EQ(r.Trel.BootMainVersion, 1);
  EXPECT_EQ(r.Trel.BootReleaseVersion, 2);
  EXPECT_EQ(r.Trel.BootRevisionVersion, 3);
  EXPECT_EQ(r.Trel.BootDateCompilation, "2018-05-01");
  EXPECT_EQ(r.Trel.BootTimeCompilation, "10:00:00");
  // PRO sets both hosted-function flags but not ProPlus.
  EXPECT_TRUE(r.AIOPresent);
  EXPECT_TRUE(r.OBDPresent);
  EXPECT_FALSE(r.ProPlus);
}

TEST(HeaderResolver, ReadsGasEcuInformationLine) {
  THeaderResolver r;
  ASSERT_TRUE(r.ResolveHeader(FullHeader()));
  EXPECT_EQ(r.Trel.SerialNumber, 34567);
  EXPECT_EQ(r.Trel.ProductionMonth, 3);
  EXPECT_EQ(r.Trel.ProductionYear, 19);
  EXPECT_EQ(r.Trel.HardwareType, 5);
  // The hardware words are turned back into codes: "100R" gives 1 and "6" gives 2.
  EXPECT_EQ(r.Trel.EmulatorType, 1);
  EXPECT_EQ(r.Trel.HardwareCylinders, 2);
  EXPECT_EQ(r.Trel.ProductionDay, 12);
  // "4.1r2" splits at '.' and 'r' into 4, 1 and 2; the second version word, "1.0r7", fills the AIO
  // fields.
  EXPECT_EQ(r.Trel.OBDMainVersion, 4);
  EXPECT_EQ(r.Trel.OBDReleaseVersion, 1);
  EXPECT_EQ(r.Trel.OBDRevisionVersion, 2);
  EXPECT_EQ(r.Trel.AIOMainVersion, 1);
  EXPECT_EQ(r.Trel.AIOReleaseVersion, 0);
  EXPECT_EQ(r.Trel.AIORevisionVersion, 7);
  EXPECT_EQ(r.Trel.DeviceType, 1);
  EXPECT_EQ(r.Trel.SoftOptions, 2);
  EXPECT_EQ(r.Trel.HardwareOptions, 3);
}

TEST(HeaderResolver, ReadsAdapterLines) {
  THeaderResolver r;
  ASSERT_TRUE(r.ResolveHeader(FullHeader()));
  const auto& a = r.Adapter;
  EXPECT_EQ(a.BootCompatAppFamily, 98);
  EXPECT_EQ(a.ProductName, 2);
  EXPECT_EQ(a.ApplicationType, 1);
  // The adapter has its own identity; the same parsing gives 0x20 and 'E' from 2.0E.
  EXPECT_EQ(a.MainVersion, 0x20);
  EXPECT_EQ(a.ReleaseVersion, 'E');
  EXPECT_EQ(a.RevisionVersion, 5);
  EXPECT_EQ(a.AppDateCompilation, "2019-02-01");
  EXPECT_EQ(a.AppTimeCompilation, "08:00:00");
  EXPECT_EQ(a.BootMainVersion, 1);
  EXPECT_EQ(a.BootReleaseVersion, 1);
  EXPECT_EQ(a.BootTimeCompilation, "07:00:00");
  // "00077020419" gives serial 77, with leading zeros dropped.
  EXPECT_EQ(a.SerialNumber, 77);
  EXPECT_EQ(a.ProductionMonth, 4);
  EXPECT_EQ(a.ProductionYear, 19);
  EXPECT_EQ(a.HardwareType, 3);
  // The adapter line has no emulator or cylinder words after the hardware type, yet both still
  // read 1.
  EXPECT_EQ(a.EmulatorType, 1);
  EXPECT_EQ(a.HardwareCylinders, 1);
  EXPECT_EQ(a.ProductionDay, 12);
  EXPECT_EQ(a.OBDMainVersion, 2);
  EXPECT_EQ(a.OBDReleaseVersion, 3);
  EXPECT_EQ(a.OBDRevisionVersion, 4);
  EXPECT_EQ(a.DeviceType, 1);
  EXPECT_TRUE(r.AdapterPresent);
}

TEST(HeaderResolver, StdTypeEndsTheNamePart) {
  THeaderResolver r;
  // Here the type word is "VESK:" itself, so the colon ends the name part, the type is the
  // standard one and no hosted functions are set.
  ASSERT_TRUE(r.ResolveHeader(
      {"VersionFirmware=Trel - VESK: 4.2C r11, 2016-03-15, 09:08:07 | Bootloader: 2.0 r1, "
       "2015-01-01, 01:02:03"}));
  EXPECT_EQ(r.Trel.ProductName, 1);
  EXPECT_EQ(r.Trel.ApplicationType, 1);
  EXPECT_EQ(r.Trel.MainVersion, 0x42);
  EXPECT_EQ(r.Trel.ReleaseVersion, 'C');
  EXPECT_EQ(r.Trel.RevisionVersion, 11);
  EXPECT_EQ(r.Trel.AppDateCompilation, "2016-03-15");
  EXPECT_EQ(r.Trel.BootMainVersion, 2);
  EXPECT_FALSE(r.AIOPresent);
  EXPECT_FALSE(r.OBDPresent);
}

// One type word with the ApplicationType and the three flags it must produce.
struct TypeCase {
  const char* Word;
  int Type;
  bool Aio, Obd, ProPlus;
};

class HeaderResolverTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(HeaderResolverTypes, TypeWordSetsPresenceFlags) {
  const auto& c = GetParam();
  THeaderResolver r;
  // The type word sits between "VESK" and the version, so the version must still be found after
  // it.
  ASSERT_TRUE(r.ResolveHeader(
      {std::string("VersionFirmware=Trel - VESK ") + c.Word +
       " 4.4K r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, 2018-05-01, 10:00:00"}));
  EXPECT_EQ(r.Trel.ApplicationType, c.Type);
  EXPECT_EQ(r.AIOPresent, c.Aio);
  EXPECT_EQ(r.OBDPresent, c.Obd);
  EXPECT_EQ(r.ProPlus, c.ProPlus);
  EXPECT_EQ(r.Trel.MainVersion, 0x44);
}

// PLUS hosts analog functions only, PRO adds OBD, PRO+ also sets ProPlus; the unknown word VAZ
// gives type 0 and no flags, yet the version still parses.
INSTANTIATE_TEST_SUITE_P(Types, HeaderResolverTypes,
                         ::testing::Values(TypeCase{"PLUS:", 2, true, false, false},
                                           TypeCase{"PRO:", 3, true, true, false},
                                           TypeCase{"PRO+:", 4, true, true, true},
                                           TypeCase{"VAZ:", 0, false, false, false}));

TEST(HeaderResolver, ShortVersionLineResolvesNothingButSucceeds) {
  // Too few words for the version fields is not an error; every field simply stays at its cleared
  // value.
  for (const char* line : {"VersionFirmware=(not connected)",
                           "VersionFirmware=Bootloader: 1.2 r3, 2018-05-01, 10:00:00",
                           "VersionFirmware=Trel - VESK PRO: 4.4K r3, 2019-01-12,"}) {  // 7 words
    THeaderResolver r;
    EXPECT_TRUE(r.ResolveHeader({line})) << line;
    EXPECT_EQ(r.Trel.MainVersion, 0) << line;
    EXPECT_EQ(r.Trel.BootCompatAppFamily, 0) << line;
    EXPECT_EQ(r.Trel.AppDateCompilation, "") << line;
  }
}

// Firmware built on days 1 to 9 shows its date with a blank before the day
// ("2020-02- 3"), so the header carries it as two words. The date, the time
// after it and the bootloader's date must still come out whole.
TEST(HeaderResolver, DatesWithBlankLedDay) {
  struct Case {
    const char* Line;
    const char* AppDate;
    const char* AppTime;
    const char* BootDate;
    const char* BootTime;
  };
  // The blank-led day appears in the application date, the bootloader date or both, for both
  // identities, so a two-word date must not shift the time or the bootloader fields.
  const Case cases[] = {
      {"VersionFirmware=Trel - VESK PRO: 4.4K r3, 2020-02- 3, 12:34:56 | Bootloader: 1.2 r3, "
       "2018-05- 1, 10:00:00",
       "2020-02- 3", "12:34:56", "2018-05- 1", "10:00:00"},
      {"VersionFirmware=Trel - VESK: 4.2C r11, 2016-03- 5, 09:08:07 | Bootloader: 2.0 r1, "
       "2015-01-21, 01:02:03",
       "2016-03- 5", "09:08:07", "2015-01-21", "01:02:03"},
      {"VersionFirmware=Trel - VESK PRO: 4.4K r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, "
       "2018-05- 9, 10:00:00",
       "2019-01-12", "12:34:56", "2018-05- 9", "10:00:00"},
      {"VersionAdapter=Adapter - TAV OBDv2: 2.0E r5, 2019-02- 1, 08:00:00 | Bootloader: 1.1 r0, "
       "2018-01- 7, 07:00:00",
       "2019-02- 1", "08:00:00", "2018-01- 7", "07:00:00"},
  };
  for (const Case& c : cases) {
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader({c.Line})) << c.Line;
    // Each case holds one line, so its key decides which identity to check.
    const bool adapter = std::string_view(c.Line).starts_with("VersionAdapter");
    const TResolvedIdentity& id = adapter ? r.Adapter : r.Trel;
    EXPECT_EQ(id.AppDateCompilation, c.AppDate) << c.Line;
    EXPECT_EQ(id.AppTimeCompilation, c.AppTime) << c.Line;
    EXPECT_EQ(id.BootDateCompilation, c.BootDate) << c.Line;
    EXPECT_EQ(id.BootTimeCompilation, c.BootTime) << c.Line;
  }
}

// The bootloader label is written in the user's language; the bootloader's
// fields still end the version line after its "|".
TEST(HeaderResolver, TranslatedBootloaderLabel) {
  struct Case {
    const char* Line;
    int Main, Release, Revision;
    const char* Date;
    const char* Time;
  };
  // Labels of one word or several, with or without a blank before the colon; the bootloader fields
  // are still read after the "|".
  const Case cases[] = {
      {"VersionFirmware=Trel - VESK PRO: 4.4K r3, 2019-01-12, 12:34:56 | Загрузчик: 1.2 r3, "
       "2018-05-01, 10:00:00",
       1, 2, 3, "2018-05-01", "10:00:00"},
      {"VersionFirmware=Trel - VESK: 4.2C r11, 2016-03-15, 09:08:07 | Chargeur de démarrage : 2.0 "
       "r1, 2015-01- 2, "
       "01:02:03",
       2, 0, 1, "2015-01- 2", "01:02:03"},
      {"VersionAdapter=Adapter - TAV OBDv2: 2.0E r5, 2019-02-01, 08:00:00 | Chargeur : 1.1 r4, "
       "2018-01-01, 07:00:00",
       1, 1, 4, "2018-01-01", "07:00:00"},
  };
  for (const Case& c : cases) {
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader({c.Line})) << c.Line;
    const TResolvedIdentity& id =
        std::string_view(c.Line).starts_with("VersionAdapter") ? r.Adapter : r.Trel;
    // A non-zero MainVersion shows that the application part is still read with a translated
    // label.
    EXPECT_NE(id.MainVersion, 0) << c.Line;
    EXPECT_EQ(id.BootMainVersion, c.Main) << c.Line;
    EXPECT_EQ(id.BootReleaseVersion, c.Release) << c.Line;
    EXPECT_EQ(id.BootRevisionVersion, c.Revision) << c.Line;
    EXPECT_EQ(id.BootDateCompilation, c.Date) << c.Line;
    EXPECT_EQ(id.BootTimeCompilation, c.Time) << c.Line;
  }
}

TEST(HeaderResolver, MissingBootloaderPartLeavesItEmpty) {
  THeaderResolver r;
  // "| x y" holds no bootloader fields.
  ASSERT_TRUE(
      r.ResolveHeader({"VersionFirmware=Trel - VESK PRO: 4.4K r3, 2019-01-12, 12:34:56 | x y"}));
  EXPECT_EQ(r.Trel.MainVersion, 0x44);
  EXPECT_EQ(r.Trel.BootMainVersion, 0);
  // Without the marker the last words are not the bootloader's date and time.
  EXPECT_EQ(r.Trel.BootTimeCompilation, "");
  EXPECT_EQ(r.Trel.BootDateCompilation, "");
}

// The key is written all in lower case here.
TEST(HeaderResolver, KeysMatchWithoutRegardToCase) {
  THeaderResolver r;
  ASSERT_TRUE(r.ResolveHeader(
      {"versionfirmware=Trel - VESK PRO: 4.4K r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, "
       "2018-05-01, 10:00:00"}));
  EXPECT_EQ(r.Trel.MainVersion, 0x44);
}

// The last six digits of the word are product, month and year, so 1234567010319 leaves serial
// 1234567.
TEST(HeaderResolver, SerialOfMoreThanFiveDigitsKeepsTheDateFields) {
  THeaderResolver r;
  ASSERT_TRUE(
      r.ResolveHeader({"FirmwareInfo=Serial number: 1234567010319  |  Hardware: 5 100R 6 12/03/19  "
                       " 4.1r2 1.0r7  |  1 2 3"}));
  EXPECT_EQ(r.Trel.SerialNumber, 1234567);
  EXPECT_EQ(r.Trel.ProductionMonth, 3);
  EXPECT_EQ(r.Trel.ProductionYear, 19);
}

TEST(HeaderResolver, InformationLineWithoutHostedFunctionVersions) {
  // Units before release C write no OBD and analog-module versions.
  THeaderResolver r;
  // No version words stand between the date and the second "|"; the options after it are still
  // read and the OBD fields stay 0.
  ASSERT_TRUE(r.ResolveHeader(
      {"FirmwareInfo=Serial number: 34567010319  |  Hardware: 5 100R 6 12/03/19  |  0 1 1"}));
  EXPECT_EQ(r.Trel.SerialNumber, 34567);
  EXPECT_EQ(r.Trel.ProductionDay, 12);
  EXPECT_EQ(r.Trel.OBDMainVersion, 0);
  EXPECT_EQ(r.Trel.DeviceType, 0);
  EXPECT_EQ(r.Trel.SoftOptions, 1);
}

// The labels of the information line are written in the user's language; a
// label of more than one word ("Matériel :") must not shift the fields, nor
// must the "PROD" variant texts of an adapter still in production.
TEST(HeaderResolver, InformationFieldsFoundFromTheProductionDate) {
  // The header lines, which identity to check and the expected field values.
  struct Case {
    std::vector<std::string> Header;
    bool Adapter;
    int Serial, HardwareType, Emulator, Cylinders, Day, OBDMain, DeviceType, HardwareOptions;
  };
  const Case cases[] = {
      {{"FirmwareInfo=Numéro de série : 34567010319  |  Matériel : 5 100R 6 12/03/19   4.1r2 1.0r7 "
        " |  1 2 3"},
       false,
       34567,
       5,
       1,
       2,
       12,
       4,
       1,
       3},
      {{"FirmwareInfo=Numéro de série : 34567010319  |  Matériel du boîtier : 5 100R 6 12/03/19  | "
        " 0 1 1"},
       false,
       34567,
       5,
       1,
       2,
       12,
       0,
       0,
       1},
      {{kAdapterVersion,
        "AdapterInfo=Numéro de série : 00077020419  |  Matériel : 3   12/04/19   2.3r4   |  1 1 1"},
       true,
       77,
       3,
       1,
       1,
       12,
       2,
       1,
       1},
      {{kAdapterVersion,
        "AdapterInfo=Serial number: 00077020419  |  Hardware: 3 PROD PROD 12/04/19   2.3r4   |  1 "
        "1 2"},
       true,
       77,
       3,
       1,
       1,
       12,
       2,
       1,
       2},
  };
  for (const Case& c : cases) {
    THeaderResolver r;
    // The last header line is the information line under test, so it labels each failure.
    ASSERT_TRUE(r.ResolveHeader(c.Header)) << c.Header.back();
    const TResolvedIdentity& id = c.Adapter ? r.Adapter : r.Trel;
    EXPECT_EQ(id.SerialNumber, c.Serial) << c.Header.back();
    EXPECT_EQ(id.HardwareType, c.HardwareType) << c.Header.back();
    EXPECT_EQ(id.EmulatorType, c.Emulator) << c.Header.back();
    EXPECT_EQ(id.HardwareCylinders, c.Cylinders) << c.Header.back();
    EXPECT_EQ(id.ProductionDay, c.Day) << c.Header.back();
    EXPECT_EQ(id.OBDMainVersion, c.OBDMain) << c.Header.back();
    EXPECT_EQ(id.DeviceType, c.DeviceType) << c.Header.back();
    EXPECT_EQ(id.HardwareOptions, c.HardwareOptions) << c.Header.back();
  }
}

TEST(HeaderResolver, BootloaderFormOfInformationLineIsLeftAlone) {
  // Serial and hardware only, with a label long enough to pass the word count.
  THeaderResolver r;
  // Without a second "|" and options, the identity's information fields stay untouched but the
  // call still succeeds and the version line is still read.
  EXPECT_TRUE(r.ResolveHeader(
      {kTrelVersion,
       "FirmwareInfo=Numéro de série : 34567010319  |  Matériel du boîtier : 5 100R 6 12/03/19"}));
  EXPECT_EQ(r.Trel.MainVersion, 0x44);
  EXPECT_EQ(r.Trel.SerialNumber, 0);
}

TEST(HeaderResolver, AdapterInfoNeedsItsVersionLine) {
  THeaderResolver r;
  // With no adapter version line, the adapter's information line sets neither the flag nor the
  // serial.
  ASSERT_TRUE(r.ResolveHeader({kAdapterInfo}));
  EXPECT_FALSE(r.AdapterPresent);
  EXPECT_EQ(r.Adapter.SerialNumber, 0);
}

TEST(HeaderResolver, SubModuleVersionWords) {
  struct Case {
    const char* Word;
    int Main, Release, Revision;
  };
  // "41r2" and "4r.1", which lack a '.' before the 'r', give all zeros; an empty main part gives 0
  // only there; "4.1" without 'r' keeps the main digit but gives release and revision 0.
  for (const Case& c : {Case{"4.1r2", 4, 1, 2}, Case{"41r2", 0, 0, 0}, Case{".1r2", 0, 1, 2},
                        Case{"4.1", 4, 0, 0}, Case{"4r.1", 0, 0, 0}, Case{"x.yrz", 0, 0, 0}}) {
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader(
        {std::string("FirmwareInfo=Serial number: 34567010319 | Hardware: 5 100R 6 12/03/19 ") +
         c.Word + " 1.0r0 | 1 2 3"}))
        << c.Word;
    EXPECT_EQ(r.Trel.OBDMainVersion, c.Main) << c.Word;
    EXPECT_EQ(r.Trel.OBDReleaseVersion, c.Release) << c.Word;
    EXPECT_EQ(r.Trel.OBDRevisionVersion, c.Revision) << c.Word;
  }
}

// Every value from the earlier call must be reset rather than carried over.
TEST(HeaderResolver, ValuesAreClearedOnEveryResolve) {
  THeaderResolver r;
  ASSERT_TRUE(r.ResolveHeader(FullHeader()));
  // An empty header is valid input and returns true.
  ASSERT_TRUE(r.ResolveHeader({}));
  EXPECT_EQ(r.Trel.MainVersion, 0);
  EXPECT_EQ(r.Trel.SerialNumber, 0);
  EXPECT_EQ(r.Adapter.AppTimeCompilation, "");
  EXPECT_FALSE(r.AdapterPresent || r.OBDPresent || r.AIOPresent || r.ProPlus);
}

TEST(HeaderResolver, MalformedLinesReportFailure) {
  // Each line must fail: a version word with no minor digit, a separator leaving too few words
  // after it, information lines one option short, and an extra word before the serial.
  for (const char* line : {
           // version word too short for its minor digit
           "VersionFirmware=Trel - VESK PRO: 4 r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, "
           "2018-05-01, 10:00:00",
           // "|" so late that the fields after it run past the end
           "FirmwareInfo=a b c d e f g h i j k | l m",
           "FirmwareInfo=Serial number: 34567010319 | Hardware: 5 100R 6 12/03/19 4.1r2 1.0r0 | 1 "
           "2",
           "AdapterInfo=Serial number: extra 00077020419 | Hardware: 3 12/04/19 2.3r4 | 1 1",
       }) {
    THeaderResolver r;
    std::vector<std::string> header{line};
    // The adapter's information line is only parsed after its version line, so that line is put
    // first for the failure to be reached.
    if (std::string_view(line).starts_with("AdapterInfo"))
      header.insert(header.begin(), kAdapterVersion);
    EXPECT_FALSE(r.ResolveHeader(header)) << line;
  }
}

TEST(HeaderResolver, SeparatorTooEarlyIsIgnored) {
  THeaderResolver r;
  // A "|" right after the first word neither fails nor sets any field.
  EXPECT_TRUE(r.ResolveHeader({"FirmwareInfo=x | a b c d e f g h i j k l m"}));
  EXPECT_EQ(r.Trel.SerialNumber, 0);
}

TEST(HeaderWords, SplitAtRunsOfBlanks) {
  // Blanks and tabs both split; leading, trailing and repeated blanks give no empty words.
  EXPECT_EQ(SplitHeaderWords("  a  b\t c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitHeaderWords("   ").empty());
}

// Random and mutated headers: the resolver must neither crash, read out of
// range (run under AddressSanitizer) nor let an exception out.
TEST(HeaderResolverFuzz, RandomHeadersNeverEscape) {
  // A fixed seed makes the 20000 headers the same on every run, so a failure can be reproduced.
  std::mt19937 rng(20240607);
  // Real header words mixed with fragments at the parser's edges: bare separators, partial version
  // words, an empty word and an overlong number.
  const std::vector<std::string> vocabulary = {"|",
                                               "Bootloader:",
                                               "Bootloader",
                                               "Trel",
                                               "Adapter",
                                               "VESK",
                                               "VESK:",
                                               "TAV",
                                               "OBDv2:",
                                               "PRO:",
                                               "PRO+:",
                                               "PLUS:",
                                               "4.4K",
                                               "4",
                                               "4.",
                                               ".",
                                               "r",
                                               "r3,",
                                               ",",
                                               "r,",
                                               "1.0r0",
                                               ".r",
                                               "4.1r2",
                                               "12/03/19",
                                               "1",
                                               "",
                                               ":",
                                               "PROD",
                                               "100R",
                                               "-",
                                               "99999999999999",
                                               "2020-02-",
                                               "3,"};  // a date whose day was split off
  const std::vector<std::string> keys = {
      "VersionFirmware=", "FirmwareInfo=", "VersionAdapter=", "AdapterInfo=",
      "versionadapter=",  "Other=",        "NoEquals"};
  // One word in four is 0 to 7 random bytes, which may hold blanks or non-ASCII values.
  std::uniform_int_distribution<int> byteDist(0, 255);
  auto randomWord = [&] {
    if (rng() % 4 == 0) {
      std::string w(rng() % 8, ' ');
      for (char& c : w) c = static_cast<char>(byteDist(rng));
      return w;
    }
    return vocabulary[rng() % vocabulary.size()];
  };
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::string> header;
    // One header in three mutates FullHeader; the others build 0 to 5 lines from random keys, some
    // without '='.
    if (rng() % 3 == 0) {
      // A real header with words dropped, repeated or cut short.
      for (std::string line : FullHeader()) {
        auto eq = line.find('=');
        auto words = SplitHeaderWords(line.substr(eq + 1));
        // The key and '=' are kept, so the mutated line still reaches its parser.
        std::string rebuilt = line.substr(0, eq + 1);
        for (auto& w : words) {
          // op 0 drops the word, 1 cuts it to a random prefix and 2 writes it twice; other values
          // keep it as it is.
          const unsigned op = rng() % 10;
          if (op == 0) continue;
          if (op == 1) w = w.substr(0, rng() % (w.size() + 1));
          if (op == 2) rebuilt += w + " ";
          rebuilt += w + " ";
        }
        header.push_back(rebuilt);
      }
    } else {
      const int lines = static_cast<int>(rng() % 6);
      for (int l = 0; l < lines; ++l) {
        std::string line = keys[rng() % keys.size()];
        const int words = static_cast<int>(rng() % 20);
        // Words are mostly joined by one blank and sometimes by two, so runs of blanks are split
        // too.
        for (int w = 0; w < words; ++w) line += randomWord() + (rng() % 5 ? " " : "  ");
        header.push_back(line);
      }
    }
    THeaderResolver r;
    // Only the absence of an exception is checked; either return value is accepted.
    EXPECT_NO_THROW(r.ResolveHeader(header));
  }
}

}  // namespace
}  // namespace trel

namespace trel {
namespace {

// The information line the status view writes must read back to the same identity.
TEST(HeaderResolver, InformationLineRoundTrip) {
  // A five-digit serial, a seven-digit one, a short one padded with zeros, release B without
  // hosted functions and device type 2 without them.
  struct Case {
    std::int32_t Serial;
    const char* Release;
    int DeviceType;
  };
  for (const Case& c :
       {Case{34567, "K", 1}, Case{1234567, "K", 1}, Case{7, "B", 1}, Case{34567, "K", 2}}) {
    TFullInfoFields f;
    // "%.5d" pads 7 to 00007 and leaves 1234567 whole.
    f.SerialNumber = StrFormat("%.5d", c.Serial);
    f.ProductCode = 1;
    f.ProductionMonth = 11;
    f.ProductionYear = 21;
    f.ProductionDay = 5;
    f.HardwareType = "4";
    // The emulator and cylinder texts come from TTrelIdentTexts, and the resolver must turn them
    // back into codes 5 and 3.
    f.EmulatorType = TTrelIdentTexts::GetEmulatorTypeString(5, true);
    f.HardwareCylinders = TTrelIdentTexts::GetHardwareCylindersString(3, true);
    f.SubModules = TrelSubModulesText(c.Release, c.DeviceType, "3.2r1", "1.4r9");
    f.DeviceType = c.DeviceType;
    f.SoftOptions = 1;
    f.HardwareOptions = 1;
    THeaderResolver r;
    ASSERT_TRUE(r.ResolveHeader({"FirmwareInfo=" + FormatFullInfo(fitApplication, f)})) << c.Serial;
    // Hosted versions are written only when TrelSubModulesText gave text; otherwise the OBD and
    // AIO fields must stay 0.
    const bool hosted = !f.SubModules.empty();
    EXPECT_EQ(r.Trel.SerialNumber, c.Serial);
    EXPECT_EQ(r.Trel.ProductionMonth, 11);
    EXPECT_EQ(r.Trel.ProductionYear, 21);
    EXPECT_EQ(r.Trel.ProductionDay, 5);
    EXPECT_EQ(r.Trel.HardwareType, 4);
    EXPECT_EQ(r.Trel.EmulatorType, 5);
    EXPECT_EQ(r.Trel.HardwareCylinders, 3);
    EXPECT_EQ(r.Trel.OBDMainVersion, hosted ? 3 : 0);
    // The revision 9 comes from "1.4r9", the second version word.
    EXPECT_EQ(r.Trel.AIORevisionVersion, hosted ? 9 : 0);
    EXPECT_EQ(r.Trel.DeviceType, c.DeviceType);
    EXPECT_EQ(r.Trel.HardwareOptions, 1);
  }
}

}  // namespace
}  // namespace trel
