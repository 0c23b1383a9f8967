// The OBD adapters as the simulator plays them: the current generation's
// CRC-16 frames, identity by release, actions, its own traffic with the gas
// ECU on the shared line, its bootloader; the first generation's fixed
// frame; and which device answers which frame when several share the line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "core/Adapter.h"
#include "core/AdapterV1.h"
#include "core/Control.h"
#include "core/Faults.h"
#include "core/GasEcu.h"
#include "core/Simulator.h"
#include "core/UpdateImage.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;

// A request as the program's adapter protocol sends it: the length byte
// counts the two CRC bytes, which follow high byte first.
TBytes AdapterFrame(uint8_t command, const TBytes& data = {}) {
  TBytes frame{0xC4, static_cast<uint8_t>(data.size() + 5), command};
  frame.insert(frame.end(), data.begin(), data.end());
  const uint16_t crc = Crc16Xmodem(frame);
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  return frame;
}

TBytes SumFrame(uint8_t preamble, uint8_t command, const TBytes& data = {}) {
  TBytes frame{preamble, static_cast<uint8_t>(data.size() + 4), command};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(Sum8(frame));
  return frame;
}

TRequest Request(const TBytes& bytes) {
  return TRequest{bytes, bytes[0] == 0xC4 || bytes[0] == 0xC2};
}

TBytes Data(const std::optional<TBytes>& answer) {
  if (!answer || answer->size() < 4) return {};
  return {answer->begin() + 3, answer->end() - 1};
}

bool WellSealed(const TBytes& answer) {
  return answer.size() >= 5 && answer[1] == answer.size() &&
         Sum8(std::span(answer).first(answer.size() - 1)) == answer.back();
}

// ---------------------------------------------------------------- frames

TEST(AdapterTest, CrcOfRequestsIsXmodemHighByteFirst) {
  EXPECT_EQ(Crc16Xmodem(TBytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x31C3);
  EXPECT_EQ(AdapterFrame(0x02), (TBytes{0xC4, 0x05, 0x02, 0x25, 0x80}));

  TFrameParser parser;
  // A request of each adapter generation between two of the gas ECU's.
  parser.Feed(TBytes{0xC3, 0x04, 0x01, 0xC8, 0xC4, 0x06, 0x04, 0x03, 0x37, 0x52, 0xC2, 0x01, 0x01,
                     0x6B, 0x87, 0xC3, 0x04, 0x02, 0xC9});
  std::vector<TRequest> frames;
  while (auto r = parser.Next()) frames.push_back(*r);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].Bytes.size(), 6u);
  EXPECT_TRUE(frames[1].Foreign);
  EXPECT_EQ(frames[2].Bytes, (TBytes{0xC2, 0x01, 0x01, 0x6B, 0x87}));
  EXPECT_TRUE(frames[2].Foreign);
  EXPECT_EQ(frames[3].Command(), 0x02);
  EXPECT_EQ(parser.Dropped(), 0u);

  // A request whose CRC does not fit (here: sealed with the 8-bit sum) is
  // noise, not a frame.
  parser.Feed(TBytes{0xC4, 0x05, 0x02, 0xCB, 0x00, 0xC2, 0x01, 0x01, 0x87, 0x6B});
  EXPECT_FALSE(parser.Next());
}

TEST(AdapterTest, TestAnswerCarriesVersionsFamilyAndModulesPerRelease) {
  for (const char release : {'A', 'B', 'C', 'K'}) {
    SCOPED_TRACE(release);
    TAdapter adapter(release);
    const auto answer = adapter.Handle(Request(AdapterFrame(0x01)));
    ASSERT_TRUE(answer);
    // Main version 2.0, release, compatible bootloader 5, family 98,
    // application type 1 (OBDv2), OBD client only, client 3.1.2, AIO 1.0.0.
    TBytes expected{0xD4, 0x10, 0x01, 0x20, uint8_t(release), 5, 98, 1, 1, 3, 1, 2, 1, 0, 0};
    expected.push_back(Sum8(expected));
    EXPECT_EQ(*answer, expected);
  }
  TAdapter adapter('C');
  EXPECT_EQ(*adapter.Handle(Request(AdapterFrame(0x01))),
            (TBytes{0xD4, 0x10, 0x01, 0x20, 0x43, 0x05, 0x62, 0x01, 0x01, 0x03, 0x01, 0x02, 0x01,
                    0x00, 0x00, 0xB8}));
}

// The identity block field by field as its table gives it, then how far
// each release sends it: service mode and minimum PC version from B, the
// no-petrol-add flag from C.
TEST(AdapterTest, InformationAnswerFollowsTheReleaseGates) {
  struct TRow {
    size_t Offset;
    TBytes Bytes;
  };
  auto text = [](const char* t) { return TBytes(t, t + std::strlen(t)); };
  const TRow rows[] = {
      {0, {98}},                       // application family
      {1, {5}},                        // compatible bootloader
      {2, {0x20, 0, 1}},               // main version, release (filled below), revision
      {5, text("08:30:12")},           // application compiled
      {13, text("May 17 2024")},       //
      {24, {98, 98, 5, 6, 2}},         // bootloader family, its application family, 5.6 r2
      {29, text("14:02:55")},          // bootloader compiled
      {37, text("Feb  2 2023")},       //
      {48, {2, 1, 1, 1, 1}},           // product 2, kit, OBDv2, cylinders, emulator
      {53, {0x00, 0x01, 0xE2, 0x40}},  // serial number
      {57, {24, 5, 17}},               // production year, month, day
      {60, {1, 1, 1, 1}},              // XDG128, options, hardware options and version
      {64, {1}},                       // service mode (set below)
      {65, {1, 2, 3, 4}},              // minimum PC version (set below)
      {69, {1}},                       // no petrol added (set below)
  };
  struct TCase {
    char Release;
    size_t Length;  // whole frame
  };
  const TCase cases[] = {{'A', 68}, {'B', 73}, {'C', 74}, {'K', 74}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Release);
    TAdapter adapter(c.Release);
    adapter.Identity()[64] = 1;
    std::copy_n(TBytes{1, 2, 3, 4}.begin(), 4, adapter.Identity().begin() + 65);
    adapter.Identity()[69] = 1;
    const auto answer = adapter.Handle(Request(AdapterFrame(0x02)));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), c.Length);
    EXPECT_TRUE(WellSealed(*answer));
    const TBytes data = Data(answer);
    for (const auto& row : rows) {
      if (row.Offset + row.Bytes.size() > data.size()) continue;  // not sent by this release
      TBytes expected = row.Bytes;
      if (row.Offset == 2) expected[1] = static_cast<uint8_t>(c.Release);
      EXPECT_EQ(TBytes(data.begin() + long(row.Offset),
                       data.begin() + long(row.Offset + row.Bytes.size())),
                expected)
          << "offset " << row.Offset;
    }
  }
}

// ---------------------------------------------------------------- actions

struct TActionCase {
  uint8_t Action;
  TBytes Data;  // of the answer; empty: refused with an error frame
  size_t Length;
};

TEST(AdapterTest, ActionsEchoTheParameterAndMeetTheMinimumLengths) {
  // Adapter alone, fresh: internal communication allowed, waiting for a
  // gas ECU, normal mode.
  const TActionCase cases[] = {
      {1, {1, 0xA5}, 6},
      {2, {2, 0xA5}, 6},
      {3, {3, 0x00, 0x20, 0, 0x80, 0, 0, 0, 0, 0, 0}, 15},  // blocked by the action before
      {8, {8, 0}, 6},
      {9, {9}, 5},
      {10, {10}, 5},
      {11, {11}, 5},
      {0, {}, 6},
      {12, {}, 6},
  };
  TAdapter adapter('C', false);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Action));
    const auto answer = adapter.Handle(Request(AdapterFrame(0x04, {c.Action})));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), c.Length);
    EXPECT_TRUE(WellSealed(*answer));
    if (c.Data.empty())
      EXPECT_EQ((*answer)[2], 0xEE);
    else
      EXPECT_EQ(Data(answer), c.Data);
  }
}

TEST(AdapterTest, WrongRequestLengthsAndUnknownCommandsAreRefused) {
  TAdapter adapter;
  struct TCase {
    TBytes Frame;
    uint8_t Reason;
  };
  const TCase cases[] = {
      {AdapterFrame(0x01, {0}), 2},  // test with a data byte
      {AdapterFrame(0x04), 2},       // action without its parameter
      {AdapterFrame(0x05), 1},       // no such command
  };
  for (const auto& c : cases) {
    const auto answer = adapter.Handle(Request(c.Frame));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), 6u);
    EXPECT_EQ((*answer)[0], 0xD4);
    EXPECT_EQ((*answer)[2], 0xEE);
    EXPECT_EQ((*answer)[4], c.Reason);
  }
}

TEST(AdapterTest, TestModeGoesRequestThenThreeInitStepsThenExit) {
  struct TStep {
    uint8_t Action;
    uint8_t Result;  // of the step: 0 done, 1 refused
    uint8_t Global, Status, CanErrors, KLine, Can;
  };
  struct TCase {
    const char* Name;
    uint8_t CanErrors;
    std::vector<TStep> Steps;
  };
  const TCase cases[] = {
      {"in order",
       0,
       {{7, 0, 0x01, 1, 0, 0, 0},
        {4, 0, 0x03, 2, 0, 0, 0},
        {5, 0, 0x03, 3, 0, 0, 0},
        {6, 0, 0x0B, 4, 0, 1, 1},
        {8, 0, 0x80, 0, 0, 0, 0}}},
      {"a step skipped is refused and changes nothing",
       0,
       {{7, 0, 0x01, 1, 0, 0, 0}, {5, 1, 0x01, 1, 0, 0, 0}, {4, 0, 0x03, 2, 0, 0, 0}}},
      {"init without a request", 0, {{4, 1, 0x80, 0, 0, 0, 0}}},
      {"CAN errors found",
       3,
       {{7, 0, 0x01, 1, 0, 0, 0},
        {4, 0, 0x03, 2, 0, 0, 0},
        {5, 0, 0x03, 3, 0, 0, 0},
        {6, 0, 0x0F, 4, 3, 1, 2}}},
      {"a new request starts over",
       0,
       {{7, 0, 0x01, 1, 0, 0, 0},
        {4, 0, 0x03, 2, 0, 0, 0},
        {7, 0, 0x01, 1, 0, 0, 0},
        {5, 1, 0x01, 1, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAdapter adapter;
    adapter.SetTestModeCanErrors(c.CanErrors);
    for (const auto& s : c.Steps) {
      SCOPED_TRACE(int(s.Action));
      EXPECT_EQ(Data(adapter.Handle(Request(AdapterFrame(0x04, {s.Action})))),
                (TBytes{s.Action, s.Result}));
      const TBytes state = Data(adapter.Handle(Request(AdapterFrame(0x04, {3}))));
      ASSERT_EQ(state.size(), 11u);
      EXPECT_EQ(state[4], s.Global);
      EXPECT_EQ(state[5], s.Status);
      EXPECT_EQ(state[6], s.CanErrors);
      EXPECT_EQ(state[7], s.KLine);
      EXPECT_EQ(state[8], s.Can);
    }
  }
}

// The helper bytes of the state answer while the adapter's own traffic
// comes and goes, with and without a gas ECU on the line.
TEST(AdapterTest, StateHelpersFollowInternalCommunication) {
  struct TStep {
    const char* What;
    uint8_t Helper1;
  };
  TAdapter adapter('C', true);
  adapter.SetTrafficInterval(3);
  auto state = [&] { return Data(adapter.Handle(Request(AdapterFrame(0x04, {3})))); };
  auto ecuAnswers = [&](int n) {
    std::vector<bool> traffic;
    for (int i = 0; i < n; ++i) traffic.push_back(adapter.NextInternalExchange().has_value());
    return traffic;
  };
  ASSERT_EQ(state(), (TBytes{3, 0x01, 0x01, 1, 0x80, 0, 0, 0, 0, 0, 0}));  // allowed at power-up
  EXPECT_EQ(ecuAnswers(2), (std::vector<bool>{false, false}));
  EXPECT_EQ(state()[1], 0x03);                          // its request goes before the next answer
  EXPECT_EQ(ecuAnswers(1), (std::vector<bool>{true}));  // whole
  EXPECT_EQ(state()[1], 0x01);
  EXPECT_EQ(ecuAnswers(3), (std::vector<bool>{false, false, true}));  // cut
  EXPECT_EQ(state()[1], 0x05);  // waiting for the rest of the ECU's answer
  // Blocked by the PC: nothing of its own on the line and no flags.
  EXPECT_EQ(Data(adapter.Handle(Request(AdapterFrame(0x04, {2})))), (TBytes{2, 0xA5}));
  EXPECT_EQ(state()[1], 0x00);
  EXPECT_EQ(ecuAnswers(9), std::vector<bool>(9, false));
  // Allowed again: the count starts over.
  EXPECT_EQ(Data(adapter.Handle(Request(AdapterFrame(0x04, {1})))), (TBytes{1, 0xA5}));
  EXPECT_EQ(ecuAnswers(3), (std::vector<bool>{false, false, true}));
  // A factory reset restarts the adapter with its power-up defaults.
  adapter.SetInternalComm(false);
  EXPECT_EQ(Data(adapter.Handle(Request(AdapterFrame(0x04, {9})))), TBytes{9});
  EXPECT_EQ(state()[1], 0x01);

  TAdapter alone('C', false);
  EXPECT_EQ(Data(alone.Handle(Request(AdapterFrame(0x04, {3})))),
            (TBytes{3, 0x01, 0x20, 0, 0x80, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(alone.NextInternalExchange());
}

// ---------------------------------------------------------------- bootloader

TEST(AdapterTest, BootloaderAnswersForFamily98AndTakesAnUpdate) {
  TAdapter adapter('C', false);
  auto boot = [&](uint8_t command, const TBytes& data = {}) {
    return Data(adapter.Handle(Request(SumFrame(0xBE, command, data))));
  };
  EXPECT_TRUE(boot(0x01).empty());  // silent while the application runs
  EXPECT_EQ(Data(adapter.Handle(Request(AdapterFrame(0x03)))), TBytes{0xA5});
  EXPECT_FALSE(adapter.Handle(Request(AdapterFrame(0x01))));  // the application is gone
  EXPECT_EQ(boot(0x01), (TBytes{5, 6, 98}));
  const TBytes info = boot(0x02);
  ASSERT_EQ(info.size(), 67u);  // with service mode, minimum PC version, no-petrol-add
  EXPECT_EQ(info[0], 98);
  EXPECT_EQ(info[24], 98);
  EXPECT_EQ(info[60] & 0x41, 0x41);  // emergency, asked for by the user

  TUpdateFileOptions options;
  options.Device = 98;
  options.Bootloader = 5;
  options.Version = 0x21;
  options.Release = 'E';
  options.Revision = 4;
  options.Blocks = 6;
  const TBytes file = BuildUpdateFile(options);
  EXPECT_EQ(boot(0x06), TBytes{0});  // erase
  for (size_t at = 0; at + UpdateBlockSize <= file.size() - UpdateInfoSize; at += UpdateBlockSize)
    ASSERT_EQ(
        boot(0x05, TBytes(file.begin() + long(at), file.begin() + long(at + UpdateBlockSize))),
        (TBytes{0xA5, 0, 0}));
  EXPECT_EQ(boot(0x04, {2}), (TBytes{2, 0}));
  EXPECT_EQ(boot(0x03), TBytes{0xA5});
  EXPECT_EQ(adapter.Mode(), TMode::Application);
  const TBytes test = Data(adapter.Handle(Request(AdapterFrame(0x01))));
  ASSERT_EQ(test.size(), 12u);
  EXPECT_EQ(test[0], 0x21);
  EXPECT_EQ(test[1], 'E');
  EXPECT_EQ(Data(adapter.Handle(Request(AdapterFrame(0x02)))).size(), 70u);  // E has all fields
}

// ---------------------------------------------------------------- first generation

TEST(AdapterTest, FirstGenerationAnswersItsFixedTestFrameOnly) {
  TAdapterV1 v1;
  EXPECT_EQ(v1.Handle(Request({0xC2, 0x01, 0x01, 0x6B, 0x87})), (TBytes{0xD2, 0x01, 0x01, 0xD4}));
  TBytes other{0xC2, 0x01, 0x02};
  const uint16_t crc = Crc16Xmodem(other);
  other.push_back(uint8_t(crc >> 8));
  other.push_back(uint8_t(crc));
  EXPECT_FALSE(v1.Handle(Request(other)));
  // Its error frame is as long as its answer, so the tester protocol reads
  // it whole.
  const TBytes error = TAdapterV1::ErrorFrame(0x10);
  EXPECT_EQ(error, (TBytes{0xD2, 0xEE, 0x10, 0xD2 + 0xEE + 0x10 - 0x100}));
}

// ---------------------------------------------------------------- faults

TEST(AdapterTest, FaultPlanTellsDevicesApartWithAnOptionalPrefix) {
  struct TCase {
    const char* List;
    uint8_t Command;
    TFaultDevice Device;
    bool Fires;
  };
  const TCase cases[] = {
      {"error@04", 0x04, TFaultDevice::Ecu, true},  // no prefix: every device
      {"error@04", 0x04, TFaultDevice::Adapter, true},
      {"error@adapter:04", 0x04, TFaultDevice::Ecu, false},
      {"error@adapter:04", 0x04, TFaultDevice::Adapter, true},
      {"error@adapter:04", 0x05, TFaultDevice::Adapter, false},
      {"silence@adapterv1:01", 0x01, TFaultDevice::AdapterV1, true},
      {"silence@boot:01", 0x01, TFaultDevice::Ecu, false},
      {"silence@ecu:01#2", 0x01, TFaultDevice::Ecu, false},  // the second, not the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    TFaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.Add(c.List, error)) << error;
    EXPECT_EQ(!plan.Pick(c.Command, c.Device).empty(), c.Fires);
  }
  TFaultPlan plan;
  std::string error;
  EXPECT_FALSE(plan.Add("error@printer:04", error));
  EXPECT_NE(error.find("unknown device"), std::string::npos);
  EXPECT_FALSE(plan.Add("error@adapter:", error));
  ASSERT_TRUE(plan.Add("badsum@adapter:02", error));
  EXPECT_NE(plan.Describe().find("device=adapter"), std::string::npos);
}

TEST(AdapterTest, ErrorFaultOnTheFirstGenerationKeepsItsFixedLength) {
  TFaultPlan plan;
  const auto shaped = plan.Shape({0xD2, 0x01, 0x01, 0xD4}, {TFault{TFaultKind::ErrorFrame, 0}});
  EXPECT_EQ(shaped.size(), 4u);
  EXPECT_EQ(shaped[1], 0xEE);
}

// ---------------------------------------------------------------- options

TEST(AdapterTest, DeviceListsParseAndRefuseNonsense) {
  struct TCase {
    const char* List;
    bool Ok, Ecu = false, Adapter = false, V1 = false;
  };
  const TCase cases[] = {
      {"ecu", true, true, false, false},
      {"ecu,adapter", true, true, true, false},
      {"adapter", true, false, true, false},
      {"ecu,adapterv1", true, true, false, true},
      {"", false},
      {"ecu,printer", false},
      {"ecu,", true, true, false, false},
      {",adapter", true, false, true, false},
      {",", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.List);
    TDeviceSet devices;
    std::string error;
    ASSERT_EQ(ParseDevices(c.List, devices, error), c.Ok) << error;
    if (!c.Ok) continue;
    EXPECT_EQ(devices.GasEcu, c.Ecu);
    EXPECT_EQ(devices.Adapter, c.Adapter);
    EXPECT_EQ(devices.AdapterV1, c.V1);
  }
  TSimOptions options;
  options.AdapterRelease = 'Z';
  options.Devices.Adapter = true;
  EXPECT_THROW(TSimulator{options}, std::invalid_argument);
}

TEST(AdapterTest, ControlShowsAndChangesTheAdapter) {
  TGasEcu ecu;
  TFaultPlan faults;
  std::deque<TLogEntry> log;
  unsigned baud = 0;
  TAdapter adapter('B');
  TControlTarget without{ecu, faults, log, baud};
  EXPECT_EQ(ExecuteControl(without, "adapter"), "present 0 v1 0\nOK\n");
  EXPECT_EQ(ExecuteControl(without, "adapter internal block").rfind("ERR ", 0), 0u);

  TControlTarget with{ecu, faults, log, baud, &adapter, false};
  struct TCase {
    const char* Command;
    const char* Reply;
  };
  const TCase cases[] = {
      {"adapter",
       "present 1 release B internal allowed mode app helper1 0x01 helper2 0x01 "
       "traffic 5 v1 0\nOK\n"},
      {"adapter internal block", "OK\n"},
      {"adapter internal every 0", "OK\n"},
      {"adapter mode boot", "OK\n"},
      {"adapter",
       "present 1 release B internal blocked mode boot helper1 0x00 helper2 0x01 "
       "traffic 0 v1 0\nOK\n"},
      {"adapter internal sometimes", nullptr},
      {"adapter internal every 1001", nullptr},
      {"adapter identity 64 01", "OK\n"},
      {"adapter identity 69 0102", nullptr},  // past the end of the block
      {"adapter canerrors 256", nullptr},
      {"adapter boot",
       "mode boot emergency 0x41 erased 0 blocks 0 bytes 0 erasetime 2500 "
       "rejections 0 firsttime 0\nOK\n"},
      {"adapter bootreject 2", "OK\n"},
      {"adapter frobnicate", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string reply = ExecuteControl(with, c.Command);
    if (c.Reply)
      EXPECT_EQ(reply, c.Reply);
    else
      EXPECT_EQ(reply.rfind("ERR ", 0), 0u) << reply;
  }
  EXPECT_EQ(adapter.Identity()[64], 1);
  EXPECT_EQ(adapter.Bootloader().PendingRejections(), 2u);
  EXPECT_EQ(ecu.Bootloader().PendingRejections(), 0u);  // the gas ECU's is another one
}

// ---------------------------------------------------------------- the line

// A raw client on the simulator's terminal: writes a frame and collects
// whatever comes back until the line has been quiet for a moment.
class TRawLine {
 public:
  explicit TRawLine(const TSimOptions& options) : FSim(options) {
    FSim.Start();
    FFd = ::open(FSim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0) return;
    termios tio{};
    ::tcgetattr(FFd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FFd, TCSANOW, &tio);
  }
  ~TRawLine() {
    if (FFd >= 0) ::close(FFd);
  }
  bool Open() const { return FFd >= 0; }

  TBytes Exchange(const TBytes& request) {
    if (::write(FFd, request.data(), request.size()) != ssize_t(request.size())) return {};
    TBytes got;
    pollfd p{FFd, POLLIN, 0};
    while (::poll(&p, 1, 150) > 0) {
      uint8_t buffer[256];
      const ssize_t n = ::read(FFd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  TSimulator& Sim() { return FSim; }

 private:
  TSimulator FSim;
  int FFd = -1;
};

TSimOptions Line(TDeviceSet devices, unsigned trafficInterval = 0) {
  TSimOptions options;
  options.RealTime = false;
  options.DemoRevs = false;
  options.Devices = devices;
  options.AdapterTrafficInterval = trafficInterval;
  return options;
}

const TBytes EcuTest = SumFrame(0xC3, 0x01);
const TBytes V1Test{0xC2, 0x01, 0x01, 0x6B, 0x87};

// Each device answers the frames addressed to it; a device that is not on
// the line leaves its frames unanswered, and the log says so.
TEST(AdapterTest, FramesAreRoutedByPreambleToTheDevicesPresent) {
  struct TCase {
    const char* Name;
    TDeviceSet Devices;
    uint8_t Ecu, Adapter, V1;  // preamble of the answer; 0: silence
  };
  const TCase cases[] = {
      {"gas ECU alone", {true, false, false}, 0xD3, 0, 0},
      {"gas ECU and adapter", {true, true, false}, 0xD3, 0xD4, 0},
      {"adapter alone", {false, true, false}, 0, 0xD4, 0},
      {"gas ECU and first generation", {true, false, true}, 0xD3, 0, 0xD2},
      {"both generations", {false, true, true}, 0, 0xD4, 0xD2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRawLine line(Line(c.Devices));
    ASSERT_TRUE(line.Open());
    const std::pair<const TBytes*, uint8_t> frames[] = {
        {&EcuTest, c.Ecu}, {nullptr, c.Adapter}, {&V1Test, c.V1}};
    const TBytes adapterTest = AdapterFrame(0x01);
    for (const auto& [frame, preamble] : frames) {
      const TBytes answer = line.Exchange(frame ? *frame : adapterTest);
      if (preamble == 0) {
        EXPECT_TRUE(answer.empty());
      } else {
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(answer[0], preamble);
      }
    }
    const auto log = line.Sim().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].Request, adapterTest);  // adapter frames are logged like the others
    for (size_t i = 0; i < 3; ++i) {
      const uint8_t expected = i == 0 ? c.Ecu : i == 1 ? c.Adapter : c.V1;
      EXPECT_EQ(log[i].Note == "foreign", expected == 0) << i;
    }
  }
}

// While allowed, the adapter's own exchange with the gas ECU lands before
// every third answer of the ECU: the whole exchange, then one cut short.
// Blocking it (by the PC, or by the adapter itself) leaves a clean line.
TEST(AdapterTest, InternalTrafficPrecedesEcuAnswersUntilBlocked) {
  TRawLine line(Line({true, true, false}, 3));
  ASSERT_TRUE(line.Open());
  // Beside an adapter the gas ECU is a unit without OBD client ("PLUS").
  TGasEcu reference;
  reference.SetApplicationType(2, 0);
  const TBytes clean = *reference.Handle(TRequest{EcuTest, false});
  const TBytes internal = TAdapter::InternalRequest();
  ASSERT_EQ(internal, EcuTest);  // the adapter watches the ECU with its test command
  TBytes whole = internal;
  whole.insert(whole.end(), clean.begin(), clean.end());
  whole.insert(whole.end(), clean.begin(), clean.end());
  TBytes cut = internal;
  cut.insert(cut.end(), clean.begin(), clean.begin() + long(clean.size() / 2));
  cut.insert(cut.end(), clean.begin(), clean.end());

  const TBytes expected[] = {clean, clean, whole, clean, clean, cut, clean, clean, whole};
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(line.Exchange(EcuTest), expected[i]) << "answer " << i + 1;
  // The adapter's own frames are answered cleanly: its traffic disturbs only
  // the gas ECU's answers.
  EXPECT_TRUE(WellSealed(line.Exchange(AdapterFrame(0x01))));

  EXPECT_EQ(line.Exchange(AdapterFrame(0x04, {2}))[3], 0x02);  // block
  for (int i = 0; i < 7; ++i) EXPECT_EQ(line.Exchange(EcuTest), clean) << "blocked " << i + 1;
  ASSERT_EQ(line.Sim().Control("adapter internal allow"), "OK\n");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(line.Exchange(EcuTest), clean);
  const TBytes again = line.Exchange(EcuTest);
  ASSERT_GT(again.size(), clean.size());
  EXPECT_EQ(TBytes(again.begin(), again.begin() + 4), internal);
  const auto log = line.Sim().Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[2].Note, "adapter traffic");
  EXPECT_EQ(log[5].Note, "adapter traffic cut");
}

// The program's preamble search meets the adapter's traffic: the ECU's
// answer to the adapter comes first, so a PC that leaves the adapter
// talking reads a wrong echo or runs into a broken frame now and then.
TEST(AdapterTest, InternalTrafficShowsAsWrongEchoOrBrokenFrame) {
  TRawLine line(Line({true, true, false}, 1));
  ASSERT_TRUE(line.Open());
  const TBytes readConfiguration = SumFrame(0xC3, 0x07);
  for (int i = 0; i < 2; ++i) {
    const TBytes answer = line.Exchange(readConfiguration);
    // What a PC finds at the first answer preamble.
    const auto first = std::find(answer.begin(), answer.end(), uint8_t(0xD3));
    ASSERT_NE(first, answer.end());
    const size_t at = size_t(first - answer.begin());
    ASSERT_LT(at + 2, answer.size());
    const size_t length = answer[at + 1];
    const TBytes frame(first, first + long(std::min(length, answer.size() - at)));
    if (i == 0) {
      EXPECT_TRUE(WellSealed(frame));
      EXPECT_EQ(frame[2], 0x01);  // a good frame, but the answer to the adapter's request
    } else {
      EXPECT_FALSE(WellSealed(frame));  // the cut answer runs into the PC's own
    }
  }
}

TEST(AdapterTest, AdapterBootloaderAnswersBesideARunningGasEcu) {
  TRawLine line(Line({true, true, false}));
  ASSERT_TRUE(line.Open());
  const TBytes bootTest = SumFrame(0xBE, 0x01);
  EXPECT_TRUE(line.Exchange(bootTest).empty());  // both applications run
  EXPECT_EQ(Data(line.Exchange(AdapterFrame(0x03))), TBytes{0xA5});
  EXPECT_EQ(Data(line.Exchange(bootTest)), (TBytes{5, 6, 98}));
  EXPECT_EQ(line.Exchange(EcuTest)[0], 0xD3);  // the gas ECU goes on as before
  EXPECT_TRUE(line.Exchange(AdapterFrame(0x01)).empty());
  EXPECT_NE(line.Sim().Control("adapter").find("mode boot"), std::string::npos);
  // Both in their bootloaders: the two answers follow one another.
  ASSERT_EQ(line.Sim().Control("mode boot"), "OK\n");
  const TBytes both = line.Exchange(bootTest);
  ASSERT_EQ(both.size(), 14u);
  EXPECT_EQ(Data(TBytes(both.begin(), both.begin() + 7)), (TBytes{9, 6, 99}));
  EXPECT_EQ(Data(TBytes(both.begin() + 7, both.end())), (TBytes{5, 6, 98}));
  EXPECT_EQ(line.Sim().Log().back().Note, "collision");
}

TEST(AdapterTest, FaultsWithADevicePrefixHitOnlyThatDevice) {
  TSimOptions options = Line({true, true, false});
  options.Faults = "silence@adapter:01";
  TRawLine line(options);
  ASSERT_TRUE(line.Open());
  EXPECT_EQ(line.Exchange(EcuTest)[0], 0xD3);
  EXPECT_TRUE(line.Exchange(AdapterFrame(0x01)).empty());
  EXPECT_EQ(line.Exchange(AdapterFrame(0x01))[0], 0xD4);
  ASSERT_EQ(line.Sim().Control("fault badsum@adapter:04"), "OK\n");
  EXPECT_FALSE(WellSealed(line.Exchange(AdapterFrame(0x04, {3}))));
  EXPECT_EQ(line.Sim().Log()[1].Note, "silence");
}

}  // namespace
}  // namespace trel::sim
