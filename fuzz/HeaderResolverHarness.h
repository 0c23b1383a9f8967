#pragma once

// Feeds arbitrary settings-file header lines to the header resolver and
// checks what it promises whatever the lines hold: no exception out of
// ResolveHeader, values only of the shapes the header lines can give, the same
// identity whatever was resolved before, whatever case the keys are written in
// and whether the words are parted by blanks or tabs, and an identity that
// fills the device records and the module state without failing. Shared by the
// libFuzzer target and the replay test of saved inputs.
//
// Input layout: the header lines, one per text line ("VersionFirmware=...").

#include <algorithm>
#include <cctype>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceInfo.h"
#include "devices/DeviceMainModule.h"
#include "devices/HeaderResolver.h"
#include "devices/SupportedDevices.h"
#include "devices/TrelIdentTexts.h"
#include "devices/Versions.h"
#include "model/VariableList.h"

namespace trel::fuzz {

namespace header_detail {

// A module that is never connected: the records only ask for its name.
class TOfflineModule : public IDeviceMainModule {
 public:
  explicit TOfflineModule(std::string name) : FName(std::move(name)) {}
  std::string GetModuleName() const override { return FName; }
  std::string GetOfflineAppFirmwareVersion() const override { return "4.0K r0"; }
  std::string GetAppFirmwareVersion(TVersionAppFormatOption) const override { return {}; }
  std::string GetBootFirmwareVersion(TVersionBootFormatOption) const override { return {}; }
  bool GetTest(bool) override { return false; }
  bool GetInfo() override { return false; }
  bool GoToBootloader() override { return false; }

 private:
  std::string FName;
};

inline std::vector<std::string> SplitLines(std::span<const std::uint8_t> data) {
  std::vector<std::string> lines(1);
  for (const std::uint8_t c : data) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(c);
  }
  return lines;
}

inline bool Blank(char c) { return c == ' ' || c == '\t'; }

// Every field of both identities and the presence flags, for comparing runs.
inline std::string Describe(const THeaderResolver& r) {
  std::string s;
  for (const TResolvedIdentity* id : {&r.Trel, &r.Adapter}) {
    for (const int v : std::initializer_list<int>{
             id->BootCompatAppFamily, id->ProductName,        id->ApplicationType,
             id->MainVersion,         id->ReleaseVersion,     id->RevisionVersion,
             id->BootMainVersion,     id->BootReleaseVersion, id->BootRevisionVersion,
             id->HardwareType,        id->EmulatorType,       id->HardwareCylinders,
             id->ProductionDay,       id->OBDMainVersion,     id->OBDReleaseVersion,
             id->OBDRevisionVersion,  id->AIOMainVersion,     id->AIOReleaseVersion,
             id->AIORevisionVersion,  id->DeviceType,         id->SoftOptions,
             id->HardwareOptions,     id->SerialNumber,       id->ProductionYear,
             id->ProductionMonth})
      s += std::to_string(v) + ",";
    for (const std::string* t : {&id->AppDateCompilation, &id->AppTimeCompilation,
                                 &id->BootDateCompilation, &id->BootTimeCompilation})
      s += "[" + *t + "]";
    s += "\n";
  }
  for (const bool flag : {r.AdapterPresent, r.OBDPresent, r.AIOPresent, r.ProPlus})
    s += flag ? '1' : '0';
  return s;
}

// The texts of an identity come from single words of a line; a date is at
// most its ten characters, with one blank only where a day was split off.
inline std::string CheckTexts(const TResolvedIdentity& id, const char* which) {
  for (const std::string* date : {&id.AppDateCompilation, &id.BootDateCompilation}) {
    if (date->size() > 10) return std::string(which) + " date longer than ten characters: " + *date;
    if (std::count_if(date->begin(), date->end(), Blank) > 1 ||
        date->find('\t') != std::string::npos || (!date->empty() && Blank(date->front())))
      return std::string(which) + " date is not one word: [" + *date + "]";
  }
  for (const std::string* time : {&id.AppTimeCompilation, &id.BootTimeCompilation})
    if (std::any_of(time->begin(), time->end(), Blank))
      return std::string(which) + " time is not one word";
  return {};
}

inline std::string CheckShapes(const THeaderResolver& r) {
  const TResolvedIdentity& t = r.Trel;
  const TResolvedIdentity& a = r.Adapter;
  for (const auto* id : {&t, &a})
    if (id->BootCompatAppFamily != 0 && id->BootCompatAppFamily != pfBootloader &&
        id->BootCompatAppFamily != pfTrel && id->BootCompatAppFamily != pfAdapter)
      return "family code " + std::to_string(id->BootCompatAppFamily) + " no family word gives";
  if (t.ProductName != 0 && t.ProductName != kTrelSupportedProductCode)
    return "gas ECU product code out of range";
  if (t.ApplicationType > APP_TREL_PRO_PLUS) return "gas ECU application type out of range";
  if (a.ProductName > 2 || a.ProductName == 1) return "adapter product code out of range";
  if (a.ApplicationType > 1) return "adapter application type out of range";
  // The flags follow the gas ECU's type, and an identified adapter brings OBD.
  if (r.AIOPresent != (t.ApplicationType >= APP_TREL_PLUS))
    return "analog-module flag disagrees with the type";
  if (r.ProPlus != (t.ApplicationType == APP_TREL_PRO_PLUS))
    return "PRO+ flag disagrees with the type";
  if (r.OBDPresent != (t.ApplicationType >= APP_TREL_PRO || r.AdapterPresent))
    return "OBD flag disagrees with the type and the adapter";
  // The adapter has no emulator or cylinder variants and hosts no analog module.
  if (a.EmulatorType != (r.AdapterPresent ? 1 : a.EmulatorType) || a.EmulatorType > 1 ||
      a.HardwareCylinders > 1)
    return "adapter variants other than the fixed one";
  if (a.AIOMainVersion != 0 || a.AIOReleaseVersion != 0 || a.AIORevisionVersion != 0)
    return "adapter with analog-module versions";
  if (std::string fault = CheckTexts(t, "gas ECU"); !fault.empty()) return fault;
  return CheckTexts(a, "adapter");
}

// Stores the identity the way an off-line file is opened: into the gas ECU's
// and the adapter's records and module states, then makes their status lines.
inline void FillRecords(const THeaderResolver& r) {
  TSupportedDevices catalogue;
  TOfflineModule trelModule("Trel"), adapterModule("Adapter");
  TVariableList trelState, adapterState;
  for (const char* name :
       {"AppTest:TestAppOBDMainVersion", "AppTest:TestAppOBDReleaseVersion",
        "AppTest:TestAppOBDRevisionVersion", "AppTest:TestAppAIOMainVersion",
        "AppTest:TestAppAIOReleaseVersion", "AppTest:TestAppAIORevisionVersion",
        "AppInfo:AppDeviceType", "AppInfo:AppSoftOptions", "AppInfo:AppHardwareOptions"})
    TByteVariable::Create(&trelState, name, "");
  for (const char* name :
       {"AdapterTest:TestAdapterOBDMainVersion", "AdapterTest:TestAdapterOBDReleaseVersion",
        "AdapterTest:TestAdapterOBDRevisionVersion", "AdapterInfo:AdapterDeviceType",
        "AdapterInfo:AdapterSoftOptions", "AdapterInfo:AdapterHardwareOptions"})
    TByteVariable::Create(&adapterState, name, "");
  TDeviceInfo trel(trelModule, &trelState, &catalogue);
  TTrelIdentTexts::InstallOn(trel);
  TDeviceInfo adapter(adapterModule, &adapterState, &catalogue);
  r.FillTrelInfoData(trel, &trelState);
  r.FillAdapterInfoData(adapter, &adapterState);
  r.FillTrelInfoData(trel, nullptr);
  for (const TFullInfoType type : {fitApplication, fitBootloader, fitUnknown}) {
    (void)GetTrelFullInfo(trel, &trelState, type);
    (void)GetAdapterFullInfo(adapter, &adapterState, type);
  }
}

}  // namespace header_detail

// Empty when the resolver kept its promises; otherwise what it broke.
inline std::string RunHeaderResolver(std::span<const std::uint8_t> data) {
  using namespace header_detail;
  const std::vector<std::string> lines = SplitLines(data);
  try {
    // The words of a line: non-empty, blank-free, the line's own characters in order.
    for (const std::string& line : lines) {
      std::string joined, unblanked;
      for (const std::string& word : SplitHeaderWords(line)) {
        if (word.empty() || std::any_of(word.begin(), word.end(), Blank))
          return "a header word holds a blank";
        joined += word;
      }
      std::copy_if(line.begin(), line.end(), std::back_inserter(unblanked),
                   [](char c) { return !Blank(c); });
      if (joined != unblanked) return "the header words are not the line's characters";
    }

    THeaderResolver resolver;
    const bool resolved = resolver.ResolveHeader(lines);
    const std::string identity = Describe(resolver);
    if (std::string fault = CheckShapes(resolver); !fault.empty()) return fault;

    // A resolver that read another header first gives the same identity.
    THeaderResolver reused;
    reused.ResolveHeader(
        {"VersionFirmware=Trel - VESK PRO+: 4.4K r3, 2019-01-12, 12:34:56 | Bootloader: 1.2 r3, "
         "2018-05-01, 10:00:00",
         "FirmwareInfo=Serial number: 34567010319  |  Hardware: 5 100R 6 12/03/19   4.1r2 1.0r7  "
         "|  1 2 3",
         "VersionAdapter=Adapter - TAV OBDv2: 2.0E r5, 2019-02-01, 08:00:00 | Bootloader: 1.1 r0, "
         "2018-01-01, 07:00:00",
         "AdapterInfo=Serial number: 00077020419  |  Hardware: 3   12/04/19   2.3r4   |  1 1 1"});
    if (reused.ResolveHeader(lines) != resolved || Describe(reused) != identity)
      return "the identity depends on what was resolved before";

    // Keys match without regard to case, and tabs part words as blanks do.
    std::vector<std::string> variant = lines;
    for (std::string& line : variant) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      for (std::size_t i = 0; i < eq; ++i)
        line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
      std::replace(line.begin() + static_cast<std::ptrdiff_t>(eq) + 1, line.end(), ' ', '\t');
    }
    THeaderResolver varied;
    if (varied.ResolveHeader(variant) != resolved || Describe(varied) != identity)
      return "upper-case keys or tabs changed the identity";

    FillRecords(resolver);
  } catch (const std::exception& e) {
    return std::string("exception escaped: ") + e.what();
  } catch (...) {
    return "unknown exception escaped";
  }
  return {};
}

}  // namespace trel::fuzz
