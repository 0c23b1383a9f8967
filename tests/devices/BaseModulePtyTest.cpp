// Command sessions over a real pseudo-terminal, with a thread on the master
// side playing the device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "ModuleTestSupport.h"
#include "comm/ComMultiPort.h"
#include "comm/PtyPair.h"

namespace trel {
namespace {

using test::Answer;
using test::Bytes;
using test::ErrorFrame;
using test::TTestModule;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fixture opens the program port on the pseudo-terminal's path and builds the frame protocol
// on it. A thread holding the master side acts as the device.
class BaseModulePtyTest : public ::testing::Test {
 protected:
  BaseModulePtyTest() {
    test::OpenProgramPort(Port, Pty.Path());
    // With repeats off, each module call sends exactly one request, so each call matches one entry
    // of the Serve script.
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Port;
    Logic.Link(Module.Dev, Module.UI);
  }
  // Joining in the destructor keeps the device thread from outliving Pty and Requests. Destroying
  // a std::thread that can still be joined calls std::terminate.
  ~BaseModulePtyTest() override { Wait(); }

  // The device reads one request per entry and answers it (no answer: silence).
  void Serve(std::vector<std::optional<Bytes>> Answers) {
    // Assigning to a std::thread that can still be joined calls std::terminate, so any earlier
    // script must finish before a new one starts.
    Wait();
    Device = std::thread([this, Answers = std::move(Answers)] {
      for (const auto& answer : Answers) {
        // The device thread fills Requests, so tests read it only after Wait has joined that
        // thread.
        Requests.push_back(Pty.ReadRequest());
        if (answer) Pty.Write(*answer);
      }
    });
  }
  void Wait() {
    if (Device.joinable()) Device.join();
  }

  test::TPtyPair Pty;
  TComMultiPort Port;
  TTrelProtocol Protocol{&Port, test::kPreambPC, test::kPreambMK, test::kErrFrameByte,
                         test::kErrFrameLen};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  TTestModule Module{Manager, Logic, &Protocol};
  std::thread Device;
  std::vector<Bytes> Requests;
};

// GetInfo needs four data bytes, but the third answer gives three, so the length is 7 and 8 is
// needed. Each request is the preamble, length 4, the command and the sum: 0xC3 + 0x04 + 0x01 =
// 0xC8.
TEST_F(BaseModulePtyTest, IdentifyReadAndRefuseAShortAnswer) {
  Serve({Answer(0x01, {0x40, 'B', 0x63}), Answer(0x02, {0x11, 0x22, 0x33, 0x00}),
         Answer(0x02, {0x99, 0x88, 0x77})});
  EXPECT_TRUE(Module.GetTest(false));
  EXPECT_TRUE(Module.GetInfo());
  EXPECT_FALSE(Module.GetInfo());
  Wait();
  EXPECT_EQ(Module.U.TestFamily.IntValue(), 0x63);
  EXPECT_EQ(Module.D.InfoA.IntValue(), 0x11);
  EXPECT_EQ(Module.D.InfoB.IntValue(), 0x2233);
  EXPECT_EQ(Module.U.InfoB.IntValue(), 0x2233);
  EXPECT_THAT(
      Manager.Errors,
      ElementsAre("[Test] Decode_GetInfo: [Answer] = 7, Offset = 3, Len = 7, Expected = 8"));
  EXPECT_THAT(Requests, ElementsAre(Bytes{0xC3, 0x04, 0x01, 0xC8}, Bytes{0xC3, 0x04, 0x02, 0xC9},
                                    Bytes{0xC3, 0x04, 0x02, 0xC9}));
  // A depth of 0 shows that every session let go of the port lock, including the session that
  // failed.
  EXPECT_EQ(Port.LockDepth(), 0u);
}

TEST_F(BaseModulePtyTest, WriteCountsOnlyWhenTheDeviceConfirmsIt) {
  Module.D.ParamX.SetIntValue(0x0102);
  Module.U.ParamX.SetIntValue(0x0A0B);
  Serve({Answer(0x01, {0x40, 'A'}), ErrorFrame(), Answer(0x08, {0x0A, 0x0B, 0x00})});
  ASSERT_TRUE(Module.GetTest(false));
  EXPECT_FALSE(Module.WriteParams());
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0x0102);
  EXPECT_TRUE(Module.ModuleCompatible());  // an error frame is an answer
  EXPECT_TRUE(Module.WriteParams());
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0x0A0B);
  Wait();
  EXPECT_THAT(Manager.Errors, IsEmpty());
}

// The read timeout is 100 ms and the second script entry is silence, so ReadParams times out and
// the device counts as lost. The late answer arrives during the sleep. SkipBecauseOfError drops
// it, because the device is no longer compatible. ParamX staying 0 shows that the late settings
// answer was never decoded.
TEST_F(BaseModulePtyTest, SilentDeviceIsLostAndItsLateAnswerDropped) {
  Port.Timeouts().SetReadConstant(100);
  Serve({Answer(0x01, {0x40, 'A'}), std::nullopt});
  ASSERT_TRUE(Module.GetTest(false));
  EXPECT_FALSE(Module.ReadParams());
  Wait();
  EXPECT_FALSE(Module.InternalModuleCompatible());
  EXPECT_FALSE(Manager.DeviceCompatible());
  // The answer that comes too late is thrown away before the next attempt.
  Pty.Write(Answer(0x07, {0x12, 0x34, 0x05}));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  bool read = false;
  EXPECT_TRUE(Module.SkipBecauseOfError(read, false));
  Serve({Answer(0x01, {0x40, 'A'})});
  EXPECT_TRUE(Module.GetTest(false));
  EXPECT_EQ(Module.D.ParamX.IntValue(), 0);
}

}  // namespace
}  // namespace trel
