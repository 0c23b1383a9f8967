// The gas ECU's calibration tables, one command each: the model, the map
// and RPM-map blocks, the linear correction blocks, the corrections map and
// the adaptation tables, and the plain sequences over their blocks.

#include <algorithm>
#include <optional>

#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/MapCorrs.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TrelTableLayouts.h"
#include "model/Formatting.h"

namespace trel {

namespace {

// The shortest accepted answer for each kind of table, in bytes.
constexpr std::size_t kModelMinimum = 72;
constexpr std::size_t kMapBlockMinimum = 85;
constexpr std::size_t kRpmMapBlockMinimum = 45;
constexpr std::size_t kCorrectionMinimum = 44;
constexpr std::size_t kMapCorrsRangesMinimum = 29;
constexpr std::size_t kMapCorrsValuesMinimum = 77;
constexpr std::size_t kTable25Minimum = 29;
// Block answers echo the block number first, so decoding starts at this offset.
constexpr std::size_t kBlockDataOffset = 4;  // after the echoed block number

// The section of each correction block, by block code.
constexpr TSectionName kCorrectionSections[] = {snAppCorrPsys, snAppCorrTgas, snAppCorrRpm,
                                                snAppCorrPcol, snAppCorrTred};

// A map the module reads and writes by blocks.
struct TMapTable {
  TTrelStateVar First;       // the map's first record
  std::size_t BlockPoints;   // 20 for the petrol and gas maps, 10 for RPM maps
  std::uint8_t Read, Write;  // commands
  const char* Decoder;       // its name in error texts
};

// The petrol map has a read and a write command of its own; the gas map is written with the test
// write command.
constexpr TMapTable kPetrolMap{tvMapPetrolPoint, kMapBlockPoints, cmdTrelReadMapPetrolBlock,
                               cmdTrelWriteMapPetrolBlock, "Decode_ReadMapPetrol"};
constexpr TMapTable kGasMap{tvMapGasPoint, kMapBlockPoints, cmdTrelGetMapGasBlock,
                            cmdTrelTestWriteMapGasBlock, "Decode_GetMapGas"};

}  // namespace

// Builds a block session whose request is the preamble, Command and the block number. Its answer
// is decoded from kBlockDataOffset, and its error text starts with, for example, "Block = 2, ".
TCommandSession TModuleTrel::TableBlockSession(std::string Name, std::uint8_t Command,
                                               std::uint8_t Block, const TBlockLayout& Layout,
                                               std::size_t Minimum, TSectionNames Received) {
  TCommandSession session = BlockSession(std::move(Name), Command, Layout, Minimum, Received);
  session.Offset = kBlockDataOffset;
  session.Context = StrFormat("Block = %d, ", Block);
  session.Prepare = [this, Command, Block] {
    return TRequestBuilder(Protocol()->PreambPC(), Command).Byte(Block).Finish();
  };
  return session;
}

// Turns a read session into a write. The request carries the block number, the encoded layout and,
// when Trailer is set, one more byte that Trailer returns. The answer is still decoded by Read's
// decoder.
TCommandSession TModuleTrel::TableWriteSession(std::uint8_t Command, std::uint8_t Block,
                                               const TBlockLayout& Layout, TCommandSession Read,
                                               std::function<std::uint8_t()> Trailer) {
  // The sections sent are the same sections the answer fills.
  Read.Sent = Read.Received;
  // Layout is captured by reference and must outlive the session; every caller passes a static
  // layout table. Trailer runs when the request is built, so it counts the points as they are at
  // that moment.
  Read.Prepare = [this, Command, Block, &Layout, Trailer = std::move(Trailer), name = Read.Name] {
    TRequestBuilder request(Protocol()->PreambPC(), Command);
    request.Byte(Block);
    EncodeAndReport(request, Layout, name);
    if (Trailer) request.Byte(Trailer());
    return request.Finish();
  };
  return Read;
}

// ---- Model -----------------------------------------------------------------

bool TModuleTrel::ReadModel() {
  return RunSession(BlockSession("Decode_ReadModel", cmdTrelReadModel, kTrelModelLayout,
                                 kModelMinimum, {snAppModel}));
}

// The answer to the write is decoded with the read layout, just as after a read.
bool TModuleTrel::WriteModel() {
  return RunSession(WriteBlockSession(cmdTrelWriteModel, kTrelModelLayout,
                                      BlockSession("Decode_ReadModel", cmdTrelWriteModel,
                                                   kTrelModelLayout, kModelMinimum, {snAppModel}),
                                      {snAppModel}));
}

// ---- Map blocks --------------------------------------------------------------

void TModuleTrel::StageMapPoints(TAnswerDecoder& Reader, TTrelStateVar Map, std::size_t First,
                                 std::size_t Count, std::int32_t Valid) {
  // Positions within the block at or beyond what the ECU has filled are
  // cleared; the others get their class centres.
  Reader.Apply([this, Map, First, Count, Valid] {
    // These session values turn class numbers into local values. They are read when the staged
    // answer is applied, so they are the values current at that moment.
    const double minRpm = FDevState.Var(tvSessionMinInterestingRpm).DoubleValue();
    const double rpmStep = FDevState.Var(tvSessionRpmClassStep).DoubleValue();
    const double minPcol = FDevState.Var(tvSessionMinInterestingPcol).DoubleValue();
    const double pcolStep = FDevState.Var(tvSessionPcolClassStep).DoubleValue();
    for (std::size_t i = 0; i < Count; ++i) {
      const std::size_t point = (First + i) * mapFieldCount;
      TVariable& rpm = FDevState.Var(Map, point + mapLocalRpm);
      TVariable& pcol = FDevState.Var(Map, point + mapLocalPcol);
      // Example: with Valid 7 and Count 20, points First to First+6 get local values and the other
      // 13 are cleared. A negative Valid clears them all; Valid of Count or more clears none.
      if (static_cast<std::int32_t>(i) < Valid) {
        const double rpmClass = FDevState.Var(Map, point + mapRpmClass).DoubleValue();
        const double pcolClass = FDevState.Var(Map, point + mapPcolClass).DoubleValue();
        // For example, a minimum of 800 r/min, a step of 250 and class 4 give 1800 r/min. The
        // r/min value is rounded half to even; the pressure is not rounded.
        rpm.SetDoubleValue(RoundHalfEven(minRpm + rpmClass * rpmStep));
        pcol.SetDoubleValue(pcolClass * pcolStep + minPcol);
        continue;
      }
      for (std::size_t field : {mapTb, mapRpmClass, mapPcolClass}) {
        TVariable& v = FDevState.Var(Map, point + field);
        // All-zero raw data in these fields is what FilledMapPoints counts as an empty point.
        v.SetRawData(TRawData(v.DataLength(), 0), true);
      }
      rpm.SetDoubleValue(0);
      pcol.SetDoubleValue(0);
    }
  });
}

// Counts the points with any nonzero raw byte in Tb, rpm class or pcol class; empty points in
// between are skipped, not counted. The result is at most Count, so a block of 20 fits the byte.
std::uint8_t TModuleTrel::FilledMapPoints(TTrelStateVar Map, std::size_t First,
                                          std::size_t Count) const {
  std::uint8_t filled = 0;
  for (std::size_t i = 0; i < Count; ++i) {
    const std::size_t point = (First + i) * mapFieldCount;
    const bool empty = FDevState.Var(Map, point + mapTb).RawDataContainsOnly(0) &&
                       FDevState.Var(Map, point + mapRpmClass).RawDataContainsOnly(0) &&
                       FDevState.Var(Map, point + mapPcolClass).RawDataContainsOnly(0);
    if (!empty) ++filled;
  }
  return filled;
}

bool TModuleTrel::MapBlock(bool Petrol, std::uint8_t Block, bool Write) {
  // Only blocks 0 to 3 exist for these maps.
  if (Block >= 4) return false;
  const TMapTable& map = Petrol ? kPetrolMap : kGasMap;
  const TBlockLayout& layout = Petrol ? kTrelMapPetrolLayouts[Block] : kTrelMapGasLayouts[Block];
  const TSectionName section = Petrol ? snAppMapPetrol : snAppMapGas;
  // The block's first point within the whole map: block 2 starts at point 40.
  const std::size_t first = map.BlockPoints * Block;
  TCommandSession session = TableBlockSession(map.Decoder, Write ? map.Write : map.Read, Block,
                                              layout, kMapBlockMinimum, {section});
  const TTrelStateVar filled = Petrol ? tvRealLastPetrolMapPointIdx : tvRealLastGasMapPointIdx;
  // map is copied into the lambda, while layout refers to a static table.
  session.Decode = [this, &layout, map, first, filled](TAnswerDecoder& Reader) {
    DecodeBlock(Reader, layout, FDevState.Vars(), Release());
    // The ECU counts the points it filled over the whole map: a block
    // holds those of them that fall into it, not that many from its start.
    const std::int32_t filledHere =
        FDevState.Var(filled).IntValue() - static_cast<std::int32_t>(first);
    StageMapPoints(Reader, map.First, first, map.BlockPoints, filledHere);
    return true;
  };
  // A write swaps in the write command and sends, after the block data, the count of non-empty
  // points as the device state holds them when the request is built.
  if (Write)
    session = TableWriteSession(map.Write, Block, layout, std::move(session), [this, map, first] {
      return FilledMapPoints(map.First, first, map.BlockPoints);
    });
  return RunSession(session);
}

bool TModuleTrel::ReadMapPetrolBlock(std::uint8_t Block) { return MapBlock(true, Block, false); }
bool TModuleTrel::WriteMapPetrolBlock(std::uint8_t Block) { return MapBlock(true, Block, true); }
bool TModuleTrel::GetMapGasBlock(std::uint8_t Block) { return MapBlock(false, Block, false); }
bool TModuleTrel::TestWriteMapGasBlock(std::uint8_t Block) { return MapBlock(false, Block, true); }

// Reads only the blocks holding points the ECU filled since the last read; the UI variable keeps
// how many points have been read. Points beyond that count are cleared in the device state, and
// the map section is then handed to CopyFromDevState.
bool TModuleTrel::ReadMapIncrementally(bool Petrol) {
  const TMapTable& map = Petrol ? kPetrolMap : kGasMap;
  bool& readAll = Petrol ? FReadAllPetrolMapBlocks : FReadAllGasMapBlocks;
  TVariable& read =
      FUIState.UIVar(Petrol ? tuLocalLastPetrolMapPointIdx : tuLocalLastGasMapPointIdx);
  const std::int32_t last =
      FDevState.Var(Petrol ? tvRealLastPetrolMapPointIdx : tvRealLastGasMapPointIdx).IntValue();
  std::int32_t done = read.IntValue();
  // After a full-read request, reading starts again at point 0 and the rotation restarts at block
  // 0.
  if (readAll) {
    readAll = false;
    (Petrol ? FRotatePetrolMapIdx : FRotateGasMapIdx) = 0;
    done = 0;
  } else {
    // Fewer filled points than already read means the ECU's map shrank, so the map is read again
    // from the start.
    if (last < done) done = 0;
    // When nothing is new, no request is sent and CopyFromDevState is not called either.
    if (done == last) {
      read.SetIntValue(done);
      return true;
    }
  }
  const auto points = static_cast<std::int32_t>(map.BlockPoints);
  for (std::uint8_t b = MAP_BLOCK_0; b <= MAP_BLOCK_3; ++b) {
    // Only the block holding point done is read. done then moves to that block's end, or to last
    // if that comes first, so the next block is read while points remain. Example: done 15 and
    // last 47 read blocks 0, 1 and 2, leaving done at 47.
    if (done < points * b || done >= points * (b + 1)) continue;
    // On failure done stays at the first unread point, so the next call resumes at this block.
    if (!MapBlock(Petrol, b, false)) {
      read.SetIntValue(done);
      return false;
    }
    done = std::min(last, points * (b + 1));
  }
  read.SetIntValue(done);
  // What the ECU has not filled yet shows empty: done counts the points
  // read, so the first of these is point done itself.
  for (std::int32_t p = done; p < 4 * points; ++p) {
    const std::size_t point = static_cast<std::size_t>(p) * mapFieldCount;
    for (std::size_t field : {mapTb, mapRpmClass, mapPcolClass}) {
      TVariable& v = FDevState.Var(map.First, point + field);
      v.SetRawData(TRawData(v.DataLength(), 0), true);
    }
    FDevState.Var(map.First, point + mapLocalRpm).SetDoubleValue(0);
    FDevState.Var(map.First, point + mapLocalPcol).SetDoubleValue(0);
  }
  Logic().CopyFromDevState(Petrol ? snAppMapPetrol : snAppMapGas, {});
  return true;
}

bool TModuleTrel::ReadMapPetrol() { return ReadMapIncrementally(true); }
bool TModuleTrel::GetMapGas() { return ReadMapIncrementally(false); }

// Reads one block per call, in the order 0, 1, 2, 3, 0 and so on, and only while the system runs
// on that fuel (state 3 for petrol, 5 for gas).
bool TModuleTrel::RotateMap(bool Petrol) {
  constexpr int kOnPetrol = 3, kOnGas = 5;
  std::uint8_t& block = Petrol ? FRotatePetrolMapIdx : FRotateGasMapIdx;
  // An out-of-range index is brought back to block 0.
  if (block > MAP_BLOCK_3) block = MAP_BLOCK_0;
  // While the system runs on the other fuel, nothing is read, the index does not move, and the
  // call counts as a success.
  if (FDevState.Var(tvRealSystemState).IntValue() != (Petrol ? kOnPetrol : kOnGas)) return true;
  // After a failure the index stays, so the same block is tried on the next call.
  if (!MapBlock(Petrol, block, false)) return false;
  const std::int32_t last =
      FDevState.Var(Petrol ? tvRealLastPetrolMapPointIdx : tvRealLastGasMapPointIdx).IntValue();
  const auto first = static_cast<std::int32_t>(kMapBlockPoints * block);
  // Checks whether this block holds the last filled point: last 47 lies in block 2 (40 < 47 ≤ 60),
  // so the UI index becomes 47.
  if (first < last && last <= first + static_cast<std::int32_t>(kMapBlockPoints))
    FUIState.UIVar(Petrol ? tuLocalLastPetrolMapPointIdx : tuLocalLastGasMapPointIdx)
        .SetIntValue(last);
  block = static_cast<std::uint8_t>((block + 1) % 4);
  return true;
}

bool TModuleTrel::GetRotateMapPetrol() { return RotateMap(true); }
bool TModuleTrel::GetRotateMapGas() { return RotateMap(false); }

// Runs Step for First to Last in order and stops at the first failure. Returns true only when
// every step succeeded, or when First is above Last.
bool TModuleTrel::EveryBlock(std::string_view Table, std::uint8_t First, std::uint8_t Last,
                             bool Write, const std::function<bool(std::uint8_t)>& Step) {
  std::string sent;
  for (std::uint8_t b = First; b <= Last; ++b) {
    if (Step(b)) {
      // Collects the numbers of the blocks done, for example "0, 1".
      sent += (sent.empty() ? "" : ", ") + std::to_string(b);
      continue;
    }
    // The ECU now holds some blocks of the new table and the rest of the
    // old one: the fitter must know which.
    if (Write && !sent.empty())
      RegisterSessionError(FormatPlain("%s %s: blocks %s written, block %d not written",
                                       SessionTag(), Table, sent, b));
    return false;
  }
  return true;
}

bool TModuleTrel::WriteMapPetrol() {
  if (EveryBlock("WriteMapPetrol", MAP_BLOCK_0, MAP_BLOCK_3, true,
                 [this](std::uint8_t b) { return WriteMapPetrolBlock(b); }))
    return true;
  // The next read takes the whole map from the ECU, not only new points.
  FReadAllPetrolMapBlocks = true;
  return false;
}

bool TModuleTrel::TestWriteMapGas() {
  if (EveryBlock("TestWriteMapGas", MAP_BLOCK_0, MAP_BLOCK_3, true,
                 [this](std::uint8_t b) { return TestWriteMapGasBlock(b); }))
    return true;
  // As for the petrol map, the next read takes the whole gas map.
  FReadAllGasMapBlocks = true;
  return false;
}

// ---- RPM maps ----------------------------------------------------------------

bool TModuleTrel::RpmMapBlock(bool Petrol, std::uint8_t Block, bool Write) {
  // Each block is a separate map variable, indexed from the tables below by Block.
  if (Block > RPM_MAP_BLOCK_6000) return false;
  static constexpr TTrelStateVar kPetrolMaps[] = {tvMapPetrolPoint2000, tvMapPetrolPoint3000,
                                                  tvMapPetrolPoint4000, tvMapPetrolPoint5000,
                                                  tvMapPetrolPoint6000};
  static constexpr TTrelStateVar kGasMaps[] = {tvMapGasPoint2000, tvMapGasPoint3000,
                                               tvMapGasPoint4000, tvMapGasPoint5000,
                                               tvMapGasPoint6000};
  const TTrelStateVar map = Petrol ? kPetrolMaps[Block] : kGasMaps[Block];
  const TBlockLayout& layout =
      Petrol ? kTrelRpmMapPetrolLayouts[Block] : kTrelRpmMapGasLayouts[Block];
  // The section and the filled-points count follow the block by enum offset, so those enumerators
  // must be consecutive in block order.
  const auto section =
      static_cast<TSectionName>((Petrol ? snAppMapPetrol2000 : snAppMapGas2000) + Block);
  const std::uint8_t read = Petrol ? cmdTrelReadRpmMapPetrolBlock : cmdTrelGetRpmMapGasBlock;
  const std::uint8_t write =
      Petrol ? cmdTrelWriteRpmMapPetrolBlock : cmdTrelTestWriteRpmMapGasBlock;
  const auto filled = static_cast<TTrelStateVar>(
      (Petrol ? tvRealPetrolMapPointsCount2000 : tvRealGasMapPointsCount2000) + Block);
  TCommandSession session =
      TableBlockSession(Petrol ? "Decode_ReadRpmMapPetrol" : "Decode_GetRpmMapGas",
                        Write ? write : read, Block, layout, kRpmMapBlockMinimum, {section});
  session.Decode = [this, &layout, map, filled](TAnswerDecoder& Reader) {
    DecodeBlock(Reader, layout, FDevState.Vars(), Release());
    // Each RPM block is its own map, so staging starts at point 0 and uses the block's own filled
    // count.
    StageMapPoints(Reader, map, 0, kRpmMapBlockPoints, FDevState.Var(filled).IntValue());
    return true;
  };
  // As with map blocks, a write sends the non-empty point count as its trailer byte.
  if (Write)
    session = TableWriteSession(write, Block, layout, std::move(session), [this, map] {
      return FilledMapPoints(map, 0, kRpmMapBlockPoints);
    });
  return RunSession(session);
}

bool TModuleTrel::ReadRpmMapPetrolBlock(std::uint8_t Block) {
  return RpmMapBlock(true, Block, false);
}
bool TModuleTrel::WriteRpmMapPetrolBlock(std::uint8_t Block) {
  return RpmMapBlock(true, Block, true);
}
bool TModuleTrel::GetRpmMapGasBlock(std::uint8_t Block) { return RpmMapBlock(false, Block, false); }
bool TModuleTrel::TestWriteRpmMapGasBlock(std::uint8_t Block) {
  return RpmMapBlock(false, Block, true);
}

bool TModuleTrel::EveryRpmBlock(bool (TModuleTrel::*Step)(std::uint8_t)) {
  // Whether the steps write is told by which member function is passed. Only the two write members
  // make EveryBlock report a partial write.
  const bool write =
      Step == &TModuleTrel::WriteRpmMapPetrolBlock || Step == &TModuleTrel::TestWriteRpmMapGasBlock;
  return EveryBlock("RpmMap", RPM_MAP_BLOCK_2000, RPM_MAP_BLOCK_6000, write,
                    [this, Step](std::uint8_t b) { return (this->*Step)(b); });
}

bool TModuleTrel::ReadRpmMapPetrol() { return EveryRpmBlock(&TModuleTrel::ReadRpmMapPetrolBlock); }
bool TModuleTrel::WriteRpmMapPetrol() {
  return EveryRpmBlock(&TModuleTrel::WriteRpmMapPetrolBlock);
}
bool TModuleTrel::GetRpmMapGas() { return EveryRpmBlock(&TModuleTrel::GetRpmMapGasBlock); }
bool TModuleTrel::TestWriteRpmMapGas() {
  return EveryRpmBlock(&TModuleTrel::TestWriteRpmMapGasBlock);
}

// ---- Linear corrections ------------------------------------------------------

bool TModuleTrel::CorrectionBlock(std::uint8_t Block, bool Write) {
  // Block codes run from Psys to Tred, and kCorrectionSections is indexed by them.
  if (Block > CORRECTION_BLOCK_Tred) return false;
  // The reducer-temperature block came with release C.
  if (Block == CORRECTION_BLOCK_Tred && !CheckMinReleaseVersion("C")) return false;
  const TBlockLayout& layout = kTrelCorrectionLayouts[Block];
  const std::uint8_t command = Write ? cmdTrelWriteCorrectionBlock : cmdTrelReadCorrectionBlock;
  TCommandSession session = TableBlockSession("Decode_ReadCorrection", command, Block, layout,
                                              kCorrectionMinimum, {kCorrectionSections[Block]});
  // Correction writes send no trailer byte.
  if (Write) session = TableWriteSession(command, Block, layout, std::move(session), nullptr);
  return RunSession(session);
}

bool TModuleTrel::ReadCorrectionBlock(std::uint8_t Block) { return CorrectionBlock(Block, false); }
bool TModuleTrel::WriteCorrectionBlock(std::uint8_t Block) { return CorrectionBlock(Block, true); }

bool TModuleTrel::EveryCorrectionBlock(bool Write) {
  // Before release C the sequence ends at Pcol, so Tred is never requested.
  const std::uint8_t last =
      CheckMinReleaseVersion("C") ? CORRECTION_BLOCK_Tred : CORRECTION_BLOCK_Pcol;
  return EveryBlock(Write ? "WriteCorrections" : "ReadCorrections", CORRECTION_BLOCK_Psys, last,
                    Write, [this, Write](std::uint8_t b) { return CorrectionBlock(b, Write); });
}

bool TModuleTrel::ReadCorrections() { return EveryCorrectionBlock(false); }
bool TModuleTrel::WriteCorrections() { return EveryCorrectionBlock(true); }

// ---- Corrections map -----------------------------------------------------------

bool TModuleTrel::MapCorrsRanges(bool Write) {
  // The corrections map exists from release B on.
  if (!CheckMinReleaseVersion("B")) return false;
  const TBlockLayout& bank1 = kTrelMapCorrsRangesB1Layout;
  const std::uint8_t command = Write ? cmdTrelWriteMapCorrsRanges : cmdTrelReadMapCorrsRanges;
  // Both the read and the write session are built on bank 1's layout; the Decode below also takes
  // bank 2's values from the same answer.
  TCommandSession session = BlockSession("Decode_ReadMapCorrsRanges", command, bank1,
                                         kMapCorrsRangesMinimum, {snAppMapCorrsRanges});
  // The ECU keeps one set of ranges; both banks show it, with the steps of
  // this firmware's variant and the breakpoints in axis units.
  session.Decode = [this](TAnswerDecoder& Reader) {
    // Bank 1 then bank 2: the order in which their values follow each other in the answer.
    DecodeBlock(Reader, kTrelMapCorrsRangesB1Layout, FDevState.Vars(), Release());
    DecodeBlock(Reader, kTrelMapCorrsRangesB2Layout, FDevState.Vars(), Release());
    // Once the answer's bytes are in (the decoder only stages them).
    Reader.Apply([this] {
      for (const int bank : {1, 2}) {
        TMapCorrs corrs(FDevState, bank);
        FDevState
            .Var(bank == 1 ? tvConfigMapCorrsBank1MapCorrsVariant
                           : tvConfigMapCorrsBank2MapCorrsVariant)
            .SetIntValue(DetectMapCorrsVariant());
        // The steps of the detected variant come first, and the local axis values are worked out
        // from them.
        corrs.UpdateRangeSteps();
        corrs.UpdateLocalValues();
      }
    });
    return true;
  };
  if (Write) {
    // What the fitter edited are the breakpoints in axis units. One whose
    // steps do not fit their byte would go out as its low byte (26 ms as
    // 260 steps: 0.4 ms) and leave the ECU a falling axis: nothing is sent.
    if (const TVariable* beyond = TMapCorrs(FUIState, 1).OverflowingBreakpoint()) {
      RegisterSessionError(FormatPlain("%s WriteMapCorrsRanges: %s = %s does not fit its axis",
                                       SessionTag(), beyond->Name(),
                                       FloatToText(beyond->DoubleValue())));
      return false;
    }
    // Both banks' raw steps are computed from the edited breakpoints before the request encodes
    // them.
    for (const int bank : {1, 2}) TMapCorrs(FUIState, bank).UpdateRawValues();
    // Only bank 1's layout goes into the request.
    session = WriteBlockSession(command, bank1, std::move(session), {snAppMapCorrsRanges});
  }
  return RunSession(session);
}

// Sets the limit in the user-interface state and clamps the 25 cells of adaptation table B1 to
// ±NewValue. Example with NewValue 10: 12 becomes 10, -11 becomes -10, and 10.0005 stays, since
// only the upper bound has a tolerance.
bool TModuleTrel::UpdateMosaMaxCorr(int NewValue) {
  FUIState.Var(tvMapAdaptMaxCorr).SetIntValue(NewValue);
  // With an incompatible module only the UI value changes, and nothing is written.
  if (!ModuleCompatible()) return true;
  bool changed = false;
  for (std::size_t i = 0; i < 25; ++i) {
    TVariable& cell = FUIState.Var(tvAdaptCorrsB1, i);
    const double value = cell.DoubleValue();
    std::optional<int> held;
    if (value > NewValue + 0.001)
      held = NewValue;
    else if (value < -NewValue)
      held = -NewValue;
    if (!held) continue;
    cell.SetIntValue(*held);
    changed = true;
  }
  // The map calibration section is written even when no cell changed; the adaptation table is
  // written only when one did.
  if (!WriteCalibrationParams({snAppCalibrMap})) return false;
  return !changed || WriteAdaptCorrsB1();
}

bool TModuleTrel::ReadMapCorrsRanges() { return MapCorrsRanges(false); }
bool TModuleTrel::WriteMapCorrsRanges() { return MapCorrsRanges(true); }

bool TModuleTrel::MapCorrsValuesBlock(int Bank, std::uint8_t Block, bool Write) {
  // Each bank has two blocks, and the table exists from release B on.
  if (Block > CORRS_MAP_BLOCK_1 || !CheckMinReleaseVersion("B")) return false;
  const bool first = Bank == 1;
  const TBlockLayout& layout =
      first ? kTrelMapCorrsValuesB1Layouts[Block] : kTrelMapCorrsValuesB2Layouts[Block];
  const std::uint8_t read =
      first ? cmdTrelReadMapCorrsValuesB1Block : cmdTrelReadMapCorrsValuesB2Block;
  const std::uint8_t write =
      first ? cmdTrelWriteMapCorrsValuesB1Block : cmdTrelWriteMapCorrsValuesB2Block;
  TCommandSession session =
      TableBlockSession(first ? "Decode_ReadMapCorrsValuesB1" : "Decode_ReadMapCorrsValuesB2",
                        Write ? write : read, Block, layout, kMapCorrsValuesMinimum,
                        {first ? snAppMapCorrsValuesB1 : snAppMapCorrsValuesB2});
  if (Write) session = TableWriteSession(write, Block, layout, std::move(session), nullptr);
  return RunSession(session);
}

bool TModuleTrel::EveryMapCorrsValuesBlock(int Bank, bool Write) {
  return EveryBlock(
      Bank == 1 ? "MapCorrsValuesB1" : "MapCorrsValuesB2", CORRS_MAP_BLOCK_0, CORRS_MAP_BLOCK_1,
      Write, [this, Bank, Write](std::uint8_t b) { return MapCorrsValuesBlock(Bank, b, Write); });
}

bool TModuleTrel::ReadMapCorrsValuesB1() { return EveryMapCorrsValuesBlock(1, false); }
bool TModuleTrel::WriteMapCorrsValuesB1() { return EveryMapCorrsValuesBlock(1, true); }
bool TModuleTrel::ReadMapCorrsValuesB2() { return EveryMapCorrsValuesBlock(2, false); }
bool TModuleTrel::WriteMapCorrsValuesB2() { return EveryMapCorrsValuesBlock(2, true); }

// ---- Adaptation tables -----------------------------------------------------------

bool TModuleTrel::Table25(const TBlockLayout& Layout, std::string Name, std::uint8_t Read,
                          std::optional<std::uint8_t> Write, TSectionName Section) {
  // A write puts the write command in the session, and its answer is decoded like a read's.
  TCommandSession session =
      BlockSession(std::move(Name), Write ? *Write : Read, Layout, kTable25Minimum, {Section});
  if (Write) session = WriteBlockSession(*Write, Layout, std::move(session), {Section});
  return RunSession(session);
}

bool TModuleTrel::ReadAdaptCorrsB1() {
  return Table25(kTrelAdaptCorrsB1Layout, "Decode_ReadAdaptCorrsB1", cmdTrelReadAdaptCorrsB1,
                 std::nullopt, snAppAdaptCorrsB1);
}
bool TModuleTrel::WriteAdaptCorrsB1() {
  return Table25(kTrelAdaptCorrsB1Layout, "Decode_ReadAdaptCorrsB1", cmdTrelReadAdaptCorrsB1,
                 cmdTrelWriteAdaptCorrsB1, snAppAdaptCorrsB1);
}

// The OBD adaptation tables came with release C.
bool TModuleTrel::ReadOBDAdaptTableB1() {
  // With &&, before release C no session runs and the call returns false.
  return CheckMinReleaseVersion("C") &&
         Table25(kTrelOBDAdaptTableB1Layout, "Decode_ReadOBDAdaptTableB1",
                 cmdTrelReadOBDAdaptTableB1, std::nullopt, snAppOBDAdaptTableB1);
}
bool TModuleTrel::ReadOBDAdaptTableB2() {
  return CheckMinReleaseVersion("C") &&
         Table25(kTrelOBDAdaptTableB2Layout, "Decode_ReadOBDAdaptTableB2",
                 cmdTrelReadOBDAdaptTableB2, std::nullopt, snAppOBDAdaptTableB2);
}
bool TModuleTrel::WriteOBDAdaptTableB1() {
  return CheckMinReleaseVersion("C") &&
         Table25(kTrelOBDAdaptTableB1Layout, "Decode_ReadOBDAdaptTableB1",
                 cmdTrelReadOBDAdaptTableB1, cmdTrelWriteOBDAdaptTableB1, snAppOBDAdaptTableB1);
}
bool TModuleTrel::WriteOBDAdaptTableB2() {
  return CheckMinReleaseVersion("C") &&
         Table25(kTrelOBDAdaptTableB2Layout, "Decode_ReadOBDAdaptTableB2",
                 cmdTrelReadOBDAdaptTableB2, cmdTrelWriteOBDAdaptTableB2, snAppOBDAdaptTableB2);
}

}  // namespace trel
