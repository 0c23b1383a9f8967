#include "devices/HeaderResolver.h"

#include <optional>
#include <stdexcept>

#include "devices/DeviceInfo.h"
#include "devices/ShortDate.h"
#include "devices/TextFormat.h"
#include "devices/TrelIdentTexts.h"
#include "devices/Versions.h"
#include "model/VariableList.h"

namespace trel {

namespace {

// Keys of the product-information lines in the header.
constexpr std::string_view kKeyTrelVersion = "VersionFirmware";
constexpr std::string_view kKeyTrelInfo = "FirmwareInfo";
constexpr std::string_view kKeyAdapterVersion = "VersionAdapter";
constexpr std::string_view kKeyAdapterInfo = "AdapterInfo";

// Shortest lines that carry an identity; shorter ones ("(not connected)",
// a bootloader-only line) are left alone.
constexpr std::size_t kMinTrelVersionWords = 8;
constexpr std::size_t kMinTrelInfoWords = 14;
// The same line without the hosted-function versions (units before release C).
constexpr std::size_t kMinTrelShortInfoWords = 12;
constexpr std::size_t kMinAdapterVersionWords = 12;
constexpr std::size_t kMinAdapterInfoWords = 12;

constexpr std::string_view kBootloaderMarker = "Bootloader:";
constexpr std::string_view kFieldSeparator = "|";
constexpr std::size_t kDateLength = 10;

struct TFamilyWord {
  std::string_view Word;
  std::uint8_t Code;
};

// "Bootlader" is how the program itself writes the bootloader family.
constexpr TFamilyWord kFamilyWords[] = {{"Bootloader", pfBootloader},
                                        {"Bootlader", pfBootloader},
                                        {"Trel", pfTrel},
                                        {"Adapter", pfAdapter}};

struct TTypeWord {
  std::string_view Word;
  std::uint8_t Code;
};

constexpr TTypeWord kTrelTypeWords[] = {
    {"PLUS:", APP_TREL_PLUS}, {"PRO:", APP_TREL_PRO}, {"PRO+:", APP_TREL_PRO_PLUS}};

constexpr std::string_view kTrelProductWord = "VESK";
constexpr std::string_view kAdapterProductWord = "TAV";
constexpr std::uint8_t kAdapterProductCode = 2;
constexpr std::string_view kAdapterTypeWord = "OBDv2:";
constexpr std::uint8_t kAdapterTypeCode = 1;
// Short text of every identification code of a unit still in production.
constexpr std::string_view kProductionText = "PROD";
// The adapter has no emulator or cylinder variants; its header leaves them out.
constexpr std::uint8_t kAdapterFixedVariant = 1;

// Serial word of an information line: serial, product, month, year run
// together ("34567" "01" "03" "19"); the three trailing numbers take two digits each.
constexpr std::size_t kSerialWordLength = 11;
constexpr std::size_t kSerialWordTail = 6;

// A line was shorter or differently shaped than its keyword promised.
struct TMalformedHeader : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TWords {
 public:
  explicit TWords(std::string_view line) : FWords(SplitHeaderWords(line)) {}

  std::size_t Count() const { return FWords.size(); }

  const std::string& operator[](std::size_t index) const {
    if (index >= FWords.size()) throw TMalformedHeader("word index out of range");
    return FWords[index];
  }

  std::optional<std::size_t> Find(std::string_view word) const {
    for (std::size_t i = 0; i < FWords.size(); ++i)
      if (FWords[i] == word) return i;
    return std::nullopt;
  }

 private:
  std::vector<std::string> FWords;
};

// Character at a 0-based position, checked.
char CharAt(std::string_view word, std::size_t position) {
  if (position >= word.size()) throw TMalformedHeader("character index out of range");
  return word[position];
}

std::uint8_t ToByte(int value) { return static_cast<std::uint8_t>(value); }

int DigitValue(char c) { return StringToInt(std::string_view(&c, 1)); }

std::optional<std::string> FindValue(const std::vector<std::string>& lines, std::string_view key) {
  const std::string wanted = UpperAscii(key);
  for (const auto& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && UpperAscii(std::string_view(line).substr(0, eq)) == wanted)
      return line.substr(eq + 1);
  }
  return std::nullopt;
}

std::uint8_t FamilyFromWord(std::string_view word) {
  for (const auto& family : kFamilyWords)
    if (family.Word == word) return family.Code;
  return 0;
}

// "4.4K": main number at the first and minor at the third character, the
// release letter last.
void ReadAppVersion(std::string_view word, TResolvedIdentity& id) {
  id.MainVersion = ToByte(DigitValue(CharAt(word, 0)) * 16 + DigitValue(CharAt(word, 2)));
  id.ReleaseVersion = static_cast<std::uint8_t>(CharAt(word, word.size() - 1));
}

// "r3," or "r3": the number after the leading letter, without a trailing comma.
std::uint8_t ReadRevision(std::string_view word) {
  std::string_view number = word.substr(word.empty() ? 0 : 1);
  if (word.find(',') != std::string_view::npos && !number.empty()) number.remove_suffix(1);
  return ToByte(StringToInt(number));
}

// Dates are written as the status view shows them, and a day below 10 keeps
// the blank the compiler put before it ("2020-02- 3,"): such a date arrives
// as two words, "2020-02-" and "3,".
bool IsDateWithoutDay(std::string_view word) {
  return word.size() == 8 && word[4] == '-' && word[7] == '-';
}

bool StartsWithDigit(std::string_view word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

bool DateSplitAt(const TWords& words, std::size_t at) {
  return at + 1 < words.Count() && IsDateWithoutDay(words[at]) && StartsWithDigit(words[at + 1]);
}

// Reads the compilation date that starts at word `at` (first 10 characters,
// the day's word joined back when it was split off); returns the index of the
// word after the date.
std::size_t ReadDate(const TWords& words, std::size_t at, std::string& date) {
  if (!DateSplitAt(words, at)) {
    date = SafeSlice(words[at], 0, kDateLength);
    return at + 1;
  }
  date = SafeSlice(words[at] + " " + words[at + 1], 0, kDateLength);
  return at + 2;
}

// "1.2": main and release of a bootloader.
void ReadBootVersion(std::string_view word, TResolvedIdentity& id) {
  const std::size_t dot = word.find('.');
  if (dot == std::string_view::npos) return;
  id.BootMainVersion = ToByte(StringToInt(word.substr(0, dot)));
  id.BootReleaseVersion = ToByte(StringToInt(word.substr(dot + 1)));
}

// Where the bootloader's version word is in a version line: after the
// "Bootloader:" label, or, where the label was written in another language,
// four words (five with a split date) before the end of the part after the
// "|". Nothing when the line has no bootloader part.
std::optional<std::size_t> BootVersionIndex(const TWords& words, std::size_t dateAt) {
  if (const auto marker = words.Find(kBootloaderMarker)) {
    if (words.Count() - *marker - 1 < 4) return std::nullopt;
    return *marker + 1;
  }
  const auto bar = words.Find(kFieldSeparator);
  if (!bar || dateAt < *bar + 3) return std::nullopt;
  return dateAt - 2;
}

// "... | Bootloader: 1.2 r3, 2018-05-01, 10:00:00": the bootloader part at the end of a version
// line.
void ReadBootloader(const TWords& words, TResolvedIdentity& id) {
  const std::size_t last = words.Count() - 1;
  const std::size_t dateAt = last >= 2 && DateSplitAt(words, last - 2) ? last - 2 : last - 1;
  const auto versionAt = BootVersionIndex(words, dateAt);
  if (!versionAt) return;
  ReadBootVersion(words[*versionAt], id);
  id.BootRevisionVersion = ReadRevision(words[*versionAt + 1]);
  ReadDate(words, dateAt, id.BootDateCompilation);
  id.BootTimeCompilation = words[last];
}

// "4.1r2": a hosted function's main, release and revision.
struct TSubVersion {
  std::uint8_t Main = 0, Release = 0, Revision = 0;
};

TSubVersion ReadSubVersion(std::string_view word) {
  TSubVersion v;
  const std::size_t dot = word.find('.');
  if (dot == std::string_view::npos) return v;
  v.Main = ToByte(StringToInt(word.substr(0, dot)));
  const std::size_t r = word.find('r', dot + 1);
  if (r == std::string_view::npos) return v;
  v.Release = ToByte(StringToInt(word.substr(dot + 1, r - dot - 1)));
  v.Revision = ToByte(StringToInt(word.substr(r + 1)));
  return v;
}

// The word before the first "|" carries the serial; the line must have a name before it.
std::optional<std::size_t> FieldSeparatorIndex(const TWords& words) {
  const auto separator = words.Find(kFieldSeparator);
  if (!separator || *separator < 2) return std::nullopt;
  return separator;
}

// Production date of an information line: "12/03/19".
bool IsProductionDate(std::string_view word) {
  return word.size() == 8 && word[2] == '/' && word[5] == '/';
}

// The line's labels are written in the user's language, and the hardware
// label may take more than one word ("Materiel :"). The production date is
// found instead (dateOffset words after the first "|" when the label is one
// word) and the fields are counted from it. Without a date-shaped word the
// label is taken as one word.
std::size_t ProductionDateIndex(const TWords& words, std::size_t a, std::size_t dateOffset) {
  for (std::size_t i = a + dateOffset; i < words.Count() && words[i] != kFieldSeparator; ++i)
    if (IsProductionDate(words[i])) return i;
  return a + dateOffset;
}

void ReadSerialWord(std::string_view word, TResolvedIdentity& id) {
  // A serial of more than five digits lengthens the word at its front; the
  // two-digit fields are then found from its end.
  const std::size_t serialLength =
      word.size() > kSerialWordLength ? word.size() - kSerialWordTail : 5;
  const std::size_t monthAt = word.size() > kSerialWordLength ? serialLength + 2 : 7;
  id.SerialNumber = StringToInt(SafeSlice(word, 0, serialLength));
  id.ProductionMonth = StringToInt(SafeSlice(word, monthAt, 2));
  id.ProductionYear = StringToInt(SafeSlice(word, monthAt + 2, 2));
}

void ReadOptions(const TWords& words, std::size_t first, TResolvedIdentity& id) {
  id.DeviceType = ToByte(StringToInt(words[first]));
  id.SoftOptions = ToByte(StringToInt(words[first + 1]));
  id.HardwareOptions = ToByte(StringToInt(words[first + 2]));
}

void ReadTrelVersionLine(const TWords& words, THeaderResolver& r) {
  TResolvedIdentity& id = r.Trel;
  id.BootCompatAppFamily = FamilyFromWord(words[0]);
  std::string product = words[2];
  if (product.find(':') != std::string::npos) {
    product.pop_back();  // "VESK:" ends the name part when the type is "std"
    id.ApplicationType = APP_TREL_STD;
  }
  id.ProductName = product == kTrelProductWord ? kTrelSupportedProductCode : 0;
  if (id.ApplicationType != APP_TREL_STD) {
    for (const auto& type : kTrelTypeWords)
      if (type.Word == words[3]) id.ApplicationType = type.Code;
  }
  r.AIOPresent = id.ApplicationType >= APP_TREL_PLUS;
  r.OBDPresent = id.ApplicationType >= APP_TREL_PRO;
  r.ProPlus = id.ApplicationType == APP_TREL_PRO_PLUS;
  const std::size_t o = id.ApplicationType == APP_TREL_STD ? 0 : 1;
  ReadAppVersion(words[3 + o], id);
  id.RevisionVersion = ReadRevision(words[4 + o]);
  id.AppTimeCompilation = words[ReadDate(words, 5 + o, id.AppDateCompilation)];
  ReadBootloader(words, id);
}

// Units before release C, and those without hosted functions, write no
// hosted-function versions: the second "|" follows the production date.
bool IsShortTrelInfoLine(const TWords& words, std::size_t a) {
  return words.Count() > a + 6 && words[a + 6] == kFieldSeparator;
}

// The production date's place after the first "|" with a one-word label.
constexpr std::size_t kTrelDateOffset = 5;
constexpr std::size_t kAdapterDateOffset = 3;

void ReadTrelInfoLine(const TWords& words, TResolvedIdentity& id) {
  const auto a = FieldSeparatorIndex(words);
  if (!a) return;
  const std::size_t h = ProductionDateIndex(words, *a, kTrelDateOffset) - kTrelDateOffset;
  // Ending at the production date, it is the line of a unit seen through its
  // bootloader, which the full identity does not come from.
  if (words.Count() == h + kTrelDateOffset + 1 && IsProductionDate(words[h + kTrelDateOffset]))
    return;
  const bool shortLine = IsShortTrelInfoLine(words, h);
  if (!shortLine && words.Count() < kMinTrelInfoWords) return;
  ReadSerialWord(words[*a - 1], id);
  id.HardwareType = ToByte(StringToInt(words[h + 2]));
  id.EmulatorType = ToByte(TTrelIdentTexts::EmulatorTypes().FindShort(words[h + 3]).value_or(0));
  id.HardwareCylinders =
      ToByte(TTrelIdentTexts::HardwareCylinders().FindShort(words[h + 4]).value_or(0));
  id.ProductionDay = ToByte(StringToInt(SafeSlice(words[h + 5], 0, 2)));
  if (shortLine) {
    ReadOptions(words, h + 7, id);
    return;
  }
  const TSubVersion obd = ReadSubVersion(words[h + 6]);
  const TSubVersion aio = ReadSubVersion(words[h + 7]);
  id.OBDMainVersion = obd.Main;
  id.OBDReleaseVersion = obd.Release;
  id.OBDRevisionVersion = obd.Revision;
  id.AIOMainVersion = aio.Main;
  id.AIOReleaseVersion = aio.Release;
  id.AIORevisionVersion = aio.Revision;
  ReadOptions(words, h + 9, id);
}

void ReadAdapterVersionLine(const TWords& words, TResolvedIdentity& id) {
  id.BootCompatAppFamily = FamilyFromWord(words[0]);
  id.ProductName = words[2] == kAdapterProductWord ? kAdapterProductCode : 0;
  id.ApplicationType = words[3] == kAdapterTypeWord ? kAdapterTypeCode : 0;
  ReadAppVersion(words[4], id);
  id.RevisionVersion = ReadRevision(words[5]);
  id.AppTimeCompilation = words[ReadDate(words, 6, id.AppDateCompilation)];
  ReadBootloader(words, id);
}

// Returns whether the line identified the adapter.
bool ReadAdapterInfoLine(const TWords& words, TResolvedIdentity& id) {
  const auto a = FieldSeparatorIndex(words);
  if (!a) return false;
  const std::size_t d = ProductionDateIndex(words, *a, kAdapterDateOffset);
  ReadSerialWord(words[*a - 1], id);
  // The adapter's variant texts are empty, except on a unit still in
  // production, which shows "PROD" for both between hardware and date.
  std::size_t hardwareAt = d - 1;
  while (hardwareAt > *a + 2 && words[hardwareAt] == kProductionText) --hardwareAt;
  id.HardwareType = ToByte(StringToInt(words[hardwareAt]));
  id.EmulatorType = kAdapterFixedVariant;
  id.HardwareCylinders = kAdapterFixedVariant;
  id.ProductionDay = ToByte(StringToInt(SafeSlice(words[d], 0, 2)));
  const TSubVersion obd = ReadSubVersion(words[d + 1]);
  id.OBDMainVersion = obd.Main;
  id.OBDReleaseVersion = obd.Release;
  id.OBDRevisionVersion = obd.Revision;
  ReadOptions(words, d + 3, id);
  return true;
}

// Stores go through the variables' ordinary value assignment. Every value
// fits its variable: the resolver keeps bytes as bytes, and the two-digit
// production fields are cut to a byte as the device stores them.
void StoreInt(TVariable& variable, std::int32_t value) { variable.SetIntValue(value); }

void StoreInt(TVariableList* list, const char* name, std::int32_t value) {
  if (!list || !name) return;
  if (TVariable* variable = list->VariableByName(name)) variable->SetIntValue(value);
}

void FillRecord(const TResolvedIdentity& id, TDeviceInfo& info) {
  StoreInt(info.BootCompatAppFamily(), id.BootCompatAppFamily);
  StoreInt(info.TesterProductName(), id.ProductName);
  StoreInt(info.TesterApplicationType(), id.ApplicationType);
  StoreInt(info.AppMainVersion(), id.MainVersion);
  StoreInt(info.AppReleaseVersion(), id.ReleaseVersion);
  StoreInt(info.AppRevisionVersion(), id.RevisionVersion);
  info.AppDateCompilation().SetStringValue(EncodeShortDate(id.AppDateCompilation));
  info.AppTimeCompilation().SetStringValue(id.AppTimeCompilation);
  StoreInt(info.BootMainVersion(), id.BootMainVersion);
  StoreInt(info.BootReleaseVersion(), id.BootReleaseVersion);
  StoreInt(info.BootRevisionVersion(), id.BootRevisionVersion);
  info.BootDateCompilation().SetStringValue(EncodeShortDate(id.BootDateCompilation));
  info.BootTimeCompilation().SetStringValue(id.BootTimeCompilation);
  StoreInt(info.TesterSerialNumber(), id.SerialNumber);
  StoreInt(info.TesterProductionMonth(), ToByte(id.ProductionMonth));
  StoreInt(info.TesterProductionYear(), ToByte(id.ProductionYear));
  StoreInt(info.HardwareType(), id.HardwareType);
  StoreInt(info.TesterEmulatorType(), id.EmulatorType);
  StoreInt(info.TesterHardwareCylinders(), id.HardwareCylinders);
  StoreInt(info.TesterProductionDay(), id.ProductionDay);
}

void FillUIState(const TResolvedIdentity& id, const TSubModuleVariableNames& n, TVariableList* ui) {
  StoreInt(ui, n.OBDMain, id.OBDMainVersion);
  StoreInt(ui, n.OBDRelease, id.OBDReleaseVersion);
  StoreInt(ui, n.OBDRevision, id.OBDRevisionVersion);
  StoreInt(ui, n.AIOMain, id.AIOMainVersion);
  StoreInt(ui, n.AIORelease, id.AIOReleaseVersion);
  StoreInt(ui, n.AIORevision, id.AIORevisionVersion);
  StoreInt(ui, n.DeviceType, id.DeviceType);
  StoreInt(ui, n.SoftOptions, id.SoftOptions);
  StoreInt(ui, n.HardwareOptions, id.HardwareOptions);
}

}  // namespace

void THeaderResolver::FillTrelInfoData(TDeviceInfo& info, TVariableList* uiState) const {
  FillRecord(Trel, info);
  FillUIState(Trel, kTrelSubModuleNames, uiState);
}

void THeaderResolver::FillAdapterInfoData(TDeviceInfo& info, TVariableList* uiState) const {
  FillRecord(Adapter, info);
  FillUIState(Adapter, kAdapterSubModuleNames, uiState);
}

std::vector<std::string> SplitHeaderWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

void THeaderResolver::Clear() {
  Trel = {};
  Adapter = {};
  AdapterPresent = OBDPresent = AIOPresent = ProPlus = false;
}

bool THeaderResolver::ResolveHeader(const std::vector<std::string>& infoStrings) {
  Clear();
  try {
    if (const auto line = FindValue(infoStrings, kKeyTrelVersion)) {
      const TWords words(*line);
      if (words.Count() >= kMinTrelVersionWords) ReadTrelVersionLine(words, *this);
    }
    if (const auto line = FindValue(infoStrings, kKeyTrelInfo)) {
      const TWords words(*line);
      if (words.Count() >= kMinTrelShortInfoWords) ReadTrelInfoLine(words, Trel);
    }
    bool adapterVersionRead = false;
    if (const auto line = FindValue(infoStrings, kKeyAdapterVersion)) {
      const TWords words(*line);
      adapterVersionRead = words.Count() >= kMinAdapterVersionWords;
      if (adapterVersionRead) ReadAdapterVersionLine(words, Adapter);
    }
    if (const auto line = FindValue(infoStrings, kKeyAdapterInfo); line && adapterVersionRead) {
      const TWords words(*line);
      if (words.Count() >= kMinAdapterInfoWords && ReadAdapterInfoLine(words, Adapter)) {
        AdapterPresent = true;
        OBDPresent = true;
      }
    }
  } catch (...) {
    // Whatever went wrong, the header is simply not usable; the caller ignores it.
    return false;
  }
  return true;
}

}  // namespace trel
