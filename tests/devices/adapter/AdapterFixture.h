#pragma once

// An OBD adapter on an in-memory line. Its answers are built here from the
// frame layout (preamble 0xD4, length, echo, data, 8-bit sum), and its
// requests are checked against a CRC-16/XMODEM worked out here bit by bit,
// so that neither side leans on the program's own framing code.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comm/MemoryChannel.h"
#include "comm/MorloProtocol.h"
#include "comm/TrelProtocol.h"
#include "devices/ModuleTestSupport.h"
#include "devices/SupportedDevices.h"
#include "devices/adapter/ModuleAdapter.h"

namespace trel::adapter_test {

using test::Bytes;

inline constexpr std::uint8_t kAdapterPC = 0xC4;
inline constexpr std::uint8_t kAdapterMK = 0xD4;

inline std::uint8_t Sum(const Bytes& B) {
  unsigned s = 0;
  for (std::uint8_t b : B) s += b;
  return static_cast<std::uint8_t>(s);
}

// CRC-16/XMODEM: polynomial 0x1021, start 0, most significant bit first.
inline std::uint16_t Crc(const Bytes& B) {
  std::uint16_t crc = 0;
  for (std::uint8_t b : B) {
    crc ^= static_cast<std::uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// A request as the adapter receives it: the length counts both CRC bytes.
inline Bytes Request(std::uint8_t Command, const Bytes& Data = {}) {
  Bytes frame{kAdapterPC, static_cast<std::uint8_t>(Data.size() + 5), Command};
  frame.insert(frame.end(), Data.begin(), Data.end());
  const std::uint16_t crc = Crc(frame);
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return frame;
}

inline Bytes Answer(std::uint8_t Command, const Bytes& Data) {
  Bytes frame{kAdapterMK, static_cast<std::uint8_t>(Data.size() + 4), Command};
  frame.insert(frame.end(), Data.begin(), Data.end());
  frame.push_back(Sum(frame));
  return frame;
}

// The test answer's twelve bytes: main 2.0, release C, boot 5, family 98,
// application 1, OBD client hosted, OBD 3.7r2, analog module 4.1r9.
inline Bytes TestData() { return {0x20, 'C', 5, 98, 1, 0x01, 3, 7, 2, 4, 1, 9}; }

// An information answer's data, cut to Length bytes: the identity block,
// the device-type bytes, then the service fields of release B and the
// no-petrol-add flag of release C.
inline Bytes InfoData(std::uint8_t Release, std::size_t Length) {
  Bytes d = {98, 5, 0x20, Release, 7};
  const std::string texts = "10:42:17Mar 14 2019";
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 98, 3, 1, 0});
  d.insert(d.end(), texts.begin(), texts.end());
  // 48: product 2, kit 1, application 1, cylinders 1, emulator 1;
  // 53: serial 123456; 57: year 19, month 3, day 14.
  d.insert(d.end(), {2, 1, 1, 1, 1, 0x00, 0x01, 0xE2, 0x40, 19, 3, 14});
  d.insert(d.end(), {1, 1, 0, 5});     // 60: device type, options, hardware version
  d.insert(d.end(), {1, 1, 2, 0, 0});  // 64: service mode, minimum PC software 1.2.0.0
  d.push_back(1);                      // 69: no petrol add
  d.resize(Length);
  return d;
}

class AdapterFixture : public ::testing::Test {
 protected:
  AdapterFixture() {
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Logic.Link(Adapter.DevStateAdapter(), Adapter.UIStateAdapter());
  }

  // The adapter identified: test and information answers taken.
  void Identify(std::uint8_t Release = 'C') {
    Device.Then(Answer(0x01, TestData()));
    Device.Then(Answer(0x02, InfoData(Release, 70)));
    Adapter.InitCommunication();
    ASSERT_TRUE(Adapter.ModuleCompatible());
    Device.Requests.clear();
    Logic.Log.clear();
  }
  TVariable& UI(const std::string& Name) {
    TVariable* v = Adapter.UIStateAdapter().VariableByName(Name);
    if (!v) throw std::runtime_error("no variable " + Name);
    return *v;
  }
  TDeviceInfo& Info() { return Adapter.DeviceInfo(); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TAdapterProtocol Protocol{&Line, kAdapterPC, kAdapterMK, 0xEE, 6};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  TGlobalDevState UIParent;
  TSupportedDevices Catalogue;
  TModuleAdapter Adapter{Manager, Logic, &Protocol, &UIParent, &Catalogue};
};

}  // namespace trel::adapter_test
