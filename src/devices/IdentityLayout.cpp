/*
 * Decodes the gas ECU identity block and its optional tail into a device-information record
 * through an answer decoder. The block is a table of accessor functions, each returning one
 * variable of the record, and the decoder takes each variable's bytes in table order, so the
 * table's order is the answer's byte layout. DecodeIdentityBlock also watches for three variables
 * to hand back their first byte. DecodeIdentityTail reads the five service fields and the petrol
 * flag only where the firmware's flags say they exist, and zeroes them otherwise.
 */
#include "devices/IdentityLayout.h"

#include "devices/AnswerDecoder.h"

namespace trel {

// Entries run in answer order; moving or removing one shifts every later field's bytes.
const std::array<TIdentityField, 23> kIdentityBlock = {
    [](const TDeviceInfo& i) -> TVariable& { return i.AppProductFamilyName(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.AppCompatBootVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.AppMainVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.AppReleaseVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.AppRevisionVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.AppTimeCompilation(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.AppDateCompilation(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootProductFamilyName(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootCompatAppFamily(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootMainVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootReleaseVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootRevisionVersion(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootTimeCompilation(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.BootDateCompilation(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterProductName(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterKitType(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterApplicationType(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterHardwareCylinders(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterEmulatorType(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterSerialNumber(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterProductionYear(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterProductionMonth(); },
    [](const TDeviceInfo& i) -> TVariable& { return i.TesterProductionDay(); },
};

TIdentityVersions DecodeIdentityBlock(TAnswerDecoder& Reader, const TDeviceInfo& Info) {
  TIdentityVersions versions;
  for (TIdentityField field : kIdentityBlock) {
    TVariable& variable = field(Info);
    const auto bytes = Reader.Into(variable);
    // Matched by the variable's address rather than by the loop position, so the returned versions
    // still come from the right variables if the table is reordered.
    if (&variable == &Info.AppReleaseVersion()) versions.AppRelease = bytes[0];
    if (&variable == &Info.BootMainVersion()) versions.BootMain = bytes[0];
    if (&variable == &Info.BootReleaseVersion()) versions.BootRelease = bytes[0];
  }
  return versions;
}

void DecodeIdentityTail(TAnswerDecoder& Reader, const TDeviceInfo& Info, bool ServiceFields,
                        bool NoPetrolAdd) {
  // The five service variables go in this fixed order before the petrol flag; ServiceFields covers
  // all five together.
  TVariable* const service[] = {&Info.TesterServiceMode(), &Info.MinSoftVer_Major(),
                                &Info.MinSoftVer_Minor(), &Info.MinSoftVer_Release(),
                                &Info.MinSoftVer_Build()};
  for (TVariable* variable : service) {
    if (ServiceFields)
      Reader.Into(*variable);
    else
      Reader.Apply([variable] { variable->SetIntValue(0); });
  }
  TVariable& petrol = Info.TesterNoPetrolAdd();
  // The petrol flag is decided separately from the service fields.
  if (NoPetrolAdd)
    Reader.Into(petrol);
  else
    Reader.Apply([&petrol] { petrol.SetIntValue(0); });
}

}  // namespace trel
