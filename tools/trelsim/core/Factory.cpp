/*
 * Fills the byte store with the state of an ECU fresh from the factory for one release and boot
 * version. Load writes the identity first, then each configuration, calibration and readings field
 * with its default, then the tables: the session grid, model, maps, corrections, fault memory,
 * change history and driver panel. Many tables are first cleared or marked empty so nothing from
 * an earlier load survives, then written through the store's Set by offset, byte length and value.
 * The release also picks the step of the corrections-map ranges.
 */
#include "core/Factory.h"

#include <algorithm>
#include <cstring>

namespace trel::sim {

namespace {
// Pads the whole field with spaces and copies at most length characters, so the text is cut to fit
// and has no terminator.
void PutText(TByteStore::TBlock& block, size_t offset, size_t length, const char* text) {
  std::memset(block.data() + offset, ' ', length);
  std::memcpy(block.data() + offset, text, std::min(length, std::strlen(text)));
}
}  // namespace

void TFactory::Load() {
  LoadIdentity();
  for (const auto& f : ConfigurationFields()) FStore.Set(code::Config, f, f.Default);
  for (const auto& f : CalibrationFields()) FStore.Set(code::Calibration, f, f.Default);
  for (const auto& f : ReadingsFields()) FStore.Set(code::Readings, f, f.Default);
  LoadTables();
}

void TFactory::LoadIdentity() {
  for (const auto& f : TestFields()) FStore.Set(code::Test, f, f.Default);
  for (const auto& f : InfoFields()) FStore.Set(code::Info, f, f.Default);
  // Defaults go in first and the versions over them, so the release and boot numbers given to the
  // factory take precedence.
  FStore.Set(code::Test, *FindField(TestFields(), "TestAppReleaseVersion"), FRelease);
  FStore.Set(code::Info, *FindField(InfoFields(), "AppReleaseVersion"), FRelease);
  FStore.Set(code::Info, *FindField(InfoFields(), "BootMainVersion"), FBootMain);
  FStore.Set(code::Info, *FindField(InfoFields(), "BootReleaseVersion"), FBootRelease);
  auto& info = FStore.Block(code::Info);
  PutText(info, 5, 8, "10:42:17");
  PutText(info, 13, 11, "Mar 14 2019");
  PutText(info, 29, 8, "09:15:00");
  PutText(info, 37, 11, "Nov  5 2018");
}

void TFactory::LoadTables() {
  // Map grid: 8 injectors, pressure classes 0.20..2.50 bar by 0.05, speed
  // classes 800..7000 r/min by 100, 20 auto-setup and 300 calibration steps.
  FStore.Block(code::Session) = {8,    20,   250, 5,  47, 0x03, 0x20,
                                 0x1B, 0x58, 100, 63, 20, 0x01, 0x2C};

  LoadModel();
  LoadMaps();
  LoadCorrections();
  LoadDiagnostics();
  LoadHistoryAndPanel();
}

void TFactory::LoadModel() {
  // Standard model: idle points, then (petrol, gas) in ms; the rest empty.
  auto& model = FStore.Block(code::Model);
  // 0xFF marks the model entries left empty.
  std::fill(model.begin(), model.end(), 0xFF);
  const double idle[4] = {3, 6, 4, 7};
  for (int i = 0; i < 4; ++i) FStore.Set(code::Model, 0, i * 2, 2, Ticks(idle[i]));
  const double points[][2] = {{0, 1}, {2, 2.5}, {4, 5}, {8, 9}, {12, 13}, {15, 16}, {25, 26}};
  for (int i = 0; i < 7; ++i) {
    // Petrol times start at offset 8 and their gas times at 38, so point i has the same index in
    // both lists.
    FStore.Set(code::Model, 0, 8 + i * 2, 2, Ticks(points[i][0]));
    FStore.Set(code::Model, 0, 38 + i * 2, 2, Ticks(points[i][1]));
  }
}

void TFactory::LoadMaps() {
  // Collected maps: a few dozen petrol points, fewer gas points.
  for (uint8_t b = 0; b < 4; ++b) {
    auto& petrol = FStore.Block(code::MapPetrol, b);
    auto& gas = FStore.Block(code::MapGas, b);
    std::fill(petrol.begin(), petrol.end(), 0);
    std::fill(gas.begin(), gas.end(), 0);
    for (int i = 0; i < 20; ++i) {
      // n counts entries across blocks. Petrol fills n 0..29, which is all of block 0 and the
      // first 10 of block 1; gas fills n 0..17 in block 0 only. Entry n = 5 gets a petrol time of
      // 3.5 ms and bytes 40 and 7.
      const int n = b * 20 + i;
      if (n < 30) {
        FStore.Set(code::MapPetrol, b, i * 4, 2, Ticks(2.4 + 0.22 * n));
        petrol[i * 4 + 2] = static_cast<uint8_t>(5 + (n * 7) % 40);
        petrol[i * 4 + 3] = static_cast<uint8_t>(2 + n);
      }
      if (n < 18) {
        FStore.Set(code::MapGas, b, i * 4, 2, Ticks(2.9 + 0.25 * n));
        gas[i * 4 + 2] = static_cast<uint8_t>(5 + (n * 7) % 40);
        gas[i * 4 + 3] = static_cast<uint8_t>(2 + n);
      }
    }
  }
  for (uint8_t b = 0; b < 5; ++b) {
    auto& petrol = FStore.Block(code::RpmMapPetrol, b);
    auto& gas = FStore.Block(code::RpmMapGas, b);
    std::fill(petrol.begin(), petrol.end(), 0);
    std::fill(gas.begin(), gas.end(), 0);
    // Block b holds 6 - b petrol entries and, for i below 4 - b/2 in integer division, gas entries
    // with the same two bytes: 4 in blocks 0 and 1, 3 in blocks 2 and 3, and 2 in block 4.
    for (int i = 0; i < 6 - b; ++i) {
      FStore.Set(code::RpmMapPetrol, b, i * 4, 2, Ticks(3 + 0.5 * i + b));
      petrol[i * 4 + 2] = static_cast<uint8_t>(12 + b * 10);
      petrol[i * 4 + 3] = static_cast<uint8_t>(4 + i * 3);
      if (i < 4 - b / 2) {
        FStore.Set(code::RpmMapGas, b, i * 4, 2, Ticks(3.4 + 0.55 * i + b));
        gas[i * 4 + 2] = petrol[i * 4 + 2];
        gas[i * 4 + 3] = petrol[i * 4 + 3];
      }
    }
  }
}

void TFactory::LoadCorrections() {
  // Standard linear corrections: 19 ranges, 20 values per block.
  static constexpr uint8_t psysRanges[19] = {20,  30,  40,  50,  60,  70,  80,  90,  100, 110,
                                             120, 130, 140, 150, 160, 170, 180, 190, 250};
  static constexpr int8_t psysValues[20] = {102, 80,  60,  47,  33,  23,  15,  9,   0,   -5,
                                            -10, -12, -16, -18, -22, -24, -26, -28, -36, -36};
  static constexpr int8_t tgasRanges[19] = {-30, -20, -10, -5, 0,  5,  10, 15, 20, 25,
                                            30,  35,  40,  45, 50, 55, 60, 70, 80};
  static constexpr int8_t tgasValues[20] = {-8, -7, -6, -6, -5, -5, -4, -4, -3, -3,
                                            -2, -1, 0,  1,  1,  2,  2,  3,  4,  5};
  static constexpr int8_t rpmValues[20] = {0, 0, 0,  0,  0,  0,  1,  2,  3,  4,
                                           5, 8, 10, 11, 12, 13, 14, 15, 16, 17};
  // There are five correction blocks, each with 19 range bytes, then 20 values from offset 19.
  for (uint8_t b = 0; b < 5; ++b) {
    auto& c = FStore.Block(code::Correction, b);
    for (int i = 0; i < 19; ++i) {
      switch (b) {
        case 0:
          c[i] = psysRanges[i];
          break;
        case 1:
          // Signed ranges are stored as their two's-complement byte, so -30 becomes 0xE2.
          c[i] = static_cast<uint8_t>(tgasRanges[i]);
          break;
        case 2:
          c[i] = static_cast<uint8_t>(5 * (i + 1));
          break;  // 500..9500 r/min
        case 3:
          c[i] = static_cast<uint8_t>(20 + 10 * i);
          break;  // 0.2..2.0 bar
        default:
          c[i] = static_cast<uint8_t>(5 * i);
          break;  // 0..90 C.deg
      }
    }
    for (int i = 0; i < 20; ++i) {
      // Only blocks 0..2 get values; blocks 3 and 4 keep ranges with all-zero values.
      const int8_t v = b == 0 ? psysValues[i] : b == 1 ? tgasValues[i] : b == 2 ? rpmValues[i] : 0;
      c[19 + i] = static_cast<uint8_t>(v);
    }
  }

  // Corrections map: petrol time over RPM, steps as the firmware counts them.
  auto& ranges = FStore.Block(code::MapCorrsRanges);
  ranges[0] = 1;
  // From release J on, range 3 is 60; before J, it is 12.
  const int petrolStep = FRelease >= 'J' ? 20 : 4;  // 2 ms in 0.1 or 0.5 ms steps
  for (int i = 0; i < 12; ++i) {
    // Bytes 1..12 hold the petrol ranges and bytes 13..24 the speed ranges 5, 10, .. 60.
    ranges[1 + i] = static_cast<uint8_t>(petrolStep * i);
    ranges[13 + i] = static_cast<uint8_t>(5 * (i + 1));
  }
  for (uint8_t b = 0; b < 2; ++b) {
    std::fill(FStore.Block(code::MapCorrsB1, b).begin(), FStore.Block(code::MapCorrsB1, b).end(),
              0);
    std::fill(FStore.Block(code::MapCorrsB2, b).begin(), FStore.Block(code::MapCorrsB2, b).end(),
              0);
  }
}

void TFactory::LoadDiagnostics() {
  FStore.Block(code::Diagnostic) = {0x01, 3};

  // EEPROM error records: recording on, the standard actions, one old error.
  auto& eeprom = FStore.Block(code::Eeprom);
  std::fill(eeprom.begin(), eeprom.end(), 0);
  for (int i = 0; i < EepromRecords; ++i) {
    // Each record starts with the recording bit and its action in bits 1..2: action 1 for records
    // 0..7, 22, 23 and 28, action 2 for 24 and 25, and 0 elsewhere.
    const uint8_t action = (i <= 7 || i == 22 || i == 23 || i == 28) ? 1
                           : (i == 24 || i == 25)                    ? 2
                                                                     : 0;
    eeprom[EepromRecordOffset(i)] = static_cast<uint8_t>(1 | action << 1);
  }
  // A count of 2 in bits 3..6 makes TDiagnostics::Count(4) read 2; no active bit is set, so the
  // error is stored but not present.
  eeprom[EepromRecordOffset(3)] |= 2 << 3;  // record 3 occurred twice,
  eeprom[EepromRecordOffset(3) + 1] = 5;    // last time at hour 5

  // One freeze frame of the old error: code, r/min, Tb, Tg, Psys, Pcol, volts, count.
  auto& freeze = FStore.Block(code::Freeze);
  // Freeze bytes not written below stay zero.
  std::fill(freeze.begin(), freeze.end(), 0);
  freeze[0] = 3;
  FStore.Set(code::Freeze, 0, 1, 2, 2350);
  FStore.Set(code::Freeze, 0, 3, 2, Ticks(6.1));
  FStore.Set(code::Freeze, 0, 5, 2, Ticks(7.0));
  FStore.Set(code::Freeze, 0, 7, 2, Hundredths(0.62));
  FStore.Set(code::Freeze, 0, 9, 2, Hundredths(0.71));
  FStore.Set(code::Freeze, 0, 11, 2, Hundredths(13.9));
  freeze[13] = 2;
  FStore.Set(code::Freeze, 0, 56, 2, Hundredths(31.5));
  FStore.Set(code::Freeze, 0, 58, 2, Hundredths(74.0));
  freeze[60] = 48;
  freeze[61] = 55;
  freeze[80] = 120;

  // Analog converter counts.
  FStore.Block(code::Atd) = {0, 0, 178, 0, 180, 0,  0,  0,  97, 101, 160, 150,
                             0, 0, 0,   0, 12,  12, 12, 12, 0,  0,   0,   0};

  for (uint8_t code : {code::Adapt, code::ObdB1, code::ObdB2, code::GasInjTest}) {
    auto& b = FStore.Block(code);
    std::fill(b.begin(), b.end(), 0);
  }
}

void TFactory::LoadHistoryAndPanel() {
  // The factory PC that configured the ECU first.
  auto& history = FStore.Block(code::Changes);
  // After clearing, one entry of a 4-byte PC value and a 4-byte time is written at offset 0 and
  // again at HistoryPairs.
  std::fill(history.begin(), history.end(), 0);
  const uint32_t factoryPc = 0x1A2B3C4D;
  // The time packs its fields into one word at bit shifts 20, 16, 11 and 6, with the last field in
  // the low six bits.
  const uint32_t factoryTime = (2019u << 20) | (3u << 16) | (14u << 11) | (10u << 6) | 20u;
  for (uint16_t at : {uint16_t(0), HistoryPairs}) {
    FStore.Set(code::Changes, 0, at, 4, factoryPc);
    FStore.Set(code::Changes, 0, at + 4, 4, factoryTime);
  }
  FStore.Set(code::Changes, 0, InspectionRatio, 1, 50);
  FStore.Set(code::Changes, 0, InspectionDistance, 2, 15000);

  // Driver panel: blue state LED, red reserve, green levels (red byte first);
  // the dark and bright scales within the 0 .. 80 the panel takes.
  FStore.Block(code::RgbPanel) = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00,
                                  0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 2,    30,
                                  50,   40,   1,    1,    0,    0,    0,    0,    0,    80};
}

}  // namespace trel::sim
