#pragma once
// The resident bootloader of the gas ECU: identification, emergency flags,
// the speed change, the firmware transfer (erase, blocks, the check at the
// reset), the common flash records and the special EEPROM area.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ByteStore.h"
#include "core/FlashArea.h"
#include "core/Frame.h"
#include "core/Layouts.h"

namespace trel::sim {

// Which program of a device answers: its application or its bootloader.
enum class TMode { Application, Bootloader };

// Product-family codes a device reports: which application a bootloader
// serves, and which family an application belongs to.
constexpr uint8_t ProductFamilyAdapter = 98;
constexpr uint8_t ProductFamilyGasEcu = 99;

class TBootloader {
 public:
  // Emergency flags of the bootloader.
  static constexpr uint8_t EmergencyActive = 0x01;
  static constexpr uint8_t EmergencyUser = 0x40;
  static constexpr uint8_t EmergencyCrc = 0x80;

  // First error byte of a refused block.
  static constexpr uint8_t BlockNotErased = 1;
  static constexpr uint8_t BlockFlashFull = 2;
  static constexpr uint8_t BlockWriteFailed = 3;

  // How long a mass erase keeps the bootloader busy: under the 3 s the
  // program waits for its answer.
  static constexpr unsigned DefaultEraseMs = 2500;

  // Sectors of four bytes in the special EEPROM area.
  static constexpr size_t SpecialSectors = 8;

  // family: the application the bootloader serves (its test answer).
  TBootloader(uint8_t mainVersion, uint8_t releaseVersion, uint8_t family = ProductFamilyGasEcu);

  struct TOutcome {
    std::optional<std::vector<uint8_t>> Answer;
    bool StartApplication = false;
    // A new application image to start with (its version), with
    // StartApplication.
    std::optional<TImageTag> NewFirmware = std::nullopt;
    unsigned NewBaud = 0;  // 0: no change
    // Set when the program told the device to keep a changed link speed
    // (false) or to let it fall back to 9600 bit/s on a quiet link (true).
    std::optional<bool> ReturnTo9600Allowed = std::nullopt;
    unsigned DelayMs = 0;  // the device is busy this long before it answers
  };
  // identity: the application's information block (the bootloader reads
  // and writes the same common flash area).
  TOutcome Handle(const TRequest& request, TByteStore::TBlock& identity);

  void EnterFromApplication() { FBitOptions = EmergencyActive | EmergencyUser; }
  uint8_t BitOptions() const { return FBitOptions; }
  void SetBitOptions(uint8_t bits) { FBitOptions = bits; }
  uint8_t MainVersion() const { return FMain; }
  uint8_t ReleaseVersion() const { return FRelease; }
  uint8_t Family() const { return FFamily; }

  // Newer bootloaders append service mode and minimum PC version, and later
  // also the no-petrol-add flag, to their information answer; the same
  // versions know the jump into the application's service mode.
  bool ExtendedInfo() const;
  bool NoPetrolAddInfo() const;

  const TFlashArea& Flash() const { return FFlash; }
  unsigned EraseMs() const { return FEraseMs; }
  void SetEraseMs(unsigned ms) { FEraseMs = ms; }
  // The next count blocks are refused with these error bytes.
  void RejectBlocks(unsigned count, uint8_t error4, uint8_t error5);
  unsigned PendingRejections() const { return FRejectCount; }
  bool FirstTimeFlag() const { return FFirstTimeFlag; }

 private:
  using TBytes = std::vector<uint8_t>;

  std::vector<uint8_t> InfoData(const TByteStore::TBlock& identity) const;
  TOutcome Action(const TRequest& request);
  TOutcome Reset();
  TBytes ProgramBlock(std::span<const uint8_t> block);
  TOutcome Common(const TRequest& request, TByteStore::TBlock& identity);
  TOutcome Special(const TRequest& request);
  TBytes Answer(uint8_t command, const TBytes& data) const;
  TBytes Refuse(uint8_t command, TRefusal why) const;

  uint8_t FMain, FRelease, FFamily;
  uint8_t FBitOptions = 0;
  TFlashArea FFlash;
  unsigned FEraseMs = DefaultEraseMs;
  unsigned FRejectCount = 0;
  uint8_t FReject4 = BlockWriteFailed, FReject5 = 0;
  bool FFirstTimeFlag = false;
  std::array<uint8_t, SpecialSectors * 4> FSpecial{};
};

}  // namespace trel::sim
