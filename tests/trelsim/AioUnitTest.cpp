// The simulated analog in/out unit as the PC sees it on either host: the
// byte layouts of its answers, settings and rectangle tables kept as
// written, the release gate of the tables, refused requests, actions on the
// pins, inputs held by the control channel, outputs through the emulation,
// and the hosts announcing the unit.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/Adapter.h"
#include "core/AioUnit.h"
#include "core/Engine.h"
#include "core/GasEcu.h"
#include "core/Simulator.h"
#include "trelsim/ObdClientRig.h"

namespace trel::sim {
namespace {

using obdrig::Data;
using obdrig::ReadingsParams;
using obdrig::Request;
using obdrig::TBytes;
using obdrig::WellSealed;
using THost = TAioUnit::THost;

constexpr THost BothHosts[] = {THost::Adapter, THost::GasEcu};

TBytes Frame(THost host, uint8_t command, const TBytes& data = {}) {
  return host == THost::Adapter ? obdrig::AdapterFrame(command, data)
                                : obdrig::EcuFrame(command, data);
}

// A unit on its host with an engine whose clock moves only when told.
struct TUnitRig {
  explicit TUnitRig(THost host = THost::GasEcu, TRelease release = 'F')
      : Host(host), Unit(host, release) {
    Unit.SetCar(&Car);
  }
  TBytes Send(uint8_t command, const TBytes& data = {}) {
    return Unit.Handle(Request(Frame(Host, command, data)));
  }
  TBytes Readings() { return Data(Send(0xD1, ReadingsParams)); }
  TBytes WriteSettings(const TBytes& settings) { return Data(Send(0xD3, settings)); }

  THost Host;
  TEngine Car{1};
  TAioUnit Unit;
};

// Simulator options for the unit's hosts.
TSimOptions Hosts(bool adapter, bool ecuObd, bool ecuAio, bool adapterAio, TRelease release = 'K') {
  TSimOptions options;
  options.Release = release;
  options.Devices.Adapter = adapter;
  options.EcuObd = ecuObd;
  options.EcuAio = ecuAio;
  options.AdapterAio = adapterAio;
  return options;
}

TBytes Refusal(THost host, uint8_t command, uint8_t reason) {
  TBytes frame{uint8_t(host == THost::Adapter ? 0xD4 : 0xD3), 6, 0xEE, command, reason, 0};
  frame.back() = Sum8(std::span(frame).first(5));
  return frame;
}

// Millivolts as the unit sends them: signed, high byte first.
void PutMv(TBytes& data, size_t at, int mv) {
  data[at] = static_cast<uint8_t>(static_cast<uint16_t>(mv) >> 8);
  data[at + 1] = static_cast<uint8_t>(mv & 0xFF);
}

// The factory settings with a linear curve on channel 1 through three
// points (millivolts, X then Y).
TBytes LinearSettings(const int (&points)[3][2]) {
  TUnitRig rig;
  TBytes settings = rig.Unit.Settings();
  settings[TAioUnit::SettingsEmulationType] = TAioUnit::EmulationLinear;
  for (size_t i = 0; i < 3; ++i) {
    PutMv(settings, TAioUnit::SettingsModelPoints + 4 * i, points[i][0]);
    PutMv(settings, TAioUnit::SettingsModelPoints + 4 * i + 2, points[i][1]);
  }
  return settings;
}

// ---------------------------------------------------------------- layouts

// Whole answer frames on both hosts: the action 5, readings 26, settings
// 42, each rectangle table 70, in the host's answer preamble.
TEST(AioUnitTest, AnswerFramesHaveTheirLengthsOnBothHosts) {
  struct TCase {
    uint8_t Command;
    TBytes Data;
    size_t Length;
  };
  const TCase cases[] = {
      {0xD0, {2}, 5},
      {0xD0, {7, 10, 20}, 5},
      {0xD1, ReadingsParams, 26},
      {0xD2, {}, 42},
      {0xD4, {}, 70},
      {0xD6, {}, 70},
      {0xD3, TBytes(38, 1), 42},
      {0xD5, TBytes(66, 1), 70},
      {0xD7, TBytes(66, 1), 70},
  };
  for (const THost host : BothHosts) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << int(host) << " " << int(c.Command));
      TUnitRig rig(host);
      const TBytes answer = rig.Send(c.Command, c.Data);
      ASSERT_TRUE(WellSealed(answer));
      EXPECT_EQ(answer[0], host == THost::Adapter ? 0xD4 : 0xD3);
      EXPECT_EQ(answer[2], c.Command);
      EXPECT_EQ(answer.size(), c.Length);
    }
  }
}

// Every field of the readings at its offset: inputs held at known
// voltages (one negative, one above the converter's range), channel 1
// through a linear curve, channel 2 passing its input through.
TEST(AioUnitTest, ReadingsCarryEachValueAtItsOffset) {
  for (const THost host : BothHosts) {
    SCOPED_TRACE(int(host));
    TUnitRig rig(host);
    rig.WriteSettings(LinearSettings({{0, 0}, {500, 200}, {1000, 1000}}));
    ASSERT_TRUE(rig.Unit.HoldInput(1, 0.25));
    ASSERT_TRUE(rig.Unit.HoldInput(2, 2.5));
    ASSERT_TRUE(rig.Unit.HoldInput(3, -0.2));
    ASSERT_TRUE(rig.Unit.HoldInput(4, 5.5));
    rig.Send(0xD0, {1});  // relay on
    rig.Send(0xD0, {5});  // pull-up on
    const TBytes expected{
        13,   128,  0, 255,  // converter counts, clamped to 0..255
        0x00, 0xFA,          // input 1: 250 mV
        0x09, 0xC4,          // input 2: 2500 mV
        0xFF, 0x38,          // input 3: -200 mV
        0x15, 0x7C,          // input 4: 5500 mV
        0x00, 0x64,          // output 1: 100 mV, half-way to point 2
        0x09, 0xC4,          // output 2 = input 2
        0,    1,    1,       // 12 V output, pull-up, relay
        1,    0,             // channel 1 emulates, channel 2 does not
        0,                   // helper
    };
    EXPECT_EQ(rig.Readings(), expected);
  }
}

// The factory settings and rectangle tables byte by byte.
TEST(AioUnitTest, FactoryBlocksHoldTheDefaultsAtTheirOffsets) {
  TUnitRig rig;
  TBytes settings(38, 0);
  settings[2] = settings[3] = settings[4] = settings[5] = 1;  // inputs disabled
  settings[6] = 1;                                            // 12 V output disabled
  settings[7] = 1;                                            // nothing on the panel
  settings[34] = 50;                                          // reducer limit, C.deg
  EXPECT_EQ(Data(rig.Send(0xD2)), settings);

  TBytes rect(66, 25);  // thresholds 0.5 V
  rect[0] = 5;          // low level 0.1 V
  rect[1] = 40;         // high level 0.8 V
  const uint8_t map[] = {30, 50, 80, 100};
  std::copy(std::begin(map), std::end(map), rect.begin() + 2);
  for (size_t i = 0; i < 12; ++i) rect[6 + i] = static_cast<uint8_t>(5 * (i + 1));
  EXPECT_EQ(Data(rig.Send(0xD4)), rect);
  EXPECT_EQ(Data(rig.Send(0xD6)), rect);
}

// ---------------------------------------------------------------- blocks

// What is written is what is read back, each table in its own channel.
TEST(AioUnitTest, SettingsAndRectanglesWrittenAreReadBackOnBothHosts) {
  for (const THost host : BothHosts) {
    SCOPED_TRACE(int(host));
    TUnitRig rig(host);
    TBytes settings(38), rect1(66), rect2(66);
    for (size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 0; i < rect1.size(); ++i) {
      rect1[i] = static_cast<uint8_t>(100 + i);
      rect2[i] = static_cast<uint8_t>(200 - i);
    }
    EXPECT_EQ(rig.WriteSettings(settings), settings);
    EXPECT_EQ(Data(rig.Send(0xD5, rect1)), rect1);
    EXPECT_EQ(Data(rig.Send(0xD7, rect2)), rect2);
    EXPECT_EQ(Data(rig.Send(0xD2)), settings);
    EXPECT_EQ(Data(rig.Send(0xD4)), rect1);
    EXPECT_EQ(Data(rig.Send(0xD6)), rect2);
  }
}

// The rectangle tables came with gas ECU release F (adapter C); an older
// host does not know their commands but still serves the rest.
TEST(AioUnitTest, RectangleCommandsNeedTheHostsRelease) {
  struct TCase {
    THost Host;
    TRelease Release;
    bool Rectangles;
  };
  const TCase cases[] = {
      {THost::GasEcu, 'C', false}, {THost::GasEcu, 'E', false},  {THost::GasEcu, 'F', true},
      {THost::GasEcu, 'K', true},  {THost::Adapter, 'B', false}, {THost::Adapter, 'C', true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Host) << " " << c.Release);
    TUnitRig rig(c.Host, c.Release);
    for (uint8_t command = 0xD4; command <= 0xD7; ++command) {
      const TBytes data = command % 2 ? TBytes(66, 1) : TBytes{};
      const TBytes answer = rig.Send(command, data);
      if (c.Rectangles)
        EXPECT_EQ(answer.size(), 70u);
      else
        EXPECT_EQ(answer, Refusal(c.Host, command, 1));
    }
    EXPECT_EQ(rig.Send(0xD2).size(), 42u);
    EXPECT_EQ(rig.Readings().size(), 22u);
  }
}

// Each request has one length in the host's framing (the adapter's CRC-16
// adds a byte); any other is refused and changes nothing.
TEST(AioUnitTest, RequestsOfTheWrongLengthAreRefused) {
  struct TCase {
    uint8_t Command;
    TBytes Data;
  };
  const TCase wrong[] = {
      {0xD0, {}},           {0xD0, {1, 0}},        {0xD0, {7}},           {0xD0, {7, 1, 2, 3}},
      {0xD1, {1, 2, 3, 4}}, {0xD2, {0}},           {0xD3, TBytes(37, 2)}, {0xD3, TBytes(39, 2)},
      {0xD4, {0}},          {0xD5, TBytes(65, 2)}, {0xD7, TBytes(67, 2)},
  };
  for (const THost host : BothHosts) {
    for (const auto& c : wrong) {
      SCOPED_TRACE(testing::Message()
                   << int(host) << " " << int(c.Command) << " " << c.Data.size());
      TUnitRig rig(host);
      const TBytes settings = rig.Unit.Settings(), rect = rig.Unit.Rect(2);
      EXPECT_EQ(rig.Send(c.Command, c.Data), Refusal(host, c.Command, 2));
      EXPECT_EQ(rig.Unit.Settings(), settings);
      EXPECT_EQ(rig.Unit.Rect(2), rect);
      EXPECT_FALSE(rig.Unit.RelayPin());
    }
  }
}

// ---------------------------------------------------------------- actions

// Each action is echoed and sets or clears the pin it names; 0 and
// anything above 8 are refused as bad parameters.
TEST(AioUnitTest, ActionsEchoAndMoveTheirPins) {
  struct TCase {
    uint8_t Action;
    bool Relay, Out12v, PullUp, Pwm;
  };
  // Applied in turn to one unit.
  const TCase steps[] = {
      {1, true, false, false, false}, {3, true, true, false, false},
      {5, true, true, true, false},   {7, true, true, true, true},
      {2, false, true, true, true},   {4, false, false, true, true},
      {6, false, false, false, true}, {8, false, false, false, false},
  };
  for (const THost host : BothHosts) {
    SCOPED_TRACE(int(host));
    TUnitRig rig(host);
    for (const auto& s : steps) {
      SCOPED_TRACE(int(s.Action));
      const TBytes params = s.Action == 7 ? TBytes{7, 30, 40} : TBytes{s.Action};
      EXPECT_EQ(Data(rig.Send(0xD0, params)), TBytes{s.Action});
      EXPECT_EQ(rig.Unit.RelayPin(), s.Relay);
      EXPECT_EQ(rig.Unit.Out12vPin(), s.Out12v);
      EXPECT_EQ(rig.Unit.PullUpPin(), s.PullUp);
      EXPECT_EQ(rig.Unit.PwmRunning(), s.Pwm);
      const TBytes readings = rig.Readings();
      EXPECT_EQ(readings[16], s.Out12v ? 1 : 0);
      EXPECT_EQ(readings[17], s.PullUp ? 1 : 0);
      EXPECT_EQ(readings[18], s.Relay ? 1 : 0);
    }
    for (const uint8_t bad : {0, 9, 0xFF}) EXPECT_EQ(rig.Send(0xD0, {bad}), Refusal(host, 0xD0, 3));
  }
}

// ---------------------------------------------------------------- outputs

// Channel 1 through the points (0.2, 0.1), (0.5, 0.5), (0.8, 0.9): flat
// outside them, straight between.
TEST(AioUnitTest, LinearEmulationFollowsTheModelPoints) {
  TUnitRig rig;
  rig.WriteSettings(LinearSettings({{200, 100}, {500, 500}, {800, 900}}));
  const std::pair<double, double> cases[] = {
      {0.0, 0.1}, {0.2, 0.1}, {0.35, 0.3}, {0.5, 0.5}, {0.65, 0.7}, {0.8, 0.9}, {1.0, 0.9},
  };
  for (const auto& [input, output] : cases) {
    SCOPED_TRACE(input);
    ASSERT_TRUE(rig.Unit.HoldInput(1, input));
    EXPECT_NEAR(rig.Unit.OutputVolts(1), output, 1e-9);
    const TBytes readings = rig.Readings();
    EXPECT_EQ(readings[12] << 8 | readings[13], std::lround(output * 1000));
  }
  // Channel 2 has no emulation: its output is its input.
  ASSERT_TRUE(rig.Unit.HoldInput(2, 0.65));
  EXPECT_DOUBLE_EQ(rig.Unit.OutputVolts(2), 0.65);
}

// The rectangular emulation gives the high level above the threshold of
// the engine's cell and the low level below it; the cell moves with RPM.
TEST(AioUnitTest, RectangularEmulationUsesTheThresholdOfTheEnginesCell) {
  TGasEcu ecu('F');
  ASSERT_TRUE(ecu.CarryAio());
  TAioUnit& unit = *ecu.Aio();
  TBytes settings = unit.Settings();
  settings[TAioUnit::SettingsEmulationType] = TAioUnit::EmulationRectangular;
  TBytes rect = unit.Rect(1);
  for (size_t m = 0; m < 4; ++m)
    for (size_t r = 0; r < 12; ++r) rect[18 + m * 12 + r] = r < 3 ? 15 : 50;  // 0.3 V, 1.0 V
  auto send = [&](uint8_t command, const TBytes& data) {
    return ecu.Handle(Request(obdrig::EcuFrame(command, data)));
  };
  send(0xD3, settings);
  send(0xD5, rect);
  ASSERT_TRUE(unit.HoldInput(1, 0.5));
  ecu.Engine().IgnitionOn();
  ecu.Advance(10);
  ASSERT_LT(ecu.Engine().Rpm(), 1600);  // idle: the 0.3 V columns
  EXPECT_DOUBLE_EQ(unit.OutputVolts(1), 0.8);
  ecu.Engine().Rev(3000, 20);
  ecu.Advance(8);
  ASSERT_GT(ecu.Engine().Rpm(), 2000);  // the 1.0 V columns
  EXPECT_DOUBLE_EQ(unit.OutputVolts(1), 0.1);
}

// ---------------------------------------------------------------- engine

// Inputs by their mode while the warm engine runs in closed loop: the
// narrow band switches rich and lean a few times a second, 5-0 V mirrors
// 0-5 V, the others stay near their middle; a disabled input reads 0 V.
TEST(AioUnitTest, InputsFollowTheEngineByTheirMode) {
  TGasEcu ecu('F');
  ASSERT_TRUE(ecu.CarryAio());
  TAioUnit& unit = *ecu.Aio();
  TBytes settings = unit.Settings();
  settings[2] = 2;  // input 1: 0-1 V
  settings[3] = 3;  // input 2: 0-5 V
  settings[4] = 4;  // input 3: 5-0 V
  settings[5] = 1;  // input 4: disabled
  ecu.Handle(Request(obdrig::EcuFrame(0xD3, settings)));
  EXPECT_EQ(unit.InputVolts(1), 0);  // engine stopped
  ecu.Engine().IgnitionOn();
  ecu.Advance(120);
  ASSERT_GT(ecu.Engine().Rpm(), 0);
  int rich = 0, lean = 0;
  for (int i = 0; i < 20; ++i) {
    ecu.Advance(0.05);
    const double v = unit.InputVolts(1);
    rich += v > 0.6;
    lean += v < 0.3;
    EXPECT_NEAR(unit.InputVolts(2) + unit.InputVolts(3), 5, 1e-9);
    EXPECT_NEAR(unit.InputVolts(2), 2.5, 0.5 + 1e-9);
    EXPECT_EQ(unit.InputVolts(4), 0);
  }
  EXPECT_GE(rich, 3);
  EXPECT_GE(lean, 3);
}

// The 12 V output in mode 2 is on while the engine runs on gas, unless an
// action overrode it; a settings write hands it back to the mode.
TEST(AioUnitTest, Out12vFollowsGasUnlessAnActionSetIt) {
  TGasEcu ecu('F');
  ASSERT_TRUE(ecu.CarryAio());
  TAioUnit& unit = *ecu.Aio();
  TBytes settings = unit.Settings();
  settings[6] = 2;  // with the gas valve
  auto send = [&](uint8_t command, const TBytes& data) {
    return ecu.Handle(Request(obdrig::EcuFrame(command, data)));
  };
  send(0xD3, settings);
  EXPECT_FALSE(unit.Out12vPin());
  ecu.Engine().IgnitionOn();
  for (int i = 0; i < 300 && ecu.Engine().State() != TSystemState::Gas; ++i) ecu.Advance(1);
  ASSERT_EQ(ecu.Engine().State(), TSystemState::Gas);
  EXPECT_TRUE(unit.Out12vPin());
  send(0xD0, {4});
  EXPECT_FALSE(unit.Out12vPin());
  send(0xD3, settings);
  EXPECT_TRUE(unit.Out12vPin());
  settings[6] = 1;  // disabled
  send(0xD3, settings);
  EXPECT_FALSE(unit.Out12vPin());
}

// ---------------------------------------------------------------- hosts

// What the gas ECU announces in its test answer (application type at data
// offset 4, supported modules at 5) and whether it serves the unit.
TEST(AioUnitTest, SimulatorHostsTheUnitByItsOptions) {
  struct TCase {
    const char* Name;
    TSimOptions Options;
    uint8_t EcuType, EcuModules;
    bool EcuAio;
    uint8_t AdapterModules;  // 0: no adapter
  };
  const TCase cases[] = {
      {"alone", Hosts(false, false, false, false), 4, 0, false, 0},
      {"ecu-aio", Hosts(false, false, true, false), 4, 2, true, 0},
      {"ecu-obd ecu-aio", Hosts(false, true, true, false), 3, 3, true, 0},
      {"adapter", Hosts(true, false, false, false), 2, 0, false, 1},
      {"adapter-aio", Hosts(true, false, false, true), 2, 0, false, 3},
      {"ecu-aio with adapter", Hosts(true, false, true, false), 2, 2, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimulator sim(c.Options);
    sim.WithEcu([&](TGasEcu& ecu) {
      const TBytes test = Data(*ecu.Handle(Request(obdrig::EcuFrame(0x01))));
      EXPECT_EQ(test[4], c.EcuType);
      EXPECT_EQ(test[5], c.EcuModules);
      const TBytes answer = *ecu.Handle(Request(obdrig::EcuFrame(0xD2)));
      EXPECT_EQ(answer.size(), c.EcuAio ? 42u : 6u);
    });
    sim.WithAdapter([&](TAdapter* adapter) {
      ASSERT_EQ(adapter != nullptr, c.AdapterModules != 0);
      if (!adapter) return;
      const TBytes test = Data(*adapter->Handle(Request(obdrig::AdapterFrame(0x01))));
      EXPECT_EQ(test[5], c.AdapterModules);
      const TBytes answer = *adapter->Handle(Request(obdrig::AdapterFrame(0xD2)));
      EXPECT_EQ(answer.size(), c.AdapterModules & 2 ? 42u : 6u);
    });
  }
}

TEST(AioUnitTest, SimulatorRefusesAUnitWithoutItsHost) {
  EXPECT_THROW(TSimulator(Hosts(false, false, true, false, 'B')), std::invalid_argument);
  EXPECT_THROW(TSimulator(Hosts(false, false, false, true)), std::invalid_argument);
}

// ---------------------------------------------------------------- control

// An input held by the control channel reads as that voltage and its
// converter count until freed; the status line shows it.
TEST(AioUnitTest, ControlHoldsAnInput) {
  TSimulator sim(Hosts(false, false, true, false));
  auto readings = [&] {
    return sim.WithEcu([](TGasEcu& ecu) {
      return Data(*ecu.Handle(Request(obdrig::EcuFrame(0xD1, ReadingsParams))));
    });
  };
  EXPECT_EQ(sim.Control("aio input 2 1.2"), "OK\n");
  TBytes data = readings();
  EXPECT_EQ(data[1], 61);                   // 1.2 / 5 * 255 = 61.2
  EXPECT_EQ(data[6] << 8 | data[7], 1200);  // millivolts
  EXPECT_EQ(data[0], 0);                    // the others follow the stopped engine
  const std::string status = sim.Control("aio");
  EXPECT_NE(status.find("inputs 0.000,1.200,0.000,0.000"), std::string::npos) << status;
  EXPECT_NE(status.find("held 0,1,0,0"), std::string::npos) << status;
  EXPECT_EQ(sim.Control("aio input 2 free"), "OK\n");
  data = readings();
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(data[6] << 8 | data[7], 0);
  for (const char* bad : {"aio input 5 1", "aio input 0 1", "aio input 1 11", "aio input 1 x",
                          "aio input 1", "aio output 1 1"})
    EXPECT_EQ(sim.Control(bad).rfind("ERR ", 0), 0u) << bad;
  TSimulator plain(Hosts(false, false, false, false));
  EXPECT_EQ(plain.Control("aio").rfind("ERR ", 0), 0u);
}

// With a unit on both hosts the channel works on the gas ECU's, the one
// the program uses.
TEST(AioUnitTest, ControlPrefersTheGasEcusUnit) {
  TSimulator sim(Hosts(true, false, true, true));
  EXPECT_EQ(sim.Control("aio input 1 0.7"), "OK\n");
  sim.WithEcu([](TGasEcu& ecu) { EXPECT_DOUBLE_EQ(ecu.Aio()->InputVolts(1), 0.7); });
  sim.WithAdapter([](TAdapter* adapter) { EXPECT_EQ(adapter->Aio()->InputVolts(1), 0); });
}

}  // namespace
}  // namespace trel::sim
