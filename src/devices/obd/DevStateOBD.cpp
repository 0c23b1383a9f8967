/*
 * Builds the OBD client's variables from the catalogue and fits them with display rules, and keeps
 * the user-interface mirror's per-section bookkeeping. The constructor installs each PID's
 * scaling, the fuel-system and protocol texts, and a rule that hides a reading unless its PID is
 * shown. The mirror's changed flags are set by the module while it copies sections;
 * CopyExtraFromDevState reads those flags and any refresh requests. When the readings or allows
 * sections were involved, it reformats the reading texts, then always updates the connection
 * status and follows protocol detection.
 */
#include "devices/obd/DevStateOBD.h"

#include "devices/obd/OBDConnectionStatus.h"
#include "devices/obd/OBDJobTexts.h"
#include "devices/obd/OBDTexts.h"

namespace trel {

namespace {

// The live values obey the display rule; the freeze frame is a record the
// car kept and shows whatever the connection does now.
bool FollowsDisplayRule(const TVariableDescriptor& Row) {
  // Freeze-frame rows sit in other sections, so they are never hidden.
  return Row.Section == snOBDReadings || Row.Section == snOBDExtdReadings;
}

bool IsFuelSystemStatus(TOBDStateVar Index) {
  return Index == ovOBDFuelSystemStatusB1 || Index == ovOBDFuelSystemStatusB2 ||
         Index == ovOBDFreezeFrame_0_FuelSysStatB1 || Index == ovOBDFreezeFrame_0_FuelSysStatB2;
}

}  // namespace

TDevStateOBD::TDevStateOBD(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : TBaseDevState(AParent, AMirroredDevState), FVars(*this, kOBDStateVars) {
  InstallPidRules();
}

void TDevStateOBD::InstallPidRules() {
  for (const TOBDPidRule& rule : kOBDPidRules) {
    TVariable& variable = FVars[rule.Variable];
    const TVariableDescriptor& row = kOBDStateVars[rule.Variable];
    // Only Double rows take the PID's scaling; other classes keep their raw value.
    if (row.Class == TVariableClass::Double) rule.Conversion->Install(variable);
    const bool fuelStatus = IsFuelSystemStatus(rule.Variable);
    // Rows with kNoPid are the client's own values and are never gated.
    const bool gated = rule.Pid != obd_catalogue::kNoPid && FollowsDisplayRule(row);
    if (!fuelStatus && !gated) continue;
    variable.SetOnValueToString(
        [this, fuelStatus, gated, pid = rule.Pid](TVariable& V, std::string& Text) {
          // The fuel text is set first so that the hidden-reading rule below can override it: a
          // hidden fuel status shows the hidden-reading text.
          if (fuelStatus) Text = TOBDTexts::FuelSystemStatus(V.IntValue());
          if (gated && !ReadingShown(pid)) Text = kOBDHiddenReading;
        });
  }
  const auto protocol = [](TVariable& V, std::string& Text) {
    Text = TOBDTexts::Protocol(V.IntValue());
  };
  FVars[ovOBDactualProtocol].SetOnValueToString(protocol);
  FVars[ovOBDProtocol_EE].SetOnValueToString(protocol);
  FVars[ovOBDAutoClearErrorsState].SetOnValueToString([this](TVariable& V, std::string& Text) {
    Text = TOBDJobTexts::AutoClearState(SystemConnected(), V.IntValue());
  });
}

bool TDevStateOBD::SystemConnected() const {
  const int action = FVars[ovOBDactionMain].IntValue();
  // Main actions 4 and 5 count as connected, and only while the module is compatible.
  return ModuleCompatible() && (action == 4 || action == 5);
}

bool TDevStateOBD::PidAvailable(std::uint8_t Pid) const {
  // PID 0 and PIDs above 0x60 would index outside the 12-entry byte tables. For example, PID 0x0D
  // uses byte (13-1)/8 = 1 and mask 0x80 >> 4 = 0x08, and that bit must be set in both the allow
  // byte and the supported byte.
  if (Pid == 0 || Pid > kOBDLastPid) return false;
  const auto mask = static_cast<std::int32_t>(OBDPidMask(Pid));
  return (FVars[OBDAllowByte(Pid)].IntValue() & mask) != 0 &&
         (FVars[OBDPidByte(Pid)].IntValue() & mask) != 0;
}

void TDevStateOBD::RefreshReadingTexts() {
  for (const TOBDPidRule& rule : kOBDPidRules) FVars[rule.Variable].UpdateFormatted();
  FVars[ovOBDAutoClearErrorsState].UpdateFormatted();
}

TUIStateOBD::TUIStateOBD(TGlobalDevState* AParent, TDevStateOBD& ADevState)
    : TDevStateOBD(AParent, &ADevState), FUIVars(*this, kOBDUIVars, &Vars()) {
  InstallAutoClearRules();
}

void TUIStateOBD::InstallAutoClearRules() {
  Var(ovOBDAutoClearErrorsType).SetOnAfterChange([this](TVariable& V) {
    // CLR* is set to 1 for any non-zero Auto-Clear type.
    FUIVars[ouLocalOBDAutoClrErrsActive].SetIntValue(V.IntValue() != 0 ? 1 : 0);
  });
  FUIVars[ouOBDACEinfoNotice].SetOnValueToString([this](TVariable& V, std::string& Text) {
    Text = TOBDJobTexts::AutoClearNotice(V.IntValue() != 0, Var(ovOBDAutoClrErrsFlags).IntValue());
  });
  FUIVars[ouOBDACEinfoWarning].SetOnValueToString([this](TVariable& V, std::string& Text) {
    Text = TOBDJobTexts::AutoClearWarning(V.IntValue() != 0, Var(ovOBDAutoClrErrsFlags).IntValue(),
                                          Var(ovOBDerrorProtocolCode).IntValue());
  });
}

std::size_t TUIStateOBD::SectionIndex(TSectionName Section) {
  for (std::size_t i = 0; i < kSectionCount; ++i)
    if (kSections[i] == Section) return i;
  // kSectionCount marks a section that is not the client's; every caller ignores it.
  return kSectionCount;
}

void TUIStateOBD::SetSectionsChanged(const TSectionNames& Sections, bool Value) {
  Sections.ForEach([&](TSectionName s) {
    if (const std::size_t i = SectionIndex(s); i < kSectionCount) FChanged[i] = Value;
  });
}

bool TUIStateOBD::SectionChanged(TSectionName Section) const {
  const std::size_t i = SectionIndex(Section);
  return i < kSectionCount && FChanged[i];
}

void TUIStateOBD::RequestSectionRefresh(TSectionName Section) {
  if (const std::size_t i = SectionIndex(Section); i < kSectionCount) FRefresh[i] = true;
}

bool TUIStateOBD::SectionRefreshPending(TSectionName Section) const {
  const std::size_t i = SectionIndex(Section);
  return i < kSectionCount && FRefresh[i];
}

void TUIStateOBD::CopyExtraFromDevState() {
  // The readings' texts follow their own bytes, the allow bits and the
  // client's state; copies of other modules' sections leave them alone.
  bool readings = false;
  for (std::size_t i = 0; i < kSectionCount; ++i) {
    // When FChanged is set, the short-circuit skips the exchange, so a pending refresh stays set
    // for a later copy. FChanged itself is cleared only through SetSectionsChanged.
    const bool due = FChanged[i] || FRefresh[i].exchange(false);
    const TSectionName s = kSections[i];
    if (due && (s == snOBDReadings || s == snOBDExtdReadings || s == snOBDAllows)) readings = true;
  }
  if (readings) {
    RefreshReadingTexts();
    FUIVars[ouOBDACEinfoNotice].UpdateFormatted();
    FUIVars[ouOBDACEinfoWarning].UpdateFormatted();
  }
  // This is set on every copy, whichever sections changed.
  FUIVars[ouOBDConnectionStatus].SetIntValue(OBDConnectionStatus(TOBDActionBytes::Of(*this)));
  FollowProtocolDetection();
}

void TUIStateOBD::FollowProtocolDetection() {
  constexpr int kDetected = 8;
  const int detect = Var(ovOBDactionDetect).IntValue();
  // Detect values 2..7 mark a detection as started; the flag stays set until the value reaches 8.
  if (detect >= 2 && detect <= 7) FProtocolDetectionStarted = true;
  // Only a detection this program saw start may choose the protocol: a
  // "detected" left over from an earlier session must not.
  if (detect != kDetected || !FProtocolDetectionStarted) return;
  FProtocolDetectionStarted = false;
  // The protocol is stored before the event fires, so the handler sees the detected protocol.
  Var(ovOBDProtocol_EE).SetIntValue(Var(ovOBDactualProtocol).IntValue());
  if (FOnOBDConnectInvokeLater) FOnOBDConnectInvokeLater();
}

}  // namespace trel
