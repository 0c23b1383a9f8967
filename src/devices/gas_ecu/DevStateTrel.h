#pragma once

// The gas ECU's device state and its user-interface mirror. So far they hold
// what identification needs: the test answer and the device-type bytes of
// the information answer. The readings, configuration and calibration
// variables join the same table-driven construction as their commands are
// added.

#include <array>
#include <cstddef>

#include "model/DevState.h"
#include "model/SectionName.h"
#include "model/Variable.h"

namespace trel {

// Index of each variable in the state's table.
enum TTrelStateVar : std::size_t {
  tvTestAppMainVersion,
  tvTestAppReleaseVersion,
  tvTestAppCompatBootVersion,
  tvTestAppProductFamilyName,
  tvTestAppApplicationType,
  tvTestAppSupportedModules,
  tvTestAppOBDMainVersion,
  tvTestAppOBDReleaseVersion,
  tvTestAppOBDRevisionVersion,
  tvTestAppAIOMainVersion,
  tvTestAppAIOReleaseVersion,
  tvTestAppAIORevisionVersion,
  tvAppDeviceType,
  tvAppSoftOptions,
  tvAppHardwareOptions,
  tvAppHardwareVersion,
  tvTrelStateVarCount,
};

struct TTrelStateVarEntry {
  TSectionName Section;
  const char* Name;
};

// One byte each, in creation order.
inline constexpr std::array<TTrelStateVarEntry, tvTrelStateVarCount> kTrelStateVars = {{
    {snAppTest, "TestAppMainVersion"},
    {snAppTest, "TestAppReleaseVersion"},
    {snAppTest, "TestAppCompatBootVersion"},
    {snAppTest, "TestAppProductFamilyName"},
    {snAppTest, "TestAppApplicationType"},
    {snAppTest, "TestAppSupportedModules"},
    {snAppTest, "TestAppOBDMainVersion"},
    {snAppTest, "TestAppOBDReleaseVersion"},
    {snAppTest, "TestAppOBDRevisionVersion"},
    {snAppTest, "TestAppAIOMainVersion"},
    {snAppTest, "TestAppAIOReleaseVersion"},
    {snAppTest, "TestAppAIORevisionVersion"},
    {snAppInfo, "AppDeviceType"},
    {snAppInfo, "AppSoftOptions"},
    {snAppInfo, "AppHardwareOptions"},
    {snAppInfo, "AppHardwareVersion"},
}};

class TDevStateTrel : public TBaseDevState {
 public:
  explicit TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TByteVariable& Var(TTrelStateVar Index) const { return *FVars[Index]; }

 private:
  std::array<TByteVariable*, tvTrelStateVarCount> FVars{};
};

// The user-interface mirror: the same variables (the module appends its
// identity record after them).
class TUIStateTrel : public TDevStateTrel {
 public:
  TUIStateTrel(TGlobalDevState* AParent, TDevStateTrel& ADevState)
      : TDevStateTrel(AParent, &ADevState) {}
};

}  // namespace trel
