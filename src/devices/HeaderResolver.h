#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trel {

class TDeviceInfo;
class TVariableList;

// Identity of one device as a settings-file header describes it.
struct TResolvedIdentity {
  std::uint8_t BootCompatAppFamily = 0;
  std::uint8_t ProductName = 0;
  std::uint8_t ApplicationType = 0;
  std::uint8_t MainVersion = 0;
  std::uint8_t ReleaseVersion = 0;
  std::uint8_t RevisionVersion = 0;
  std::string AppDateCompilation;  // yyyy-MM-dd as the header writes it
  std::string AppTimeCompilation;
  std::uint8_t BootMainVersion = 0;
  std::uint8_t BootReleaseVersion = 0;
  std::uint8_t BootRevisionVersion = 0;
  std::string BootDateCompilation;
  std::string BootTimeCompilation;
  std::int32_t SerialNumber = 0;
  std::int32_t ProductionYear = 0;
  std::int32_t ProductionMonth = 0;
  std::uint8_t HardwareType = 0;
  std::uint8_t EmulatorType = 0;
  std::uint8_t HardwareCylinders = 0;
  std::uint8_t ProductionDay = 0;
  std::uint8_t OBDMainVersion = 0;
  std::uint8_t OBDReleaseVersion = 0;
  std::uint8_t OBDRevisionVersion = 0;
  std::uint8_t AIOMainVersion = 0;  // gas ECU only
  std::uint8_t AIOReleaseVersion = 0;
  std::uint8_t AIORevisionVersion = 0;
  std::uint8_t DeviceType = 0;
  std::uint8_t SoftOptions = 0;
  std::uint8_t HardwareOptions = 0;
};

// Rebuilds the identities of the gas ECU and the OBD adapter from the
// product-information lines of a settings-file header, so that a file can be
// worked with off-line as if its devices were connected.
//
// The lines come from files and may be anything: every word and character is
// reached through bounds-checked access, a malformed line makes ResolveHeader
// report failure, and nothing escapes it as an exception.
class THeaderResolver {
 public:
  TResolvedIdentity Trel;
  TResolvedIdentity Adapter;
  bool AdapterPresent = false;
  bool OBDPresent = false;
  bool AIOPresent = false;
  bool ProPlus = false;

  // InfoStrings are the key=value lines of the header (keys VersionFirmware,
  // FirmwareInfo, VersionAdapter, AdapterInfo; matched without regard to case).
  // All values are cleared first. True when the header could be read, even if
  // it carried no identity; false when a line it tried to read was malformed.
  bool ResolveHeader(const std::vector<std::string>& infoStrings);

  // Copy the resolved values into an identity record and, when a
  // user-interface state is given, into that module's hosted-function
  // versions, device type and options (found by name; missing ones are skipped).
  void FillTrelInfoData(TDeviceInfo& info, TVariableList* uiState) const;
  void FillAdapterInfoData(TDeviceInfo& info, TVariableList* uiState) const;

 private:
  void Clear();
};

// The words of a header line: split at runs of blanks, no empty words.
std::vector<std::string> SplitHeaderWords(std::string_view line);

}  // namespace trel
