#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace trel {

// The sections of variables. A section names a block that commands read and
// write, the unit of copies between device and user-interface states, and a
// section of settings files. Section 0 has the empty text, which stands for
// all variables.
enum TSectionName : std::uint8_t {
  snUnknown = 0,
  snLocal,
  snDevInfo,
  snSoftMarkers,
  snBootTest,
  snBootInfo,
  snBootSpecial,
  snAppTest,
  snAppInfo,
  snAppSession,
  snAppReadings,
  snAppBasic,
  snAppStrategies,
  snAppPanel,
  snAppNozzle,
  snAppBank,
  snAppConfExtd,
  snAppCalibrModel,
  snAppCalibrMap,
  snAppCalibrCorrsMap,
  snAppModel,
  snAppMapPetrol,
  snAppMapGas,
  snAppCorrPsys,
  snAppCorrTgas,
  snAppCorrTred,
  snAppCorrRpm,
  snAppCorrPcol,
  snAppMapCorrsRanges,
  snAppMapCorrsValuesB1,
  snAppMapCorrsValuesB2,
  snAppDiagnErrors,
  snAppDiagnInjsTest,
  snAppDiagnTests,
  snAppErrors,
  snAppFreezeFrame,
  snAppMapPetrol2000,
  snAppMapPetrol3000,
  snAppMapPetrol4000,
  snAppMapPetrol5000,
  snAppMapPetrol6000,
  snAppMapGas2000,
  snAppMapGas3000,
  snAppMapGas4000,
  snAppMapGas5000,
  snAppMapGas6000,
  snAppATDvalues,
  snAppAdaptCorrsB1,
  snAppChanges,
  snAppGasInjTest,
  snAppOBDAdaptTableB1,
  snAppOBDAdaptTableB2,
  snAdapterTest,
  snAdapterInfo,
  snOBDReadings,
  snOBDErrors,
  snOBDAllows,
  snOBDSettings,
  snOBDDebug,
  snOBDExtdReadings,
  snAIOReadings,
  snAIOSettings,
  snAIOLam1Emulation,
  snAIOLam2Emulation,
  snAIOLam1EmuRect,
  snAIOLam2EmuRect,
  snIntState,
  snTestMode,
};

inline constexpr std::size_t kSectionNameCount = 68;
static_assert(snTestMode + 1 == kSectionNameCount);

inline constexpr std::array<std::string_view, kSectionNameCount> kSectionNameTexts = {
    "",
    "Local",
    "DevInfo",
    "SoftMarkers",
    "BootTest",
    "BootInfo",
    "BootSpecial",
    "AppTest",
    "AppInfo",
    "AppSession",
    "AppReadings",
    "AppBasic",
    "AppStrategies",
    "AppPanel",
    "AppNozzle",
    "AppBank",
    "AppConfExtd",
    "AppCalibrModel",
    "AppCalibrMap",
    "AppCalibrCorrsMap",
    "AppModel",
    "AppMapPetrol",
    "AppMapGas",
    "AppCorrPsys",
    "AppCorrTgas",
    "AppCorrTred",
    "AppCorrRpm",
    "AppCorrPcol",
    "AppMapCorrsRanges",
    "AppMapCorrsValuesB1",
    "AppMapCorrsValuesB2",
    "AppDiagnErrors",
    "AppDiagnInjsTest",
    "AppDiagnTests",
    "AppErrors",
    "AppFreezeFrame",
    "AppMapPetrol2000",
    "AppMapPetrol3000",
    "AppMapPetrol4000",
    "AppMapPetrol5000",
    "AppMapPetrol6000",
    "AppMapGas2000",
    "AppMapGas3000",
    "AppMapGas4000",
    "AppMapGas5000",
    "AppMapGas6000",
    "AppATDvalues",
    "AppAdaptCorrsB1",
    "AppChanges",
    "AppGasInjTest",
    "AppOBDAdaptTableB1",
    "AppOBDAdaptTableB2",
    "AdapterTest",
    "AdapterInfo",
    "OBDReadings",
    "OBDErrors",
    "OBDAllows",
    "OBDSettings",
    "OBDDebug",
    "OBDExtdReadings",
    "AIOReadings",
    "AIOSettings",
    "AIOLam1Emulation",
    "AIOLam2Emulation",
    "AIOLam1EmuRect",
    "AIOLam2EmuRect",
    "IntState",
    "TestMode",
};

// The text of Section ("AppBasic" for snAppBasic, "" for snUnknown).
std::string_view SectionName(TSectionName Section);
// Section text, ':' and Name: how device states name their variables.
std::string InSection(TSectionName Section, std::string_view Name);
// The section whose text is Text (exact, case-sensitive), if any.
std::optional<TSectionName> SectionFromName(std::string_view Text);

// A set of sections, walked in section order.
class TSectionNames {
 public:
  constexpr TSectionNames() = default;
  TSectionNames(std::initializer_list<TSectionName> Sections) {
    for (TSectionName s : Sections) Include(s);
  }
  void Include(TSectionName Section) { FBits.set(Section); }
  void Exclude(TSectionName Section) { FBits.reset(Section); }
  bool Contains(TSectionName Section) const { return FBits.test(Section); }
  bool Empty() const { return FBits.none(); }
  std::size_t Count() const { return FBits.count(); }
  TSectionNames operator|(const TSectionNames& Other) const {
    TSectionNames result;
    result.FBits = FBits | Other.FBits;
    return result;
  }
  bool operator==(const TSectionNames& Other) const = default;
  // Calls Fn(section) for every member, from section 0 to 67.
  template <class Fn>
  void ForEach(Fn&& Callback) const {
    for (std::size_t i = 0; i < kSectionNameCount; ++i) {
      if (FBits.test(i)) Callback(static_cast<TSectionName>(i));
    }
  }

 private:
  std::bitset<kSectionNameCount> FBits;
};

}  // namespace trel
