/*
 * Checks the simulated gas ECU directly, with no serial link: each test builds request frames,
 * passes them to Handle and picks the answer apart. The release letter given to the constructor
 * decides which commands and layouts exist. Writes change a block store that later reads, the
 * change flags in the readings and the change history all reflect. Poke, RaiseFlag, PinReading and
 * Advance change the ECU from the car's side, and mode switches move it between the application
 * and the bootloader, which each answer only their own preamble.
 */
#include <gtest/gtest.h>

#include "core/GasEcu.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;

// Frame layout: preamble, total length as data size + 4, command, data, then an 8-bit sum; command
// 0x2E with data {5} gives length 5.
TRequest Frame(uint8_t preamble, uint8_t command, const TBytes& data = {}) {
  TBytes bytes{preamble, static_cast<uint8_t>(data.size() + 4), command};
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(0);
  // A placeholder byte is pushed first so the span can cover everything before it; the sum then
  // overwrites it.
  bytes.back() = Sum8(std::span(bytes).first(bytes.size() - 1));
  return TRequest{bytes, false};
}
TRequest App(uint8_t command, const TBytes& data = {}) { return Frame(0xC3, command, data); }
TRequest Boot(uint8_t command, const TBytes& data = {}) { return Frame(0xBE, command, data); }

// A six-byte answer with 0xEE at index 2 is an error frame; a reason of 0 accepts any reason byte
// at index 4.
bool IsErrorFrame(const std::optional<TBytes>& a, uint8_t reason = 0) {
  return a && a->size() == 6 && (*a)[2] == 0xEE && (reason == 0 || (*a)[4] == reason);
}

// Returns the bytes between offset and the trailing sum. Offset 3 skips preamble, length and
// command; offset 4 also skips an echoed block or action byte. A missing answer, or one with no
// byte past the offset, gives an empty vector.
TBytes Data(const std::optional<TBytes>& a, size_t offset = 3) {
  if (!a || a->size() < offset + 1) return {};
  return {a->begin() + static_cast<long>(offset), a->end() - 1};
}

TEST(GasEcuTest, CommandsExistFromTheirRelease) {
  struct TCase {
    TRelease Release;
    TRequest Request;
    bool Known;
  };
  const TCase cases[] = {
      {'A', App(0x12), false},
      {'B', App(0x12), true},
      {'B', App(0x29), false},
      {'C', App(0x29), true},
      {'E', App(0x2E, {5}), false},
      {'F', App(0x2E, {5}), true},
      {'I', App(0x2F), false},
      {'J', App(0x2F), true},
      {'B', App(0x10, {4}), false},
      {'C', App(0x10, {4}), true},  // reducer temperature block
      {'K', App(0x00), false},
      {'K', App(0x31), false},
      // The injector test: without its readings command the poll would wait
      // for the end of a test it cannot follow.
      {'A', App(0x04, {21, 0x0F}), false},
      {'B', App(0x04, {21, 0x0F}), true},
  };
  for (const auto& c : cases) {
    TGasEcu ecu(c.Release);
    const auto answer = ecu.Handle(c.Request);
    // Known and unknown commands alike get an answer; an unknown one gets an error frame, never
    // silence.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(!IsErrorFrame(answer), c.Known) << c.Release << " " << int(c.Request.Command());
  }
}

TEST(GasEcuTest, MalformedRequestsGetAnErrorFrameWithTheReason) {
  TGasEcu ecu('K');
  // Reason 1 is an unknown command, 2 data of the wrong length, 3 a block, action or speed out of
  // range.
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(App(0x7E)), 1));
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(App(0x07, {0})), 2));   // read with data
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(App(0x0D, {4})), 3));   // map block 4
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(App(0x04, {0})), 3));   // no such action
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(App(0x04, {28})), 2));  // lock without a code
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(App(0x2E, {9})), 3));   // no such speed
}

TEST(GasEcuTest, ConfigurationWriteStoresOnlyWhatTheReleaseHas) {
  TGasEcu ecu('E');
  const TBytes before = ecu.Store().Block(0x07);
  TBytes write(162, 0x33);
  const auto answer = ecu.Handle(App(0x08, write));
  const TBytes data = Data(answer);
  // Release E takes a 162-byte write but stores and answers only the first 120 bytes.
  ASSERT_EQ(data.size(), 120u);
  EXPECT_EQ(data, TBytes(120, 0x33));
  const TBytes& after = ecu.Store().Block(0x07);
  // Release F and later groups keep their values; so does the tank-level
  // input type the program writes as a constant.
  EXPECT_TRUE(std::equal(after.begin() + 120, after.end(), before.begin() + 120));

  TGasEcu k('K');
  k.Handle(App(0x08, write));
  // For release K the write reaches byte 121 while byte 120 keeps its earlier value.
  EXPECT_EQ(k.Store().Block(0x07)[120], before[120]);
  EXPECT_EQ(k.Store().Block(0x07)[121], 0x33);
}

TEST(GasEcuTest, EepromWriteSetsActionAndRecordingButKeepsCounters) {
  TGasEcu ecu('K');
  // One byte per record, 36 records; the low nibble is the action and 0x10 turns recording on.
  TBytes write(36, 0);
  write[3] = 0x12;   // record 3: recording on, action 2
  write[35] = 0x01;  // record 35: recording off, action 1
  const TBytes data = Data(ecu.Handle(App(0x1B, write)));
  ASSERT_EQ(data.size(), 77u);
  // The record byte holds recording in bit 0, the action from bit 1 and the occurrence count from
  // bit 3: 1 | 2 << 1 | 2 << 3 = 1 | 4 | 16 = 21, with the count of 2 kept from before the write.
  EXPECT_EQ(data[4 + 6], 1 | 2 << 1 | 2 << 3);  // occurred twice, still
  EXPECT_EQ(data[4 + 7], 5);
  // Recording off and action 1 leave only 1 << 1 = 2.
  EXPECT_EQ(data[69 + 6], 1 << 1);
  // Record 0 was written as zero, which clears its recording bit and action.
  EXPECT_EQ(data[4], 0);  // record 0 switched off
}

TEST(GasEcuTest, WritesAreAnsweredWithWhatWasStored) {
  struct TCase {
    uint8_t Write, Read;
    TBytes Block;  // block byte, if any
    size_t Size;
  };
  const TCase cases[] = {
      {0x0A, 0x09, {}, 16},  {0x0C, 0x0B, {}, 68},  {0x0E, 0x0D, {2}, 81}, {0x26, 0x0F, {1}, 81},
      {0x11, 0x10, {4}, 39}, {0x13, 0x12, {}, 25},  {0x16, 0x14, {1}, 72}, {0x17, 0x15, {0}, 72},
      {0x19, 0x18, {}, 2},   {0x1E, 0x1D, {3}, 41}, {0x27, 0x1F, {4}, 41}, {0x23, 0x21, {}, 25},
      {0x2B, 0x29, {}, 25},  {0x2C, 0x2A, {}, 25},  {0x30, 0x2F, {}, 30},
  };
  for (const auto& c : cases) {
    TGasEcu ecu('K');
    TBytes payload = c.Block;
    // Each payload byte is i * 7 + 1, so a shifted or cut-short store shows up as a mismatch.
    for (size_t i = 0; i < c.Size; ++i) payload.push_back(static_cast<uint8_t>(i * 7 + 1));
    const size_t offset = c.Block.empty() ? 3 : 4;
    const auto written = Data(ecu.Handle(App(c.Write, payload)), offset);
    const auto read = Data(ecu.Handle(App(c.Read, c.Block)), offset);
    // Only as many bytes as the read layout holds are compared, since a block may keep fewer than
    // were written.
    const size_t stored = std::min(read.size(), c.Size);
    EXPECT_EQ(written, read) << int(c.Write);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + stored, payload.begin() + c.Block.size()))
        << int(c.Write);
  }
}

TEST(GasEcuTest, ChangeFlagStaysUntilTheMatchingReadIsServed) {
  TGasEcu ecu('K');
  const TBytes stamp{0x11, 0x22, 0x33, 0x44, 0x7E, 0x3C, 0x51, 0x0A};
  // Byte 82 of the readings data holds change flags, and bit 0x40 stands for block 0x07.
  auto flags = [&] { return Data(ecu.Handle(App(0x06, stamp)))[82]; };
  EXPECT_EQ(flags(), 0);
  ASSERT_TRUE(ecu.Poke(0x07, 0, 6, {6}));
  EXPECT_EQ(flags(), 0x40);
  EXPECT_EQ(flags(), 0x40);  // still set: not read yet
  // Reading block 0x0B leaves the 0x07 flag alone; only the read of 0x07 clears it.
  ecu.Handle(App(0x0B));     // another block does not clear it
  EXPECT_EQ(flags(), 0x40);
  ecu.Handle(App(0x07));
  EXPECT_EQ(flags(), 0);
  // The OBD adaptation flag lives in the second flag byte.
  ASSERT_TRUE(ecu.RaiseFlag("RealOBDadaptWasChanged"));
  // Byte 118 is the second flag byte; reading block 0x29 clears its 0x40 bit.
  EXPECT_EQ(Data(ecu.Handle(App(0x06, stamp)))[118] & 0x40, 0x40);
  ecu.Handle(App(0x29));
  EXPECT_EQ(Data(ecu.Handle(App(0x06, stamp)))[118] & 0x40, 0);
}

// A block changed at the car raises the flag whose re-read fetches it.
TEST(GasEcuTest, ChangedBlockRaisesTheFlagOfItsReread) {
  struct TCase {
    uint8_t Store, Block;
    size_t FlagOffset;
    uint8_t Mask;
  };
  // Most stores use a bit of their own in byte 82; store 0x2A uses byte 118.
  const TCase cases[] = {
      {0x07, 0, 82, 0x40}, {0x2F, 0, 82, 0x40}, {0x1D, 3, 82, 0x02},  {0x1F, 0, 82, 0x01},
      {0x1C, 0, 82, 0x20}, {0x21, 0, 82, 0x80}, {0x2A, 0, 118, 0x40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.Store));
    TGasEcu ecu('K');
    ASSERT_TRUE(ecu.Poke(c.Store, c.Block, 0, {1}));
    EXPECT_EQ(Data(ecu.Handle(App(0x06, TBytes(8, 0)))).at(c.FlagOffset) & c.Mask, c.Mask);
  }
}

TEST(GasEcuTest, ChangeHistoryRecordsTheReadingsRequestAuthor) {
  TGasEcu ecu('K');
  auto history = [&] { return Data(ecu.Handle(App(0x25))); };
  const TBytes factory = history();
  auto word = [](const TBytes& d, size_t at) {
    // Reads a big-endian 32-bit word at the given data offset.
    return uint32_t(d[at]) << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3];
  };
  // No readings request has carried a stamp yet, so the write adds no history entry.
  ecu.Handle(App(0x0A, TBytes(16, 1)));  // no readings yet: no author
  EXPECT_EQ(history(), factory);
  for (uint32_t pc = 1; pc <= 6; ++pc) {
    // The 8-byte stamp carries two big-endian words, here pc and pc + 100, which the history keeps
    // at 8 + index * 8 and 12 + index * 8.
    ecu.Handle(App(0x06, {0, 0, 0, uint8_t(pc), 0, 0, 0, uint8_t(pc + 100)}));
    ecu.Handle(App(0x0A, TBytes(16, 1)));
    // A second write by the same author updates its entry and does not move the index.
    ecu.Handle(App(0x0A, TBytes(16, 1)));  // same author, same entry
    const TBytes h = history();
    // Byte 48 is the index of the newest entry.
    const uint8_t index = h[48];
    EXPECT_EQ(word(h, 8 + index * 8), pc);
    EXPECT_EQ(word(h, 12 + index * 8), pc + 100);
  }
  const TBytes h = history();
  EXPECT_EQ(word(h, 0), word(factory, 0));  // the first PC stays
  // The entries rotate over five slots: from index 0, six new authors move the index on to 6 % 5 =
  // 1, while the word at offset 0 keeps the first PC.
  EXPECT_EQ(h[48], (0 + 6) % 5);
}

TEST(GasEcuTest, ActionsAnswerInTheirClass) {
  TGasEcu ecu('K');
  // Action 1 answers with its code and 0xA5. Lock (28) and unlock (29) take a two-byte code, here
  // 0x04D2; unlock answers 1 for a wrong code and 0 on success.
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {1, 0, 187, 1, 1, 0x2C}))), (TBytes{1, 0xA5}));
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {28, 0x04, 0xD2}))), (TBytes{28}));
  EXPECT_TRUE(ecu.Locked());
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {29, 0x00, 0x01}))), (TBytes{29, 1}));  // wrong code
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {29, 0x04, 0xD2}))), (TBytes{29, 0}));
  EXPECT_FALSE(ecu.Locked());
  // Action 32 stores a byte that action 31 reads back, and 45 and 46 pair the same way.
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {32, 0x5A}))), (TBytes{32, 0x5A}));
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {31}))), (TBytes{31, 0x5A}));
  // These actions answer with frames of a fixed size: 15, 7 and 16 bytes in all.
  EXPECT_EQ(ecu.Handle(App(0x04, {39}))->size(), 15u);
  EXPECT_EQ(ecu.Handle(App(0x04, {48}))->size(), 7u);
  EXPECT_EQ(ecu.Handle(App(0x04, {56}))->size(), 16u);
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {45, 0x0F}))), (TBytes{45}));
  EXPECT_EQ(Data(ecu.Handle(App(0x04, {46}))), (TBytes{46, 0x0F}));
}

TEST(GasEcuTest, ClearingAMapEmptiesItAndRaisesItsFlag) {
  TGasEcu ecu('K');
  auto readings = [&] { return Data(ecu.Handle(App(0x06, TBytes(8, 0)))); };
  // Byte 71 of the readings data is non-zero with the factory map.
  EXPECT_GT(readings()[71], 0);
  // Action 11 clears the map.
  ecu.Handle(App(0x04, {11}));
  const TBytes r = readings();
  EXPECT_EQ(r[71], 0);  // last petrol map point
  // Clearing the map raises bit 0x02 of byte 82, the same bit a poke of store 0x1D block 3 raises.
  EXPECT_EQ(r[82] & 0x02, 0x02);
  // Block 0 of the map read gives 80 zero bytes after the echoed block byte.
  EXPECT_EQ(Data(ecu.Handle(App(0x0D, {0})), 4), TBytes(80, 0));
}

TEST(GasEcuTest, InjectorTestCountsCyclesOfTheSelectedCylindersInTurn) {
  TGasEcu ecu('K');
  ecu.Advance(60);  // a running engine
  auto block = [&] { return Data(ecu.Handle(App(0x28))); };
  auto cycles = [](const TBytes& d, int c) {
    // The cycle counters are big-endian 16-bit values from data offset 47, two bytes per cylinder
    // counted from 1.
    return d.at(47 + 2 * (c - 1)) << 8 | d.at(48 + 2 * (c - 1));
  };
  // Mask 0x05 sets bits 0 and 2, which select cylinders 1 and 3.
  ASSERT_EQ(Data(ecu.Handle(App(0x04, {21, 0x05}))), (TBytes{21, 0xA5}));  // cylinders 1 and 3
  ecu.Advance(6);
  TBytes d = block();
  EXPECT_EQ(d[0], 3);   // work type: injector test
  EXPECT_EQ(d[11], 2);  // cylinder 3 under test, numbered from 0
  EXPECT_GT(cycles(d, 1), 0);
  // Cylinders are tested in turn: cylinder 1 already has cycles while cylinder 3, now under test,
  // has none yet.
  EXPECT_EQ(cycles(d, 3), 0);
  ecu.Advance(5);
  d = block();
  EXPECT_EQ(d[13], 1);  // finished
  for (int c : {1, 3}) {
    // Each selected cylinder ends with between 150 and 250 cycles, and unselected ones with none.
    EXPECT_GT(cycles(d, c), 150) << c;
    EXPECT_LT(cycles(d, c), 250) << c;
  }
  EXPECT_EQ(cycles(d, 2), 0);
  EXPECT_EQ(cycles(d, 4), 0);
}

TEST(GasEcuTest, BootloaderTakesOverAndHandsBack) {
  TGasEcu ecu('K');
  // 0xBE is the bootloader preamble, and the running application gives no answer to it.
  EXPECT_FALSE(ecu.Handle(Boot(0x01)).has_value());  // silent while the application runs
  // Command 0x03 hands over to the bootloader.
  EXPECT_EQ(Data(ecu.Handle(App(0x03))), (TBytes{0xA5}));
  EXPECT_FALSE(ecu.Handle(App(0x01)).has_value());  // the application is gone
  EXPECT_EQ(Data(ecu.Handle(Boot(0x01))), (TBytes{9, 6, 99}));
  // Bootloader action 1 answers 0x41, the same value the bootloader information shows at data byte
  // 60.
  EXPECT_EQ(Data(ecu.Handle(Boot(0x04, {1}))), (TBytes{1, 0x41}));
  // Reset with the emergency flag still set restarts the bootloader.
  EXPECT_EQ(Data(ecu.Handle(Boot(0x03))), (TBytes{0xA5}));
  EXPECT_EQ(ecu.Mode(), TMode::Bootloader);
  // Action 2 answers 0, and after it the next reset reaches the application.
  EXPECT_EQ(Data(ecu.Handle(Boot(0x04, {2}))), (TBytes{2, 0}));
  ecu.Handle(Boot(0x03));
  EXPECT_EQ(ecu.Mode(), TMode::Application);
  EXPECT_TRUE(ecu.Handle(App(0x01)).has_value());
  // Commands the bootloader does not have are refused, not ignored.
  ecu.Handle(App(0x03));
  EXPECT_TRUE(IsErrorFrame(ecu.Handle(Boot(0x07)), 1));
}

TEST(GasEcuTest, BootloaderInformationFollowsItsVersion) {
  struct TCase {
    TRelease Release;
    size_t DataLength;
    bool Extended;
  };
  // Release A's bootloader data is 62 bytes with the hardware type at byte 61; E and K answer
  // longer layouts, with the minimum PC version at bytes 62 and 63.
  const TCase cases[] = {{'A', 62, false}, {'E', 66, true}, {'K', 67, true}};
  for (const auto& c : cases) {
    TGasEcu ecu(c.Release);
    ecu.Handle(App(0x03));
    const TBytes data = Data(ecu.Handle(Boot(0x02)));
    ASSERT_EQ(data.size(), c.DataLength) << c.Release;
    EXPECT_EQ(data[60], 0x41);
    if (c.Extended) {
      EXPECT_EQ(data[62], 0) << "minimum PC main version";
      EXPECT_EQ(data[63], 1) << "minimum PC minor version";
    } else {
      EXPECT_EQ(data[61], (2 - 1) << 1) << "hardware type in bits 1..2";
    }
  }
}

TEST(GasEcuTest, SpeedChangeIsHandedOutOnce) {
  TGasEcu ecu('F');
  EXPECT_EQ(Data(ecu.Handle(App(0x2E, {5}))), (TBytes{0xA5}));
  // Speed code 5 asks for 115200 bit/s; TakeBaudChange hands out a pending change once and returns
  // nothing after that.
  EXPECT_EQ(ecu.TakeBaudChange(), 115200u);
  EXPECT_FALSE(ecu.TakeBaudChange().has_value());
}

// A changed link speed falls back to 9600 bit/s on a quiet link unless the
// program asked to keep it: the application and the bootloader each have
// their own pair of actions for that.
TEST(GasEcuTest, KeepingAChangedSpeedIsAskedForInBothModes) {
  struct TCase {
    bool Bootloader;
    uint8_t Keep, Allow;
  };
  // The application uses actions 50 and 51 and the bootloader 3 and 4; the first of each pair
  // keeps a changed speed and the second allows the return to 9600.
  for (const TCase c : {TCase{false, 50, 51}, TCase{true, 3, 4}}) {
    SCOPED_TRACE(c.Bootloader ? "bootloader" : "application");
    TGasEcu ecu('K');
    if (c.Bootloader) ecu.Handle(App(0x03));
    auto action = [&](uint8_t code) {
      return ecu.Handle(c.Bootloader ? Boot(0x04, {code}) : App(0x04, {code}));
    };
    ASSERT_FALSE(IsErrorFrame(action(c.Keep)));
    EXPECT_FALSE(ecu.ReturnTo9600Allowed());
    ASSERT_FALSE(IsErrorFrame(action(c.Allow)));
    EXPECT_TRUE(ecu.ReturnTo9600Allowed());
  }
}

TEST(GasEcuTest, PinnedReadingWinsOverTheEngineUntilReleased) {
  TGasEcu ecu('K');
  ASSERT_TRUE(ecu.PinReading("RealRPM", 4321));
  ecu.Advance(30);
  auto rpm = [&] {
    const TBytes r = Data(ecu.Handle(App(0x06, TBytes(8, 0))));
    // RPM is a big-endian 16-bit value at offset 32 of the readings data.
    return r[32] << 8 | r[33];
  };
  EXPECT_EQ(rpm(), 4321);
  ecu.ReleaseReading("RealRPM");
  EXPECT_NE(rpm(), 4321);
  // An unknown reading name is refused with false.
  EXPECT_FALSE(ecu.PinReading("NoSuchReading", 1));
}

}  // namespace
}  // namespace trel::sim
