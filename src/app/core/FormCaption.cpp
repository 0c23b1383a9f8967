/*
 * Builds the main window's caption and the crash report's device line from a TCaptionInfo. Each
 * device is drawn from a TCaptionDevice in one of three states: not compatible (a placeholder or
 * "none"), compatible with an empty identity record (its family and a mark), or identified
 * (family, product, application type and versions). GasEcuCaptionDevice and AdapterCaptionDevice
 * fill these records through RecordDevice while they hold the variables' atomic section. The
 * format functions then only join plain strings.
 */
#include "app/core/FormCaption.h"

#include <mutex>

#include "app/i18n/Translator.h"
#include "devices/DeviceInfo.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

constexpr const char* kSeparator = "  |  ";

// Strips spaces only, at both ends. An empty or all-space text gives an empty result.
std::string Trim(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

// Name is translated at this point, and ": ---" is appended untranslated.
std::string Placeholder(const char* Name) { return Tr(Name) + ": " + "---"; }

std::string UnknownIdentity(const TCaptionDevice& Device) {
  return Device.Family + " (" + Tr("identity unknown") + ")";
}

std::string Versions(const TCaptionDevice& Device) {
  return " - " + Device.Firmware + " " + "(" + Device.Bootloader + ")";
}

std::string GasEcuPart(const TCaptionDevice& Device) {
  if (!Device.Compatible) return Placeholder(TrNoop("GAS ECU"));
  if (!Device.IdentityKnown) return UnknownIdentity(Device);
  // Trim drops the trailing space an empty ApplicationType (the standard type) would leave: "VESK
  // " + "" becomes "VESK".
  return Device.Family + " " + Trim(Device.ProductName + " " + Device.ApplicationType) +
         Versions(Device);
}

std::string AdapterPart(const TCaptionDevice& Device) {
  if (!Device.Compatible) return Placeholder(TrNoop("OBD Adapter"));
  if (!Device.IdentityKnown) return UnknownIdentity(Device);
  // Unlike the gas ECU part, the three texts are joined with single spaces as they stand, with no
  // Trim.
  return Device.Family + " " + Device.ProductName + " " + Device.ApplicationType + Versions(Device);
}

// The fields both devices share; Family is the record's field the caption
// names the device by, Fallback the family when the record is empty.
TCaptionDevice RecordDevice(const TDeviceInfo& Info, bool Compatible, int Family, int Fallback) {
  TCaptionDevice device;
  device.Compatible = Compatible;
  device.IdentityKnown = Info.HasInfoData();
  // An empty record has no family of its own to name, so Fallback names the device.
  device.Family = GetProductFamilyString(device.IdentityKnown ? Family : Fallback);
  // Firmware and Bootloader stay empty when the identity is unknown.
  if (!device.IdentityKnown) return device;
  device.Firmware = Info.AppVersionText(foFull);
  device.Bootloader = Info.BootVersionText(bfoFull);
  return device;
}

}  // namespace

std::string FormatFormCaption(const TCaptionInfo& Info) {
  std::string caption = Info.ProgramVersion;
  // In adapter-only mode the caption is just "version  |  adapter part". Otherwise the gas ECU
  // part sits between the version and the adapter part.
  if (!Info.AdapterStandalone) caption += kSeparator + GasEcuPart(Info.GasEcu);
  return caption + kSeparator + AdapterPart(Info.Adapter);
}

std::string FormatConnectedDevices(const TCaptionInfo& Info) {
  // Fixed English words instead of Tr, for the support desk. Both devices are trimmed here, the
  // adapter included.
  const auto part = [](const char* Name, const TCaptionDevice& Device) {
    std::string text = std::string(Name) + " ";
    if (!Device.Compatible) return text + "none";
    if (!Device.IdentityKnown) return text + Device.Family + " (identity unknown)";
    return text + Device.Family + " " + Trim(Device.ProductName + " " + Device.ApplicationType) +
           Versions(Device);
  };
  const std::string adapter = part("OBD adapter", Info.Adapter);
  if (Info.AdapterStandalone) return adapter;
  return part("gas ECU", Info.GasEcu) + "; " + adapter;
}

TCaptionDevice GasEcuCaptionDevice(const TModuleTrel& Module, bool Compatible) {
  // A default TCaptionDevice has Compatible false, so the format functions draw it as the
  // placeholder or "none".
  if (!Compatible) return {};
  // The whole record is read under the variables' section, so the family, versions and names come
  // from one state of it.
  std::lock_guard section(TVariable::AtomicSection());
  const TDeviceInfo& info = Module.DeviceInfo();
  // The gas ECU's family comes from the bootloader-compatible application family field, with
  // pfTrel when the record is empty.
  TCaptionDevice device = RecordDevice(info, true, info.BootCompatAppFamily().IntValue(), pfTrel);
  if (!device.IdentityKnown) return device;
  const int product = info.TesterProductName().IntValue();
  device.ProductName = Module.GetProductNameString(product, true);
  device.ApplicationType =
      Module.GetApplicationTypeString(info.TesterApplicationType().IntValue(), true);
  return device;
}

TCaptionDevice AdapterCaptionDevice(const TModuleAdapter& Module, bool Compatible) {
  if (!Compatible) return {};
  std::lock_guard section(TVariable::AtomicSection());
  const TDeviceInfo& info = Module.DeviceInfo();
  // The adapter's family comes from its application product family field, with pfAdapter when the
  // record is empty.
  TCaptionDevice device =
      RecordDevice(info, true, info.AppProductFamilyName().IntValue(), pfAdapter);
  if (!device.IdentityKnown) return device;
  device.ProductName = Module.GetProductNameString(info.TesterProductName().IntValue(), true);
  device.ApplicationType =
      Module.GetApplicationTypeString(info.TesterApplicationType().IntValue(), true);
  return device;
}

}  // namespace trel
