#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trel {

// Which identity a full information line describes: nothing identified, the
// running application, or a unit seen only through its bootloader.
enum TFullInfoType : std::uint8_t {
  fitUnknown = 0,
  fitApplication = 1,
  fitBootloader = 2,
};

// Full serial number as printed on the unit and written into settings-file
// headers: the last five digits of the serial, the product code and the
// production month and year ("34567-01-0319", or "34567010319" without separators).
std::string GetFullSN(std::int32_t serialNumber, int productCode, int productionMonth,
                      int productionYear, bool useSeparators);

// The values of a full information line, already formatted where the line
// shows texts. SubModules is the text placed right after the production date
// (the hosted OBD and analog-module versions, each led by its own blanks).
struct TFullInfoFields {
  std::string SerialNumber;
  int ProductCode = 0;
  int ProductionMonth = 0;
  int ProductionYear = 0;
  int ProductionDay = 0;
  std::string HardwareType;
  std::string EmulatorType;
  std::string HardwareCylinders;
  std::string SubModules;
  int DeviceType = 0;
  int SoftOptions = 0;
  int HardwareOptions = 0;
};

// The serial and hardware line of the status view and of settings-file headers.
std::string FormatFullInfo(TFullInfoType type, const TFullInfoFields& fields);

// A hosted function's version as the line shows it: main "." release "r" revision.
std::string FormatSubModuleVersion(std::string_view main, std::string_view release,
                                   std::string_view revision);

// Device type of gas ECUs that host neither the OBD client nor the analog module.
inline constexpr int kTrelDeviceTypeWithoutSubModules = 2;

// The gas ECU's hosted-function part of the line: the OBD-client and
// analog-module versions from release C on, nothing for devices without them.
std::string TrelSubModulesText(std::string_view appRelease, int deviceType, std::string_view obdVersion,
                               std::string_view aioVersion);

}  // namespace trel
