#pragma once

// A gas ECU module on a scripted line: the fixture of the module's unit
// tests, and one that has identified a release K unit.

#include <gtest/gtest.h>

#include <string>

#include "devices/ModuleTestSupport.h"
#include "devices/SupportedDevices.h"
#include "devices/TrelIdentTexts.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {

using test::Answer;
using test::Bytes;

class ModuleTrelTest : public ::testing::Test {
 protected:
  ModuleTrelTest() {
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Logic.Link(Module.DevStateTrel(), Module.UIStateTrel());
  }
  TDeviceInfo& Info() { return Module.DeviceInfo(); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                         test::kErrFrameLen};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  TGlobalDevState UIParent;
  TSupportedDevices Catalogue;
  TModuleTrel Module{Manager, Logic, &Protocol, &UIParent, &Catalogue};
};

// The information answer of a release-K-like ECU: the identity block, the
// device-type bytes, then (from D) service mode and minimum PC version and
// (from F) the no-petrol-add flag.
inline Bytes InfoData(char Release, std::size_t Length) {
  Bytes d = {99, 9, 0x40, static_cast<std::uint8_t>(Release), 3};
  const std::string texts = "10:42:17Mar 14 2019";
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 99, 9, 6, 0});
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 1, 4, 1, 1, 0x00, 0x01, 0xE2, 0x40, 19, 3, 14});  // serial 123456
  d.insert(d.end(), {2, 1, 1, 2});        // device type, options, hardware version
  d.insert(d.end(), {1, 4, 0, 0, 0, 1});  // service mode, minimum PC 4.0.0.0, no petrol add
  d.resize(Length);
  return d;
}

// Offsets in the information data of the factory codes and the device type.
inline constexpr std::size_t kInfoProductAt = 48;
inline constexpr std::size_t kInfoApplicationTypeAt = 50;
inline constexpr std::size_t kInfoDeviceTypeAt = 60;

// A gas ECU identified from its answers: the test answer of a release K unit
// hosting OBD client 2.1r4 and analog module 1.2r0, then its information.
class IdentifiedTrelTest : public ModuleTrelTest {
 protected:
  bool Identify(Bytes InfoBytes) {
    Device.Then(Answer(0x01, {0x40, 'K', 9, 99, 4, 3, 2, 1, 4, 1, 2, 0}));
    Device.Then(Answer(0x02, std::move(InfoBytes)));
    return Module.GetTest(false) && Module.GetInfo() && Manager.Errors.empty();
  }
  bool IdentifyAs(std::uint8_t Product, std::uint8_t ApplicationType, char Release = 'K') {
    Bytes d = InfoData(Release, 72);
    d[kInfoProductAt] = Product;
    d[kInfoApplicationTypeAt] = ApplicationType;
    return Identify(d);
  }
};

}  // namespace trel
