#include "devices/bootloader/UpdateFile.h"

#include <filesystem>

#include "devices/ShortDate.h"
#include "devices/TextFormat.h"
#include "devices/Versions.h"
#include "model/WholeFile.h"

namespace trel {

namespace {

// Offsets within the info section.
constexpr std::size_t kInfoDevice = 3;
constexpr std::size_t kInfoBootloader = 4;
constexpr std::size_t kInfoVersion = 5;
constexpr std::size_t kInfoRelease = 6;
constexpr std::size_t kInfoRevision = 7;
constexpr std::size_t kInfoBuilt = 8;
constexpr std::size_t kInfoBuiltLength = 21;
constexpr std::size_t kInfoChecksum = 29;
constexpr std::size_t kInfoFileSize = 30;

// Update images are a few hundred KiB; anything far larger is not one.
constexpr std::size_t kMaxUpdateFileBytes = 16 * 1024 * 1024;

// The bytes of a file; nothing when it cannot be read (a folder, a pipe, a
// read error, a file far too large).
std::optional<std::vector<std::uint8_t>> ReadUpdateFile(const std::string& Path) {
  const TWholeFile file = ReadWholeFile(Path, kMaxUpdateFileBytes);
  if (!file.Ok()) return std::nullopt;
  return std::vector<std::uint8_t>(file.Bytes.begin(), file.Bytes.end());
}

// Info texts come from a file and end up in lists, messages and JSON: a byte
// that is not printable ASCII is shown as '?'.
char Printable(std::uint8_t Byte) {
  return Byte >= 0x20 && Byte < 0x7F ? static_cast<char>(Byte) : '?';
}

std::string PrintableText(const std::uint8_t* Bytes, std::size_t Count) {
  std::string text;
  for (std::size_t i = 0; i < Count; ++i) text += Printable(Bytes[i]);
  return text;
}

// "4.0J r3"; a release byte 0 means no letter.
std::string FormatFirmware(const std::uint8_t* Info) {
  const std::uint8_t release = Info[kInfoRelease];
  const std::string letter = release == 0 ? std::string() : std::string(1, Printable(release));
  return StrFormat("%d.%d%s r%d", Info[kInfoVersion] >> 4, Info[kInfoVersion] & 15, letter.c_str(),
                   static_cast<int>(Info[kInfoRevision]));
}

}  // namespace

std::string TUpdateFile::Name() const {
  return std::filesystem::path(FullPath).filename().string();
}

std::string TUpdateFile::Path() const {
  return std::filesystem::path(FullPath).parent_path().string();
}

std::string DecodeReleaseDate(std::string_view Stored) {
  return DecodeShortDate(SafeSlice(Stored, 9, 11)) + " " + SafeSlice(Stored, 0, 8);
}

bool TUpdateFileCheck::Check(TUpdateFile& AFile, std::string& Error, bool Refresh) const {
  std::error_code ec;
  if (!std::filesystem::exists(AFile.FullPath, ec)) {
    AFile.Exists = false;
    AFile.Valid = false;
    AFile.FImage.clear();
    AFile.Verdict = TUpdateFileVerdict::NotFound;
    Error = Translate("file not found");
    return false;
  }
  if (!Refresh && AFile.Exists) return false;

  // What an earlier read decoded must not outlive a file that changed.
  const std::string path = AFile.FullPath;
  AFile = TUpdateFile(path);
  AFile.Exists = true;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadUpdateFile(AFile.FullPath);
  const std::vector<std::uint8_t> none;
  Error = Refusal(bytes ? *bytes : none, !bytes);
  if (!Error.empty()) {
    AFile.Verdict = TUpdateFileVerdict::Malformed;
    return false;
  }
  AFile.FImage = *bytes;
  AFile.Blocks = (bytes->size() - kUpdateInfoSize) / kUpdateBlockSize;
  Decode(AFile, bytes->data() + bytes->size() - kUpdateInfoSize);
  AFile.Verdict = Suitability(AFile);
  AFile.Valid = AFile.Verdict == TUpdateFileVerdict::Suits;
  return AFile.Valid;
}

std::string TUpdateFileCheck::Refusal(const std::vector<std::uint8_t>& Bytes, bool ReadFailed) {
  // Shorter than the info section: there is no info section to read.
  if (ReadFailed || Bytes.size() < kUpdateInfoSize)
    return Translate("Update file error: problem reading info section");
  const std::uint8_t* info = Bytes.data() + Bytes.size() - kUpdateInfoSize;
  if (info[kInfoFileSize] != (Bytes.size() & 0xFF))
    return Translate("Update file error: wrong file format or file corrupted");
  if (info[0] != '#' || info[1] != '#' || info[2] != '#')
    return Translate("Update file error: incorrect info section header");
  std::uint8_t sum = 0;
  for (std::size_t i = kInfoDevice; i < kInfoChecksum; ++i)
    sum = static_cast<std::uint8_t>(sum + info[i]);
  if (sum != info[kInfoChecksum]) return Translate("Update file error: incorrect info section CRC");
  // The transfer sends whole blocks only: a partial one would be cut off or
  // sent with what follows it, and an empty image would erase the device
  // for nothing.
  const std::size_t data = Bytes.size() - kUpdateInfoSize;
  if (data == 0) return Translate("Update file error: no firmware data");
  if (data % kUpdateBlockSize != 0)
    return Translate("Update file error: firmware data is not a whole number of blocks");
  return {};
}

void TUpdateFileCheck::Decode(TUpdateFile& AFile, const std::uint8_t* Info) {
  AFile.Device = Info[kInfoDevice];
  AFile.Bootloader = Info[kInfoBootloader];
  AFile.Info = Translate("Bootloader:") + StrFormat(" %d", static_cast<int>(Info[kInfoBootloader]));
  AFile.Firmware = FormatFirmware(Info);
  AFile.Version =
      TFirmwareVersion::FromBytes(Info[kInfoVersion], Info[kInfoRelease], Info[kInfoRevision]);
  AFile.ReleaseDate = DecodeReleaseDate(PrintableText(Info + kInfoBuilt, kInfoBuiltLength));
}

TUpdateFileVerdict TUpdateFileCheck::Suitability(const TUpdateFile& AFile) const {
  if (!FContext.OffLine && AFile.Bootloader != FContext.BootMainVersion)
    return TUpdateFileVerdict::WrongBootloader;
  if (AFile.Device != pfTrel && AFile.Device != pfAdapter) return TUpdateFileVerdict::UnknownDevice;
  if (!FContext.Customisation) return TUpdateFileVerdict::Suits;
  const TFirmwareMinimum pair = FirmwareMinimumFor(*FContext.Customisation);
  const std::optional<TFirmwareVersion> minimum =
      ParseFirmwareVersion(AFile.Device == pfTrel ? pair.GasEcu : pair.Adapter);
  if (!minimum || CompareFirmwareVersions(AFile.Version, *minimum) < 0)
    return TUpdateFileVerdict::BelowMinimum;
  return TUpdateFileVerdict::Suits;
}

bool RecheckUpdateFile(const TUpdateFile& AFile) {
  if (AFile.Image().empty()) return false;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadUpdateFile(AFile.FullPath);
  return bytes && *bytes == AFile.Image();
}

}  // namespace trel
