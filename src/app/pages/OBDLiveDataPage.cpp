/*
 * Reads and edits the per-PID allow bits kept in the OBD module's UI state. Each PID maps to a
 * byte variable through OBDAllowByte and to a bit within it through OBDPidMask. A change is
 * allowed only when the user is authorised, the client is connected and compatible, and the
 * adaptation lock does not apply. The bit is then edited and written at once, inside a long
 * operation and under the manager's atomic section. The settings buttons and page activation use
 * the helpers that the trouble-codes page also uses.
 */
#include "app/pages/OBDLiveDataPage.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/OBDPageSupport.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDLayouts.h"

namespace trel {

namespace {

// The Read, Write and Standard buttons on this page act on the allow masks as well as the client's
// settings.
const TSectionNames kPageSections{snOBDAllows, snOBDSettings};

}  // namespace

TOBDLiveDataPage::TOBDLiveDataPage(TLogic& Logic) : FLogic(Logic) {}

TModuleOBD& TOBDLiveDataPage::Module() const { return FLogic.Modules().ModuleOBD(); }

// A live link to an incompatible module counts as not connected.
bool TOBDLiveDataPage::Connected() const {
  return FLogic.Manager().Connected() && Module().ModuleCompatible();
}

// This is a linear search of the eleven listed PIDs: 0x14 gives true and 0x15 gives false.
bool TOBDLiveDataPage::AdaptationNeeds(std::uint8_t Pid) {
  return std::find(std::begin(kAdaptationPids), std::end(kAdaptationPids), Pid) !=
         std::end(kAdaptationPids);
}

bool TOBDLiveDataPage::ReadFromOBD(std::uint8_t Pid) const {
  // PID 0 and any PID above kOBDLastPid show unticked and never reach OBDAllowByte or OBDPidMask.
  if (Pid == 0 || Pid > kOBDLastPid) return false;
  return (Module().UIStateOBD().Var(OBDAllowByte(Pid)).IntValue() & OBDPidMask(Pid)) != 0;
}

bool TOBDLiveDataPage::CanChangeReadFromOBD(std::uint8_t Pid) const {
  if (Pid == 0 || Pid > kOBDLastPid || !FLogic.AuthorizedAction() || !Connected()) return false;
  // The adaptation PIDs are locked only while adaptation is enabled; with it off, every PID in
  // range may change.
  const bool adapting =
      Module().UIStateOBD().GetUI<ouOBDConfig_1_EE_isAdaptationEnabled>().IntValue() != 0;
  return !(adapting && AdaptationNeeds(Pid));
}

bool TOBDLiveDataPage::SetReadFromOBD(std::uint8_t Pid, bool Value) {
  if (!CanChangeReadFromOBD(Pid)) return false;
  const TLongOperation operation(FLogic, "TPageOBDLiveData.ReadFromOBD");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  TVariable& allows = Module().UIStateOBD().Var(OBDAllowByte(Pid));
  const int mask = OBDPidMask(Pid);
  // Only this PID's bit is set or cleared, so the other PIDs sharing the byte keep their state.
  allows.SetIntValue(Value ? allows.IntValue() | mask : allows.IntValue() & ~mask);
  // Only the allow masks are written; a failed write returns before the modified flag is touched.
  if (!Module().WriteConfig({snOBDAllows})) return false;
  // The box speaks for itself: written at once, nothing left to send.
  FLogic.UIState().SetModified(false);
  return true;
}

TReleaseGate TOBDLiveDataPage::ExtraLiveDataGate() const {
  TReleaseGate gate;
  std::string warning;
  // On failure, warning receives the version text that the hint appends.
  gate.Enabled = Module().CheckMinReleaseTrelandAdapterWarning(OBDTrelLetter(kOBDGateExtended),
                                                               kOBDGateExtended, warning);
  if (!gate.Enabled) gate.Hint = Tr("Available from version:") + warning;
  return gate;
}

void TOBDLiveDataPage::ToggleUegoType() {
  TVariable& type = Module().UIStateOBD().UIVar(ouOBDUegoType);
  // Any non-zero value toggles to 0, and 0 toggles to 1.
  type.SetIntValue(type.IntValue() == 0 ? 1 : 0);
}

bool TOBDLiveDataPage::SettingsAction(TSettingsButton Button, bool Perform) {
  return OBDSettingsAction(FLogic, Button, Perform, kPageSections,
                           "TPageOBDLiveData.SettingsAction");
}

void TOBDLiveDataPage::UpdateUI(bool PageActive) {
  if (!PageActive) return;
  TUIStateOBD& ui = Module().UIStateOBD();
  // Every OBD section is flagged for refresh before the device state is copied over.
  for (TSectionName section : TUIStateOBD::kSections) ui.RequestSectionRefresh(section);
  CopyOBDSectionsFromDevState(FLogic);
}

}  // namespace trel
