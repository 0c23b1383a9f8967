#pragma once
// The ECU's own fault memory as a fitter at the car would leave it: the
// EEPROM error records with their active-error bits, and the freeze frames
// taken when an error occurred. It works on the byte store, in the layout
// of the newest release; what a release lacks is refused.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/ByteStore.h"
#include "core/Layouts.h"

namespace trel::sim {

class TDiagnostics {
 public:
  // Errors are numbered 1..36 as the fitter sees them: error N is record N-1
  // and bit N-1 of the active-error bits.
  static constexpr int Errors = EepromRecords;

  // What one change of an error sets; unset parts stay as they are.
  struct TErrorChange {
    std::optional<uint8_t> Count;   // occurrences, 0..15
    std::optional<uint8_t> Hours;   // since the last occurrence
    std::optional<bool> Overflow;   // the hours overflowed
    std::optional<bool> Present;    // active now
    std::optional<uint8_t> Action;  // reaction, 0..3
  };

  TDiagnostics(TByteStore& store, TRelease release) : FStore(store), FRelease(release) {}

  // Empty when the release has error N, else why not.
  std::string CheckError(int error) const;
  void ChangeError(int error, const TErrorChange& change);
  // Counter, hours, overflow and active bit; recording and action stay.
  void ClearError(int error);
  // Every error and every freeze frame, as the clear-errors action does.
  void ClearAll();

  uint8_t Count(int error) const;
  bool Present(int error) const;

  // Empty when the release has the freeze-frame field, else why not.
  std::string CheckFreezeField(std::string_view name) const;
  // Fills frame SLOT for an error with the given readings block (raw values),
  // occurrence count 1, then the overrides (raw, by field name). The caller
  // has checked slot, names and that every value fits its field.
  void FillFreezeFrame(int slot, uint8_t error, const TByteStore::TBlock& readings,
                       const std::map<std::string, uint32_t, std::less<>>& overrides);
  void ClearFreezeFrame(int slot);

 private:
  uint8_t& RecordByte(int error, int byte);
  uint8_t& ActiveByte(int error);
  uint8_t ActiveMask(int error) const { return static_cast<uint8_t>(1u << ((error - 1) % 8)); }
  void SetFreezeField(const TFreezeField& field, int slot, uint32_t value);

  TByteStore& FStore;
  TRelease FRelease;
};

}  // namespace trel::sim
