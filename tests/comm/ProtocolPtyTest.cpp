// The protocols against a real pseudo-terminal, with a thread on the master
// side playing the device: answers, noise, silence, short frames, wrong
// echoes, and the port lock that keeps one exchange in one piece.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "PtyPair.h"
#include "comm/ComMultiPort.h"
#include "comm/MorloProtocol.h"
#include "comm/TrelProtocol.h"

namespace trel {
namespace {

using test::Bytes;
using test::TPtyPair;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const Bytes kRequest{0xC3, 0x04, 0x02, 0x00};
const Bytes kWireRequest{0xC3, 0x04, 0x02, 0xC9};
const Bytes kAnswer{0xD3, 0x05, 0x02, 0x00, 0xDA};
const Bytes kBadAnswer{0xD3, 0x05, 0x02, 0x00, 0xDB};

struct TCountingStatistics : ISessionStatistics {
  std::mutex Mutex;
  int Repeats = 0;
  int CrcErrors = 0;
  std::vector<std::string> Errors;
  void RegisterSessionCommandRepeat() override {
    std::lock_guard lock(Mutex);
    ++Repeats;
  }
  void RegisterSessionCommandCrcError() override {
    std::lock_guard lock(Mutex);
    ++CrcErrors;
  }
  void RegisterSessionCommandError(const std::string& Text) override {
    std::lock_guard lock(Mutex);
    Errors.push_back(Text);
  }
};

class ProtocolPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OpenProgramPort(Port, Pty.Path());
    for (TBaseProtocol* p : {static_cast<TBaseProtocol*>(&Ecu), static_cast<TBaseProtocol*>(&Boot),
                             static_cast<TBaseProtocol*>(&Adapter)}) {
      p->SetSessionStatistics(&Stats);
      p->SetSetDeviceCompatible(this, [this](bool c) { Reports.push_back(c); });
    }
    Ecu.SetPreambleDetectExtraBytes(50);
  }
  void TearDown() override {
    if (Device.joinable()) Device.join();
  }
  // Silent lines cost a time-out per attempt; keep those short.
  void ShortTimeouts() { Port.Timeouts().SetReadConstant(100); }

  // The device answers each request it receives with the next answer.
  void Serve(std::vector<Bytes> answers) {
    Device = std::thread([this, answers = std::move(answers)] {
      for (const Bytes& answer : answers) {
        Requests.push_back(Pty.ReadRequest());
        Pty.Write(answer);
      }
    });
  }
  bool Exchange(TTrelProtocol& protocol, Bytes request = kRequest) {
    Request = std::move(request);
    std::size_t written = 0;
    const bool result =
        protocol.SendAndReceive(Request, Request.size(), written, Answer, IsErrorFrame);
    if (Device.joinable()) Device.join();
    return result;
  }
  // Another thread can take the port: nothing kept the lock.
  bool PortIsFree() {
    auto other = std::async(std::launch::async, [this] {
      Port.AcquireLock();
      Port.ReleaseLock();
    });
    return other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

  TPtyPair Pty;
  TComMultiPort Port;
  TCountingStatistics Stats;
  TTrelProtocol Ecu{&Port, 0xC3, 0xD3, 0xEE, 6};
  TTrelProtocol Boot{&Port, 0xBE, 0xBF, 0xEE, 6};
  TAdapterProtocol Adapter{&Port, 0xC4, 0xD4, 0xEE, 6};
  std::thread Device;
  std::vector<Bytes> Requests;
  std::vector<bool> Reports;
  Bytes Request;
  Bytes Answer;
  bool IsErrorFrame = false;
};

TEST_F(ProtocolPtyTest, AnswerToTheRequestIsAccepted) {
  Serve({kAnswer});
  EXPECT_TRUE(Exchange(Ecu));
  EXPECT_THAT(Requests, ElementsAre(kWireRequest));
  EXPECT_EQ(Answer, kAnswer);
  EXPECT_FALSE(IsErrorFrame);
  EXPECT_THAT(Reports, ElementsAre(true));
  EXPECT_EQ(Port.LockDepth(), 0u);
}

TEST_F(ProtocolPtyTest, BadChecksumIsRepeatedOnce) {
  Serve({kBadAnswer, kAnswer});
  EXPECT_TRUE(Exchange(Ecu));
  EXPECT_THAT(Requests, ElementsAre(kWireRequest, kWireRequest));
  EXPECT_EQ(Stats.CrcErrors, 1);
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_THAT(Reports, ElementsAre(true));

  Reports.clear();
  Serve({kBadAnswer, kBadAnswer});
  EXPECT_FALSE(Exchange(Ecu));
  EXPECT_THAT(Answer, ElementsAre(0, 0, 0, 0, 0));
  EXPECT_EQ(Stats.CrcErrors, 3);
  EXPECT_THAT(Reports, ElementsAre(false));
}

TEST_F(ProtocolPtyTest, NoiseBeforeTheAnswer) {
  Ecu.SetRepeatCommandIfError(false);
  for (const auto& [stray, found] : {std::pair{50u, true}, std::pair{51u, false}}) {
    SCOPED_TRACE(stray);
    Bytes noisy(stray, 0x5A);
    noisy.insert(noisy.end(), kAnswer.begin(), kAnswer.end());
    Serve({noisy});
    EXPECT_EQ(Exchange(Ecu), found);
    Port.ClearBuffer(cbRxOnly);
  }
}

TEST_F(ProtocolPtyTest, ErrorFrameIsAcceptedAndRegistered) {
  Serve({{0xD3, 0x06, 0xEE, 0x01, 0x02, 0xCA}});
  EXPECT_TRUE(Exchange(Ecu));
  EXPECT_TRUE(IsErrorFrame);
  EXPECT_THAT(Stats.Errors, ElementsAre("ErrorFrame: [D3, 06, EE, 01, 02]"));
  EXPECT_THAT(Reports, ElementsAre(true));
}

TEST_F(ProtocolPtyTest, LengthByteBelowFiveIsReadAsFive) {
  Serve({{0xD3, 0x03, 0x02, 0x07, 0xDF}});
  EXPECT_TRUE(Exchange(Ecu));
  EXPECT_THAT(Answer, ElementsAre(0xD3, 0x03, 0x02, 0x07, 0xDF));
}

// The wrong answer comes with trailing garbage; the repeat starts on a clean
// receive buffer (the bootloader instance tolerates no stray bytes).
TEST_F(ProtocolPtyTest, WrongEchoIsRepeatedAfterClearingTheInput) {
  Serve({{0xBF, 0x05, 0x03, 0x00, 0xC7, 0x11, 0x22}, {0xBF, 0x05, 0x02, 0x00, 0xC6}});
  EXPECT_TRUE(Exchange(Boot, {0xBE, 0x04, 0x02, 0x00}));
  EXPECT_EQ(Stats.Repeats, 1);
  EXPECT_THAT(Answer, ElementsAre(0xBF, 0x05, 0x02, 0x00, 0xC6));
  EXPECT_THAT(Reports, ElementsAre(true));

  Reports.clear();
  Serve({{0xBF, 0x05, 0x03, 0x00, 0xC7}, {0xBF, 0x05, 0x03, 0x00, 0xC7}});
  EXPECT_FALSE(Exchange(Boot, {0xBE, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Reports, ElementsAre(false));
}

TEST_F(ProtocolPtyTest, SilenceAndShortFramesFailAndFreeTheLock) {
  ShortTimeouts();
  struct Case {
    const char* Name;
    Bytes Answer;
  };
  for (const Case& c :
       {Case{"silence", {}}, Case{"short frame", {0xD3, 0x08, 0x02, 0x01, 0x02, 0x03}},
        Case{"preamble only", {0xD3}}}) {
    SCOPED_TRACE(c.Name);
    Reports.clear();
    Requests.clear();
    Serve({c.Answer, c.Answer});
    EXPECT_FALSE(Exchange(Ecu));
    EXPECT_EQ(Requests.size(), 2u);
    EXPECT_THAT(Reports, ElementsAre(false));
    EXPECT_EQ(Port.LockDepth(), 0u);
    EXPECT_TRUE(PortIsFree());
  }
}

TEST_F(ProtocolPtyTest, AdapterRequestOnTheWire) {
  Serve({{0xD4, 0x05, 0x02, 0x00, 0xDB}});
  EXPECT_TRUE(Exchange(Adapter, {0xC4, 0x04, 0x02, 0x00}));
  EXPECT_THAT(Requests, ElementsAre(Bytes{0xC4, 0x05, 0x02, 0x25, 0x80}));
}

TEST_F(ProtocolPtyTest, FirstGenerationAdapterExchange) {
  TAdapterTesterProtocol tester(&Port, 0xC2, 0xD2, 0xEE, 4);
  std::vector<bool> reports;
  tester.SetSetDeviceCompatible(&tester, [&](bool c) { reports.push_back(c); });
  Device = std::thread([this] {
    Requests.push_back(Pty.Read(5));
    Pty.Write({0xD2, 0x10, 0x20, 0x30, 0x32});
  });
  Bytes request{0xC4, 0x05, 0x02, 0x00}, answer;
  std::size_t written = 0;
  bool isError = false;
  EXPECT_TRUE(tester.WriteData(request, 4, written));
  EXPECT_TRUE(tester.ReadDataWithControl(answer, 5, isError));
  Device.join();
  EXPECT_THAT(Requests, ElementsAre(Bytes{0xC4, 0x05, 0x02, 0x25, 0x80}));
  EXPECT_THAT(answer, ElementsAre(0xD2, 0x10, 0x20, 0x30, 0x32));
  EXPECT_THAT(reports, ElementsAre(true));
  // The write kept the lock for the read, and the read gave it back.
  EXPECT_EQ(Port.LockDepth(), 0u);
}

// A second thread's write waits until the first thread's protocol has read
// its answer: nothing of it reaches the device in between.
TEST_F(ProtocolPtyTest, OtherThreadsWriteWaitsForTheWholeExchange) {
  std::promise<void> requestSeen;
  Bytes during;
  Device = std::thread([&] {
    Requests.push_back(Pty.ReadRequest());
    requestSeen.set_value();
    during = Pty.Read(1, std::chrono::milliseconds(300));
    Pty.Write(kAnswer);
    Requests.push_back(Pty.Read(3));
  });
  auto exchange = std::async(std::launch::async, [&] {
    Bytes request = kRequest, answer;
    std::size_t written = 0;
    bool isError = false;
    return Ecu.SendAndReceive(request, request.size(), written, answer, isError) &&
           answer == kAnswer;
  });
  requestSeen.get_future().wait();
  std::size_t written = 0;
  EXPECT_TRUE(Port.WriteData(Bytes{0x01, 0x02, 0x03}, 3, written));
  Port.ReleaseLock();  // the write kept it, as a protocol's write does
  EXPECT_TRUE(exchange.get());
  Device.join();
  EXPECT_THAT(during, IsEmpty());
  EXPECT_THAT(Requests, ElementsAre(kWireRequest, Bytes{0x01, 0x02, 0x03}));
}

// A module's callback that throws must not leave the port locked.
TEST_F(ProtocolPtyTest, ExceptionDuringTheExchangeReleasesTheLock) {
  Ecu.SetSetDeviceCompatible(this, [](bool) { throw std::runtime_error("module failed"); });
  Serve({kAnswer});
  EXPECT_THROW(Exchange(Ecu), std::runtime_error);
  EXPECT_EQ(Port.LockDepth(), 0u);
  EXPECT_TRUE(PortIsFree());
}

// A lock the caller holds by hand around several exchanges survives them.
TEST_F(ProtocolPtyTest, CallersOwnLockOutlivesTheExchange) {
  Port.AcquireLock();
  Serve({kAnswer});
  EXPECT_TRUE(Exchange(Ecu));
  EXPECT_EQ(Port.LockDepth(), 1u);
  Port.ReleaseLock();
  EXPECT_TRUE(PortIsFree());
}

// An answer that comes after the program gave up on its request is never
// taken for a later request's answer: each request is answered with its own
// number, the first one too late, and every later request must get its own.
TEST_F(ProtocolPtyTest, ALateAnswerIsNeverTakenForALaterRequest) {
  ShortTimeouts();
  struct TCase {
    const char* Name;
    TTrelProtocol* Protocol;
    std::uint8_t Preamble;
  };
  for (const TCase& c : {TCase{"gas ECU", &Ecu, 0xD3}, TCase{"adapter", &Adapter, 0xD4}}) {
    SCOPED_TRACE(c.Name);
    c.Protocol->SetRepeatCommandIfError(false);
    const auto numbered = [&](std::uint8_t n) {
      return Bytes{c.Preamble, 0x05, 0x02, n,
                   static_cast<std::uint8_t>(c.Preamble + 0x05 + 0x02 + n)};
    };
    std::promise<void> lateAnswerSent;
    Device = std::thread([&] {
      for (std::uint8_t n = 1; n <= 3; ++n) {
        Requests.push_back(Pty.ReadRequest());
        // Well past the program's wait for the first byte.
        if (n == 1) std::this_thread::sleep_for(std::chrono::milliseconds(800));
        Pty.Write(numbered(n));
        if (n == 1) lateAnswerSent.set_value();
      }
    });
    std::size_t written = 0;
    Request = kRequest;
    EXPECT_FALSE(
        c.Protocol->SendAndReceive(Request, Request.size(), written, Answer, IsErrorFrame));
    lateAnswerSent.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lands in the receive buffer
    for (std::uint8_t n = 2; n <= 3; ++n) {
      Request = kRequest;
      ASSERT_TRUE(
          c.Protocol->SendAndReceive(Request, Request.size(), written, Answer, IsErrorFrame));
      EXPECT_EQ(Answer, numbered(n));
    }
    Device.join();
    Requests.clear();
  }
}

// With the application's time-outs (200 ms + 50 ms a byte, one byte a read)
// the first byte of an answer may come up to two reads, 500 ms, after the
// request: a silent first read gets one more chance. Later is no answer.
TEST_F(ProtocolPtyTest, HowLongTheProgramWaitsForAnAnswerToStart) {
  Port.Timeouts().SetReadConstant(200);
  Ecu.SetRepeatCommandIfError(false);
  for (const auto& [delay, answered] : {std::pair{300, true}, std::pair{750, false}}) {
    SCOPED_TRACE(delay);
    Device = std::thread([&, delay = delay] {
      Requests.push_back(Pty.ReadRequest());
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      Pty.Write(kAnswer);
    });
    EXPECT_EQ(Exchange(Ecu), answered);
    Requests.clear();
  }
}

}  // namespace
}  // namespace trel
