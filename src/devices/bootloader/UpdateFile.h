#pragma once

// A firmware update file: one firmware image for the gas ECU or the OBD
// adapter followed by a 31-byte info section that says which device and
// bootloader generation the image is for, its version and its build time.
//
// The check reads the whole file once and keeps those bytes in the record:
// the transfer sends exactly what was checked, and re-reads the file only to
// confirm that nothing replaced it in between (RecheckUpdateFile).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/bootloader/FirmwareVersion.h"

namespace trel {

inline constexpr std::size_t kUpdateInfoSize = 31;
inline constexpr std::size_t kUpdateBlockSize = 36;

// Which check decided the last verdict on a file.
enum class TUpdateFileVerdict : std::uint8_t {
  NotChecked,
  NotFound,
  Malformed,        // Error says why
  WrongBootloader,  // built for another bootloader generation than the target's
  UnknownDevice,    // neither the gas ECU nor the adapter
  BelowMinimum,     // older than the product customisation accepts
  Suits,
};

class TUpdateFile {
 public:
  explicit TUpdateFile(std::string AFullPath) : FullPath(std::move(AFullPath)) {}

  std::string FullPath;
  unsigned Device = 0;
  unsigned Bootloader = 0;
  std::string ReleaseDate = "-";
  std::string Firmware = "0.0";
  std::string Info;
  bool Exists = false;
  bool Valid = false;

  // The decoded firmware version behind Firmware, for comparisons.
  TFirmwareVersion Version;
  // Number of 36-byte blocks in the data area of the checked image.
  std::size_t Blocks = 0;
  TUpdateFileVerdict Verdict = TUpdateFileVerdict::NotChecked;

  // File name with extension, and the folder it is in.
  std::string Name() const;
  std::string Path() const;

  // The whole file as it was checked (info section included); empty unless
  // the last check found it well formed.
  const std::vector<std::uint8_t>& Image() const { return FImage; }
  // The data area of Image(): Blocks * 36 bytes.
  std::size_t DataSize() const { return Blocks * kUpdateBlockSize; }

 private:
  friend class TUpdateFileCheck;
  std::vector<std::uint8_t> FImage;
};

// What the check compares a file with.
struct TUpdateFileContext {
  // Off-line there is no target bootloader to compare with: any generation passes.
  bool OffLine = true;
  // Main version of the target's bootloader (its identity record).
  unsigned BootMainVersion = 0;
  // Custom product version of the connected gas ECU; without one, the file's
  // version is not compared with a minimum (a device it is not meant for is
  // still refused).
  std::optional<int> Customisation;
};

class TUpdateFileCheck {
 public:
  explicit TUpdateFileCheck(TUpdateFileContext Context) : FContext(Context) {}

  // Reads AFile's file and fills the record. True only when it has just been
  // read and suits the target. Without Refresh, a file that was already found
  // is not read again: the result is false and the record keeps its verdict.
  // A file that cannot be used gets a message in Error; one that is well
  // formed but does not suit the target gets none (see Verdict).
  bool Check(TUpdateFile& AFile, std::string& Error, bool Refresh) const;

 private:
  // The first check that refuses the bytes, as its message; empty when well formed.
  static std::string Refusal(const std::vector<std::uint8_t>& Bytes, bool ReadFailed);
  static void Decode(TUpdateFile& AFile, const std::uint8_t* Info);
  TUpdateFileVerdict Suitability(const TUpdateFile& AFile) const;

  TUpdateFileContext FContext;
};

// The release-date conversion: the 21 characters "hh:mm:ss?Mmm dd yyyy" of
// the info section as "yyyy-MM-dd hh:mm:ss".
std::string DecodeReleaseDate(std::string_view Stored);

// Whether the file on disk is still byte for byte the image that was checked.
// The transfer asks this when it starts: a file swapped after the check must
// not be sent.
bool RecheckUpdateFile(const TUpdateFile& AFile);

}  // namespace trel
