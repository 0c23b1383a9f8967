#include "app/core/ModuleSet.h"

#include <mutex>

#include "app/core/MachineIdentity.h"
#include "comm/MorloProtocol.h"
#include "comm/TrelProtocol.h"
#include "devices/Versions.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/adapter/ModuleAdapterV1.h"
#include "devices/aio/ModuleAIO.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/obd/ModuleOBD.h"
#include "model/Variable.h"

namespace trel {

namespace {

std::unique_ptr<TBaseProtocol> CreateProtocol(const TProtocolEntry& E, IComChannel* Port) {
  std::unique_ptr<TDataProtocol> protocol;
  switch (E.Kind) {
    case TProtocolKind::LengthSum8:
      protocol = std::make_unique<TTrelProtocol>(Port, E.PreambPC, E.PreambMK, E.ErrFrameByte,
                                                 E.ErrFrameLen);
      break;
    case TProtocolKind::LengthCrc16:
      protocol = std::make_unique<TAdapterProtocol>(Port, E.PreambPC, E.PreambMK, E.ErrFrameByte,
                                                    E.ErrFrameLen);
      break;
    case TProtocolKind::FixedLengthCrc:
      protocol = std::make_unique<TAdapterTesterProtocol>(Port, E.PreambPC, E.PreambMK,
                                                          E.ErrFrameByte, E.ErrFrameLen);
      break;
  }
  protocol->SetPreambleDetectExtraBytes(E.PreambleDetectExtraBytes);
  return protocol;
}

// The release of a device as its identity shows it; empty while the module
// does not answer.
std::function<std::string()> ReleaseOf(const TBaseModule& Module, const TDeviceInfo& Info) {
  return [&Module, &Info] {
    return Module.ModuleCompatible() ? Info.AppReleaseVersion().Formatted() : std::string();
  };
}

// The OBD adapter's firmware files.
constexpr const char* kAdapterUpgraderFileExtension = "*.upy";

}  // namespace

std::string TrelUpgraderFileExtension(int BootMainVersion) {
  switch (BootMainVersion) {
    case 9:
      return "*.ux4";
    case 5:
      return "*.us4";
    default:
      return "*.up4";
  }
}

TModuleSelection SelectModulesForTrel(int ApplicationType, int SupportedModules,
                                      bool ReleaseAtLeastC) {
  TModuleSelection selection;
  if (!ReleaseAtLeastC) {
    selection.Adapters = true;
    return selection;
  }
  const int t = ApplicationType;
  selection.OBDOnTrel = (t == 3 || t == 4) && (SupportedModules & 0x01) != 0;
  selection.AIOOnTrel = (t == 2 || t == 3 || t == 4) && (SupportedModules & 0x02) != 0;
  selection.Adapters = t == 1 || t == 2;
  return selection;
}

TModuleSet::TModuleSet(TManager& Manager, TSupportedDevices* Catalogue)
    : FManager(Manager), FUIState(Manager.AtomicSection()) {
  for (const TProtocolEntry& entry : kProtocols) {
    FProtocols[entry.Id] = CreateProtocol(entry, Manager.ComPort());
    FProtocols[entry.Id]->SetSessionStatistics(&Manager);
  }
  // Creation order is poll order.
  FModuleTrel =
      std::make_unique<TModuleTrel>(Manager, *this, FProtocols[prTrel].get(), &FUIState, Catalogue);
  FModuleAdapter = std::make_unique<TModuleAdapter>(Manager, *this, FProtocols[prAdapter].get(),
                                                    &FUIState, Catalogue);
  FModuleOBD =
      std::make_unique<TModuleOBD>(Manager, *this, FProtocols[prOBDcrc16].get(), &FUIState);
  FModuleAIO =
      std::make_unique<TModuleAIO>(Manager, *this, FProtocols[prAIOcrc16].get(), &FUIState);
  FModuleAdapterV1 = std::make_unique<TModuleAdapterV1>(
      Manager, *this, FProtocols[prAdapterV1].get(), &FUIState, FModuleAdapter.get());
  FModuleBootloader =
      std::make_unique<TModuleBootloader>(Manager, *this, FProtocols[prBoot].get(), &FUIState);
  FModuleBootloader->SetDeviceInfo(&FModuleTrel->DeviceInfo());
  FModuleAdapter->DeviceInfo().SetUpgraderFileExtension(kAdapterUpgraderFileExtension);
  // The adapters sit behind the gas ECU; they still answer while the
  // bootloader brings an application back, with the gas ECU not yet there.
  for (TBaseModule* adapter : {static_cast<TBaseModule*>(FModuleAdapter.get()),
                               static_cast<TBaseModule*>(FModuleAdapterV1.get())})
    adapter->SetParent(FModuleTrel.get());
  const auto restarting = [this] { return FModuleBootloader->PrepareApplicationInProgress(); };
  FModuleAdapter->SetApplicationRestartQuery(restarting);
  FModuleAdapterV1->SetApplicationRestartQuery(restarting);
  // The ECU keeps who changed it last: this PC, as the workshop page shows it.
  FModuleTrel->SetPCIdentifier(TMachineIdentity().Identity());
  // The OBD client sits on no host until a device that carries it answers.
  FModuleOBD->SetHostLinks({TOBDHost::None, ReleaseOf(*FModuleTrel, FModuleTrel->DeviceInfo()),
                            ReleaseOf(*FModuleAdapter, FModuleAdapter->DeviceInfo()),
                            FModuleAdapter.get(), false});
  FModuleOBD->SetParent(FModuleAdapter.get());
  FModuleOBD->SetEnabled(false);
  const std::uint32_t pc = TMachineIdentity().Identity();
  FModuleOBD->SetPcIdentity([pc] { return pc; }, nullptr);
  // The analog in/out unit likewise, until its host answers.
  FModuleAIO->SetParent(FModuleAdapter.get());
  FModuleAIO->SetEnabled(false);
  FModuleAIO->SetTrelRelease(ReleaseOf(*FModuleTrel, FModuleTrel->DeviceInfo()));
  FModuleAIO->SetPcIdentity([pc] { return pc; }, nullptr);

  FUIState.MergeDevStates();
  FUIState.CreateLocalVariables();
  FUIState.SyncEvents(Manager.InternalDevState());
  FManager.SetLogic(this);
}

TModuleSet::~TModuleSet() {
  // No worker may reach a module that is going away.
  FManager.Shutdown();
  FManager.SetLogic(nullptr);
  FModuleBootloader.reset();
  FModuleAdapterV1.reset();
  FModuleAIO.reset();
  FModuleOBD.reset();
  FModuleAdapter.reset();
  FModuleTrel.reset();
}

void TModuleSet::CopyFromDevState(TSectionName Section, TVariableCopyOptions Options) {
  FUIState.CopyFromDevState(SectionName(Section), Options);
  // What the user-interface states derive from the values just copied
  // (total work time, the RPM-driven thresholds) belongs to the copy: it is
  // no edit of the fitter's. Counted as one, every poll would mark the
  // settings modified: the automatic write of a real edit would be put off
  // again and again, and a save would find unsent changes that are none.
  // Judged under the variables' section, like every change, so an edit made
  // meanwhile on another thread still counts.
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    FUIState.SetPreventModifications(true);
    try {
      FManager.CopyExtraFromDevState();
    } catch (...) {
      FUIState.SetPreventModifications(false);
      throw;
    }
    FUIState.SetPreventModifications(false);
  }
  if (Options.Has(vcopyRefreshBindings) && OnRefreshBindings)
    OnRefreshBindings(SectionName(Section));
}

void TModuleSet::CopySectionsFromDevState(const TSectionNames& Sections,
                                          TVariableCopyOptions Options) {
  Sections.ForEach([&](TSectionName s) { CopyFromDevState(s, Options); });
}

void TModuleSet::CopyToDevState(TSectionName Section, TVariableCopyOptions Options) {
  FUIState.CopyToDevState(SectionName(Section), Options);
}

void TModuleSet::CopySectionsToDevState(const TSectionNames& Sections,
                                        TVariableCopyOptions Options) {
  Sections.ForEach([&](TSectionName s) { CopyToDevState(s, Options); });
}

void TModuleSet::ReconfigureModules(const std::string& ModuleName, bool ShortSelect) {
  TModuleTrel& trel = *FModuleTrel;
  TModuleBootloader& boot = *FModuleBootloader;
  if (ModuleName == TModuleBootloader::kModuleName) {
    // The bootloader updates the device whose application it carries.
    if (boot.DevStateBootloader().TestCompatibleApplicationFamily().IntValue() == pfAdapter) {
      boot.SetDeviceInfo(&FModuleAdapter->DeviceInfo());
      return;
    }
    boot.SetDeviceInfo(&trel.DeviceInfo());
    trel.DeviceInfo().SetUpgraderFileExtension(
        TrelUpgraderFileExtension(boot.DevStateBootloader().TestBootMainVersion().IntValue()));
    return;
  }
  if (ModuleName == "default") {
    boot.SetDeviceInfo(&trel.DeviceInfo());
    return;
  }
  if (ModuleName == TModuleTrel::kModuleName) return ReconfigureForTrel(ShortSelect);
  if (ModuleName == TModuleAdapter::kModuleName) return ReconfigureForAdapter(ShortSelect);
  if (ModuleName == TModuleAdapterV1::kModuleName) return ReconfigureForAdapterV1(ShortSelect);
  if (ModuleName == TModuleAIO::kModuleName) return;
  throw EManagerError("Unknown module in ReconfigureModules: " + ModuleName);
}

void TModuleSet::ReconfigureForTrel(bool ShortSelect) {
  TModuleTrel& trel = *FModuleTrel;
  FModuleBootloader->SetDeviceInfo(&trel.DeviceInfo());
  if (ShortSelect || !trel.ModuleCompatible()) return;
  trel.DeviceInfo().SetUpgraderFileExtension(
      TrelUpgraderFileExtension(trel.DevStateTrel().Var(tvTestAppCompatBootVersion).IntValue()));
  FSelection = SelectModulesForTrel(trel.DevStateTrel().Var(tvTestAppApplicationType).IntValue(),
                                    trel.DevStateTrel().Var(tvTestAppSupportedModules).IntValue(),
                                    trel.CheckTestMinReleaseVersion("C"));
  FModuleOBD->SetEnabled(false);
  if (FSelection.OBDOnTrel) EnableOBDOn(TOBDHost::GasECU);
  EnableAIOOn(FSelection.AIOOnTrel ? TAIOHost::GasECU : TAIOHost::None);
  // A gas ECU that runs the OBD client itself has no adapter beside it.
  for (TBaseModule* adapter : {static_cast<TBaseModule*>(FModuleAdapter.get()),
                               static_cast<TBaseModule*>(FModuleAdapterV1.get())}) {
    adapter->SetEnabled(FSelection.Adapters);
    if (FSelection.Adapters) adapter->SetParent(&trel);
  }
}

void TModuleSet::ReconfigureForAdapter(bool ShortSelect) {
  TModuleAdapter& adapter = *FModuleAdapter;
  FModuleBootloader->SetDeviceInfo(&adapter.DeviceInfo());
  if (ShortSelect || !adapter.ModuleCompatible()) return;
  // The current adapter answered: the first generation is not there.
  FModuleAdapterV1->SetEnabled(false);
  FModuleOBD->SetEnabled(false);
  const int modules = adapter.DevStateAdapter().Var(avTestAdapterSupportedModules).IntValue();
  if (modules & 0x01) EnableOBDOn(TOBDHost::Adapter);
  // The unit on the adapter, unless the gas ECU carries one of its own (the
  // adapter alone has no gas ECU to ask).
  const bool onTrel = !FAdapterStandalone && FSelection.AIOOnTrel;
  if (!onTrel) EnableAIOOn((modules & 0x02) ? TAIOHost::Adapter : TAIOHost::None);
  // Its own traffic with the gas ECU would break into the program's
  // exchanges with the ECU: it stays blocked, and the OBD readings allow it
  // only around themselves. Older ECUs do not take part in that traffic.
  TModuleTrel& trel = *FModuleTrel;
  if (adapter.Parent() == &trel && trel.ModuleCompatible() && trel.CheckTestMinReleaseVersion("C"))
    adapter.BlockInternalCommunication();
}

void TModuleSet::ReconfigureForAdapterV1(bool ShortSelect) {
  if (ShortSelect || !FModuleAdapterV1->ModuleCompatible()) return;
  FModuleAdapter->SetEnabled(false);
  FModuleOBD->SetEnabled(false);
  if (FAdapterStandalone) EnableAIOOn(TAIOHost::None);
}

void TModuleSet::EnableOBDOn(TOBDHost Host) {
  TModuleOBD& obd = *FModuleOBD;
  const bool onTrel = Host == TOBDHost::GasECU;
  obd.SetProtocol(FProtocols[onTrel ? prOBDcrc8 : prOBDcrc16].get());
  obd.SetParent(onTrel ? static_cast<TBaseModule*>(FModuleTrel.get())
                       : static_cast<TBaseModule*>(FModuleAdapter.get()));
  obd.SetHost(Host);
  obd.SetEnabled(true);
}

void TModuleSet::EnableAIOOn(TAIOHost Host) {
  TModuleAIO& aio = *FModuleAIO;
  FAIOHost = Host;
  if (Host == TAIOHost::None) {
    aio.SetEnabled(false);
    return;
  }
  const bool onTrel = Host == TAIOHost::GasECU;
  aio.SetProtocol(FProtocols[onTrel ? prAIOcrc8 : prAIOcrc16].get());
  aio.SetParent(onTrel ? static_cast<TBaseModule*>(FModuleTrel.get())
                       : static_cast<TBaseModule*>(FModuleAdapter.get()));
  aio.SetEnabled(true);
}

void TModuleSet::SetAdapterStandalone(bool Value) {
  FAdapterStandalone = Value;
  TBaseModule* parent = Value ? nullptr : FModuleTrel.get();
  FModuleAdapter->SetParent(parent);
  FModuleAdapterV1->SetParent(parent);
  FModuleTrel->SetEnabled(!Value);
  FModuleOBD->SetAdapterOnly(Value);
  FModuleAIO->SetAdapterOnly(Value);
  FManager.SetDefaultModuleName(Value ? TModuleAdapter::kModuleName : "");
}

bool TModuleSet::AcknowledgeSettingsWrite() {
  if (FManager.InitCommunicationInProgress() || !FManager.WritingSettingsFinished()) return false;
  FUIState.SetModified(false);
  return true;
}

void TModuleSet::MarkUIStateVariablesClean() {
  std::lock_guard vars(TVariable::AtomicSection());
  FUIState.MarkAllVariablesClean();
}

void TModuleSet::ResetValuesForConnection() {
  // Identity and readings of the last device must not survive into the next
  // connection: both sides are emptied, the identity records included. The
  // user-interface state's own clears do not count as user modifications.
  FManager.InternalDevState().ClearValues();
  FUIState.ClearValues();
  FUIState.ClearValues(SectionName(snDevInfo));
}

void TModuleSet::ResetIdentityForConnection() {
  for (const TSectionName section : {snDevInfo, snAppInfo, snBootInfo}) {
    FManager.InternalDevState().ClearValues(SectionName(section));
    FUIState.ClearValues(SectionName(section));
  }
}

std::string TModuleSet::UnitsIdentity() {
  std::lock_guard vars(TVariable::AtomicSection());
  std::string identity;
  const auto add = [&identity](const std::string& Name, const TDeviceInfo& Info) {
    if (Info.HasInfoData()) identity += Name + ":" + Info.FullSN(false) + ";";
  };
  add("Trel", ModuleTrel().DeviceInfo());
  add("Adapter", ModuleAdapter().DeviceInfo());
  return identity;
}

}  // namespace trel
