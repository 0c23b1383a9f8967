/*
 * Checks the text forms of a unit's identity. GetFullSN builds the serial word from serial,
 * product code, month and year, with or without dashes, and FormatFullInfo joins a field set into
 * one summary line whose length depends on the identity type. TrelSubModulesText decides, from the
 * release letter and the device type, whether the hosted-module versions appear in that line at
 * all.
 */
#include "devices/FullInfo.h"

#include <gtest/gtest.h>

namespace trel {
namespace {

TEST(FullSerialNumber, KeepsLastFiveSerialDigits) {
  // Of 1234567 only 34567 survives, followed by 01, 03 and 19, each padded to two digits.
  EXPECT_EQ(GetFullSN(1234567, 1, 3, 19, true), "34567-01-0319");
  EXPECT_EQ(GetFullSN(1234567, 1, 3, 19, false), "34567010319");
}

TEST(FullSerialNumber, PadsShortNumbers) {
  EXPECT_EQ(GetFullSN(42, 0, 0, 0, true), "00042-00-0000");
}

// -1 read as an unsigned 32-bit value is 4294967295, whose last five digits are 67295.
TEST(FullSerialNumber, NegativeSerialStaysFiveDigits) {
  // The serial is stored signed; it is printed as unsigned like the label on the unit.
  EXPECT_EQ(GetFullSN(-1, 1, 1, 1, false), "67295010101");
}


TFullInfoFields SampleFields() {
  TFullInfoFields f;
  f.SerialNumber = "34567";
  f.ProductCode = 1;
  f.ProductionMonth = 3;
  f.ProductionYear = 19;
  f.ProductionDay = 12;
  f.HardwareType = "5";
  f.EmulatorType = "100R";
  f.HardwareCylinders = "4";
  // SubModules is ready-made text that FormatFullInfo only places; release K with device type 1
  // lets both versions in.
  f.SubModules = TrelSubModulesText("K", 1, "4.1r2", "1.0r0");
  f.DeviceType = 1;
  f.SoftOptions = 2;
  f.HardwareOptions = 3;
  return f;
}

TEST(FullInfoLine, ApplicationLine) {
  // The application line has three parts split by "|": the serial word; the hardware words with
  // the date as day/month/year followed by the sub-modules; then device type, soft options and
  // hardware options.
  EXPECT_EQ(FormatFullInfo(fitApplication, SampleFields()),
            "Serial number: 34567010319  |  Hardware: 5 100R 4 12/03/19   4.1r2 1.0r0  |  1 2 3");
}

TEST(FullInfoLine, BootloaderLineHasFirstTwoFields) {
  EXPECT_EQ(FormatFullInfo(fitBootloader, SampleFields()),
            "Serial number: 34567010319  |  Hardware: 5 100R 4 12/03/19");
}

TEST(FullInfoLine, UnknownIdentity) {
  EXPECT_EQ(FormatFullInfo(fitUnknown, SampleFields()), "Serial number: (unknown)  |  Hardware: (unknown)");
}

TEST(FullInfoLine, HostedFunctionsOnlyFromReleaseCAndNotOnDeviceType2) {
  // Release C and later, in either letter case, give three blanks and both versions; B, "0" and
  // device type 2 give an empty string.
  EXPECT_EQ(TrelSubModulesText("C", 1, "4.1r2", "1.0r0"), "   4.1r2 1.0r0");
  EXPECT_EQ(TrelSubModulesText("c", 1, "4.1r2", "1.0r0"), "   4.1r2 1.0r0");
  EXPECT_EQ(TrelSubModulesText("B", 1, "4.1r2", "1.0r0"), "");
  EXPECT_EQ(TrelSubModulesText("0", 1, "4.1r2", "1.0r0"), "");
  EXPECT_EQ(TrelSubModulesText("K", 2, "4.1r2", "1.0r0"), "");
  EXPECT_EQ(FormatSubModuleVersion("4", "1", "2"), "4.1r2");
}

}  // namespace
}  // namespace trel
