/*
 * Checks the firmware version text of the form "main.minorLetter rRevision": parsing it, rejecting
 * malformed text, comparing two versions field by field as numbers, building the same value from
 * three bytes, and the table of minimum gas-ECU and adapter versions per customisation code. Each
 * minimum in that table must itself parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/bootloader/FirmwareVersion.h"

namespace trel {
namespace {

TEST(FirmwareVersion, ParsesTheFileForm) {
  struct TCase {
    const char* Text;
    int Main, Minor;
    char Release;
    int Revision;
  };
  // The release letter is optional and is stored in upper case, so "f" becomes 'F'. The minor
  // number may have two digits, and a missing letter is stored as 0.
  const TCase cases[] = {
      {"4.0E r10", 4, 0, 'E', 10}, {"4.0f r1", 4, 0, 'F', 1},         {"4.10K r3", 4, 10, 'K', 3},
      {"2.0 r7", 2, 0, 0, 7},      {"15.15Z r255", 15, 15, 'Z', 255},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::optional<TFirmwareVersion> v = ParseFirmwareVersion(c.Text);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Main, c.Main);
    EXPECT_EQ(v->Minor, c.Minor);
    EXPECT_EQ(v->Release, c.Release);
    EXPECT_EQ(v->Revision, c.Revision);
  }
  // Rejected: missing parts, a trailing character after the revision, two spaces, a non-digit main
  // number, a negative revision and an eleven-digit revision.
  for (const char* bad : {"", "4", "4.0", "4.0E", "4.0E r", "4.0E r1x", "4.0E  r1", "x.0E r1",
                          "4.0E r-1", "4.0E r99999999999"})
    EXPECT_FALSE(ParseFirmwareVersion(bad)) << bad;
}

TEST(FirmwareVersion, ComparesPartByPartAsNumbers) {
  struct TCase {
    const char* A;
    const char* B;
    int Order;
  };
  // Each pair is compared both ways, so swapping the operands must flip the sign. The main number
  // is compared first, then the minor, then the letter ignoring case (B beats a), then the
  // revision. A version without a letter comes below A.
  const TCase cases[] = {
      {"4.0E r10", "4.0E r3", 1},  // as text it would come below
      {"4.0J r9", "4.0J r10", -1}, {"4.0f r1", "4.0F r1", 0},
      {"4.10A r1", "4.9Z r9", 1},  // minor 10
      {"5.0A r0", "4.15Z r99", 1}, {"4.0B r1", "4.0a r9", 1},
      {"4.0 r5", "4.0A r1", -1},  // no release letter before A
      {"4.0K r3", "4.0K r3", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
    const auto a = ParseFirmwareVersion(c.A), b = ParseFirmwareVersion(c.B);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(CompareFirmwareVersions(*a, *b), c.Order);
    EXPECT_EQ(CompareFirmwareVersions(*b, *a), -c.Order);
  }
}

TEST(FirmwareVersion, BytesGiveTheSameVersionAsItsText) {
  // 0x4A carries main 4 in its high nibble and minor 10 in its low nibble, matching "4.10K r3".
  // The lower-case 'k' is stored as 'K'.
  const TFirmwareVersion fromBytes = TFirmwareVersion::FromBytes(0x4A, 'k', 3);
  const std::optional<TFirmwareVersion> fromText = ParseFirmwareVersion("4.10K r3");
  ASSERT_TRUE(fromText);
  EXPECT_EQ(CompareFirmwareVersions(fromBytes, *fromText), 0);
  EXPECT_EQ(fromBytes.Release, 'K');
}

TEST(FirmwareVersion, MinimumPerCustomisation) {
  const std::string standard = "4.0a r1|2.0a r1", releaseB = "4.0B r1|2.0B r1";
  // Indexed by code 0 to 12. Codes 0, 1 and 12 use the standard pair; code 4 raises the gas-ECU
  // minimum to 4.0f r1 and code 5 to 4.0E r3.
  const std::string expected[] = {
      standard, standard, releaseB, releaseB, "4.0f r1|2.0B r1", "4.0E r3|2.0B r1", releaseB,
      releaseB, releaseB, releaseB, releaseB, releaseB,          standard};
  for (int code = 0; code <= 12; ++code) {
    const TFirmwareMinimum pair = FirmwareMinimumFor(code);
    EXPECT_EQ(std::string(pair.GasEcu) + "|" + pair.Adapter, expected[code]) << code;
  }
  // A code the table does not know asks for what the standard product does.
  for (const int code : {13, 99, 255, -1}) {
    const TFirmwareMinimum pair = FirmwareMinimumFor(code);
    EXPECT_EQ(std::string(pair.GasEcu) + "|" + pair.Adapter, standard) << code;
  }
  // Every minimum parses: an unparsable one would refuse every file.
  for (int code = 0; code <= 12; ++code) {
    EXPECT_TRUE(ParseFirmwareVersion(FirmwareMinimumFor(code).GasEcu)) << code;
    EXPECT_TRUE(ParseFirmwareVersion(FirmwareMinimumFor(code).Adapter)) << code;
  }
}

}  // namespace
}  // namespace trel
