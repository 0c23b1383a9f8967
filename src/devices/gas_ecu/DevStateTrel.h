#pragma once

// The gas ECU's device state and its user-interface mirror. So far they hold
// what identification needs: the test answer and the device-type bytes of
// the information answer. The readings, configuration and calibration
// variables join as further rows of DevStateTrelVars.def, and their blocks
// as further layouts.

#include <array>
#include <cstddef>

#include "devices/BlockLayout.h"
#include "devices/DeviceInfo.h"
#include "model/DevState.h"
#include "model/SectionName.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel {

// Index of each variable in the state's table.
enum TTrelStateVar : std::size_t {
#define TREL_VAR(Name, Row) tv##Name,
#include "devices/gas_ecu/DevStateTrelVars.def"
#undef TREL_VAR
  tvTrelStateVarCount,
};

inline constexpr std::array<TVariableDescriptor, tvTrelStateVarCount> kTrelStateVars = {{
#define TREL_VAR(Name, Row) (Row).Named(#Name),
#include "devices/gas_ecu/DevStateTrelVars.def"
#undef TREL_VAR
}};

// clang-format off
// Test answer, data from offset 3: the versions, then from release B the
// product family, application type, hosted modules and their versions.
inline constexpr TLayoutRow kTrelTestRows[] = {
    {tvTestAppMainVersion, 0, 1},
    {tvTestAppReleaseVersion, 1, 1},
    {tvTestAppCompatBootVersion, 2, 1},
    {tvTestAppProductFamilyName, 3, 1, 'B'},
    {tvTestAppApplicationType, 4, 1, 'B'},
    {tvTestAppSupportedModules, 5, 1, 'B'},
    {tvTestAppOBDMainVersion, 6, 1, 'B'},
    {tvTestAppOBDReleaseVersion, 7, 1, 'B'},
    {tvTestAppOBDRevisionVersion, 8, 1, 'B'},
    {tvTestAppAIOMainVersion, 9, 1, 'B'},
    {tvTestAppAIOReleaseVersion, 10, 1, 'B'},
    {tvTestAppAIORevisionVersion, 11, 1, 'B'},
};
// Information answer: the device-type bytes after the identity block (the
// identity record's own fields follow them).
inline constexpr TLayoutRow kTrelInfoRows[] = {
    {tvAppDeviceType, 60, 1},
    {tvAppSoftOptions, 61, 1},
    {tvAppHardwareOptions, 62, 1},
    {tvAppHardwareVersion, 63, 1},
};
// clang-format on
inline constexpr TBlockLayout kTrelTestLayout{kTrelTestRows};
inline constexpr TBlockLayout kTrelInfoLayout{kTrelInfoRows};

class TDevStateTrel : public TBaseDevState {
 public:
  explicit TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TVariable& Var(TTrelStateVar Index) const { return FVars[Index]; }
  // The variable as the class its row builds.
  template <TTrelStateVar Index>
  TVariableClassType<kTrelStateVars[Index].Class>& Get() const {
    return FVars.As<TVariableClassType<kTrelStateVars[Index].Class>>(Index);
  }
  const TDescribedVariables& Vars() const { return FVars; }

 private:
  TDescribedVariables FVars;
};

// The user-interface mirror: the same variables (the module appends its
// identity record after them).
class TUIStateTrel : public TDevStateTrel {
 public:
  TUIStateTrel(TGlobalDevState* AParent, TDevStateTrel& ADevState)
      : TDevStateTrel(AParent, &ADevState) {}
};

}  // namespace trel
