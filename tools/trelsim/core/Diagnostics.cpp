/*
 * Edits and reads the error records, active-error bits and freeze frames in the EEPROM and freeze
 * blocks of the byte store. Writers take references to single bytes through RecordByte and
 * ActiveByte and change bits in place. Count and Present read through the store's Get, so they
 * work on a const object. Error numbers are checked only by CheckError and field names only by
 * CheckFreezeField; the other methods expect callers to have run those checks.
 */
#include "core/Diagnostics.h"

#include <algorithm>

namespace trel::sim {

namespace {
// Record byte 0: bit 0 recording, bits 1..2 action, bits 3..6 occurrences,
// bit 7 overflow of the hours in byte 1.
constexpr uint8_t RecordingAndAction = 0x07;
constexpr uint8_t ActionShift = 1, ActionMask = 0x06;
constexpr uint8_t CountShift = 3, CountMask = 0x78;
constexpr uint8_t OverflowBit = 0x80;

// Releases past LastRelease lack the feature entirely, so the reason says no release instead of
// naming one.
std::string ReleaseText(TRelease release) {
  return release > LastRelease ? std::string("no release") : std::string("release ") + release;
}
}  // namespace

// The range is checked before the release lookup, so EepromRecordRelease only sees record indices
// 0..Errors-1.
std::string TDiagnostics::CheckError(int error) const {
  if (error < 1 || error > Errors) return "error numbers are 1.." + std::to_string(Errors);
  const TRelease needed = EepromRecordRelease(error - 1);
  if (FRelease < needed)
    return "error " + std::to_string(error) + " comes with " + ReleaseText(needed);
  return {};
}

// Byte 0 of a record holds the flags and byte 1 the hours; error N addresses record N-1.
uint8_t& TDiagnostics::RecordByte(int error, int byte) {
  return FStore.Block(code::Eeprom)[EepromRecordOffset(error - 1) + byte];
}

// Eight errors share one active byte: error 10 uses entry (10-1)/8 = 1 of EepromActiveBytes and,
// through ActiveMask, bit 1.
uint8_t& TDiagnostics::ActiveByte(int error) {
  return FStore.Block(code::Eeprom)[EepromActiveBytes[(error - 1) / 8]];
}

void TDiagnostics::ChangeError(int error, const TErrorChange& change) {
  uint8_t& flags = RecordByte(error, 0);
  // Values are shifted and masked, so bits beyond the field are dropped: a count of 17 gives 0x88
  // & 0x78 = 0x08, which reads back as 1.
  if (change.Count)
    flags = static_cast<uint8_t>((flags & ~CountMask) | (*change.Count << CountShift & CountMask));
  if (change.Action)
    flags =
        static_cast<uint8_t>((flags & ~ActionMask) | (*change.Action << ActionShift & ActionMask));
  if (change.Overflow)
    flags = static_cast<uint8_t>(*change.Overflow ? flags | OverflowBit : flags & ~OverflowBit);
  if (change.Hours) RecordByte(error, 1) = *change.Hours;
  if (change.Present) {
    uint8_t& active = ActiveByte(error);
    active = static_cast<uint8_t>(*change.Present ? active | ActiveMask(error)
                                                  : active & ~ActiveMask(error));
  }
}

// Masking with RecordingAndAction keeps bits 0..2 and zeroes the count and overflow bits.
void TDiagnostics::ClearError(int error) {
  RecordByte(error, 0) &= RecordingAndAction;
  RecordByte(error, 1) = 0;
  ActiveByte(error) &= static_cast<uint8_t>(~ActiveMask(error));
}

// Does what ClearError does for every record, and also clears every freeze frame; whole active
// bytes are zeroed at once.
void TDiagnostics::ClearAll() {
  auto& eeprom = FStore.Block(code::Eeprom);
  for (uint16_t at : EepromActiveBytes) eeprom[at] = 0;
  for (int i = 0; i < EepromRecords; ++i) {
    const size_t at = EepromRecordOffset(i);
    eeprom[at] &= RecordingAndAction;
    eeprom[at + 1] = 0;
  }
  auto& freeze = FStore.Block(code::Freeze);
  std::fill(freeze.begin(), freeze.end(), 0);
}

uint8_t TDiagnostics::Count(int error) const {
  const uint32_t flags = FStore.Get(code::Eeprom, 0, EepromRecordOffset(error - 1), 1);
  return static_cast<uint8_t>((flags & CountMask) >> CountShift);
}

bool TDiagnostics::Present(int error) const {
  const uint32_t active = FStore.Get(code::Eeprom, 0, EepromActiveBytes[(error - 1) / 8], 1);
  return (active & ActiveMask(error)) != 0;
}

// An unknown name is answered with the comma-separated list of all known fields.
std::string TDiagnostics::CheckFreezeField(std::string_view name) const {
  const TFreezeField* field = FindFreezeField(name);
  if (!field) {
    std::string names;
    for (const auto& f : FreezeFrameFields())
      names += (names.empty() ? "" : ", ") + std::string(f.Name);
    return "unknown freeze-frame field " + std::string(name) + " (" + names + ")";
  }
  if (FRelease < field->Release)
    return "freeze-frame field " + std::string(name) + " comes with " + ReleaseText(field->Release);
  return {};
}

void TDiagnostics::SetFreezeField(const TFreezeField& field, int slot, uint32_t value) {
  FStore.Set(code::Freeze, 0, static_cast<uint16_t>(field.Offset + slot * field.Stride),
             field.Length, value);
}

void TDiagnostics::FillFreezeFrame(int slot, uint8_t error, const TByteStore::TBlock& readings,
                                   const std::map<std::string, uint32_t, std::less<>>& overrides) {
  // Clearing first leaves zero in each field the release lacks, since the loop skips those.
  ClearFreezeFrame(slot);
  for (const auto& field : FreezeFrameFields()) {
    // Skipping here also ignores any override named for a field of a later release.
    if (FRelease < field.Release) continue;
    uint32_t value = 0;
    if (field.Name == "ErrorCode") {
      value = error;
    } else if (field.Name == "OccursCount") {
      value = 1;
    } else if (const TField* reading = FindField(ReadingsFields(), field.Reading)) {
      // Reading bytes are joined most significant first: 0x09 then 0x2E give 0x092E = 2350.
      for (int i = 0; i < reading->Length; ++i) value = value << 8 | readings[reading->Offset + i];
    }
    // Overrides replace the error, count or reading value; a field with none of these stays 0.
    if (auto it = overrides.find(field.Name); it != overrides.end()) value = it->second;
    SetFreezeField(field, slot, value);
  }
}

void TDiagnostics::ClearFreezeFrame(int slot) {
  for (const auto& field : FreezeFrameFields()) SetFreezeField(field, slot, 0);
}

}  // namespace trel::sim
