// The fault memory and the injector test as the control channel sets them
// up: errors, freeze frames, the injector test's results and the outputs
// the program drives, checked in the answers the program reads.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/Control.h"
#include "core/SimLink.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;

TRequest App(uint8_t command, const TBytes& data = {}) {
  TBytes bytes{0xC3, static_cast<uint8_t>(data.size() + 4), command};
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(Sum8(bytes));
  return TRequest{bytes, false};
}

// A gas ECU with its control channel, no terminal.
struct TRig {
  explicit TRig(TRelease release) : Ecu(release) {}
  std::string Control(std::string_view line) {
    TControlTarget target{Ecu, Faults, Log, Baud};
    return ExecuteControl(target, line);
  }
  // Answer data of a request without block echo.
  TBytes Read(uint8_t command, const TBytes& data = {}) {
    const auto answer = Ecu.Handle(App(command, data));
    if (!answer || answer->size() < 4) return {};
    return {answer->begin() + 3, answer->end() - 1};
  }
  uint8_t ChangeFlags() { return Read(0x06, TBytes(8, 0)).at(82); }

  TGasEcu Ecu;
  TFaultPlan Faults;
  std::deque<TLogEntry> Log;
  unsigned Baud = 0;
};

constexpr uint8_t ErrorsChanged = 0x20;  // readings byte 82

// Each case runs its lines in turn on a fresh ECU and checks bytes of the
// EEPROM errors answer (0x1A): four active-error bytes, records of two
// bytes from offset 4, the fifth active byte at 68, records 32.. from 69.
TEST(DiagnosticsTest, ErrorCommandsLeaveTheirBytesInTheErrorsAnswer) {
  struct TByteCheck {
    size_t Offset;
    uint8_t Mask, Value;
  };
  struct TCase {
    TRelease Release;
    std::vector<std::string> Lines;
    std::vector<TByteCheck> Checks;
  };
  const TCase cases[] = {
      // Error 3 is record 2 and bit 2 of the first active byte; it had not
      // occurred, so it now counts once.
      {'K', {"error 3"}, {{0, 0x04, 0x04}, {8, 0x78, 1 << 3}, {8, 0x07, 0x03}}},
      // Error 4 occurred twice at the factory: the count stays.
      {'K', {"error 4"}, {{0, 0x08, 0x08}, {10, 0x78, 2 << 3}, {11, 0xFF, 5}}},
      {'K', {"error 9 present"}, {{1, 0xFF, 0x01}, {20, 0x78, 0}}},
      {'K', {"error 33"}, {{68, 0xFF, 0x01}, {69, 0x78, 1 << 3}}},
      {'K', {"error 36 absent count 4"}, {{68, 0x08, 0}, {75, 0x78, 4 << 3}}},
      {'G', {"error 36 present"}, {{68, 0xFF, 0x08}}},
      {'E', {"error 32"}, {{3, 0xFF, 0x80}, {66, 0x78, 1 << 3}}},
      {'B', {"error 31 present hours 7"}, {{3, 0xFF, 0x40}, {65, 0xFF, 7}}},
      {'A', {"error 29"}, {{3, 0xFF, 0x10}, {60, 0x78, 1 << 3}}},
      // Every part at once, and only the words given change.
      {'K',
       {"error 33 count 15 hours 200 overflow action 3"},
       {{68, 0xFF, 0}, {69, 0xFF, 0xFF}, {70, 0xFF, 200}}},
      {'K', {"error 1 action 2"}, {{4, 0xFF, 0x01 | 2 << 1}, {0, 0xFF, 0}}},
      {'K', {"error 4 count 0 absent"}, {{10, 0xFF, 0x03}, {11, 0xFF, 5}, {0, 0xFF, 0}}},
      // Clearing one error keeps its recording switch and its action.
      {'K',
       {"error 12 count 7 hours 9 overflow present action 2", "error 3", "error clear 12"},
       {{26, 0xFF, 0x01 | 2 << 1}, {27, 0xFF, 0}, {1, 0x08, 0}, {0, 0x04, 0x04}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Release << " " << c.Lines.back());
    TRig rig(c.Release);
    for (const auto& line : c.Lines) ASSERT_EQ(rig.Control(line), "OK\n");
    EXPECT_EQ(rig.ChangeFlags() & ErrorsChanged, ErrorsChanged);
    const TBytes data = rig.Read(0x1A);
    for (const auto& check : c.Checks) {
      ASSERT_LT(check.Offset, data.size());
      EXPECT_EQ(data[check.Offset] & check.Mask, check.Value) << "offset " << check.Offset;
    }
  }
}

TEST(DiagnosticsTest, PresentErrorsAreCountedInTheReadings) {
  TRig rig('K');
  const TBytes before = rig.Read(0x06, TBytes(8, 0));
  EXPECT_EQ(before.at(69), 0);  // active errors
  EXPECT_EQ(before.at(70), 1);  // stored errors: the factory's old one
  rig.Control("error 5");
  rig.Control("error 34 count 3");
  const TBytes after = rig.Read(0x06, TBytes(8, 0));
  EXPECT_EQ(after.at(69), 1);
  EXPECT_EQ(after.at(70), 3);
}

TEST(DiagnosticsTest, ClearingAllErrorsFromTheChannelIsTheClearAction) {
  TRig fromChannel('K'), fromProgram('K');
  for (TRig* rig : {&fromChannel, &fromProgram}) {
    rig->Control("error 4 present hours 3 overflow");
    rig->Control("error 35 count 2 action 1");
    rig->Control("freeze 1 35");
    rig->ChangeFlags();
    rig->Read(0x1A);  // the flag is served
  }
  ASSERT_EQ(fromChannel.Control("error clear all"), "OK\n");
  fromProgram.Read(0x04, {13});
  EXPECT_EQ(fromChannel.Read(0x1A), fromProgram.Read(0x1A));
  EXPECT_EQ(fromChannel.Read(0x1C), TBytes(84, 0));
  EXPECT_EQ(fromProgram.Read(0x1C), TBytes(84, 0));
  const TBytes eeprom = fromChannel.Read(0x1A);
  EXPECT_EQ(eeprom[10], 0x03);  // record 3: recording and action kept
  EXPECT_EQ(eeprom[73], 0x03);  // record 34
}

// Refused lines answer one ERR line and change nothing.
TEST(DiagnosticsTest, RefusedLinesLeaveTheStoreAlone) {
  struct TCase {
    TRelease Release;
    std::string Line, Reply;
  };
  const TCase cases[] = {
      {'A', "error 30", "ERR error 30 comes with release B\n"},
      {'B', "error 32", "ERR error 32 comes with release E\n"},
      {'F', "error 33", "ERR error 33 comes with release G\n"},
      {'F', "error clear 33", "ERR error 33 comes with release G\n"},
      {'K', "error 0", "ERR error numbers are 1..36\n"},
      {'K', "error 37", "ERR error numbers are 1..36\n"},
      {'K', "error 3 count 16", "ERR count takes a number 0..15\n"},
      {'K', "error 3 hours 256", "ERR hours takes a number 0..255\n"},
      {'K', "error 3 action 4", "ERR action takes a number 0..3\n"},
      {'K', "error 3 action", "ERR action takes a number 0..3\n"},
      {'K', "error 3 loudly",
       "ERR usage: error N [count C] [hours H] [overflow] "
       "[present|absent] [action A] | error clear N|all\n"},
      {'K', "freeze 4 1", "ERR freeze-frame slots are 0..3\n"},
      {'K', "freeze 0 256", "ERR error codes are 0..255\n"},
      {'K', "freeze 0 1 Rpm=65536", "ERR Rpm takes a raw value of 2 bytes\n"},
      {'K', "freeze 0 1 LoadTb=256", "ERR LoadTb takes a raw value of 1 byte\n"},
      {'K', "freeze 0 1 Rpm", "ERR usage: freeze SLOT ERROR [NAME=VALUE...] | freeze SLOT clear\n"},
      {'B', "freeze 0 1 Tgas=1", "ERR freeze-frame field Tgas comes with release C\n"},
      {'J', "freeze 0 1 TankLevel=1", "ERR freeze-frame field TankLevel comes with release K\n"},
      {'K', "freeze 0 1 ErrorCod=1",
       "ERR unknown freeze-frame field ErrorCod (ErrorCode, Rpm, Tb, Tg, Psys, Pcol, SupplyVolt, "
       "OccursCount, Tgas, Tred, LoadTb, LoadTg, TankLevel)\n"},
      {'K', "injtest", "ERR usage: injtest C1,C2,...|auto|duration SECONDS\n"},
      {'K', "injtest 1,2,3,4,5,6,7,8,9", "ERR one to eight cycle counts, cylinder 1 first\n"},
      {'K', "injtest 100,", "ERR one to eight cycle counts, cylinder 1 first\n"},
      {'K', "injtest 100,,90", "ERR cycle counts are 0..65535\n"},
      {'K', "injtest 65536", "ERR cycle counts are 0..65535\n"},
      {'K', "injtest duration 0", "ERR bad number of seconds\n"},
      {'K', "outputs all", "ERR usage: outputs\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Release << " " << c.Line);
    TRig rig(c.Release);
    const std::string before = rig.Ecu.Store().Dump();
    EXPECT_EQ(rig.Control(c.Line), c.Reply);
    EXPECT_EQ(rig.Ecu.Store().Dump(), before);
    EXPECT_EQ(rig.ChangeFlags() & ErrorsChanged, 0);
  }
}

// Frames grow by release: 14 bytes each, then (C) 6 bytes each after the
// four, then (K) one byte each. Fields not given come from the engine.
TEST(DiagnosticsTest, FreezeFrameTakesTheEngineStateInTheLayoutOfTheRelease) {
  constexpr int Given = -1;
  struct TField {
    size_t Offset, Length;
    int ReadingAt;  // offset of the readings field it copies, or Given
    uint32_t Value;
  };
  struct TCase {
    TRelease Release;
    size_t Length;
    std::string Line;
    std::vector<TField> Fields;
  };
  // Readings offsets: RPM 32, AvgTb 34, AvgTg 36, Pcol 38, Psys 40, Tred 44,
  // Tgas 46, LoadTb 48, LoadTg 49, SupplyVoltage 50, TankLevel 52.
  const TCase cases[] = {
      {'A',
       56,
       "freeze 2 7 Rpm=3000",
       {{28, 1, Given, 7},
        {29, 2, Given, 3000},
        {31, 2, 34, 0},
        {33, 2, 36, 0},
        {35, 2, 40, 0},
        {37, 2, 38, 0},
        {39, 2, 50, 0},
        {41, 1, Given, 1}}},
      {'C',
       80,
       "freeze 1 9 Tgas=-500 LoadTg=77 OccursCount=4",
       {{14, 1, Given, 9},
        {15, 2, 32, 0},
        {27, 1, Given, 4},
        {62, 2, Given, 0xFE0C},
        {64, 2, 44, 0},
        {66, 1, 48, 0},
        {67, 1, Given, 77}}},
      {'K',
       84,
       "freeze 3 12 TankLevel=5",
       {{42, 1, Given, 12},
        {49, 2, 40, 0},
        {74, 2, 46, 0},
        {76, 2, 44, 0},
        {79, 1, 49, 0},
        {83, 1, Given, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Release);
    TRig rig(c.Release);
    rig.Ecu.Advance(90);  // warm, on gas
    const TBytes before = rig.Read(0x1C);
    ASSERT_EQ(rig.Control(c.Line), "OK\n");
    const TBytes readings = rig.Read(0x06, TBytes(8, 0));
    EXPECT_EQ(readings.at(82) & ErrorsChanged, ErrorsChanged);
    const TBytes frames = rig.Read(0x1C);
    ASSERT_EQ(frames.size(), c.Length);
    EXPECT_EQ(frames[0], 3) << "the factory's frame in slot 0 stays";
    auto number = [](const TBytes& d, size_t at, size_t length) {
      uint32_t v = 0;
      for (size_t i = 0; i < length; ++i) v = v << 8 | d.at(at + i);
      return v;
    };
    for (const auto& f : c.Fields) {
      const uint32_t expected = f.ReadingAt == Given
                                    ? f.Value
                                    : number(readings, static_cast<size_t>(f.ReadingAt), f.Length);
      EXPECT_EQ(number(frames, f.Offset, f.Length), expected) << "offset " << f.Offset;
    }
    EXPECT_GT(number(readings, 32, 2), 500u) << "a running engine fills the frame";

    const int slot = c.Line[7] - '0';
    ASSERT_EQ(rig.Control("freeze " + std::to_string(slot) + " clear"), "OK\n");
    const TBytes cleared = rig.Read(0x1C);
    EXPECT_EQ(cleared[14 * static_cast<size_t>(slot)], 0);
    EXPECT_EQ(cleared[0], before[0]);
  }
}

// Over the terminal as the program sees it.
TEST(DiagnosticsTest, InjectorTestReportsTheGivenCycleCounts) {
  TSimLink link(TSimLink::Quiet('K'));
  auto& sim = link.Sim();
  auto cycles = [](const TBytes& d) {
    std::vector<int> out;
    for (size_t c = 0; c < 4; ++c) out.push_back(d.at(47 + 2 * c) << 8 | d.at(48 + 2 * c));
    return out;
  };
  sim.Control("advance 90");
  ASSERT_EQ(link.App(0x06, TBytes(8, 0)).Data().at(55), 5);  // on gas
  ASSERT_EQ(sim.Control("injtest 100,110,90,100"), "OK\n");
  ASSERT_EQ(sim.Control("injtest duration 2"), "OK\n");

  EXPECT_EQ(link.App(0x04, {21, 0x0F}).Data(), (TBytes{21, 0xA5}));
  sim.Control("advance 1");
  TBytes d = link.App(0x28).Data();
  EXPECT_EQ(d.at(0), 3);   // work type: injector test
  EXPECT_EQ(d.at(1), 3);   // on petrol meanwhile
  EXPECT_EQ(d.at(10), 1);  // running
  EXPECT_EQ(d.at(13), 0);
  EXPECT_NE(sim.Control("outputs").find("injtest running\n"), std::string::npos);

  sim.Control("advance 1.5");
  d = link.App(0x28).Data();
  EXPECT_EQ(d.at(0), 0);
  EXPECT_EQ(d.at(10), 0);
  EXPECT_EQ(d.at(12), 0x0F);
  EXPECT_EQ(d.at(13), 1);  // finished
  EXPECT_EQ(d.at(14), 100);
  EXPECT_EQ(cycles(d), (std::vector<int>{100, 110, 90, 100}));
  EXPECT_NE(sim.Control("outputs").find("injtest idle\n"), std::string::npos);
  sim.Control("advance 60");
  EXPECT_EQ(link.App(0x06, TBytes(8, 0)).Data().at(55), 5) << "back on gas after the test";

  // Stopped half way: idle, not finished, no results.
  link.App(0x04, {21, 0x0F});
  sim.Control("advance 1");
  EXPECT_EQ(link.App(0x04, {22}).Data(), (TBytes{22, 0xA5}));
  d = link.App(0x28).Data();
  EXPECT_EQ(d.at(0), 0);
  EXPECT_EQ(d.at(10), 0);
  EXPECT_EQ(d.at(13), 0);
  EXPECT_EQ(d.at(14), 0);
  EXPECT_EQ(cycles(d), (std::vector<int>{0, 0, 0, 0}));
  sim.Control("advance 5");
  EXPECT_EQ(link.App(0x28).Data().at(13), 0) << "a stopped test never finishes";

  // Back to the counts that follow the flow.
  ASSERT_EQ(sim.Control("injtest auto"), "OK\n");
  link.App(0x04, {21, 0x03});
  sim.Control("advance 3");
  d = link.App(0x28).Data();
  ASSERT_EQ(d.at(13), 1);
  for (size_t c : {0u, 1u}) {
    EXPECT_GT(cycles(d)[c], 150) << c;
    EXPECT_LT(cycles(d)[c], 250) << c;
  }
  EXPECT_NE(cycles(d)[1], 110);
  EXPECT_EQ(cycles(d)[2], 0);
}

TEST(DiagnosticsTest, OutputsShowWhatTheProgramSwitched) {
  TSimLink link(TSimLink::Quiet('K'));
  EXPECT_EQ(link.Sim().Control("outputs"),
            "valve 0\nemulators 0x00\ntransistor 0x00\nrelay 0x00\ninjtest idle\nOK\n");
  link.App(0x04, {24, 1});
  link.App(0x04, {23, 0x05});
  link.App(0x04, {34, 0x02});
  link.App(0x04, {45, 0x0C});
  EXPECT_EQ(link.Sim().Control("outputs"),
            "valve 1\nemulators 0x05\ntransistor 0x02\nrelay 0x0C\ninjtest idle\nOK\n");
  link.App(0x04, {24, 0});
  link.App(0x04, {23, 0});
  EXPECT_EQ(link.Sim().Control("outputs"),
            "valve 0\nemulators 0x00\ntransistor 0x02\nrelay 0x0C\ninjtest idle\nOK\n");
}

}  // namespace
}  // namespace trel::sim
