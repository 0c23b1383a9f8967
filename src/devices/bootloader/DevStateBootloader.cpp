#include "devices/bootloader/DevStateBootloader.h"

#include "model/SectionName.h"

namespace trel {

TDevStateBootloader::TDevStateBootloader(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState),
      FTestBootMainVersion(TByteVariable::Create(this, InSection(snBootTest, "TestBootMainVersion"), "")),
      FTestBootReleaseVersion(
          TByteVariable::Create(this, InSection(snBootTest, "TestBootReleaseVersion"), "")),
      FTestCompatibleApplicationFamily(
          TByteVariable::Create(this, InSection(snBootTest, "TestCompatibleApplicationFamily"), "")),
      FBootInfoBitOptions(
          TBoolByteVariable::Create(this, InSection(snBootInfo, "BootInfoBitOptions"), "")) {}

}  // namespace trel
