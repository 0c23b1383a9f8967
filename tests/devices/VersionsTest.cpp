/*
 * Checks the text forms of application, boot and offline firmware versions, product family names,
 * the release-letter gate, comparison of dotted version numbers and the mapping between baud rate
 * codes and serial speeds.
 */
#include "devices/Versions.h"

#include <gtest/gtest.h>

#include "devices/BaudRate.h"

namespace trel {
namespace {

struct AppVersionCase {
  TVersionAppFormatOption Option;
  const char* Expected;
};

class AppVersionText : public ::testing::TestWithParam<AppVersionCase> {};

TEST_P(AppVersionText, FormatsMainNibblesReleaseAndRevision) {
  // The first byte holds two nibbles: 0x44 gives main 4 and minor 4, with release 'K' and revision
  // 3, so the full form reads "4.4K r3".
  const auto parts = TAppVersionParts::FromBytes(0x44, 'K', 3);
  EXPECT_EQ(FormatAppFirmwareVersion(parts, GetParam().Option), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Options, AppVersionText,
                         ::testing::Values(AppVersionCase{foFull, "4.4K r3"}, AppVersionCase{foMainRelease, "44K"},
                                           AppVersionCase{foMainVersion, "4.4"}, AppVersionCase{foMain, "44"},
                                           AppVersionCase{foMainVerRelease, "4.4K"}));

// A zero release byte is stored as the text "0", and it follows the minor digit, so "4.4" with
// release "0" shows as "4.40".
TEST(AppVersionText, MissingReleaseShowsZero) {
  const auto parts = TAppVersionParts::FromBytes(0x44, 0, 3);
  EXPECT_EQ(parts.Release, "0");
  EXPECT_EQ(FormatAppFirmwareVersion(parts, foFull), "4.40 r3");
  EXPECT_EQ(FormatAppFirmwareVersion(parts, foMainVerRelease), "4.40");
}

TEST(AppVersionText, NibblesAreNotDecimalDigits) {
  // 0xA5 is main 10, minor 5: the compact forms run the numbers together.
  const auto parts = TAppVersionParts::FromBytes(0xA5, 'B', 12);
  EXPECT_EQ(FormatAppFirmwareVersion(parts, foFull), "10.5B r12");
  EXPECT_EQ(FormatAppFirmwareVersion(parts, foMain), "105");
}

// Arguments are major, minor and revision; the main form writes major and minor together, with no
// point.
TEST(BootVersionText, AllOptions) {
  EXPECT_EQ(FormatBootFirmwareVersion(1, 2, 3, bfoFull), "1.2 r3");
  EXPECT_EQ(FormatBootFirmwareVersion(1, 2, 3, bfoVersion), "1.2");
  EXPECT_EQ(FormatBootFirmwareVersion(1, 2, 3, bfoMain), "12");
}

// Offline texts are built from main, minor and release text, with revision always shown as r0.
TEST(OfflineVersionText, GasEcuAndAdapterDefaults) {
  EXPECT_EQ(FormatOfflineAppFirmwareVersion(4, 0, "K"), "4.0K r0");
  EXPECT_EQ(FormatOfflineAppFirmwareVersion(2, 0, "E"), "2.0E r0");
}

// Codes without a name come back as the number in square brackets.
TEST(ProductFamily, KnownAndUnknownCodes) {
  EXPECT_EQ(GetProductFamilyString(1), "Bootlader");
  EXPECT_EQ(GetProductFamilyString(98), "Adapter");
  EXPECT_EQ(GetProductFamilyString(99), "Trel");
  EXPECT_EQ(GetProductFamilyString(0), "[0]");
  EXPECT_EQ(GetProductFamilyString(200), "[200]");
}

// Letters are upper-cased before comparing, so "j" meets "J"; "0" and empty text mean no release,
// and these meet no letter.
TEST(ReleaseGate, ComparesUpperCasedLetters) {
  EXPECT_TRUE(ReleaseAtLeast("K", "J"));
  EXPECT_TRUE(ReleaseAtLeast("j", "J"));
  EXPECT_FALSE(ReleaseAtLeast("B", "C"));
  EXPECT_FALSE(ReleaseAtLeast("0", "A"));  // no release at all
  EXPECT_FALSE(ReleaseAtLeast("", "A"));
}

struct CompareCase {
  const char* Ver1;
  const char* Ver2;
  int Expected;
};

class VersionCompare : public ::testing::TestWithParam<CompareCase> {};

// Order is -1, 0 or 1 and counts only when Ok; the ASSERT stops the test with the error text
// otherwise.
TEST_P(VersionCompare, ComparesPartsAsNumbers) {
  const auto result = SoftwareVersionCompare(GetParam().Ver1, GetParam().Ver2);
  ASSERT_TRUE(result.Ok()) << result.Error;
  EXPECT_EQ(result.Order, GetParam().Expected);
}

// Each part is compared as a number, so "4.01" equals "4.1", a negative part such as -1 is
// accepted and sorts below 0, and the first differing part decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCompare,
    ::testing::Values(CompareCase{"4.0.10.4", "4.0.9.12", 1},  // 10 beats 9 though it sorts lower as text
                      CompareCase{"4.0.9.12", "4.0.10.4", -1}, CompareCase{"4.0.10.4", "4.0.10.4", 0},
                      CompareCase{"4.01", "4.1", 0}, CompareCase{"5", "12", -1}, CompareCase{"1.-1", "1.0", -1},
                      CompareCase{"2.0.0.0", "1.99.99.99", 1}));

// A different number of parts is reported through Ok and Error, with both versions quoted, rather
// than by throwing.
TEST(VersionCompare, DifferentPartCountIsAnErrorNotAnException) {
  TVersionComparison result;
  EXPECT_NO_THROW(result = SoftwareVersionCompare("4.0", "4.0.1"));
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.Error, "Versions must have same number of parts: [\"4.0\", \"4.0.1\"]");
  EXPECT_FALSE(SoftwareVersionCompare("4.0.10", "4.0.10.4").Ok());
}

TEST(VersionCompare, NonNumericPartIsAnError) {
  // An empty part, a letter, a trailing point, a double sign or a value too large all fail, and
  // Order is then 0.
  for (const char* bad : {"4.x", "4.", "4.1a", "4.+-1", "4.99999999999999999999", ""}) {
    const auto result = SoftwareVersionCompare(bad, "4.1");
    EXPECT_FALSE(result.Ok()) << bad;
    EXPECT_EQ(result.Order, 0) << bad;
  }
  EXPECT_EQ(SoftwareVersionCompare("4.x", "4.1").Error, "'x' is not a valid integer value");
}

TEST(BaudRate, CodesMatchSerialSpeeds) {
  // Each code maps to its speed; BR_UNKNOWN and a code outside the enum (9) give 0, and a speed
  // with no code, such as 4800, gives BR_UNKNOWN.
  EXPECT_EQ(BaudRateToBitsPerSecond(BR_9600), 9600u);
  EXPECT_EQ(BaudRateToBitsPerSecond(BR_115200), 115200u);
  EXPECT_EQ(BaudRateToBitsPerSecond(BR_UNKNOWN), 0u);
  EXPECT_EQ(BaudRateToBitsPerSecond(static_cast<TBaudRateType>(9)), 0u);
  EXPECT_EQ(BaudRateFromBitsPerSecond(57600), BR_57600);
  EXPECT_EQ(BaudRateFromBitsPerSecond(4800), BR_UNKNOWN);
}

}  // namespace
}  // namespace trel
