// The first-generation adapter: detected by one fixed-length exchange, and
// out of the way whenever the current adapter answers.

#include <gtest/gtest.h>

#include "devices/adapter/AdapterFixture.h"
#include "devices/adapter/ModuleAdapterV1.h"

namespace trel::adapter_test {
namespace {

// Its request is the preamble and two fixed bytes followed by their CRC,
// high byte first; its answer a preamble, two bytes and their sum.
Bytes V1Request() {
  Bytes frame{0xC2, 0x01, 0x01};
  // Crc runs over the three leading bytes only, before the two CRC bytes are appended.
  const std::uint16_t crc = Crc(frame);
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return frame;
}
Bytes V1Answer() {
  Bytes frame{0xD2, 0x01, 0x02};
  frame.push_back(Sum(frame));
  return frame;
}

// V1 shares the line, and so the scripted device, with the current adapter, and it gets a pointer
// to that adapter so it can see whether the adapter answered.
class ModuleAdapterV1Test : public AdapterFixture {
 protected:
  // Without repeats, each GetTest on a silent unit costs one request.
  ModuleAdapterV1Test() { V1Protocol.SetRepeatCommandIfError(false); }

  // The two bytes after the line match the first bytes of V1Request and V1Answer.
  TAdapterTesterProtocol V1Protocol{&Line, 0xC2, 0xD2, 0xEE, 4};
  TModuleAdapterV1 V1{Manager, Logic, &V1Protocol, &UIParent, &Adapter};
};

TEST_F(ModuleAdapterV1Test, DetectedByItsFixedExchange) {
  Manager.SetDeviceCompatible(true);
  Device.Then(V1Answer());
  EXPECT_TRUE(V1.GetTest(false));
  EXPECT_EQ(Device.Requests, std::vector<Bytes>{V1Request()});
  EXPECT_TRUE(V1.PresentInSession());
  // A good answer only reconfigures AdapterV1, with no section copy, unlike the current adapter.
  EXPECT_EQ(Logic.Log, std::vector<std::string>{"reconfigure:AdapterV1"});
  EXPECT_EQ(TModuleAdapterV1::GetApplicationTypeString(true), "OBDv1");
  EXPECT_EQ(TModuleAdapterV1::GetApplicationTypeString(false), "OBD v1");
}

TEST_F(ModuleAdapterV1Test, BadOrMissingAnswerIsNoAdapter) {
  Manager.SetDeviceCompatible(true);
  Bytes bad = V1Answer();
  // Flipping the last byte breaks the sum, so the answer is rejected.
  bad.back() ^= 0xFF;
  Device.Then(bad);
  EXPECT_FALSE(V1.GetTest(false));
  // The first answer was used up by the call before, so nothing is queued for this one.
  EXPECT_FALSE(V1.GetTest(false));  // silence
  EXPECT_FALSE(V1.PresentInSession());
  EXPECT_TRUE(Logic.Log.empty());
  EXPECT_TRUE(Manager.Errors.empty()) << "the first generation never raises errors";
}

TEST_F(ModuleAdapterV1Test, StepsAsideForTheCurrentAdapter) {
  // Both generations would answer: the current one was identified first.
  Identify();
  Device.Then(V1Answer());
  // With the current adapter identified, V1 sends nothing and disables itself, while the current
  // adapter stays enabled.
  EXPECT_FALSE(V1.GetTest(false));
  EXPECT_TRUE(Device.Requests.empty());
  EXPECT_FALSE(V1.Enabled());
  EXPECT_FALSE(V1.PresentInSession());
  EXPECT_TRUE(Adapter.Enabled());
}

TEST_F(ModuleAdapterV1Test, ConnectionLeavesItOutWhileTheCurrentAdapterAnswers) {
  Identify();
  V1.SetModuleCompatible(true);
  // Even when marked compatible, V1 sends nothing while the current adapter answers, and it drops
  // its internal compatibility.
  V1.InitCommunication();
  EXPECT_TRUE(Device.Requests.empty());
  EXPECT_FALSE(V1.Enabled());
  EXPECT_FALSE(V1.InternalModuleCompatible());
}

TEST_F(ModuleAdapterV1Test, ConnectionAsksItWithoutTheCurrentAdapter) {
  Manager.SetDeviceCompatible(true);
  Device.Then(V1Answer());
  V1.InitCommunication();
  EXPECT_EQ(Device.Requests, std::vector<Bytes>{V1Request()});
  EXPECT_TRUE(V1.PresentInSession());

  Device.Requests.clear();
  Manager.SetBootloaderMode(true);
  // In bootloader mode, connecting sends nothing and clears internal compatibility.
  V1.InitCommunication();
  EXPECT_TRUE(Device.Requests.empty());
  EXPECT_FALSE(V1.InternalModuleCompatible());
}

TEST_F(ModuleAdapterV1Test, NotAskedPastAnUnansweringParent) {
  test::TTestModule trel(Manager, Logic, nullptr, "Trel");
  V1.SetParent(&trel);
  Manager.SetDeviceCompatible(true);
  // Under a parent that does not answer, nothing is sent until the restart query returns true.
  EXPECT_FALSE(V1.GetTest(false));
  EXPECT_TRUE(Device.Requests.empty());
  V1.SetApplicationRestartQuery([] { return true; });
  Device.Then(V1Answer());
  EXPECT_TRUE(V1.GetTest(false));
  V1.SetParent(nullptr);
}

}  // namespace
}  // namespace trel::adapter_test
