/*
 * Creates the bootloader's variables. The device state owns the three test bytes and the info
 * option byte. The UI state is built as a mirror of a given device state and adds three flags.
 * Each flag reads one bit of the option byte through its mask, so the flags change whenever that
 * byte is written.
 */
#include "devices/bootloader/DevStateBootloader.h"

#include "model/SectionName.h"

namespace trel {

TDevStateBootloader::TDevStateBootloader(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState),
      FTestBootMainVersion(
          TByteVariable::Create(this, InSection(snBootTest, "TestBootMainVersion"), "")),
      FTestBootReleaseVersion(
          TByteVariable::Create(this, InSection(snBootTest, "TestBootReleaseVersion"), "")),
      FTestCompatibleApplicationFamily(TByteVariable::Create(
          this, InSection(snBootTest, "TestCompatibleApplicationFamily"), "")),
      FBootInfoBitOptions(
          TBoolByteVariable::Create(this, InSection(snBootInfo, "BootInfoBitOptions"), "")) {}

// The masked flags take this object's BootInfoBitOptions(). The base constructor has already
// created that variable before these members are initialised.
TUIStateBootloader::TUIStateBootloader(TGlobalDevState* AParent, TDevStateBootloader& ADevState)
    : TDevStateBootloader(AParent, &ADevState),
      FEmergencyActive(TBoolByteVariable::CreateMasked(this,
                                                       InSection(snBootInfo, "EmergencyActive"), "",
                                                       BootInfoBitOptions(), kEmergencyActiveMask)),
      FEmergencyActUser(
          TBoolByteVariable::CreateMasked(this, InSection(snBootInfo, "EmergencyAct_USER"), "",
                                          BootInfoBitOptions(), kEmergencyUserMask)),
      FEmergencyActCrc(
          TBoolByteVariable::CreateMasked(this, InSection(snBootInfo, "EmergencyAct_CRC"), "",
                                          BootInfoBitOptions(), kEmergencyCrcMask)) {}

}  // namespace trel
