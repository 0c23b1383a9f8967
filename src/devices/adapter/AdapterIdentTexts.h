#pragma once

// Identification codes the OBD adapter reports (written at the factory or
// given by its hardware), and their texts. Code 0 of the factory codes is a
// unit that has not left production yet.

#include <cstdint>
#include <string>

#include "devices/IdentCodeTable.h"
#include "model/Variable.h"

namespace trel {

class TDeviceInfo;

enum TProductNameAdapter : std::uint8_t {
  PN_ADAPTER_PRODUCTION = 0,
  PN_ADAPTER_xxx = 1,
  PN_ADAPTER_TAV = 2,
};

enum TKitTypeAdapter : std::uint8_t {
  KT_ADAPTER_PRODUCTION = 0,
  KT_ADAPTER_STANDARD = 1,
};

enum TApplicationTypeAdapter : std::uint8_t {
  APP_ADAPTER_PRODUCTION = 0,
  APP_ADAPTER_OBDv2 = 1,
};

enum THardwareCylindersAdapter : std::uint8_t {
  HW_ADAPTER_CYLS_PRODUCTION = 0,
  HW_ADAPTER_CYLS_todo = 1,
};

enum TEmulatorTypeAdapter : std::uint8_t {
  EMU_ADAPTER_PRODUCTION = 0,
  EMU_ADAPTER_todo = 1,
};

enum TDeviceTypeAdapter : std::uint8_t {
  DT_ViVAD_UNKNOWN = 0,
  DT_ViVAD_XDG128 = 1,
};

enum TSoftOptionsAdapter : std::uint8_t {
  SO_ViVAD_UNKNOWN = 0,
  SO_ViVAD_1 = 1,
};

enum THardwareOptionsAdapter : std::uint8_t {
  HO_ViVAD_UNKNOWN = 0,
  HO_ViVAD_1 = 1,
};

enum THardwareVersionAdapter : std::uint8_t {
  HV_ViVAD_UNKNOWN = 0,
  HV_ViVAD_1 = 1,
};

// The one adapter product this program serves.
inline constexpr int kAdapterSupportedProductCode = PN_ADAPTER_TAV;

struct TAdapterIdentTexts {
  // Factory codes: other codes read "ERROR[%d]".
  static const TIdentCodeTable& ProductNames();
  static const TIdentCodeTable& KitTypes();
  static const TIdentCodeTable& ApplicationTypes();
  static const TIdentCodeTable& HardwareCylinders();
  static const TIdentCodeTable& EmulatorTypes();
  // Hardware codes: other codes read "---".
  static const TIdentCodeTable& DeviceTypes();
  static const TIdentCodeTable& SoftOptions();
  static const TIdentCodeTable& HardwareOptions();
  static const TIdentCodeTable& HardwareVersions();

  static std::string GetProductNameString(int Code, bool ShortForm);
  static std::string GetKitTypeString(int Code, bool ShortForm);
  static std::string GetApplicationTypeString(int Code, bool ShortForm);
  static std::string GetHardwareCylindersString(int Code, bool ShortForm);
  static std::string GetEmulatorTypeString(int Code, bool ShortForm);
  static std::string GetDeviceTypeString(int Code, bool ShortForm);
  static std::string GetSoftwareOptionsString(int Code, bool ShortForm);
  static std::string GetHardwareOptionsString(int Code, bool ShortForm);
  static std::string GetHardwareVersionString(int Code, bool ShortForm);

  // Whether the adapter is the product / application type this program
  // serves; the argument receives what is served, for the mismatch message.
  static bool CheckProductNameValid(int ProductCode, std::string& SupportedPN);
  static bool CheckApplicationTypeValid(int ApplicationType, std::string& SupportedAT);

  // The version the adapter is assumed to have while off-line with no identity.
  static std::string OfflineAppFirmwareVersion();

  // The long texts the adapter's device-type and option variables show.
  static const TValueToStringConversion& DeviceTypeHandler();
  static const TValueToStringConversion& SoftOptionsHandler();
  static const TValueToStringConversion& HardwareOptionsHandler();
  static const TValueToStringConversion& HardwareVersionHandler();

  // Shows the record's five factory codes (product, kit type, application
  // type, cylinders, emulator) through their short texts.
  static void InstallOn(TDeviceInfo& Info);
};

}  // namespace trel
