#pragma once

#include <cstdint>
#include <string>

#include "devices/IdentCodeTable.h"

namespace trel {

class TDeviceInfo;

// Identification codes written into the gas ECU at the factory, and their
// texts. Code 0 everywhere is a unit that has not left production yet.
enum TApplicationTypeTrel : std::uint8_t {
  APP_TREL_PRODUCTION = 0,
  APP_TREL_STD = 1,
  APP_TREL_PLUS = 2,
  APP_TREL_PRO = 3,
  APP_TREL_PRO_PLUS = 4,
};

// The one gas ECU product this program serves.
inline constexpr int kTrelSupportedProductCode = 1;
// Product code whose PRO variants carry the VAZ names.
inline constexpr int kTrelVazProductCode = 5;

struct TTrelIdentTexts {
  static const TIdentCodeTable& KitTypes();
  static const TIdentCodeTable& HardwareCylinders();
  static const TIdentCodeTable& EmulatorTypes();
  static const TIdentCodeTable& ProductNames();

  static std::string GetKitTypeString(int code, bool shortForm);
  // The short forms of the PRO types depend on the product (VAZ for product 5).
  static std::string GetApplicationTypeString(int code, bool shortForm, int productCode);
  static std::string GetHardwareCylindersString(int code, bool shortForm);
  static std::string GetEmulatorTypeString(int code, bool shortForm);
  static std::string GetProductNameString(int code, bool shortForm);

  // Whether the unit's product / application type is one this program serves;
  // the out-argument receives the text of what is served, for the message.
  static bool CheckProductNameValid(int productCode, std::string& supportedPN);
  static bool CheckApplicationTypeValid(int applicationType, std::string& supportedAT);

  // The version the gas ECU is assumed to have while off-line with no identity.
  static std::string OfflineAppFirmwareVersion();

  // Shows the record's five factory codes (product, kit type, application
  // type, cylinders, emulator) through the short texts above. The
  // application type reads the record's product code when it is formatted.
  static void InstallOn(TDeviceInfo& info);
};

}  // namespace trel
