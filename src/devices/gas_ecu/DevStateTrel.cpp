#include "devices/gas_ecu/DevStateTrel.h"

#include "devices/DeviceInfo.h"

namespace trel {

TDevStateTrel::TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState) {
  for (std::size_t i = 0; i < kTrelStateVars.size(); ++i)
    FVars[i] = TByteVariable::Create(this, InSection(kTrelStateVars[i].Section, kTrelStateVars[i].Name), "");
  // The release byte of the test answer is a letter, as in the identity record.
  Var(tvTestAppReleaseVersion).SetOnValueToString(TDeviceInfo::ReleaseVersionHandler());
}

}  // namespace trel
