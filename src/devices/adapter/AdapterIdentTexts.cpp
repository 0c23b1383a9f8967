/*
 * Holds the OBD adapter's code-to-text tables and the callbacks that show them. Factory codes
 * (product, kit, application, cylinders, emulator) get the "ERROR[%d]" format and are shown in
 * short form by InstallOn. Hardware codes (device type, software and hardware options, hardware
 * version) get "---" and are shown in long form through shared handlers built once. Unlike the gas
 * ECU's, the application-type text here does not depend on the product.
 */
#include "devices/adapter/AdapterIdentTexts.h"

#include "devices/DeviceInfo.h"
#include "devices/Versions.h"

namespace trel {

namespace {

// Factory codes the program does not know are an error of the unit; hardware
// codes it does not know are merely not shown.
constexpr const char* kUnknownFactoryCode = "ERROR[%d]";
constexpr const char* kUnknownHardwareCode = "---";

constexpr TIdentCodeText kProduction{"PRODUCTION", "PROD"};
// Code 0 of the hardware tables, in the place where the factory tables have kProduction.
constexpr TIdentCodeText kUnknown{"UNKNOWN", "UNK"};

// The maker's name of product 2 is not carried here; the placeholder keeps
// the short form that settings-file headers are read back with.
constexpr TIdentCodeText kProductNames[] = {kProduction, {"*1*"}, {"TAV Adapter", "TAV"}};
// Each factory table has code 0 for production; the kit and application types list only one
// further code, 1.
constexpr TIdentCodeText kKitTypes[] = {kProduction, {"STANDARD"}};
constexpr TIdentCodeText kApplicationTypes[] = {kProduction, {"OBDv2"}};
// Code 1 has an empty text in both tables, so these values show blank.
constexpr TIdentCodeText kHardwareCylinders[] = {kProduction, {""}};
constexpr TIdentCodeText kEmulatorTypes[] = {kProduction, {""}};
constexpr TIdentCodeText kDeviceTypes[] = {kUnknown, {"XDG128", "XDG"}};
constexpr TIdentCodeText kOptions[] = {kUnknown, {"ViVAD_ver1", "AdOBDv1"}};

constexpr TIdentCodeTable kProductNameTable{kProductNames, kUnknownFactoryCode};
constexpr TIdentCodeTable kKitTypeTable{kKitTypes, kUnknownFactoryCode};
constexpr TIdentCodeTable kApplicationTypeTable{kApplicationTypes, kUnknownFactoryCode};
constexpr TIdentCodeTable kHardwareCylindersTable{kHardwareCylinders, kUnknownFactoryCode};
constexpr TIdentCodeTable kEmulatorTypeTable{kEmulatorTypes, kUnknownFactoryCode};
constexpr TIdentCodeTable kDeviceTypeTable{kDeviceTypes, kUnknownHardwareCode};
// Three tables share kOptions, so software options, hardware options and hardware version give the
// same text for the same code.
constexpr TIdentCodeTable kSoftOptionsTable{kOptions, kUnknownHardwareCode};
constexpr TIdentCodeTable kHardwareOptionsTable{kOptions, kUnknownHardwareCode};
constexpr TIdentCodeTable kHardwareVersionTable{kOptions, kUnknownHardwareCode};

// Off-line the program works as with the newest adapter release it knows.
constexpr int kOfflineMain = 2;
constexpr int kOfflineMinor = 0;
constexpr const char* kOfflineRelease = "E";

// The table is captured by reference, which stays valid because every table passed here is a
// namespace-scope object that lives for the whole program.
TValueToStringConversion TextHandler(const TIdentCodeTable& Table, bool ShortForm) {
  return [&Table, ShortForm](TVariable& Variable, std::string& Formatted) {
    Formatted = Table.Text(Variable.IntValue(), ShortForm);
  };
}

}  // namespace

const TIdentCodeTable& TAdapterIdentTexts::ProductNames() { return kProductNameTable; }
const TIdentCodeTable& TAdapterIdentTexts::KitTypes() { return kKitTypeTable; }
const TIdentCodeTable& TAdapterIdentTexts::ApplicationTypes() { return kApplicationTypeTable; }
const TIdentCodeTable& TAdapterIdentTexts::HardwareCylinders() { return kHardwareCylindersTable; }
const TIdentCodeTable& TAdapterIdentTexts::EmulatorTypes() { return kEmulatorTypeTable; }
const TIdentCodeTable& TAdapterIdentTexts::DeviceTypes() { return kDeviceTypeTable; }
const TIdentCodeTable& TAdapterIdentTexts::SoftOptions() { return kSoftOptionsTable; }
const TIdentCodeTable& TAdapterIdentTexts::HardwareOptions() { return kHardwareOptionsTable; }
const TIdentCodeTable& TAdapterIdentTexts::HardwareVersions() { return kHardwareVersionTable; }

std::string TAdapterIdentTexts::GetProductNameString(int Code, bool ShortForm) {
  return kProductNameTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetKitTypeString(int Code, bool ShortForm) {
  return kKitTypeTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetApplicationTypeString(int Code, bool ShortForm) {
  return kApplicationTypeTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetHardwareCylindersString(int Code, bool ShortForm) {
  return kHardwareCylindersTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetEmulatorTypeString(int Code, bool ShortForm) {
  return kEmulatorTypeTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetDeviceTypeString(int Code, bool ShortForm) {
  return kDeviceTypeTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetSoftwareOptionsString(int Code, bool ShortForm) {
  return kSoftOptionsTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetHardwareOptionsString(int Code, bool ShortForm) {
  return kHardwareOptionsTable.Text(Code, ShortForm);
}

std::string TAdapterIdentTexts::GetHardwareVersionString(int Code, bool ShortForm) {
  return kHardwareVersionTable.Text(Code, ShortForm);
}

bool TAdapterIdentTexts::CheckProductNameValid(int ProductCode, std::string& SupportedPN) {
  // As for the gas ECU, the supported code is written out whether the check passes or not.
  SupportedPN = std::to_string(kAdapterSupportedProductCode);
  return ProductCode == kAdapterSupportedProductCode;
}

bool TAdapterIdentTexts::CheckApplicationTypeValid(int ApplicationType, std::string& SupportedAT) {
  SupportedAT = "OBD v2";
  return ApplicationType == APP_ADAPTER_OBDv2;
}

std::string TAdapterIdentTexts::OfflineAppFirmwareVersion() {
  // With 2, 0 and "E" this gives "2.0E r0".
  return FormatOfflineAppFirmwareVersion(kOfflineMain, kOfflineMinor, kOfflineRelease);
}

const TValueToStringConversion& TAdapterIdentTexts::DeviceTypeHandler() {
  // Built once on the first call and shared by every caller. It uses the long form, so code 1
  // shows "XDG128" rather than "XDG".
  static const TValueToStringConversion handler = TextHandler(kDeviceTypeTable, false);
  return handler;
}

const TValueToStringConversion& TAdapterIdentTexts::SoftOptionsHandler() {
  // The options handlers follow the same pattern: code 1 shows "ViVAD_ver1" and code 0 "UNKNOWN".
  static const TValueToStringConversion handler = TextHandler(kSoftOptionsTable, false);
  return handler;
}

const TValueToStringConversion& TAdapterIdentTexts::HardwareOptionsHandler() {
  static const TValueToStringConversion handler = TextHandler(kHardwareOptionsTable, false);
  return handler;
}

const TValueToStringConversion& TAdapterIdentTexts::HardwareVersionHandler() {
  static const TValueToStringConversion handler = TextHandler(kHardwareVersionTable, false);
  return handler;
}

void TAdapterIdentTexts::InstallOn(TDeviceInfo& Info) {
  // Each call builds new callbacks in short form, so product 2 shows "TAV" and kit type 1
  // "STANDARD".
  Info.TesterProductName().SetOnValueToString(TextHandler(kProductNameTable, true));
  Info.TesterKitType().SetOnValueToString(TextHandler(kKitTypeTable, true));
  Info.TesterApplicationType().SetOnValueToString(TextHandler(kApplicationTypeTable, true));
  Info.TesterHardwareCylinders().SetOnValueToString(TextHandler(kHardwareCylindersTable, true));
  Info.TesterEmulatorType().SetOnValueToString(TextHandler(kEmulatorTypeTable, true));
}

}  // namespace trel
