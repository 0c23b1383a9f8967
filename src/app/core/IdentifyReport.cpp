/*
 * Collects one TIdentifyReport from a TModuleSet. With the manager's and the variables' atomic
 * sections both held, it reads the port, the mode and each of the manager's modules. For a
 * compatible module that has an identity record, it either copies the versions, serial and
 * identity variables or marks the identity unknown. IdentitySummary turns one module's entry into
 * a translated line. The report's own methods say whether any identity was unknown and sum up the
 * session errors.
 */
#include "app/core/IdentifyReport.h"

#include <mutex>

#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/DeviceInfo.h"
#include "devices/FullInfo.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel {

namespace {

// The identity record a module reports through, if any.
const TDeviceInfo* IdentityOf(TBaseModule& Module) {
  // The concrete module type decides which record is used. The bootloader's DeviceInfo already
  // gives a pointer, which is passed on as is and checked by the caller.
  if (auto* trel = dynamic_cast<TModuleTrel*>(&Module)) return &trel->DeviceInfo();
  if (auto* adapter = dynamic_cast<TModuleAdapter*>(&Module)) return &adapter->DeviceInfo();
  if (auto* boot = dynamic_cast<TModuleBootloader*>(&Module)) return boot->DeviceInfo();
  return nullptr;
}

// Whether the module's information answer reached the record. A bootloader
// may hold no application (an emptied device), so its own version counts.
bool IdentityRead(TBaseModule& Module, const TDeviceInfo& Info) {
  if (Info.HasInfoData()) return true;
  // With an empty record, only a bootloader counts as read, and only when its main boot version is
  // nonzero. Any other module type gives false.
  return dynamic_cast<TModuleBootloader*>(&Module) && Info.BootMainVersion().IntValue() != 0;
}

void FillIdentity(TModuleIdentity& Entry, const TDeviceInfo& Info) {
  Entry.Firmware = Info.AppVersionText(foFull);
  Entry.Bootloader = Info.BootVersionText(bfoFull);
  Entry.Serial = Info.FullSN(true);
  const std::string prefix = Info.ModuleName();
  for (const TVariable* variable : Info.Variables()) {
    std::string name = variable->Name();
    // With module name "Trel", the variable "TrelAppMainVersion" is stored as "AppMainVersion". A
    // name without the prefix is kept whole. A later variable with the same stored name replaces
    // the earlier value.
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
    Entry.Info[name] = variable->Formatted();
  }
}

}  // namespace

TIdentifyReport BuildIdentifyReport(TModuleSet& Set) {
  TManager& manager = Set.Manager();
  // Both sections are held for the whole read, so the mode, the module states and the records come
  // from one moment.
  std::lock_guard section(manager.AtomicSection());
  std::lock_guard vars(TVariable::AtomicSection());

  TIdentifyReport report;
  report.Port = manager.Port().ComDevice();
  // Off-line comes before bootloader, and bootloader comes before application. A manager in
  // neither mode with no compatible device also reads "offline".
  report.Mode = manager.OffLineMode()        ? "offline"
                : manager.BootloaderMode()   ? "bootloader"
                : manager.DeviceCompatible() ? "application"
                                             : "offline";
  for (TBaseModule* module : manager.Modules()) {
    TModuleIdentity entry;
    entry.Name = module->ModuleName();
    entry.Compatible = module->ModuleCompatible();
    const TDeviceInfo* info = IdentityOf(*module);
    // A module that is not compatible, or that has no record, gets no identity fields, and
    // IdentityUnknown stays false.
    if (info && entry.Compatible) {
      if (IdentityRead(*module, *info))
        FillIdentity(entry, *info);
      else
        entry.IdentityUnknown = true;
    }
    // The bootloader reports through the gas ECU's record.
    if (entry.Compatible && !entry.IdentityUnknown) {
      // Only the gas ECU and bootloader entries get a full description, both read from the gas ECU
      // module with a different information type.
      if (module == &Set.ModuleTrel())
        entry.FullInfo = Set.ModuleTrel().GetFullInfo(fitApplication);
      else if (module == &Set.ModuleBootloader())
        entry.FullInfo = Set.ModuleTrel().GetFullInfo(fitBootloader);
    }
    report.Modules.push_back(std::move(entry));
  }
  // The session errors are copied once per report, not per module.
  report.SessionErrors = manager.SessionCommandErrors();
  return report;
}

std::string IdentitySummary(const TModuleIdentity& Module) {
  std::string text =
      Module.Name + ": " + (Module.Compatible ? Tr("answered") : Tr("not answering"));
  // The parts are appended in a fixed order, each only when present, so an unknown identity shows
  // only the answer and the mark.
  if (Module.IdentityUnknown) text += ", " + Tr("identity unknown");
  if (!Module.Firmware.empty()) text += ", " + Tr("firmware") + " " + Module.Firmware;
  if (!Module.Bootloader.empty()) text += ", " + Tr("bootloader") + " " + Module.Bootloader;
  if (!Module.Serial.empty()) text += ", " + Tr("serial") + " " + Module.Serial;
  if (!Module.FullInfo.empty()) text += "\n  " + Tr("full information:") + " " + Module.FullInfo;
  return text;
}

bool TIdentifyReport::IdentityUnknown() const {
  for (const TModuleIdentity& module : Modules)
    if (module.IdentityUnknown) return true;
  return false;
}

std::string TIdentifyReport::IdentityProblem() const {
  if (SessionErrors.empty()) return {};
  std::string text = SessionErrors.front();
  // With three errors the line is the first error followed by the translated "(2 more)".
  if (SessionErrors.size() > 1)
    text += " " + FormatMessage(Tr("(%s more)"), {std::to_string(SessionErrors.size() - 1)});
  return text;
}

}  // namespace trel
