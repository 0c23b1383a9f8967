#pragma once
// The resident bootloader of the gas ECU as far as the program needs it
// before a firmware transfer: identification, emergency flags, the speed
// change and the reset back into the application.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ByteStore.h"
#include "core/Frame.h"

namespace trel::sim {

class TBootloader {
 public:
  // Emergency flags of the bootloader.
  static constexpr uint8_t EmergencyActive = 0x01;
  static constexpr uint8_t EmergencyUser = 0x40;
  static constexpr uint8_t EmergencyCrc = 0x80;

  TBootloader(uint8_t mainVersion, uint8_t releaseVersion);

  struct TOutcome {
    std::optional<std::vector<uint8_t>> Answer;
    bool StartApplication = false;
    unsigned NewBaud = 0;  // 0: no change
    // Set when the program told the device to keep a changed link speed
    // (false) or to let it fall back to 9600 bit/s on a quiet link (true).
    std::optional<bool> ReturnTo9600Allowed = std::nullopt;
  };
  // identity: the application's information block (the bootloader reads the
  // same common flash area).
  TOutcome Handle(const TRequest& request, const TByteStore::TBlock& identity);

  void EnterFromApplication() { FBitOptions = EmergencyActive | EmergencyUser; }
  uint8_t BitOptions() const { return FBitOptions; }
  void SetBitOptions(uint8_t bits) { FBitOptions = bits; }
  uint8_t MainVersion() const { return FMain; }
  uint8_t ReleaseVersion() const { return FRelease; }

  // Newer bootloaders append service mode and minimum PC version, and later
  // also the no-petrol-add flag, to their information answer.
  bool ExtendedInfo() const;
  bool NoPetrolAddInfo() const;

 private:
  std::vector<uint8_t> InfoData(const TByteStore::TBlock& identity) const;
  TOutcome Action(const TRequest& request);

  uint8_t FMain, FRelease;
  uint8_t FBitOptions = 0;
};

}  // namespace trel::sim
