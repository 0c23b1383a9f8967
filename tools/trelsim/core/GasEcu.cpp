/*
 * Simulates the gas ECU behind the serial link: a byte store filled from the factory tables, an
 * engine model, a bootloader, automatic procedures and optional OBD and analog units. Handle
 * routes each request by preamble and mode. Bootloader outcomes change baud, delay, firmware or
 * mode. Application requests go first to the carried units, then to the command table, whose reads
 * and writes use the store. Writes and most actions stamp the PC of the last readings request into
 * the change history. RefreshReadings rebuilds the readings block from the engine, the store,
 * pinned values and FRaisedFlags, a set of pointers into ChangeFlags() that a read of the serving
 * store empties.
 */
#include "core/GasEcu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/Factory.h"

namespace trel::sim {

namespace {

// Config offset of the tank-level input type: the program always writes 1
// there, the ECU keeps what its hardware has.
constexpr uint16_t TankLevelInputTypeOffset = 120;
// How long the RGB panel shows an LED test.
constexpr double kPanelTestSeconds = 3;

// Stores whose change raises a flag cleared by another store's read.
struct TFlagAlias {
  // StoreCode is the store that changed; FlagStore is the store whose code appears as ClearedBy in
  // the flags that change raises.
  uint8_t StoreCode, FlagStore;
};
// RaiseFlagFor uses these, so a poke of RpmMapPetrol raises the flags that a read of MapPetrol
// clears.
constexpr TFlagAlias FlagAliases[] = {
    {code::RpmMapPetrol, code::MapPetrol}, {code::RpmMapGas, code::MapGas},
    {code::Freeze, code::Eeprom},          {code::ObdB2, code::ObdB1},
    {code::RgbPanel, code::Config},  // read with the configuration
};

// Bootloader version shipped with each generation of firmware.
TBootloader BootloaderFor(TRelease release) {
  // Releases are ordered as characters: 'C' gets 7.3, 'D' and 'E' get 8.2, and 'F' and later get
  // 9.6.
  if (release < 'D') return TBootloader(7, 3);
  if (release < 'F') return TBootloader(8, 2);
  return TBootloader(9, 6);
}
}  // namespace

TGasEcu::TGasEcu(TRelease release, uint64_t seed)
    : FRelease(release),
      FEngine(seed),
      FBootloader(BootloaderFor(release)),
      FProcedures(FStore, FEngine, [this](std::string_view flag) { RaiseFlag(flag); }) {
  // The factory load needs the bootloader versions, so FBootloader must be set up before it. The
  // refresh that follows makes the first readings match the engine.
  TFactory(FStore, FRelease, FBootloader.MainVersion(), FBootloader.ReleaseVersion()).Load();
  RefreshReadings();
}

// ---------------------------------------------------------------- requests

std::optional<std::vector<uint8_t>> TGasEcu::Handle(const TRequest& request) {
  // nullopt means no answer at all; frames addressed to an adapter are left alone.
  if (request.Foreign) return std::nullopt;
  // Boot requests are heard only in bootloader mode. A new image is installed before
  // StartApplication switches mode, so the started application already reports the image's
  // versions.
  if (request.Preamble() == PreambleBootRequest) {
    if (FMode != TMode::Bootloader) return std::nullopt;
    auto outcome = FBootloader.Handle(request, FStore.Block(code::Info));
    if (outcome.NewBaud) FBaudChange = outcome.NewBaud;
    if (outcome.ReturnTo9600Allowed) FReturnTo9600Allowed = *outcome.ReturnTo9600Allowed;
    if (outcome.DelayMs) FAnswerDelayMs = outcome.DelayMs;
    if (outcome.NewFirmware) InstallFirmware(*outcome.NewFirmware);
    if (outcome.StartApplication) SetMode(TMode::Application);
    return outcome.Answer;
  }
  // The OBD client and the analog unit are tried before the command table, so while carried they
  // take their commands even if the table also lists them.
  if (request.Preamble() != PreambleAppRequest || FMode != TMode::Application) return std::nullopt;
  if (FObd && TObdClient::Carries(request.Command())) return FObd->Handle(request);
  if (FAio && TAioUnit::Carries(request.Command())) return FAio->Handle(request);
  const TCommandInfo* info = FindCommand(request.Command());
  // A command newer than the running release answers as unknown, like one that does not exist.
  if (!info || FRelease < info->MinRelease)
    return Refuse(request.Command(), TRefusal::UnknownCommand);
  // A RequestLength of 0 lets any length through; otherwise the whole frame must have exactly that
  // length.
  if (info->RequestLength && request.Bytes.size() != info->RequestLength)
    return Refuse(info->Code, TRefusal::BadLength);
  return HandleCommand(*info, request);
}

TGasEcu::TBytes TGasEcu::Answer(uint8_t command, const TBytes& data) const {
  return BuildAnswer(PreambleAppAnswer, command, data);
}

TGasEcu::TBytes TGasEcu::Refuse(uint8_t command, TRefusal why) const {
  return BuildErrorFrame(PreambleAppAnswer, command, static_cast<uint8_t>(why));
}

TGasEcu::TBytes TGasEcu::HandleCommand(const TCommandInfo& info, const TRequest& request) {
  switch (info.Kind) {
    case TCommandKind::Test:
    case TCommandKind::Info:
      return StoredAnswer(info.Code, info.StoreCode, std::nullopt);
    case TCommandKind::GoToBootloader: {
      // The confirmation is built before the mode switch and still goes out with the application
      // preamble.
      auto answer = Answer(info.Code, {ConfirmByte});
      SetMode(TMode::Bootloader);
      FBootloader.EnterFromApplication();
      return answer;
    }
    case TCommandKind::Action:
      return HandleAction(request);
    case TCommandKind::Readings: {
      auto data = request.Data();
      // Both values are big-endian: data bytes 00 00 01 02 give identity 0x102. RecordChange uses
      // them as the author of later changes.
      FPcIdentity = (uint32_t(data[0]) << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
      FPcTime = (uint32_t(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
      RefreshReadings();
      return StoredAnswer(info.Code, code::Readings, std::nullopt);
    }
    case TCommandKind::Read:
      return HandleRead(info, request);
    case TCommandKind::Write:
      return HandleWrite(info, request);
    case TCommandKind::ChangeBaud: {
      const unsigned baud = BaudFromCode(request.Data()[0]);
      // Code 0 means an unknown speed code. A valid change is only stored here, for TakeBaudChange
      // to hand over.
      if (baud == 0) return Refuse(info.Code, TRefusal::BadParameter);
      FBaudChange = baud;
      return Answer(info.Code, {ConfirmByte});
    }
  }
  // Reached only by a kind the switch above does not cover.
  return Refuse(info.Code, TRefusal::UnknownCommand);
}

TGasEcu::TBytes TGasEcu::StoredAnswer(uint8_t command, uint8_t storeCode,
                                      std::optional<uint8_t> block) {
  // The length comes from the read command for the store, trimmed to the release, so a write is
  // answered with the block exactly as a read returns it. The store code must have a command in
  // the table.
  const TCommandInfo* read = FindCommand(storeCode);
  const auto& data = FStore.Block(storeCode, block.value_or(0));
  const uint16_t length = LengthForRelease(read->Answer, FRelease);
  TBytes out;
  if (block) out.push_back(*block);
  out.insert(out.end(), data.begin(), data.begin() + length);
  return Answer(command, out);
}

TGasEcu::TBytes TGasEcu::HandleRead(const TCommandInfo& info, const TRequest& request) {
  std::optional<uint8_t> block;
  if (info.Blocks) {
    // The first data byte selects the block; it must be within the command's block count and exist
    // in this release.
    block = request.Data()[0];
    if (*block >= info.Blocks || !BlockAvailable(info.StoreCode, *block, FRelease))
      return Refuse(info.Code, TRefusal::BadParameter);
  }
  // The injector test block mirrors readings and progress, so it is refreshed before it is served.
  if (info.StoreCode == code::GasInjTest) RefreshReadings();
  auto answer = StoredAnswer(info.Code, info.StoreCode, block);
  // Flags this store serves are dropped only after the answer is built; the next RefreshReadings
  // clears their bits.
  ClearFlagsServedBy(info.StoreCode);
  return answer;
}

TGasEcu::TBytes TGasEcu::HandleWrite(const TCommandInfo& info, const TRequest& request) {
  auto data = request.Data();
  std::optional<uint8_t> block;
  if (info.Blocks) {
    block = data[0];
    if (*block >= info.Blocks || !BlockAvailable(info.StoreCode, *block, FRelease))
      return Refuse(info.Code, TRefusal::BadParameter);
    data = data.subspan(1);
  }
  if (info.StoreCode == code::Eeprom) {
    StoreEepromWrite(data);
  } else {
    auto& stored = FStore.Block(info.StoreCode, block.value_or(0));
    // At most the release's length is written. Surplus data is ignored, and short data leaves the
    // rest of the block as it was.
    const size_t length = std::min<size_t>(data.size(), LengthForRelease(info.Answer, FRelease));
    for (size_t i = 0; i < length; ++i) {
      // The tank-level input type byte keeps the ECU's own value whatever the program sends.
      if (info.StoreCode == code::Config && i == TankLevelInputTypeOffset) continue;
      stored[i] = data[i];
    }
  }
  RecordChange();
  // The answer is read back from the store, so it shows the skipped byte as the ECU holds it.
  auto answer = StoredAnswer(info.Code, info.StoreCode, block);
  ClearFlagsServedBy(info.StoreCode);
  return answer;
}

// The write carries one byte per record (action in the low four bits,
// recording switch in bit 4); counters and times stay as the ECU has them.
void TGasEcu::StoreEepromWrite(std::span<const uint8_t> data) {
  auto& eeprom = FStore.Block(code::Eeprom);
  const uint16_t length = LengthForRelease(FindCommand(code::Eeprom)->Answer, FRelease);
  for (size_t i = 0; i < EepromRecords && i < data.size(); ++i) {
    const size_t at = EepromRecordOffset(static_cast<int>(i));
    // A record needs both of its bytes within the release's length.
    if (at + 1 >= length) continue;  // this release has no such record
    // Action is taken from bits 0-1 and the recording switch from bit 4. For data 0x12, recording
    // is 1 and action is 2, so the record's low three bits become 101 and bits 3-7 are kept.
    const uint8_t recording = (data[i] >> 4) & 1;
    const uint8_t action = data[i] & 3;
    eeprom[at] = static_cast<uint8_t>((eeprom[at] & 0xF8) | recording | action << 1);
  }
}

// The author of a change: the PC of the latest readings request. The first
// PC is kept for ever, the latest five in a ring.
void TGasEcu::RecordChange() {
  // Before any readings request both values are zero and nothing is stamped.
  if (FPcIdentity == 0 && FPcTime == 0) return;
  auto pair = [&](uint16_t at) {
    return std::pair(FStore.Get(code::Changes, 0, at, 4), FStore.Get(code::Changes, 0, at + 4, 4));
  };
  const std::pair stamp(FPcIdentity, FPcTime);
  // The first slot is written only while it is still zero, so the first PC ever seen stays there.
  if (pair(0) == std::pair(0u, 0u)) {
    FStore.Set(code::Changes, 0, 0, 4, FPcIdentity);
    FStore.Set(code::Changes, 0, 4, 4, FPcTime);
  }
  uint8_t index = static_cast<uint8_t>(FStore.Get(code::Changes, 0, HistoryIndex, 1));
  // The index names the latest ring slot; a value out of range restarts the ring at 0.
  if (index >= HistoryCount) index = 0;
  const auto latest = pair(HistoryPairs + index * 8);
  // Several changes under one readings request leave a single ring entry.
  if (latest == stamp) return;
  // An empty latest slot is filled in place; otherwise the next slot is used, wrapping from the
  // last slot back to 0.
  if (latest != std::pair(0u, 0u)) index = (index + 1) % HistoryCount;
  FStore.Set(code::Changes, 0, HistoryPairs + index * 8, 4, FPcIdentity);
  FStore.Set(code::Changes, 0, HistoryPairs + index * 8 + 4, 4, FPcTime);
  FStore.Set(code::Changes, 0, HistoryIndex, 1, index);
}

// ---------------------------------------------------------------- actions

TGasEcu::TBytes TGasEcu::HandleAction(const TRequest& request) {
  constexpr uint8_t command = 0x04;
  // Fewer than 5 bytes means no action code in the frame.
  if (request.Bytes.size() < 5) return Refuse(command, TRefusal::BadLength);
  const uint8_t code = request.Data()[0];
  const TActionInfo* action = FindAction(code);
  if (!action || FRelease < action->MinRelease) return Refuse(command, TRefusal::BadParameter);
  // The frame must be exactly 5 bytes plus the action's parameter count.
  if (request.Bytes.size() != 5u + action->RequestData) return Refuse(command, TRefusal::BadLength);
  const auto params = request.Data().subspan(1);
  // The effect comes first, so answers such as Unlock and Markers report the state after the
  // action.
  ActionEffect(code, params);
  TBytes data{code};
  const TBytes extra = ActionData(code, params);
  data.insert(data.end(), extra.begin(), extra.end());
  return Answer(command, data);
}

TGasEcu::TBytes TGasEcu::ActionData(uint8_t code, std::span<const uint8_t> /*params*/) {
  switch (FindAction(code)->Answer) {
    case TActionAnswer::Acknowledge:
    case TActionAnswer::Lock:
      return {};
    case TActionAnswer::Confirm:
      return {ConfirmByte};
    case TActionAnswer::Unlock:
      // 1 means still locked, for example after an unlock with the wrong code.
      return {static_cast<uint8_t>(FLocked ? 1 : 0)};
    case TActionAnswer::Markers:
      return {FSoftwareMarkers};
    case TActionAnswer::TestState: {
      // Three bytes the program ignores, the global result (bit 7: normal
      // mode, bit 3: test mode active), status, CAN errors, line results.
      const uint8_t global = FTestMode ? 0x0B : 0x80;
      // In test mode the answer carries global 0x0B and status 2; otherwise 0x80 and 0.
      return {0, 0, 0, global, static_cast<uint8_t>(FTestMode ? 2 : 0), 0, 1, 1, 1, 1};
    }
    case TActionAnswer::TestMode:
      return {0};
    case TActionAnswer::RelayMask:
      return {FRelayMask};
    case TActionAnswer::RawRpm: {
      // Big-endian: 850 rpm gives 0x03 0x52.
      const auto rpm = static_cast<uint16_t>(std::lround(FEngine.Rpm()));
      return {static_cast<uint8_t>(rpm >> 8), static_cast<uint8_t>(rpm)};
    }
    case TActionAnswer::PanelInfo:
      // Value, version 1.3 r2, helper, trims, CRC errors, requests, break time.
      return {1, 1, 3, 2, 0, 0x5A, 0x5A, 0, 17, 0x00, 0x32};
  }
  return {};
}

void TGasEcu::ActionEffect(uint8_t code, std::span<const uint8_t> params) {
  auto zero = [&](uint8_t store, uint8_t blocks) {
    for (uint8_t b = 0; b < blocks; ++b) {
      auto& block = FStore.Block(store, b);
      std::fill(block.begin(), block.end(), 0);
    }
  };
  // The first two parameters, big-endian.
  auto word = [&] { return static_cast<uint16_t>(params[0] << 8 | params[1]); };
  // An action the procedures take ends here, so neither the switch below nor the change stamp
  // applies to it.
  if (FProcedures.Action(code, params, GasInjTestRunning())) return;
  switch (code) {
    case 21:
      // The gas injectors are tested with the engine on petrol; not while
      // an automatic procedure runs.
      if (FProcedures.WorkType() == work::Normal) StartGasInjTest(params[0]);
      break;
    case 22:
      StopGasInjTest();
      break;
    case 7:
      FEngine.RequestGas(false);
      break;
    case 9:
      FEngine.RequestGas(true);
      break;
    case 8:
    case 10:
      FEngine.RequestPetrol();
      break;
    case 11:
      zero(code::MapPetrol, 4);
      RaiseFlag("RealPetrolMapWasAutoCleared");
      break;
    case 12:
      zero(code::MapGas, 4);
      RaiseFlag("RealGasMapWasAutoCleared");
      break;
    case 15:
      zero(code::RpmMapPetrol, 5);
      RaiseFlag("RealPetrolMapWasAutoCleared");
      break;
    case 16:
      zero(code::RpmMapGas, 5);
      RaiseFlag("RealGasMapWasAutoCleared");
      break;
    case 13:
      Diagnostics().ClearAll();
      RaiseFlag("RealErrorsStateChanged");
      break;
    case 14:
      // A factory reset reloads every store and raises every change flag, so the program sees
      // every table as changed.
      TFactory(FStore, FRelease, FBootloader.MainVersion(), FBootloader.ReleaseVersion()).Load();
      for (const auto& flag : ChangeFlags()) FRaisedFlags.insert(&flag);
      break;
    case 19:
      zero(code::Adapt, 1);
      RaiseFlag("RealMapAdaptationChanged");
      break;
    case 37:
      zero(code::ObdB1, 1);
      RaiseFlag("RealOBDadaptWasChanged");
      break;
    case 38:
      zero(code::ObdB2, 1);
      RaiseFlag("RealOBDadaptWasChanged");
      break;
    case 30:
      RaiseFlag("RealPsysCorrsWasAutoChanged");
      break;
    case 23:
      SetReading("RealEmulatorsOnOffMask", params[0]);
      break;
    case 24:
      SetReading("RealValvePin", params[0]);
      break;
    case 34:
      SetReading("RealTransistorEmulatorOnOffMask", params[0]);
      break;
    case 25:
      SetReading("RealNumOfEmergencyStarts", 0);
      break;
    case 26:
      SetReading("RealNumOfResets", 0);
      break;
    case 27:
      SetReading("RealHighestTempPCB", Hundredths(FEngine.PcbC()));
      break;
    case 28:
      FLocked = true;
      // Unlock (29) clears the lock only with this same word.
      FLockCode = word();
      break;
    case 29:
      if (word() == FLockCode) FLocked = false;
      break;
    case 32:
      FSoftwareMarkers = params[0];
      break;
    case 36:
      FStore.Set(code::Changes, 0, InspectionRatio, 1, params[0]);
      // The ratio is one byte; the distance is params[1..2], big-endian, in two bytes.
      FStore.Set(code::Changes, 0, InspectionDistance, 2, uint32_t(params[1] << 8 | params[2]));
      break;
    case 43:
      FTestMode = true;
      break;
    case 44:
      FTestMode = false;
      break;
    case 45:
      FRelayMask = params[0];
      break;
    case 50:
      FReturnTo9600Allowed = false;
      break;
    case 51:
      FReturnTo9600Allowed = true;
      break;
    case 54:
    case 55:
      // The panel lights its LEDs for a while and says so in its helper flags.
      FPanelTestLeft[code - 54] = kPanelTestSeconds;
      ShowPanelTests();
      break;
    case 52:
    case 53:
      // 52 clears the first set of eight counters and 53 the second.
      for (int c = 1; c <= 8; ++c)
        SetReading((code == 52 ? "RealDebugCounters1_" : "RealDebugCounters2_") + std::to_string(c),
                   0);
      break;
    default:
      break;
  }
  // Actions that change what the ECU stores leave the PC's stamp.
  static constexpr uint8_t changing[] = {11, 12, 13, 14, 15, 16, 19, 20, 25, 26,
                                         27, 28, 29, 30, 32, 36, 37, 38, 47};
  // Only the codes listed stamp the change history.
  if (std::find(std::begin(changing), std::end(changing), code) != std::end(changing))
    RecordChange();
}

void TGasEcu::StartGasInjTest(uint8_t cylinders) {
  // The petrol state is saved only when no test runs, so restarting a running test keeps the state
  // from before the first start.
  if (!GasInjTestRunning()) FPetrolForcedBeforeTest = FEngine.PetrolForced();
  // Each start, including a restart, runs the full length again.
  FGasInjTestLeft = FGasInjTestLength = FGasInjTestSeconds;
  FEngine.RequestPetrol();
  FStore.Set(code::GasInjTest, *FindField(GasInjTestFields(), "GasInjsTestASelectedCylindersMask"),
             cylinders);
  FStore.Set(code::GasInjTest, *FindField(GasInjTestFields(), "GasInjsTestFinished"), 0);
}

// The test ends early or on time; it gives the engine back to gas unless
// the fitter had asked for petrol.
void TGasEcu::StopGasInjTest() {
  if (!GasInjTestRunning()) return;
  // Gas is requested again only if petrol was not forced before the test.
  if (!FPetrolForcedBeforeTest) FEngine.RequestGas(false);
  FGasInjTestLeft = 0;
}

uint8_t TGasEcu::WorkType() const {
  // A running injector test overrides the procedures' work type.
  return GasInjTestRunning() ? work::GasInjTest : FProcedures.WorkType();
}

// ---------------------------------------------------------------- state

void TGasEcu::SetMode(TMode mode) {
  // A switch to the mode already set changes nothing and counts no reset.
  if (mode == FMode) return;
  FMode = mode;
  if (mode == TMode::Application) {
    // A restart of the application counts as a reset.
    const TField& resets = *FindField(ReadingsFields(), "RealNumOfResets");
    // The reset counter stops at 255.
    FStore.Set(code::Readings, resets,
               std::min<uint32_t>(255, FStore.Get(code::Readings, resets) + 1));
  }
}

// The delay is handed out once and then reads 0.
unsigned TGasEcu::TakeAnswerDelay() { return std::exchange(FAnswerDelayMs, 0u); }

// A new application image starts: it reports its own version, and one of
// another release brings that release's layouts with the settings it has
// after an update, the factory ones.
void TGasEcu::InstallFirmware(const TImageTag& tag) {
  // For the same release the store is kept and only the version fields change. For another
  // release, copies of the test and information blocks are taken before the factory load
  // overwrites them.
  if (tag.Release != FRelease) {
    const TByteStore::TBlock test = FStore.Block(code::Test);
    const TByteStore::TBlock info = FStore.Block(code::Info);
    FRelease = tag.Release;
    TFactory(FStore, FRelease, FBootloader.MainVersion(), FBootloader.ReleaseVersion()).Load();
    KeepUnit(test, info);
    RefreshReadings();
    // The new firmware starts its client afresh, if its release has one.
    if (FObd && !CarryObdClient()) FObd.reset();
    if (FAio && !CarryAio()) FAio.reset();
  }
  FStore.Set(code::Test, *FindField(TestFields(), "TestAppMainVersion"), tag.Version);
  FStore.Set(code::Info, *FindField(InfoFields(), "AppMainVersion"), tag.Version);
  FStore.Set(code::Info, *FindField(InfoFields(), "AppRevisionVersion"), tag.Revision);
}

// A new release brings its layouts and factory settings, but the unit is
// the same: its kind, the hardware, and what the bootloader keeps in its
// common flash area (the tester values, serial number and production date,
// service mode and no-petrol-add). The functions it runs itself are claimed
// again only as the new firmware starts them (CarryObdClient, CarryAio),
// never from the factory's table.
void TGasEcu::KeepUnit(const TByteStore::TBlock& test, const TByteStore::TBlock& info) {
  constexpr size_t TestApplicationType = 4;
  constexpr size_t InfoCommonFirst = 48, InfoCommonEnd = 65, InfoNoPetrolAdd = 69;
  // The supported-modules byte is written as 0; only a later Carry call sets module bits again.
  SetApplicationType(test[TestApplicationType], 0);
  auto& kept = FStore.Block(code::Info);
  // Information bytes 48 to 64 and byte 69 come from the old block.
  std::copy(info.begin() + InfoCommonFirst, info.begin() + InfoCommonEnd,
            kept.begin() + InfoCommonFirst);
  kept[InfoNoPetrolAdd] = info[InfoNoPetrolAdd];
}

std::optional<unsigned> TGasEcu::TakeBaudChange() {
  auto change = FBaudChange;
  // A baud change is handed out once.
  FBaudChange.reset();
  return change;
}

void TGasEcu::Advance(double seconds) {
  // The procedures advance inside the engine's steps through this callback.
  FEngine.Advance(seconds, EngineSettings(), [&](double dt) { FProcedures.Advance(dt); });
  if (FPanelTestLeft[0] > 0 || FPanelTestLeft[1] > 0) {
    // Counts stop at 0; the ShowPanelTests call that sees both at 0 clears the bits, and later
    // calls skip this block.
    for (double& left : FPanelTestLeft) left = std::max(0.0, left - seconds);
    ShowPanelTests();
  }
  if (GasInjTestRunning()) {
    // On the last step, Finished is set before the stop, so the refresh that follows shows 100 %
    // progress.
    if (FGasInjTestLeft > seconds) {
      FGasInjTestLeft -= seconds;
    } else {
      FStore.Set(code::GasInjTest, *FindField(GasInjTestFields(), "GasInjsTestFinished"), 1);
      StopGasInjTest();
    }
  }
}

// Bits 4 and 8 of the RGB helper flags: the bright and the dark test run.
void TGasEcu::ShowPanelTests() {
  const TField* helper = FindField(ReadingsFields(), "RealPanelRGBhelper1");
  if (!helper) return;
  // Only bits 0x04 and 0x08 are rebuilt; the other helper flags stay.
  uint32_t flags = FStore.Get(code::Readings, *helper) & ~0x0Cu;
  if (FPanelTestLeft[0] > 0) flags |= 0x04;
  if (FPanelTestLeft[1] > 0) flags |= 0x08;
  FStore.Set(code::Readings, *helper, flags);
}

TEngineSettings TGasEcu::EngineSettings() const {
  auto config = [&](std::string_view name) {
    return FStore.Get(code::Config, *FindField(ConfigurationFields(), name));
  };
  TEngineSettings s;
  // Stored as signed hundredths: raw 0xFFCE is -50, which is -0.5 °C.
  s.SwitchTempC = static_cast<int16_t>(config("ConfigSwitchingTemp")) / 100.0;
  s.SwitchRpm = config("ConfigSwitchingRpm");
  s.SwitchDelayS = config("ConfigSwitchingDelay");
  s.CylinderSwitchS = config("ConfigCylinderSwitchTime") / 1000.0;
  s.WorkingPressureBar = static_cast<int16_t>(config("ConfigWorkingPressure")) / 100.0;
  const uint32_t maxTime = config("ConfigMaxInjectionTime");
  // 0xFFFF stands for a 35 ms maximum.
  s.MaxInjectionMs = maxTime == 0xFFFF ? 35 : maxTime / TicksPerMs;
  s.Cylinders = static_cast<int>(config("ConfigCylindersCount"));
  for (int i = 0; i < 15; ++i) {
    const uint32_t tb = FStore.Get(code::Model, 0, 8 + 2 * i, 2);
    const uint32_t tg = FStore.Get(code::Model, 0, 38 + 2 * i, 2);
    // Up to 15 pairs of petrol and gas times, ending at the first pair with 0xFFFF in either half.
    if (tb == 0xFFFF || tg == 0xFFFF) break;
    s.Model.emplace_back(tb / TicksPerMs, tg / TicksPerMs);
  }
  return s;
}

const TByteStore::TBlock& TGasEcu::Readings() {
  RefreshReadings();
  return FStore.Block(code::Readings);
}

void TGasEcu::SetReading(std::string_view name, uint32_t raw) {
  const TField* field = FindField(ReadingsFields(), name);
  if (!field) throw std::logic_error("no reading " + std::string(name));
  FStore.Set(code::Readings, *field, raw);
}

void TGasEcu::RefreshReadings() {
  const TEngine& e = FEngine;
  for (int c = 1; c <= 8; ++c) {
    // The per-cylinder times sit at fixed offsets: petrol at 0..14, gas at 16..30.
    FStore.Set(code::Readings, 0, (c - 1) * 2, 2, Ticks(e.PetrolMs(c)));
    FStore.Set(code::Readings, 0, 16 + (c - 1) * 2, 2, Ticks(e.GasMs(c)));
  }
  const double tank = e.TankLevel();
  // The 0..1 level is scaled to 0..255: 0.5 gives lround(127.5) = 128.
  const auto tankRaw = static_cast<uint32_t>(std::lround(tank * 255));
  const double maxMs = EngineSettings().MaxInjectionMs;
  SetReading("RealRPM", static_cast<uint32_t>(std::lround(e.Rpm())));
  SetReading("RealAvgTb", Ticks(e.AvgPetrolMs()));
  SetReading("RealAvgTg", Ticks(e.AvgGasMs()));
  SetReading("RealPcol", Hundredths(e.PcolBar()));
  SetReading("RealPsys", Hundredths(e.PsysBar()));
  SetReading("RealPred", Hundredths(e.PredBar()));
  SetReading("RealTred", Hundredths(e.TredC()));
  SetReading("RealTgas", Hundredths(e.TgasC()));
  // Load is average injection time as a percentage of the maximum: 7 ms of 35 ms gives 20.
  SetReading("RealLoadTb", static_cast<uint32_t>(std::lround(100 * e.AvgPetrolMs() / maxMs)));
  SetReading("RealLoadTg", static_cast<uint32_t>(std::lround(100 * e.AvgGasMs() / maxMs)));
  SetReading("RealSupplyVoltage", Hundredths(e.SupplyV()));
  SetReading("RealTankLevel", tankRaw);
  // Level LEDs (bits 1..4) by tank level.
  uint32_t leds = 0;
  for (int i = 0; i < 4; ++i)
    if (tank > 0.1 + 0.2 * i) leds |= 2u << i;
  SetReading("RealPanelOutputs", leds);
  SetReading("RealSystemState", static_cast<uint32_t>(e.State()));
  SetReading("RealSystemWorkType", WorkType());
  SetReading("RealWorkTimeOnPetrol", static_cast<uint32_t>(e.SecondsOnPetrol()));
  SetReading("RealWorkTimeOnGas", static_cast<uint32_t>(e.SecondsOnGas()));
  FProcedures.Report();
  SetReading("RealTempPCB", Hundredths(e.PcbC()));
  const TField& highest = *FindField(ReadingsFields(), "RealHighestTempPCB");
  // The highest temperature only rises, and the comparison treats both values as signed.
  if (static_cast<int16_t>(Hundredths(e.PcbC())) >
      static_cast<int16_t>(FStore.Get(code::Readings, highest)))
    FStore.Set(code::Readings, highest, Hundredths(e.PcbC()));
  SetReading("RealEngineLoad", static_cast<uint32_t>(std::lround(e.LoadPercent())));
  // The interval is one revolution in ticks (60000 / rpm ms); below 50 rpm it reads 0xFFFF.
  SetReading("RealRpmInt", e.Rpm() > 50 ? Ticks(60000 / e.Rpm()) : 0xFFFF);
  SetReading("RealCalcSwitchTemp", Hundredths(EngineSettings().SwitchTempC));
  SetReading("RealPressureSensorInputValue",
             static_cast<uint32_t>(std::lround(500 + 1000 * e.PsysBar())));
  SetReading("RealTankLevelATD", tankRaw);
  uint32_t flags3 = FLocked ? 0x01 : 0;
  SetReading("RealSystemStateFlags3", flags3);

  RefreshCounts();
  auto& r = FStore.Block(code::Readings);
  // Every flag bit is cleared, then the raised ones are set again, so the block mirrors
  // FRaisedFlags exactly.
  for (const auto& flag : ChangeFlags()) r[flag.Offset] &= static_cast<uint8_t>(~flag.Mask);
  for (const TChangeFlag* flag : FRaisedFlags) r[flag->Offset] |= flag->Mask;
  // Pinned values override computed ones and are applied before the injector test block copies the
  // readings.
  for (const auto& [name, raw] : FPinned) SetReading(name, raw);
  RefreshGasInjTest();
}

// The gas-injector test block repeats the main readings before its own.
void TGasEcu::RefreshGasInjTest() {
  auto set = [&](std::string_view name, uint32_t raw) {
    FStore.Set(code::GasInjTest, *FindField(GasInjTestFields(), name), raw);
  };
  // Every test field with a reading of the same name takes that reading's value.
  for (const auto& f : GasInjTestFields())
    if (const TField* reading = FindField(ReadingsFields(), f.Name))
      set(f.Name, FStore.Get(code::Readings, *reading));
  const bool running = GasInjTestRunning();
  const double progress = running ? 1 - FGasInjTestLeft / FGasInjTestLength : 0;
  const bool finished =
      FStore.Get(code::GasInjTest, *FindField(GasInjTestFields(), "GasInjsTestFinished"));
  set("GasInjsTestState", running ? 1 : 0);
  set("GasInjTestProgress", static_cast<uint32_t>(running ? 100 * progress : finished ? 100 : 0));

  // The selected injectors are tested one after the other; each tested one
  // reports how many cycles it needed, which follows its flow unless the
  // results were given from outside.
  const auto& maskField = *FindField(GasInjTestFields(), "GasInjsTestASelectedCylindersMask");
  const uint32_t mask = FStore.Get(code::GasInjTest, maskField);
  std::vector<int> selected;
  for (int c = 1; c <= std::min(EngineSettings().Cylinders, 8); ++c)
    if (mask & (1u << (c - 1))) selected.push_back(c);
  const size_t count = selected.size();
  size_t tested = finished ? count : 0;
  // With three selected cylinders at progress 0.5, one is done and selected[1] is the active one.
  if (running) tested = std::min(count, static_cast<size_t>(progress * static_cast<double>(count)));
  const bool testing = running && tested < count;
  set("GasInjsTestActiveGasInj", testing ? static_cast<uint32_t>(selected[tested] - 1) : 0);
  auto cyclesAt = [](int c) { return static_cast<uint16_t>(GasInjTestCycles + 2 * (c - 1)); };
  // All counts are zeroed first, so untested and unselected cylinders read 0.
  for (int c = 1; c <= 8; ++c) FStore.Set(code::GasInjTest, 0, cyclesAt(c), 2, 0);
  const double average = FEngine.AvgPetrolMs();
  for (size_t i = 0; i < tested; ++i) {
    const int c = selected[i];
    const double flow = average > 0 ? FEngine.PetrolMs(c) / average : 1;
    const auto given = static_cast<size_t>(c - 1);
    // Values given from outside are indexed by cylinder. Otherwise the count is 200 times the
    // relative flow: a cylinder 10 % above average reads 220.
    const uint32_t cycles = given < FGasInjTestCycles.size()
                                ? FGasInjTestCycles[given]
                                : static_cast<uint32_t>(std::lround(200 * flow));
    FStore.Set(code::GasInjTest, 0, cyclesAt(c), 2, cycles);
  }
}

// Counters that follow from the stored tables.
void TGasEcu::RefreshCounts() {
  // A point is used when any of its four bytes is nonzero. In leading mode the points are counted
  // across all blocks up to the first unused one; otherwise the used points of one block are
  // counted.
  auto mapPoints = [&](uint8_t store, uint8_t blocks, uint8_t points, bool leading, uint8_t block) {
    uint32_t count = 0;
    for (uint8_t b = leading ? 0 : block; b < (leading ? blocks : block + 1); ++b) {
      const auto& data = FStore.Block(store, b);
      for (int i = 0; i < points; ++i) {
        const bool used = data[i * 4] || data[i * 4 + 1] || data[i * 4 + 2] || data[i * 4 + 3];
        if (!used && leading) return count;
        count += used;
      }
    }
    return count;
  };
  SetReading("RealLastPetrolMapPointIdx", mapPoints(code::MapPetrol, 4, 20, true, 0));
  SetReading("RealLastGasMapPointIdx", mapPoints(code::MapGas, 4, 20, true, 0));
  for (uint8_t b = 0; b < 5; ++b) {
    // The bands are named 2000 to 6000.
    const std::string band = std::to_string(2000 + 1000 * b);
    SetReading("RealPetrolMapPointsCount" + band, mapPoints(code::RpmMapPetrol, 5, 10, false, b));
    SetReading("RealGasMapPointsCount" + band, mapPoints(code::RpmMapGas, 5, 10, false, b));
  }
  const auto& eeprom = FStore.Block(code::Eeprom);
  uint32_t active = 0, stored = 0;
  // Active errors count set bits; stored records count those with a nonzero field in bits 3 to 6.
  for (uint16_t at : EepromActiveBytes) active += std::popcount(eeprom[at]);
  for (int i = 0; i < EepromRecords; ++i)
    stored += (eeprom[EepromRecordOffset(i)] >> 3 & 0x0F) != 0;
  SetReading("RealActualErrorsCount", active);
  SetReading("RealEepromErrorsCount", stored);
}

// ---------------------------------------------------------------- outside

bool TGasEcu::PinReading(std::string_view name, uint32_t raw) {
  // An unknown name is refused. A pinned value is written again at every refresh until it is
  // released.
  if (!FindField(ReadingsFields(), name)) return false;
  FPinned[std::string(name)] = raw;
  SetReading(name, raw);
  return true;
}

void TGasEcu::ReleaseReading(std::string_view name) {
  // "all" releases every pin. A released reading keeps its value until a refresh computes it
  // again.
  if (name == "all")
    FPinned.clear();
  else if (auto it = FPinned.find(name); it != FPinned.end())
    FPinned.erase(it);
}

bool TGasEcu::RaiseFlag(std::string_view name) {
  const TChangeFlag* flag = FindChangeFlag(name);
  if (!flag) return false;
  FRaisedFlags.insert(flag);
  return true;
}

bool TGasEcu::Poke(uint8_t storeCode, uint8_t block, uint16_t offset,
                   const std::vector<uint8_t>& bytes) {
  // Writes outside the block are refused whole; a successful poke raises the store's change flags.
  if (!FStore.Has(storeCode, block)) return false;
  auto& data = FStore.Block(storeCode, block);
  if (offset + bytes.size() > data.size()) return false;
  std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
  RaiseFlagFor(storeCode);
  return true;
}

void TGasEcu::RaiseFlagFor(uint8_t storeCode) {
  // An alias swaps in the store whose read serves the flags, for example RgbPanel to Config.
  for (const auto& alias : FlagAliases)
    if (alias.StoreCode == storeCode) storeCode = alias.FlagStore;
  for (const auto& flag : ChangeFlags())
    if (flag.ClearedBy == storeCode) FRaisedFlags.insert(&flag);
}

void TGasEcu::ClearFlagsServedBy(uint8_t storeCode) {
  // Called after a read or write of the store; RefreshReadings then clears these bits.
  std::erase_if(FRaisedFlags, [&](const TChangeFlag* f) { return f->ClearedBy == storeCode; });
}

void TGasEcu::SetApplicationType(uint8_t type, uint8_t supportedModules) {
  // Offsets of the test answer and of the information block.
  constexpr size_t TestApplicationType = 4, TestSupportedModules = 5, InfoApplicationType = 50;
  // The application type lives in both blocks; the module byte only in the test answer.
  FStore.Block(code::Test)[TestApplicationType] = type;
  FStore.Block(code::Test)[TestSupportedModules] = supportedModules;
  FStore.Block(code::Info)[InfoApplicationType] = type;
}

bool TGasEcu::CarryObdClient() {
  // Application types 3 and 4 are the units with the client built in; 3 is
  // the one without analog in/out.
  constexpr TRelease FirstRelease = 'C';
  constexpr uint8_t ApplicationTypeObd = 3, ModuleObdClient = 0x01;
  // Before 'C' there is no client. emplace replaces any client already carried.
  if (FRelease < FirstRelease) return false;
  FObd.emplace(TObdClient::THost::GasEcu, FRelease);
  FObd->SetCar(&FEngine);
  SetApplicationType(ApplicationTypeObd, ModuleObdClient);
  return true;
}

bool TGasEcu::CarryAio() {
  // Application types 2..4 can carry the unit; supported-modules bit 1
  // says this one does.
  constexpr TRelease FirstRelease = 'C';
  constexpr uint8_t ApplicationTypePlus = 2, ModuleAio = 0x02;
  constexpr size_t TestApplicationType = 4, TestSupportedModules = 5;
  if (FRelease < FirstRelease) return false;
  FAio.emplace(TAioUnit::THost::GasEcu, FRelease);
  FAio->SetCar(&FEngine);
  const auto& test = FStore.Block(code::Test);
  // The type is raised to at least 2 and the AIO bit is added to the existing modules: after
  // CarryObdClient (type 3, 0x01) this gives type 3 with 0x03. CarryObdClient called afterwards
  // sets the modules back to 0x01.
  SetApplicationType(std::max(test[TestApplicationType], ApplicationTypePlus),
                     static_cast<uint8_t>(test[TestSupportedModules] | ModuleAio));
  return true;
}

}  // namespace trel::sim
