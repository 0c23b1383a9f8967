#pragma once

// The device modules and their frame protocols, created once in the
// program's fixed order, with the global user-interface state and the part of
// the application logic that the modules and the manager call: the section
// copies between device and user-interface states, the module-set decisions
// after a device identified itself, and what a connection sequence resets.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/Manager.h"
#include "comm/BaseProtocol.h"
#include "devices/ModuleLogic.h"
#include "devices/aio/ModuleAIO.h"
#include "devices/obd/ModuleOBD.h"
#include "model/GlobalUIState.h"

namespace trel {

class TModuleTrel;
class TModuleAdapter;
class TModuleAdapterV1;
class TModuleBootloader;
class TModuleOBD;
class TSupportedDevices;

enum TProtocolId : std::uint8_t {
  prTrel,
  prAdapter,
  prOBDcrc16,
  prAIOcrc16,
  prOBDcrc8,
  prAIOcrc8,
  prAdapterV1,
  prBoot,
  prCount,
};

enum class TProtocolKind : std::uint8_t {
  LengthSum8,      // TTrelProtocol
  LengthCrc16,     // TAdapterProtocol
  FixedLengthCrc,  // TAdapterTesterProtocol
};

struct TProtocolEntry {
  TProtocolId Id;
  TProtocolKind Kind;
  std::uint8_t PreambPC;
  std::uint8_t PreambMK;
  std::uint8_t ErrFrameByte;
  std::uint8_t ErrFrameLen;
  std::uint8_t PreambleDetectExtraBytes;
};

// One protocol object per module and host: a protocol reports to one module.
inline constexpr std::array<TProtocolEntry, prCount> kProtocols = {{
    {prTrel, TProtocolKind::LengthSum8, 0xC3, 0xD3, 0xEE, 6, 50},
    {prAdapter, TProtocolKind::LengthCrc16, 0xC4, 0xD4, 0xEE, 6, 0},
    {prOBDcrc16, TProtocolKind::LengthCrc16, 0xC4, 0xD4, 0xEE, 6, 0},
    {prAIOcrc16, TProtocolKind::LengthCrc16, 0xC4, 0xD4, 0xEE, 6, 0},
    {prOBDcrc8, TProtocolKind::LengthSum8, 0xC3, 0xD3, 0xEE, 6, 0},
    {prAIOcrc8, TProtocolKind::LengthSum8, 0xC3, 0xD3, 0xEE, 6, 0},
    {prAdapterV1, TProtocolKind::FixedLengthCrc, 0xC2, 0xD2, 0xEE, 4, 0},
    {prBoot, TProtocolKind::LengthSum8, 0xBE, 0xBF, 0xEE, 6, 0},
}};

// Firmware file pattern of the gas ECU by its bootloader's main version.
std::string TrelUpgraderFileExtension(int BootMainVersion);

// Which modules take part beside an identified gas ECU.
struct TModuleSelection {
  bool OBDOnTrel = false;  // OBD readings through the gas ECU
  bool AIOOnTrel = false;  // analog in/out through the gas ECU
  bool Adapters = false;   // the OBD adapter and the first-generation adapter, under the gas ECU
  bool operator==(const TModuleSelection&) const = default;
};

// From the gas ECU's application type and supported-modules bits; a
// release before "C" knows neither and gets the adapters.
TModuleSelection SelectModulesForTrel(int ApplicationType, int SupportedModules,
                                      bool ReleaseAtLeastC);

class TModuleSet : public IModuleLogic, public IManagerLogic {
 public:
  // Creates protocols and modules, merges the states, and becomes the
  // manager's logic. The manager must outlive the set.
  explicit TModuleSet(TManager& Manager, TSupportedDevices* Catalogue = nullptr);
  ~TModuleSet() override;
  TModuleSet(const TModuleSet&) = delete;
  TModuleSet& operator=(const TModuleSet&) = delete;

  TManager& Manager() const { return FManager; }
  TGlobalUIState& GlobalUIState() { return FUIState; }
  TBaseProtocol& Protocol(TProtocolId Id) const { return *FProtocols[Id]; }
  TModuleTrel& ModuleTrel() const { return *FModuleTrel; }
  TModuleAdapter& ModuleAdapter() const { return *FModuleAdapter; }
  TModuleAdapterV1& ModuleAdapterV1() const { return *FModuleAdapterV1; }
  TModuleBootloader& ModuleBootloader() const { return *FModuleBootloader; }
  TModuleOBD& ModuleOBD() const { return *FModuleOBD; }
  TModuleAIO& ModuleAIO() const { return *FModuleAIO; }
  // Where the analog in/out unit was found in this session.
  enum class TAIOHost : std::uint8_t { None, GasECU, Adapter };
  TAIOHost AIOHost() const { return FAIOHost; }

  // The decision of the last identification of a gas ECU. The modules it
  // names join the set as they are written; until then it is only kept.
  TModuleSelection ModuleSelection() const { return FSelection; }

  // The main timer's part of a queued settings write: reading the finished
  // flag lets the manager run the next queued write, and the user's edits
  // count as sent. A connection sequence in progress leaves the flag for a
  // later tick. True when a finished write was taken.
  bool AcknowledgeSettingsWrite();

  // Called after a copy from the device state asked for its section's
  // bindings to refresh their controls (vcopyRefreshBindings).
  std::function<void(std::string_view Section)> OnRefreshBindings;

  // IModuleLogic.
  void CopyFromDevState(TSectionName Section, TVariableCopyOptions Options) override;
  void CopySectionsFromDevState(const TSectionNames& Sections,
                                TVariableCopyOptions Options) override;
  void CopyToDevState(TSectionName Section, TVariableCopyOptions Options) override;
  void CopySectionsToDevState(const TSectionNames& Sections, TVariableCopyOptions Options) override;
  // "Trel", "Adapter", "AdapterV1", "Bootloader", "default"; the analog
  // in/out module's name is accepted and changes nothing (it follows its
  // host); any other name raises EManagerError.
  void ReconfigureModules(const std::string& ModuleName, bool ShortSelect) override;

  // IManagerLogic.
  void MarkUIStateVariablesClean() override;
  void ResetValuesForConnection() override;
  void ResetIdentityForConnection() override;
  std::string UnitsIdentity() override;
  TGlobalUIState* UIState() override { return &FUIState; }
  bool AdapterStandalone() const override { return FAdapterStandalone; }
  // The adapter alone: no gas ECU module, the adapters without a parent,
  // and the adapter the module a connection is made for.
  void SetAdapterStandalone(bool Value);
  void ApplyAdapterStandalone() override { SetAdapterStandalone(FAdapterStandalone); }

 private:
  TManager& FManager;
  TGlobalUIState FUIState;
  std::array<std::unique_ptr<TBaseProtocol>, prCount> FProtocols;
  std::unique_ptr<TModuleTrel> FModuleTrel;
  std::unique_ptr<TModuleAdapter> FModuleAdapter;
  std::unique_ptr<TModuleOBD> FModuleOBD;
  std::unique_ptr<TModuleAIO> FModuleAIO;
  std::unique_ptr<TModuleAdapterV1> FModuleAdapterV1;
  std::unique_ptr<TModuleBootloader> FModuleBootloader;
  TModuleSelection FSelection;
  std::atomic<TAIOHost> FAIOHost{TAIOHost::None};
  std::atomic<bool> FAdapterStandalone{false};

  void ReconfigureForTrel(bool ShortSelect);
  void ReconfigureForAdapter(bool ShortSelect);
  void ReconfigureForAdapterV1(bool ShortSelect);
  // The OBD client on the gas ECU or on the adapter, with the framing of
  // that host.
  void EnableOBDOn(TOBDHost Host);
  // The analog in/out unit likewise; None switches the module off.
  void EnableAIOOn(TAIOHost Host);
};

}  // namespace trel
