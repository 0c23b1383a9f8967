// The simulated OBD client as the PC sees it on either host: frame lengths
// in and out by host release, the settings block, actions refused out of
// phase, the connection's phases in the car's time, trouble codes and the
// car's readings in OBD-II scalings.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "core/Adapter.h"
#include "core/Control.h"
#include "core/Engine.h"
#include "core/Faults.h"
#include "core/GasEcu.h"
#include "core/ObdClient.h"
#include "core/Simulator.h"
#include "trelsim/ObdClientRig.h"

namespace trel::sim {
namespace {

using namespace obdrig;

// ---------------------------------------------------------------- frames

// Answer frame lengths by host and release: the extended readings and
// settings from D (gas ECU) / B (adapter), on-board test info from F / C,
// automatic clearing from J / D, ethanol share from K / E; 0 for a command
// the release refuses.
TEST(ObdClientTest, AnswerLengthsFollowTheHostsReleaseGates) {
  struct TCase {
    THost Host;
    TRelease Release;
    uint8_t Command;
    size_t Length;
  };
  const TCase cases[] = {
      {THost::Adapter, 'A', 0xB1, 66},  {THost::Adapter, 'B', 0xB1, 76},
      {THost::Adapter, 'E', 0xB1, 77},  {THost::GasEcu, 'C', 0xB1, 66},
      {THost::GasEcu, 'D', 0xB1, 76},   {THost::GasEcu, 'J', 0xB1, 76},
      {THost::GasEcu, 'K', 0xB1, 77},   {THost::Adapter, 'A', 0xB3, 23},
      {THost::Adapter, 'C', 0xB3, 27},  {THost::Adapter, 'D', 0xB3, 50},
      {THost::GasEcu, 'C', 0xB3, 23},   {THost::GasEcu, 'I', 0xB3, 27},
      {THost::GasEcu, 'J', 0xB3, 50},   {THost::Adapter, 'A', 0xB6, 0},
      {THost::Adapter, 'B', 0xB6, 67},  {THost::Adapter, 'C', 0xB6, 70},
      {THost::Adapter, 'D', 0xB6, 88},  {THost::GasEcu, 'C', 0xB6, 0},
      {THost::GasEcu, 'E', 0xB6, 67},   {THost::GasEcu, 'F', 0xB6, 70},
      {THost::GasEcu, 'J', 0xB6, 88},   {THost::Adapter, 'B', 0xB7, 0},
      {THost::Adapter, 'C', 0xB7, 108}, {THost::GasEcu, 'F', 0xB7, 108},
      {THost::Adapter, 'A', 0xB2, 46},  {THost::GasEcu, 'C', 0xB2, 46},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Host) << " " << c.Release << " " << int(c.Command));
    TCarClient client(c.Host, c.Release);
    const TBytes answer = client.Send(c.Command, c.Command == 0xB1 ? ReadingsParams : TBytes{});
    ASSERT_TRUE(WellSealed(answer));
    EXPECT_EQ(answer[0], c.Host == THost::Adapter ? 0xD4 : 0xD3);
    if (c.Length == 0) {
      EXPECT_EQ(answer, (TBytes{answer[0], 6, 0xEE, c.Command, 1, answer.back()}));
    } else {
      EXPECT_EQ(answer.size(), c.Length);
      EXPECT_EQ(answer[2], c.Command);
    }
  }
}

// Each request has one length in the host's framing (the adapter's CRC-16
// adds a byte); any other is refused as a bad length and changes nothing.
TEST(ObdClientTest, RequestsOfTheWrongLengthAreRefused) {
  struct TCase {
    uint8_t Command;
    TBytes Data;
  };
  const TCase wrong[] = {
      {0xB0, {}},  {0xB0, {1, 0}},        {0xB0, {3}},           {0xB1, {1, 2, 3, 4}}, {0xB2, {0}},
      {0xB3, {0}}, {0xB4, TBytes(45, 0)}, {0xB4, TBytes(47, 0)}, {0xB6, {0}},
  };
  for (const THost host : {THost::Adapter, THost::GasEcu}) {
    for (const auto& c : wrong) {
      SCOPED_TRACE(testing::Message()
                   << int(host) << " " << int(c.Command) << " " << c.Data.size());
      TCarClient client(host, 'K');
      const TBytes answer = client.Send(c.Command, c.Data);
      ASSERT_TRUE(WellSealed(answer));
      EXPECT_EQ(answer[2], 0xEE);
      EXPECT_EQ(Data(answer), (TBytes{c.Command, 2}));
      EXPECT_EQ(client.Readings()[4], 1);  // still idle
    }
  }
  // Commands of the range the client does not have.
  TCarClient client;
  EXPECT_EQ(Data(client.Send(0xB5)), (TBytes{0xB5, 1}));
}

// ---------------------------------------------------------------- settings

TEST(ObdClientTest, SettingsBlockStartsWithItsDefaults) {
  TCarClient client(THost::Adapter, 'D');
  TBytes expected{0xD4, 50,   0xB3, 0x27, 0xB0, 0x19,
                  0x80, 0x80, 0x00, 0x11, 0x00,        // allow masks 01..40
                  0x00,                                // protocol
                  0x08,                                // config 1
                  0x02,                                // config 2, adaptation type
                  0x00, 0x04, 0x00, 0x00, 0x04, 0x0A,  // trim bases and ranges
                  0x04, 0xB0,                          // 1200 r/min
                  0x00, 0x00, 0x00, 0x00,              // allow masks 41..60
                  0x00};                               // automatic clearing type
  expected.insert(expected.end(), 20, 0);              // user table
  expected.insert(expected.end(), {0x13, 0x88});       // 50.00 C.deg
  expected.push_back(Sum8(expected));
  EXPECT_EQ(client.Send(0xB3), expected);
}

// A write keeps what the release holds and answers with the block read
// back; below J / D the automatic-clearing fields are not kept.
TEST(ObdClientTest, WriteKeepsWhatTheReleaseHolds) {
  TBytes block(46, 0);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i + 1);
  block[8] = 5;  // protocol
  struct TCase {
    THost Host;
    TRelease Release;
    size_t Kept;
  };
  const TCase cases[] = {{THost::Adapter, 'A', 19}, {THost::Adapter, 'C', 23},
                         {THost::Adapter, 'D', 46}, {THost::GasEcu, 'C', 19},
                         {THost::GasEcu, 'D', 23},  {THost::GasEcu, 'J', 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Host) << " " << c.Release);
    TCarClient client(c.Host, c.Release);
    const TBytes kept(block.begin(), block.begin() + static_cast<long>(c.Kept));
    EXPECT_EQ(Data(client.Send(0xB4, block)), kept);
    EXPECT_EQ(Data(client.Send(0xB3)), kept);
  }
  // The host updated to a release with the automatic clearing still has
  // the defaults there, not the bytes the older one was sent.
  TCarClient client(THost::Adapter, 'C');
  client.Send(0xB4, block);
  client.Client.SetHostRelease('D');
  const TBytes after = Data(client.Send(0xB3));
  ASSERT_EQ(after.size(), 46u);
  EXPECT_EQ(after[23], 0);
  EXPECT_EQ(after[44], 0x13);
}

// A protocol code the client cannot speak would make every later connection
// fail: such a block is refused whole and the old settings stay.
TEST(ObdClientTest, WriteWithAnUnknownProtocolIsRefused) {
  for (const uint8_t protocol : {8, 0xFF}) {
    TCarClient client(THost::Adapter, 'D');
    const TBytes before = Data(client.Send(0xB3));
    TBytes block = before;
    block[8] = protocol;
    block[9] = 0x01;
    EXPECT_EQ(Data(client.Send(0xB4, block)), (TBytes{0xB4, 3}));
    EXPECT_EQ(Data(client.Send(0xB3)), before);
  }
}

// ---------------------------------------------------------------- actions

// From idle only the search, a connection with a real protocol code and
// the mode switches are confirmed; the rest would wait for something that
// never runs.
TEST(ObdClientTest, ActionsOutOfPhaseAreNotConfirmed) {
  struct TCase {
    TBytes Params;
    TBytes Answer;
  };
  const TCase cases[] = {
      {{1}, {1, 0xA5}},    {{2}, {2, 0x00}},  {{3, 0}, {3, 0x00}}, {{3, 8}, {3, 0x00}},
      {{3, 7}, {3, 0xA5}}, {{4}, {4, 0x00}},  {{5}, {5, 0x00}},    {{6}, {6, 0x00}},
      {{7}, {7, 0x00}},    {{8}, {8, 0x00}},  {{9}, {9, 0x00}},    {{10}, {10}},
      {{11}, {11}},        {{12}, {12}},      {{13}, {13}},        {{14}, {14}},
      {{0}, {0xB0, 3}},    {{15}, {0xB0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Params[0]));
    TCarClient client;
    EXPECT_EQ(Data(client.Send(0xB0, c.Params)), c.Answer);
  }
}

TEST(ObdClientTest, SimulationAndPidTestModesShowInTheHelperByte) {
  TCarClient client;
  EXPECT_EQ(client.Readings()[61], 0x04);  // built with the simulation
  client.Action(10);
  client.Action(13);
  EXPECT_EQ(client.Readings()[61], 0x07);
  client.Action(11);
  EXPECT_EQ(client.Readings()[61], 0x06);
  client.Action(12);
  EXPECT_EQ(client.Readings()[61], 0x04);
}

// ---------------------------------------------------------------- phases

// The readings' action bytes at points of the car's time: main, detect,
// connecting, protocol, init errors.
struct TPhasePoint {
  double After;  // seconds since the previous point
  uint8_t Main, Detect, Connecting, Protocol, InitErrors;
};

void ExpectPhases(TCarClient& client, std::span<const TPhasePoint> points) {
  for (const auto& p : points) {
    client.Run(p.After);
    const TBytes r = client.Readings();
    SCOPED_TRACE(testing::Message() << "at " << client.Car.Clock());
    EXPECT_EQ(r[4], p.Main);
    EXPECT_EQ(r[5], p.Detect);
    EXPECT_EQ(r[6], p.Connecting);
    EXPECT_EQ(r[12], p.Protocol);
    EXPECT_EQ(r[58], p.InitErrors);
  }
}

TEST(ObdClientTest, SearchTriesTheProtocolsInTurn) {
  TCarClient client;
  ASSERT_EQ(client.Action(1), (TBytes{1, 0xA5}));
  // Waiting, then 1, 2, 3 tried; the car's 4 found.
  const TPhasePoint points[] = {
      {0.1, 24, 2, 1, 0, 0}, {0.6, 24, 3, 1, 1, 0}, {1.0, 24, 3, 1, 3, 0},
      {1.0, 1, 8, 1, 4, 0},  {5.0, 1, 8, 1, 4, 0},
  };
  ExpectPhases(client, points);
  // Found: a second search may start, the one finished cannot be cancelled.
  EXPECT_EQ(client.Action(2), (TBytes{2, 0x00}));
}

TEST(ObdClientTest, SearchThatFindsNothingEndsDisconnected) {
  TCarClient client;
  client.Client.SetFailure(true);
  client.Action(1);
  const TPhasePoint points[] = {{3.9, 24, 3, 1, 7, 0}, {0.2, 15, 9, 1, 0, 0}};
  ExpectPhases(client, points);
}

TEST(ObdClientTest, SearchCanBeCancelled) {
  TCarClient client;
  client.Action(1);
  client.Run(1);
  EXPECT_EQ(client.Action(2), (TBytes{2, 0xA5}));
  const TPhasePoint points[] = {{3, 1, 10, 1, 0, 0}};
  ExpectPhases(client, points);
}

TEST(ObdClientTest, ConnectionGoesThroughWaitAndInitialisation) {
  TCarClient client;
  ASSERT_EQ(client.Action(3, 4), (TBytes{3, 0xA5}));
  TBytes r = client.Readings();
  EXPECT_EQ(r[0], 0x01);  // allowed, not connected
  const TPhasePoint points[] = {{0.1, 2, 1, 2, 4, 0}, {0.6, 3, 1, 3, 4, 0}};
  ExpectPhases(client, points);
  EXPECT_EQ(client.Readings()[2] & 0x10, 0x10);  // initialisation in progress
  client.Run(1.5);
  r = client.Readings();
  EXPECT_EQ(r[4], 4);
  EXPECT_EQ(r[0], 0x21);  // allowed, connected
  EXPECT_EQ(r[2], 0x0E);  // trouble code, check engine, freeze frame
  EXPECT_EQ(r[13], 1);    // one controller
  // Supported PIDs 01..40, then 41..60 (release C has them).
  EXPECT_EQ(TBytes(r.begin() + 15, r.begin() + 23),
            (TBytes{0xBE, 0x3E, 0xB8, 0x13, 0x80, 0x00, 0x20, 0x01}));
  EXPECT_EQ(TBytes(r.begin() + 62, r.begin() + 66), (TBytes{0x44, 0x00, 0x00, 0x00}));
  EXPECT_EQ(r[23], 1);  // one stored code
  // The protocol connected with is kept in the settings.
  EXPECT_EQ(Data(client.Send(0xB3))[8], 4);
}

TEST(ObdClientTest, WrongProtocolGivesUpAfterFourAttempts) {
  TCarClient client;
  client.Action(3, 2);
  const TPhasePoint points[] = {{2.1, 3, 1, 3, 2, 1}, {3.0, 3, 1, 3, 2, 3}, {1.5, 23, 1, 8, 2, 4}};
  ExpectPhases(client, points);
  // Given up: the user may connect again.
  EXPECT_EQ(client.Action(3, 4), (TBytes{3, 0xA5}));
}

TEST(ObdClientTest, DisconnectReturnsToDisconnected) {
  TCarClient client;
  client.Connect();
  EXPECT_EQ(client.Action(4), (TBytes{4, 0xA5}));
  const TPhasePoint points[] = {{0.1, 6, 1, 1, 4, 0}, {0.5, 15, 1, 1, 4, 0}};
  ExpectPhases(client, points);
  EXPECT_EQ(client.Readings()[0], 0x01);
  EXPECT_EQ(client.Action(4), (TBytes{4, 0x00}));
}

// A link that breaks waits, reconnects by itself once the car answers, and
// tells each event in one readings answer only.
TEST(ObdClientTest, BrokenLinkReconnectsAfterTheDelay) {
  TCarClient client;
  client.Connect();
  client.Client.SetFailure(true);
  TBytes r = client.Readings();
  EXPECT_EQ(r[4], 25);
  EXPECT_EQ(r[3], 0xC0);                    // broken, delayed connect
  EXPECT_EQ(r[56] * 256 + r[57], 5 * 500);  // 5 s in 2 ms units
  EXPECT_EQ(client.Readings()[3], 0x80);    // broken told once
  client.Run(1);
  r = client.Readings();
  EXPECT_EQ(r[56] * 256 + r[57], 4 * 500);
  client.Client.SetFailure(false);
  client.Run(4.1);
  EXPECT_EQ(client.Readings()[4], 3);
  client.Run(1.5);
  r = client.Readings();
  EXPECT_EQ(r[4], 4);
  EXPECT_EQ(r[2] & 0x20, 0x20);  // resumed
  EXPECT_EQ(client.Readings()[2] & 0x20, 0);
}

// ---------------------------------------------------------------- codes

TEST(ObdClientTest, ReadingCodesReportsFinishAndTheTables) {
  TCarClient client;
  client.Connect();
  EXPECT_EQ(client.Action(9), (TBytes{9, 0xA5}));
  TBytes r = client.Readings();
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{1, 2, 2, 2}));
  // Busy: a second service waits.
  EXPECT_EQ(client.Action(5), (TBytes{5, 0x00}));
  client.Run(1.1);
  r = client.Readings();
  // Ended: a stored code and a freeze frame found, nothing pending; the
  // clear never ran. The ends stay until the next job.
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{1, 4, 3, 4}));
  EXPECT_EQ(r[1], 0x10);  // read finished
  r = client.Readings();
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{1, 4, 3, 4}));

  TBytes expected(42, 0);
  expected[0] = 0x01;  // P0171
  expected[1] = 0x71;
  const TBytes freeze{0x01, 0x71, 2, 0, 64, 125, 143, 140, 128, 128, 35, 0x0D, 0x48, 0};
  std::copy(freeze.begin(), freeze.end(), expected.begin() + 28);
  EXPECT_EQ(Data(client.Send(0xB2)), expected);
}

TEST(ObdClientTest, ClearingEmptiesTheTables) {
  TCarClient client;
  client.Connect();
  EXPECT_EQ(client.Action(5), (TBytes{5, 0xA5}));
  EXPECT_EQ(client.Readings()[8], 2);
  client.Run(1.1);
  const TBytes r = client.Readings();
  EXPECT_EQ(r[8], 4);     // all cleared
  EXPECT_EQ(r[3], 0x01);  // clear finished
  EXPECT_EQ(r[23], 0);
  EXPECT_EQ(r[2] & 0x0E, 0);
  EXPECT_EQ(Data(client.Send(0xB2)), TBytes(42, 0));
}

// How each code service ends in the job state bytes (clear, stored,
// pending, freeze frame) and the protocol error code: found or not, a
// failing line, the car's negative answer, and a clear the car refuses
// while its engine runs.
TEST(ObdClientTest, CodeJobsEndInTheStateThePcShows) {
  using TJobError = TObdCar::TJobError;
  struct TCase {
    const char* Name;
    uint8_t Action;
    std::function<void(TObdCar&)> Stage;
    bool EngineRunning;
    TBytes States;
    uint8_t ProtocolCode;
    size_t StoredAfter;
  };
  const auto none = [](TObdCar&) {};
  const TCase cases[] = {
      {"read all: code and freeze frame", 9, none, false, {1, 4, 3, 4}, 0, 1},
      {"read all: only pending",
       9,
       [](TObdCar& car) {
         car.SetStored({});
         car.SetPending({0x0300});
       },
       false,
       {1, 3, 4, 3},
       0,
       0},
      {"read all: freeze frame left alone",
       9,
       [](TObdCar& car) {
         car.SetStored({});
         car.SetFreezeCode(0x0133);
       },
       false,
       {1, 3, 3, 4},
       0,
       0},
      {"read stored only", 6, none, false, {1, 4, 1, 1}, 0, 1},
      {"read pending only", 7, none, false, {1, 1, 3, 1}, 0, 1},
      {"read freeze frame only", 8, none, false, {1, 1, 1, 4}, 0, 1},
      {"read all: error",
       9,
       [](TObdCar& car) { car.SetJobError(TJobError::Error); },
       false,
       {1, 5, 5, 5},
       0,
       1},
      {"read all: negative answer",
       9,
       [](TObdCar& car) { car.SetJobError(TJobError::Protocol, 0x31); },
       false,
       {1, 6, 6, 6},
       0x31,
       1},
      {"clear", 5, none, false, {4, 1, 1, 1}, 0, 0},
      {"clear: nothing there",
       5,
       [](TObdCar& car) { car.SetStored({}); },
       false,
       {3, 1, 1, 1},
       0,
       0},
      {"clear: pending only",
       5,
       [](TObdCar& car) {
         car.SetStored({});
         car.SetPending({0x0420});
       },
       false,
       {4, 1, 1, 1},
       0,
       0},
      {"clear: engine running, car allows", 5, none, true, {4, 1, 1, 1}, 0, 0},
      {"clear: engine running, car refuses",
       5,
       [](TObdCar& car) { car.SetRefuseClearWhileRunning(true); },
       true,
       {6, 1, 1, 1},
       0x22,
       1},
      {"clear: car refuses only while running",
       5,
       [](TObdCar& car) { car.SetRefuseClearWhileRunning(true); },
       false,
       {4, 1, 1, 1},
       0,
       0},
      {"clear: error",
       5,
       [](TObdCar& car) { car.SetJobError(TJobError::Error); },
       false,
       {5, 1, 1, 1},
       0,
       1},
      {"clear: negative answer",
       5,
       [](TObdCar& car) { car.SetJobError(TJobError::Protocol, 0x7F); },
       false,
       {6, 1, 1, 1},
       0x7F,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCarClient client;
    c.Stage(client.Client.Codes());
    // The model cranks as soon as its ignition is on: off is the only
    // state in which it stands still.
    if (c.EngineRunning)
      client.StartEngine();
    else
      client.Car.IgnitionOff();
    client.Connect();
    ASSERT_EQ(client.Action(c.Action), (TBytes{c.Action, 0xA5}));
    client.Run(1.1);
    // The end stays for every later poll.
    for (int poll = 0; poll < 2; ++poll) {
      const TBytes r = client.Readings();
      EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), c.States);
      EXPECT_EQ(r[14], c.ProtocolCode);
      EXPECT_EQ(r[23], c.StoredAfter);
    }
    EXPECT_EQ(client.Client.Codes().Stored().size(), c.StoredAfter);
  }
}

// A new job ends the last one's results, so the PC never reads a stale
// state beside a fresh one; a disconnect ends them too.
TEST(ObdClientTest, JobEndsStayUntilTheNextJobOrADisconnect) {
  TCarClient client;
  client.Client.Codes().SetJobError(TObdCar::TJobError::Protocol, 0x12);
  client.Connect();
  client.Action(9);
  client.Run(1.1);
  ASSERT_EQ(client.Readings()[14], 0x12);
  client.Client.Codes().SetJobError(TObdCar::TJobError::None);
  client.Action(5);
  TBytes r = client.Readings();
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{2, 1, 1, 1}));
  EXPECT_EQ(r[14], 0);
  client.Run(1.1);
  r = client.Readings();
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{4, 1, 1, 1}));
  client.Action(4);
  r = client.Readings();
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{1, 1, 1, 1}));
  // A link that breaks ends them as well.
  TCarClient broken;
  broken.Connect();
  broken.Action(9);
  broken.Run(1.1);
  broken.Client.SetFailure(true);
  r = broken.Readings();
  EXPECT_EQ(TBytes(r.begin() + 8, r.begin() + 12), (TBytes{1, 1, 1, 1}));
}

// New stored codes bring the freeze frame of their first; a car may also
// hold codes without one, and then neither the table nor the flags show it.
TEST(ObdClientTest, FreezeFrameFollowsItsOwnCode) {
  TCarClient client;
  client.Client.Codes().SetStored({0xC073, 0x0171});
  client.Client.Codes().SetPending({0x0300});
  client.Connect();
  EXPECT_EQ(client.Readings()[2] & 0x0E, 0x0E);
  TBytes e = Data(client.Send(0xB2));
  EXPECT_EQ(TBytes(e.begin(), e.begin() + 4), (TBytes{0xC0, 0x73, 0x01, 0x71}));
  EXPECT_EQ(TBytes(e.begin() + 14, e.begin() + 16), (TBytes{0x03, 0x00}));
  EXPECT_EQ(TBytes(e.begin() + 28, e.begin() + 30), (TBytes{0xC0, 0x73}));
  // Stored codes without a freeze frame: no frame in the table or the flags.
  client.Client.Codes().SetFreezeCode(0);
  EXPECT_EQ(client.Readings()[2] & 0x0E, 0x06);
  e = Data(client.Send(0xB2));
  EXPECT_EQ(TBytes(e.begin() + 28, e.end()), TBytes(14, 0));
}

// ---------------------------------------------------------------- car

TEST(ObdClientTest, CarValuesComeInObdScalings) {
  TCarClient client;
  client.Car.IgnitionOn();
  client.Run(30);
  TBytes r = client.Readings();
  // Nothing of the car while not connected.
  EXPECT_EQ(TBytes(r.begin() + 24, r.begin() + 55), TBytes(31, 0));
  client.Connect();
  r = client.Readings();
  const double rpm = (r[28] * 256 + r[29]) / 4.0;
  EXPECT_NEAR(rpm, client.Car.Rpm(), 1);
  EXPECT_GT(rpm, 500);
  EXPECT_NEAR(r[31] * 100 / 255.0, client.Car.LoadPercent(), 0.5);
  EXPECT_NEAR(r[32] - 40, std::min(90.0, client.Car.TredC() + 5), 1);
  EXPECT_NEAR((r[25] - 128) * 100 / 128.0, client.Car.State() == TSystemState::Gas ? 4 : 1, 0.5);
  EXPECT_EQ(r[39], std::min(90.0, client.Car.TredC() + 5) >= 40 ? 2 : 1);  // closed once warm
  EXPECT_EQ(r[71], 100);                                                   // 1.00 bar
  const TBytes x = Data(client.Send(0xB6));
  EXPECT_NEAR((x[27] * 256 + x[28]) / 1000.0, client.Car.SupplyV(), 0.01);
}

// ---------------------------------------------------------------- hosts

TEST(ObdClientTest, AdapterHandsItsOwnRangeToTheClient) {
  TAdapter adapter('C');
  TEngine car;
  adapter.Obd().SetCar(&car);
  const auto answer = adapter.Handle(Request(AdapterFrame(0xB0, {1})));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (TBytes{0xD4, 0x06, 0xB0, 0x01, 0xA5, 0x30}));
  // Its own commands are unchanged.
  EXPECT_EQ(adapter.Handle(Request(AdapterFrame(0x04, {1})))->at(2), 0x04);
}

// Erasing the adapter's EEPROM brings the client's factory settings back
// and drops the connection; the car keeps its codes.
TEST(ObdClientTest, AdapterEepromResetRestoresTheClientsDefaults) {
  TAdapter adapter('D');
  TEngine car;
  adapter.Obd().SetCar(&car);
  auto send = [&](uint8_t command, const TBytes& data = {}) {
    return Data(*adapter.Handle(Request(AdapterFrame(command, data))));
  };
  const TBytes defaults = send(0xB3);
  TBytes changed = defaults;
  changed[9] = 0x03;
  changed[17] = 0x09;
  ASSERT_EQ(send(0xB4, changed), changed);
  ASSERT_EQ(send(0xB0, {3, 4}), (TBytes{3, 0xA5}));
  EXPECT_EQ(send(0x04, {9}), (TBytes{9}));
  EXPECT_EQ(send(0xB3), defaults);
  const TBytes r = send(0xB1, ReadingsParams);
  EXPECT_EQ(r[4], 1);
  EXPECT_EQ(send(0xB2)[1], 0x71);
}

TEST(ObdClientTest, GasEcuCarriesTheClientFromReleaseC) {
  TGasEcu old('B');
  EXPECT_FALSE(old.CarryObdClient());
  EXPECT_EQ(Data(*old.Handle(Request(EcuFrame(0xB3)))), (TBytes{0xB3, 1}));

  TGasEcu ecu('C');
  ASSERT_TRUE(ecu.CarryObdClient());
  // Application type 3 with the OBD client in the test answer.
  const TBytes test = Data(*ecu.Handle(Request(EcuFrame(0x01))));
  EXPECT_EQ(test[4], 3);
  EXPECT_EQ(test[5], 0x01);
  const auto answer = ecu.Handle(Request(EcuFrame(0xB0, {4})));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (TBytes{0xD3, 0x06, 0xB0, 0x04, 0x00, 0x8D}));
  // The client reads the ECU's own engine.
  ecu.Engine().IgnitionOn();
  ecu.Handle(Request(EcuFrame(0xB0, {1})));
  ecu.Advance(3);
  EXPECT_EQ(Data(*ecu.Handle(Request(EcuFrame(0xB1, ReadingsParams))))[5], 8);
}

TEST(ObdClientTest, ClientInTheGasEcuNeedsItAloneAndNewEnough) {
  TSimOptions adapterBeside;
  adapterBeside.EcuObd = true;
  adapterBeside.Devices.Adapter = true;
  EXPECT_THROW(TSimulator{adapterBeside}, std::invalid_argument);
  TSimOptions old;
  old.EcuObd = true;
  old.Release = 'B';
  EXPECT_THROW(TSimulator{old}, std::invalid_argument);
}

// Through the simulator: the client of --ecu-obd answers on the gas ECU's
// line and follows the control channel's advance.
TEST(ObdClientTest, SimulatorServesTheGasEcusClient) {
  TSimOptions options;
  options.EcuObd = true;
  options.Release = 'K';
  options.RealTime = false;
  TSimulator sim(options);
  auto send = [&](uint8_t command, const TBytes& data = {}) {
    return sim.WithEcu(
        [&](TGasEcu& ecu) { return Data(*ecu.Handle(Request(EcuFrame(command, data)))); });
  };
  ASSERT_EQ(send(0xB0, {3, 4}), (TBytes{3, 0xA5}));
  ASSERT_EQ(sim.Control("advance 2.1"), "OK\n");
  EXPECT_EQ(send(0xB1, ReadingsParams)[4], 4);
  ASSERT_EQ(sim.Control("obd fail"), "OK\n");
  EXPECT_EQ(sim.Control("obd"),
            "main 25 detect 1 connecting 1 protocol 4 car 4 fail 1 initerrors 0 codes 1 pending 0 "
            "acestate 1 aceflags 0 aceok 0 aceerr 0\nOK\n");
}

TEST(ObdClientTest, ControlShowsAndSteersTheClient) {
  TGasEcu ecu('C');
  TFaultPlan faults;
  std::deque<TLogEntry> log;
  unsigned baud = 0;
  TControlTarget none{ecu, faults, log, baud};
  EXPECT_EQ(ExecuteControl(none, "obd").rfind("ERR ", 0), 0u);

  ASSERT_TRUE(ecu.CarryObdClient());
  struct TCase {
    const char* Command;
    const char* Reply;  // nullptr: an error
  };
  const TCase cases[] = {
      {"obd",
       "main 1 detect 1 connecting 1 protocol 0 car 4 fail 0 initerrors 0 codes 1 pending 0 "
       "acestate 1 aceflags 0 aceok 0 aceerr 0\nOK\n"},
      {"obd protocol 6", "OK\n"},
      {"obd fail", "OK\n"},
      {"obd",
       "main 1 detect 1 connecting 1 protocol 0 car 6 fail 1 initerrors 0 codes 1 pending 0 "
       "acestate 1 aceflags 0 aceok 0 aceerr 0\nOK\n"},
      {"obd ok", "OK\n"},
      {"obd protocol 0", nullptr},
      {"obd protocol 8", nullptr},
      {"obd protocol 4294967302", nullptr},
      {"obd protocol", nullptr},
      {"obd maybe", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const std::string reply = ExecuteControl(none, c.Command);
    if (c.Reply)
      EXPECT_EQ(reply, c.Reply);
    else
      EXPECT_EQ(reply.rfind("ERR ", 0), 0u);
  }
  EXPECT_EQ(ecu.Obd()->CarProtocol(), 6);
  EXPECT_FALSE(ecu.Obd()->Failing());

  // With an adapter on the line the control drives the adapter's client.
  TAdapter adapter('C');
  TControlTarget with{ecu, faults, log, baud, &adapter, false};
  EXPECT_EQ(ExecuteControl(with, "obd fail"), "OK\n");
  EXPECT_TRUE(adapter.Obd().Failing());
  EXPECT_FALSE(ecu.Obd()->Failing());
}

// The car's codes and its answers staged through the control channel: code
// words parsed strictly (as the PC writes them), bad input refused whole.
TEST(ObdClientTest, ControlStagesTheCarsCodes) {
  TGasEcu ecu('J');
  TFaultPlan faults;
  std::deque<TLogEntry> log;
  unsigned baud = 0;
  TControlTarget target{ecu, faults, log, baud};
  ASSERT_TRUE(ecu.CarryObdClient());
  const TObdCar& car = ecu.Obd()->Codes();
  using TCodes = TObdCar::TCodes;

  EXPECT_EQ(ExecuteControl(target, "obd codes P0171 U0073 C0300 B1234 P2C5F"), "OK\n");
  EXPECT_EQ(car.Stored(), (TCodes{0x0171, 0xC073, 0x4300, 0x9234, 0x2C5F}));
  EXPECT_EQ(car.FreezeCode(), 0x0171);
  EXPECT_EQ(ExecuteControl(target, "obd pending P0420 P0133"), "OK\n");
  EXPECT_EQ(car.Pending(), (TCodes{0x0420, 0x0133}));
  EXPECT_EQ(ExecuteControl(target, "obd freeze U0073"), "OK\n");
  EXPECT_EQ(car.FreezeCode(), 0xC073);
  EXPECT_EQ(ExecuteControl(target, "obd"),
            "main 1 detect 1 connecting 1 protocol 0 car 4 fail 0 initerrors 0 codes 5 pending 2 "
            "acestate 1 aceflags 0 aceok 0 aceerr 0\nOK\n");

  const char* bad[] = {
      "obd codes",
      "obd codes p0171",
      "obd codes P4171",
      "obd codes P017",
      "obd codes P01711",
      "obd codes P017g",
      "obd codes P0171 P0171",
      "obd codes P0000",
      "obd codes none P0171",
      "obd codes P0171 none",
      "obd pending",
      "obd pending X0171",
      "obd freeze",
      "obd freeze P0171 P0172",
      "obd freeze P0000",
      "obd joberror",
      "obd joberror sometimes",
      "obd joberror protocol",
      "obd joberror protocol 100",
      "obd joberror protocol xyz",
      "obd joberror protocol 0x",
      "obd joberror protocol -1",
      "obd joberror error 12",
      "obd clearrunning",
      "obd clearrunning maybe",
      "obd clearrunning refuse now",
  };
  for (const char* command : bad) {
    SCOPED_TRACE(command);
    const std::string reply = ExecuteControl(target, command);
    EXPECT_EQ(reply.rfind("ERR usage: obd", 0), 0u) << reply;
  }
  EXPECT_EQ(car.Stored().size(), 5u);
  EXPECT_EQ(car.Pending().size(), 2u);
  EXPECT_EQ(car.FreezeCode(), 0xC073);
  EXPECT_EQ(car.Read().Result, TObdCar::TResult::Done);

  struct TOutcomeCase {
    const char* Command;
    bool EngineRunning;
    TObdCar::TResult Result;
    uint8_t ProtocolCode;
  };
  const TOutcomeCase outcomes[] = {
      {"obd joberror protocol 7F", false, TObdCar::TResult::Protocol, 0x7F},
      {"obd joberror protocol 0x22", false, TObdCar::TResult::Protocol, 0x22},
      {"obd joberror error", false, TObdCar::TResult::Error, 0},
      {"obd joberror none", false, TObdCar::TResult::Done, 0},
      {"obd clearrunning refuse", false, TObdCar::TResult::Done, 0},
  };
  for (const auto& c : outcomes) {
    SCOPED_TRACE(c.Command);
    ASSERT_EQ(ExecuteControl(target, c.Command), "OK\n");
    const auto outcome = car.Read();
    EXPECT_EQ(outcome.Result, c.Result);
    EXPECT_EQ(outcome.ProtocolCode, c.ProtocolCode);
  }
  TObdCar copy = car;
  EXPECT_EQ(copy.Clear(true).Result, TObdCar::TResult::Refused);
  ASSERT_EQ(ExecuteControl(target, "obd clearrunning allow"), "OK\n");
  copy = car;
  EXPECT_EQ(copy.Clear(true).Result, TObdCar::TResult::Done);
  EXPECT_TRUE(copy.Stored().empty());

  EXPECT_EQ(ExecuteControl(target, "obd codes none"), "OK\n");
  EXPECT_TRUE(car.Stored().empty());
  EXPECT_EQ(car.FreezeCode(), 0);
  EXPECT_EQ(ExecuteControl(target, "obd pending none"), "OK\n");
  EXPECT_TRUE(car.Pending().empty());
}

}  // namespace
}  // namespace trel::sim
