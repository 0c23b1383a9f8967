#pragma once
// What the simulated gas ECU knows about its own command set: which
// commands exist, how long their requests are, how their answers grow from
// one firmware release to the next, and where the named values sit.

#include <cstdint>
#include <span>
#include <string_view>

namespace trel::sim {

// Firmware releases are upper-case letters. A feature of release X exists on
// every release from X on.
using TRelease = char;
constexpr TRelease FirstRelease = 'A';
constexpr TRelease LastRelease = 'K';
constexpr bool IsRelease(char c) { return c >= FirstRelease && c <= LastRelease; }

// Wire constants of the gas ECU and of its bootloader.
constexpr uint8_t PreambleAppRequest = 0xC3;
constexpr uint8_t PreambleAppAnswer = 0xD3;
constexpr uint8_t PreambleBootRequest = 0xBE;
constexpr uint8_t PreambleBootAnswer = 0xBF;
constexpr uint8_t PreambleAdapterRequest = 0xC4;  // CRC-16 frames of the OBD adapter
constexpr uint8_t PreambleAdapterAnswer = 0xD4;   // its answers carry the 8-bit sum
// The first-generation adapter's fixed-length frames.
constexpr uint8_t PreambleAdapterV1Request = 0xC2;
constexpr uint8_t PreambleAdapterV1Answer = 0xD2;
constexpr uint8_t ErrorFrameByte = 0xEE;
constexpr uint8_t ConfirmByte = 0xA5;
constexpr double TicksPerMs = 187.0;

// Second data byte of an error frame: why the request was refused.
enum class TRefusal : uint8_t {
  UnknownCommand = 1,
  BadLength = 2,
  BadParameter = 3,
};

// Commands whose blocks the device logic refers to by name.
namespace code {
constexpr uint8_t Test = 0x01, Info = 0x02, Session = 0x05, Readings = 0x06;
constexpr uint8_t Config = 0x07, Calibration = 0x09, Model = 0x0B;
constexpr uint8_t MapPetrol = 0x0D, MapGas = 0x0F, Correction = 0x10;
constexpr uint8_t MapCorrsRanges = 0x12, MapCorrsB1 = 0x14, MapCorrsB2 = 0x15;
constexpr uint8_t Diagnostic = 0x18, Eeprom = 0x1A, Freeze = 0x1C;
constexpr uint8_t RpmMapPetrol = 0x1D, RpmMapGas = 0x1F, Atd = 0x20;
constexpr uint8_t Adapt = 0x21, Changes = 0x25, GasInjTest = 0x28;
constexpr uint8_t ObdB1 = 0x29, ObdB2 = 0x2A, RgbPanel = 0x2F;
}  // namespace code

// Wire units: times in 1/187 ms timer ticks (0..0xFFFF), pressures,
// temperatures and voltages in signed hundredths.
uint16_t Ticks(double ms);
uint16_t Hundredths(double value);

// Change history block: first PC (identifier, time), five latest PCs, then
// (release B) the index of the latest entry and the inspection settings.
constexpr uint16_t HistoryPairs = 8, HistoryCount = 5, HistoryIndex = 48;
constexpr uint16_t InspectionRatio = 49, InspectionDistance = 50;

// An answer grows by groups that follow each other without gaps: each group
// is present from its release on and ends (exclusive) at End.
struct TReleaseGroup {
  TRelease Release;
  uint16_t End;
};

// Length of the data for a release: the end of the last group it has.
uint16_t LengthForRelease(std::span<const TReleaseGroup> groups, TRelease release);
inline uint16_t FullLength(std::span<const TReleaseGroup> groups) { return groups.back().End; }

enum class TCommandKind : uint8_t {
  Test,
  Info,
  GoToBootloader,
  Action,
  Readings,
  Read,   // answers a block of the byte store
  Write,  // stores the request into a block, answers like its read
  ChangeBaud,
};

struct TCommandInfo {
  uint8_t Code;
  std::string_view Name;
  TCommandKind Kind;
  uint8_t StoreCode;       // read command whose store block this command serves (reads: itself)
  uint8_t Blocks;          // 0: no block byte; else blocks 0..Blocks-1, echoed at answer index 3
  uint16_t RequestLength;  // whole request frame; 0 when it depends on the request (actions)
  TRelease MinRelease;     // older firmware does not know the command
  std::span<const TReleaseGroup> Answer;  // answer data after the block echo
};

std::span<const TCommandInfo> Commands();
const TCommandInfo* FindCommand(uint8_t code);

// Blocks of a command that exist only from a later release (the reducer
// temperature correction).
struct TBlockGate {
  uint8_t StoreCode;
  uint8_t Block;
  TRelease Release;
};
bool BlockAvailable(uint8_t storeCode, uint8_t block, TRelease release);

// A named value inside a block: big-endian unless the layout says otherwise.
struct TField {
  std::string_view Name;
  uint16_t Offset;
  uint8_t Length;
  uint32_t Default;  // raw value
};

// Gas-injector test block: after its named fields, a 32-bit result and then
// a 16-bit count of cycles for each of cylinders 1..8.
constexpr uint16_t GasInjTestResults = 15, GasInjTestCycles = 47;

std::span<const TField> ReadingsFields();
std::span<const TField> GasInjTestFields();
std::span<const TField> ConfigurationFields();
std::span<const TField> CalibrationFields();
std::span<const TField> InfoFields();
std::span<const TField> TestFields();
const TField* FindField(std::span<const TField> fields, std::string_view name);

// EEPROM error block: 36 records of two bytes (byte 0: bit 0 recording,
// bits 1..2 action, bits 3..6 occurrences, bit 7 overflow; byte 1: hours
// since the last one) and five bytes of active-error bits, in the order in
// which releases appended them.
constexpr int EepromRecords = 36;
constexpr uint16_t EepromActiveBytes[] = {0, 1, 2, 3, 68};
uint16_t EepromRecordOffset(int record);
// First release whose answer carries the record (0..35); the active-error
// byte of records 32..35 comes with them.
TRelease EepromRecordRelease(int record);

// Freeze frames: four snapshots of the engine taken when an error occurred.
// A field of frame F sits at Offset + F * Stride; Reading names the reading
// whose raw value the ECU copies into it (empty: none).
constexpr int FreezeFrames = 4;
struct TFreezeField {
  std::string_view Name;
  uint16_t Offset;
  uint8_t Stride;
  uint8_t Length;
  TRelease Release;
  std::string_view Reading;
};
std::span<const TFreezeField> FreezeFrameFields();
const TFreezeField* FindFreezeField(std::string_view name);

// Change flags of the readings: the ECU raises one when it changed something
// by itself and keeps it set until the program has read the matching block.
struct TChangeFlag {
  std::string_view Name;
  uint16_t Offset;  // in the readings
  uint8_t Mask;
  uint8_t ClearedBy;  // read command whose answer clears the flag
};
std::span<const TChangeFlag> ChangeFlags();
const TChangeFlag* FindChangeFlag(std::string_view name);

// Action codes with the request data they carry and the answer they give.
enum class TActionAnswer : uint8_t {
  Acknowledge,  // no data
  Confirm,      // 0xA5
  Lock,
  Unlock,  // 0 when the code matched
  Markers,
  TestState,
  TestMode,
  RelayMask,
  RawRpm,
  PanelInfo,
};
struct TActionInfo {
  uint8_t Code;
  std::string_view Name;
  uint8_t RequestData;  // bytes after the action code
  TActionAnswer Answer;
  TRelease MinRelease = FirstRelease;  // older firmware refuses the action
};
const TActionInfo* FindAction(uint8_t code);

// Bootloader commands.
enum class TBootCommand : uint8_t {
  Test = 1,
  Info = 2,
  Reset = 3,
  Action = 4,
  ProgramBlock = 5,
  MassErase = 6,
  SetFirstTimeFlag = 12,
  ReadSpecialArea = 13,
  WriteSpecialSector = 15,
  ReadCommon1 = 16,
  WriteCommon1 = 17,
  ReadCommon2 = 18,
  WriteCommon2 = 19,
  ChangeBaud = 24,
  GoToAppService = 25,
};

// Link-speed codes of the speed-change commands; 0 for an unknown code.
unsigned BaudFromCode(uint8_t code);

}  // namespace trel::sim
