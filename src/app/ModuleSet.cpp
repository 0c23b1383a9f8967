/*
 * Builds the protocol objects and the two device modules (gas ECU and bootloader) on one manager,
 * then copies variable sections between the user-interface state and the manager's device state.
 * The constructor creates protocols before modules and hands the manager this set last. The
 * destructor stops the manager before releasing modules. Module selection decides which
 * device-info record the bootloader uses, the update-file pattern and which optional modules
 * apply. Resets clear values on both sides before a new connection.
 */
#include "app/ModuleSet.h"

#include "app/MachineIdentity.h"
#include "comm/MorloProtocol.h"
#include "comm/TrelProtocol.h"
#include "devices/Versions.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Kind picks the protocol class; every kind gets the same preamble bytes and error-frame byte and
// length from the entry.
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

// Known module names whose modules are not built yet.
bool PlannedModule(const std::string& Name) {
  return Name == "Adapter" || Name == "OBD" || Name == "AIO" || Name == "AdapterV1";
}

}  // namespace

// Boot main version 9 gives "*.ux4" and 5 gives "*.us4"; any other, e.g. 7, gives "*.up4".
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

// Before release C only adapters are selected. Otherwise, type 3 with modules 0x03 gives OBD and
// AIO but no adapters, while type 2 with 0x01 gives adapters only: OBD needs type 3 or 4, and AIO
// needs bit 0x02.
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
  // One protocol per table entry, keyed by its Id; a later entry with the same Id replaces the
  // earlier one.
  for (const TProtocolEntry& entry : kProtocols) {
    FProtocols[entry.Id] = CreateProtocol(entry, Manager.ComPort());
    FProtocols[entry.Id]->SetSessionStatistics(&Manager);
  }
  // Creation order is poll order.
  FModuleTrel =
      std::make_unique<TModuleTrel>(Manager, *this, FProtocols[prTrel].get(), &FUIState, Catalogue);
  // The bootloader shares the gas ECU's device-info record, so the gas ECU module must outlive it.
  FModuleBootloader =
      std::make_unique<TModuleBootloader>(Manager, *this, FProtocols[prBoot].get(), &FUIState);
  FModuleBootloader->SetDeviceInfo(&FModuleTrel->DeviceInfo());
  // The ECU keeps who changed it last: this PC, as the workshop page shows it.
  FModuleTrel->SetPCIdentifier(TMachineIdentity().Identity());

  // The manager reaches this set only after the variables are merged, created and synced.
  FUIState.MergeDevStates();
  FUIState.CreateLocalVariables();
  FUIState.SyncEvents(Manager.InternalDevState());
  FManager.SetLogic(this);
}

TModuleSet::~TModuleSet() {
  // No worker may reach a module that is going away.
  FManager.Shutdown();
  // The manager drops its pointer before any module goes. The bootloader is released first because
  // it points into the gas ECU's record.
  FManager.SetLogic(nullptr);
  FModuleBootloader.reset();
  FModuleTrel.reset();
}

// Bindings refresh only when the option asks for it and a handler is set.
void TModuleSet::CopyFromDevState(TSectionName Section, TVariableCopyOptions Options) {
  FUIState.CopyFromDevState(SectionName(Section), Options);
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

// Every known name points the bootloader back at the gas ECU's record. Planned module names change
// nothing else; any other unknown name throws.
void TModuleSet::ReconfigureModules(const std::string& ModuleName, bool ShortSelect) {
  TModuleTrel& trel = *FModuleTrel;
  TModuleBootloader& boot = *FModuleBootloader;
  if (ModuleName == TModuleBootloader::kModuleName) {
    // The adapter's bootloader (family 98) would take the adapter's record;
    // until that module exists the gas ECU's serves. Its version says
    // nothing about the gas ECU's update files, so their pattern stays.
    boot.SetDeviceInfo(&trel.DeviceInfo());
    if (boot.DevStateBootloader().TestCompatibleApplicationFamily().IntValue() != pfAdapter)
      trel.DeviceInfo().SetUpgraderFileExtension(
          TrelUpgraderFileExtension(boot.DevStateBootloader().TestBootMainVersion().IntValue()));
    return;
  }
  if (ModuleName == "default") {
    boot.SetDeviceInfo(&trel.DeviceInfo());
    return;
  }
  if (ModuleName == TModuleTrel::kModuleName) {
    boot.SetDeviceInfo(&trel.DeviceInfo());
    // A short selection or an incompatible module keeps the previous file pattern and module
    // selection.
    if (ShortSelect || !trel.ModuleCompatible()) return;
    trel.DeviceInfo().SetUpgraderFileExtension(
        TrelUpgraderFileExtension(trel.DevStateTrel().Var(tvTestAppCompatBootVersion).IntValue()));
    FSelection = SelectModulesForTrel(trel.DevStateTrel().Var(tvTestAppApplicationType).IntValue(),
                                      trel.DevStateTrel().Var(tvTestAppSupportedModules).IntValue(),
                                      trel.CheckTestMinReleaseVersion("C"));
    return;
  }
  if (PlannedModule(ModuleName)) return;
  throw EManagerError("Unknown module in ReconfigureModules: " + ModuleName);
}

bool TModuleSet::AcknowledgeSettingsWrite() {
  // While connecting, or before the settings write has finished, the modified flag stays set and
  // false is returned.
  if (FManager.InitCommunicationInProgress() || !FManager.WritingSettingsFinished()) return false;
  FUIState.SetModified(false);
  return true;
}

void TModuleSet::MarkUIStateVariablesClean() {
  // Holds the variables' shared lock so no other thread changes a variable while all are marked
  // clean.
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

// Clears only the three identity sections on both sides and leaves readings in place, unlike
// ResetValuesForConnection.
void TModuleSet::ResetIdentityForConnection() {
  for (const TSectionName section : {snDevInfo, snAppInfo, snBootInfo}) {
    FManager.InternalDevState().ClearValues(SectionName(section));
    FUIState.ClearValues(SectionName(section));
  }
}

}  // namespace trel
