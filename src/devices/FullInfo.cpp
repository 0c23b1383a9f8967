/*
 * Formats the serial and hardware information line and its pieces. FormatFullInfo joins the serial
 * field, the hardware field and, for a running application, the hosted-function text and the three
 * option numbers. GetFullSN builds the printed serial number from the four production numbers.
 * TrelSubModulesText decides whether the gas ECU's line shows hosted-function versions at all.
 */
#include "devices/FullInfo.h"

#include "devices/TextFormat.h"
#include "devices/Versions.h"

namespace trel {

namespace {

constexpr const char* kFieldSeparator = "  |  ";

// Releases before C report no hosted-function versions.
constexpr std::string_view kSubModulesRelease = "C";

std::string SerialField(const TFullInfoFields& f) {
  // "%.2d" pads each number to two digits, so a serial "34567" with product 1, month 3 and year 19
  // reads "3456701" "03" "19".
  return Translate("Serial number:") + StrFormat(" %s%.2d%.2d%.2d", f.SerialNumber.c_str(), f.ProductCode,
                                                 f.ProductionMonth, f.ProductionYear);
}

std::string HardwareField(const TFullInfoFields& f) {
  // The production date is printed as day/month/year.
  return Translate("Hardware:") + StrFormat(" %s %s %s %.2d/%.2d/%.2d", f.HardwareType.c_str(),
                                            f.EmulatorType.c_str(), f.HardwareCylinders.c_str(),
                                            f.ProductionDay, f.ProductionMonth, f.ProductionYear);
}

}  // namespace

std::string GetFullSN(std::int32_t serialNumber, int productCode, int productionMonth,
                      int productionYear, bool useSeparators) {
  // "%.5u" pads to at least five digits, and the erase keeps only the last five: 1234567 becomes
  // "34567", and 42 becomes "00042".
  std::string serial = StrFormat("%.5u", static_cast<std::uint32_t>(serialNumber));
  serial.erase(0, serial.size() - 5);
  const std::string product = StrFormat("%.2u", static_cast<unsigned>(productCode));
  const std::string date =
      StrFormat("%.2u%.2u", static_cast<unsigned>(productionMonth), static_cast<unsigned>(productionYear));
  const char* separator = useSeparators ? "-" : "";
  return serial + separator + product + separator + date;
}

// SubModules follows the hardware field directly, because it carries its own leading blanks.
std::string FormatFullInfo(TFullInfoType type, const TFullInfoFields& fields) {
  switch (type) {
    case fitApplication:
      return SerialField(fields) + kFieldSeparator + HardwareField(fields) + fields.SubModules +
             kFieldSeparator +
             StrFormat("%d %d %d", fields.DeviceType, fields.SoftOptions, fields.HardwareOptions);
    case fitBootloader:
      return SerialField(fields) + kFieldSeparator + HardwareField(fields);
    case fitUnknown:
      break;
  }
  // Reached for fitUnknown and for any value the switch does not list.
  return Translate("Serial number:") + " " + Translate("(unknown)") + kFieldSeparator +
         Translate("Hardware:") + " " + Translate("(unknown)");
}

std::string FormatSubModuleVersion(std::string_view main, std::string_view release,
                                   std::string_view revision) {
  return std::string(main) + "." + std::string(release) + "r" + std::string(revision);
}

std::string TrelSubModulesText(std::string_view appRelease, int deviceType, std::string_view obdVersion,
                               std::string_view aioVersion) {
  // Release "B" gives an empty text. Release "C" with device type 1, OBD "4.1r2" and analog
  // "3.0r1" gives "   4.1r2 3.0r1".
  if (!ReleaseAtLeast(appRelease, kSubModulesRelease) || deviceType == kTrelDeviceTypeWithoutSubModules)
    return {};
  return "   " + std::string(obdVersion) + " " + std::string(aioVersion);
}

}  // namespace trel
