/*
 * Runs the PC side of an OBD client hosted by a gas ECU or an adapter. Each command is built as a
 * session from a block layout: the gate level the host's release passes sets the answer's minimum
 * length and the rows decoded into FDevState, and rows above that level are zeroed. FUIState is
 * the user-interface copy beside FDevState, and its changed-section marks bracket each session.
 * The timer step polls readings (framed by the adapter's allow and block actions when one sits
 * beside a newer gas ECU), reacts to the client's connection and job flags, and drives the three
 * automatic-clearing indicators. The atomic progress flags are shared with the page that starts
 * reads and clears.
 */
#include "devices/obd/ModuleOBD.h"

#include <bit>
#include <chrono>
#include <initializer_list>
#include <utility>

#include "devices/PcStamp.h"
#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "devices/ThreadOptions.h"
#include "devices/Versions.h"
#include "devices/adapter/ModuleAdapter.h"
#include "devices/obd/OBDLayouts.h"

namespace trel {

namespace {

// The gas ECU hosts the client from this release on; from it the adapter
// beside such an ECU must be let through to it while the PC polls.
constexpr const char* kTrelHostFrom = "C";

// PrepareFileSections adds each of these sections to the sections a settings file carries.
const TSectionNames kOBDFileSections{snOBDSettings};

// A one-character string, so that a gate letter can be compared with a release string by
// ReleaseAtLeast.
std::string Letter(char C) { return std::string(1, C); }

// Writes zeros into the rows a host below their gate does not send, so that
// nothing of an earlier host or session is left in them.
void ClearRowsBeyond(TAnswerDecoder& Reader, const TBlockLayout& Layout,
                     const TDescribedVariables& Vars, char Level) {
  for (const TLayoutRow& row : Layout.Rows) {
    // Rows the level carries are filled by DecodeBlock; only the others reach the zeroing below.
    if (ReleaseCarries(static_cast<std::uint8_t>(Level), row.MinRelease)) continue;
    TVariable& variable = Vars[row.Variable];
    Reader.Apply([&variable] {
      // Zeros of the variable's own data length, so the raw data keeps its size.
      const TRawData zeros(variable.DataLength(), 0);
      variable.SetRawData(zeros, true);
    });
  }
}

// Settings files skip a setting the host cannot hold: the settings that
// come with a gate carry it as "gas ECU/adapter" releases ("J/D").
void MarkSettingGates(std::initializer_list<TDevStateOBD*> States) {
  for (const TLayoutRow& row : kOBDConfigRows) {
    // Rows open to every release get no minimum version at all.
    if (row.MinRelease == kOBDGateAlways) continue;
    const std::string gate{OBDTrelLetter(row.MinRelease), '/', row.MinRelease};
    for (TDevStateOBD* state : States)
      state->Var(static_cast<TOBDStateVar>(row.Variable)).SetMinimumVersion(gate);
  }
}

// Milliseconds truncated to 32 bits, so the count wraps after about 49.7 days; FollowIndicator's
// unsigned subtraction still measures across the wrap.
std::uint32_t SteadyTickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An indicator set while its condition holds and for the hold after it
// went; a stamp of 0 means it was never set.
void FollowIndicator(TVariable& Indicator, std::uint32_t& Stamp, bool Condition,
                     std::uint32_t Now) {
  if (Condition) {
    // 0 is kept for "never set", so a tick of exactly 0 is stored as 1.
    Stamp = Now != 0 ? Now : 1;
    Indicator.SetIntValue(1);
  } else if (Stamp == 0 || Now - Stamp > TModuleOBD::kACEHoldMs) {
    Indicator.SetIntValue(0);
  }
  // The text depends on the flags as well as on the indicator.
  Indicator.UpdateFormatted();
}

}  // namespace

// FUIState is built from FDevState, which works only because FDevState is declared before it in
// the class.
TModuleOBD::TModuleOBD(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                       TGlobalDevState* UIParent)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState),
      FNow(LocalTimeNow),
      FTickCount(SteadyTickCount) {
  FInternalUIStates = {&FUIState};
  // Both states carry the same "J/D" gates, so settings files treat the device and user-interface
  // copies alike.
  MarkSettingGates({&FDevState, &FUIState});
  // Both states ask this module, so compatibility has one source.
  const auto compatible = [this] { return ModuleCompatible(); };
  FDevState.SetModuleCompatibleQuery(compatible);
  FUIState.SetModuleCompatibleQuery(compatible);
  FDetectAnswer = {"{doACT_OBD_DETECT_PROTOCOL}", 6, [this](TAnswerDecoder& Reader) {
                     // Any answer other than the acknowledge byte makes the decoder fail.
                     if (Reader.Byte() != kAnswerAcknowledge) return false;
                     // The client may have found the protocol before the
                     // next readings show it searching: the user-interface
                     // state must know the search is this program's.
                     Reader.Apply([this] { FUIState.SetProtocolDetectionStarted(); });
                     return true;
                   }};
}

// ---------------------------------------------------------------------------
// Version gates.

bool TModuleOBD::HostCompatible() const { return Parent() && Parent()->ModuleCompatible(); }

bool TModuleOBD::TrelPasses(char Letter_) const {
  // An empty release function means no such device in the session, so the gate fails.
  return FLinks.TrelRelease && ReleaseAtLeast(FLinks.TrelRelease(), Letter(Letter_));
}

bool TModuleOBD::AdapterPasses(char Letter_) const {
  return FLinks.AdapterRelease && ReleaseAtLeast(FLinks.AdapterRelease(), Letter(Letter_));
}

bool TModuleOBD::CheckMinReleaseTrelandAdapter(char RelTrel, char RelAdapter) const {
  // The host is read once, so a concurrent SetHost cannot mix two hosts' checks; with no host
  // every gate fails.
  switch (FHost.load()) {
    case TOBDHost::GasECU:
      return HostCompatible() && TrelPasses(RelTrel);
    case TOBDHost::Adapter:
      return HostCompatible() && AdapterPasses(RelAdapter);
    case TOBDHost::None:
      break;
  }
  return false;
}

bool TModuleOBD::CheckMinReleaseTrelandAdapterWarning(char RelTrel, char RelAdapter,
                                                      std::string& Warning) const {
  switch (FHost.load()) {
    case TOBDHost::GasECU:
      // For example, RelTrel 'C' on a gas ECU host gives " 4.0C"; the warning text does not affect
      // the result.
      Warning = " 4.0" + Letter(RelTrel);
      break;
    case TOBDHost::Adapter:
      Warning = " 2.0" + Letter(RelAdapter);
      break;
    case TOBDHost::None:
      Warning = " ?";
      break;
  }
  return CheckMinReleaseTrelandAdapter(RelTrel, RelAdapter);
}

TOBDAppReleaseStatus TModuleOBD::CheckBothReleaseTrelandAdapter(char RelTrel,
                                                                char RelAdapter) const {
  // The side that is not checked counts as passing.
  bool trel = true;
  bool adapter = true;
  if (FHost == TOBDHost::GasECU) {
    trel = TrelPasses(RelTrel);
  } else {
    // The adapter branch is also taken with no host, and HostCompatible is not asked here.
    adapter = AdapterPasses(RelAdapter);
    // For example, an adapter host that is not adapter-only, with the gas ECU below RelTrel and
    // the adapter passing, ends in obdAppRel_Trel_FAIL_ADAPTER_PASS.
    if (FLinks.AdapterOnly) return adapter ? obdAppRel_PASS : obdAppRel_ADAPTER_STANDALONE_FAIL;
    trel = TrelPasses(RelTrel);
  }
  if (trel) return adapter ? obdAppRel_PASS : obdAppRel_Trel_PASS_ADAPTER_FAIL;
  return adapter ? obdAppRel_Trel_FAIL_ADAPTER_PASS : obdAppRel_Trel_FAIL_ADAPTER_FAIL;
}

char TModuleOBD::GateLevel() const {
  // Each passing gate overwrites the level, so the last one in table order that passes wins; if
  // none passes, the level stays kOBDGateAlways.
  char level = kOBDGateAlways;
  for (const TOBDGate& gate : kOBDGates)
    if (CheckMinReleaseTrelandAdapter(gate.Trel, gate.Level)) level = gate.Level;
  return level;
}

// ---------------------------------------------------------------------------
// Commands.

const TActionAnswer* TModuleOBD::FindActionAnswer(std::uint8_t Code) const {
  // Detection has its own answer; the two ranges get the shared confirm and acknowledge answers,
  // and any other code gets none.
  if (Code == doACT_OBD_DETECT_PROTOCOL) return &FDetectAnswer;
  if (Code >= doACT_OBD_CANCEL_DETECT_PROTOCOL && Code <= doACT_OBD_READ_ALL_ERRORS)
    return &ActionConfirm();
  if (Code >= doACT_OBD_SIM_ENABLE && Code <= doACT_OBD_ACE_ClearCodesAndCounters)
    return &ActionAcknowledge();
  return nullptr;
}

bool TModuleOBD::DoAction(std::uint8_t Param) {
  // Only connect carries data; every other action goes out bare.
  if (Param != doACT_OBD_CONNECT) return SendAction(Param);
  // Connecting takes the protocol the user chose: the settings go to the
  // device state first, and the protocol follows the code.
  const auto protocol = [this] {
    // The protocol's bytes are read when the lambda runs, so they reflect the settings sent just
    // before.
    const auto raw = FDevState.Var(ovOBDProtocol_EE).RawData();
    return TByteArray(raw.begin(), raw.end());
  };
  return SendAction(Param, protocol, {snOBDSettings});
}

TCommandSession TModuleOBD::BlockSession(std::string Name, std::uint8_t Command,
                                         const TBlockLayout& Layout, std::size_t Minimum,
                                         TSectionNames Received) {
  TCommandSession session;
  session.Name = std::move(Name);
  session.Command = Command;
  // The level is taken once, so the minimum length and the decoded rows agree for this answer.
  const char level = GateLevel();
  session.Minimum = OBDAnswerMinimum(Layout, Minimum, level);
  session.Received = std::move(Received);
  // Layout is captured by reference, so it must outlive the session; each caller passes one of the
  // static layout tables.
  session.Decode = [this, &Layout, level](TAnswerDecoder& Reader) {
    DecodeBlock(Reader, Layout, FDevState.Vars(), static_cast<std::uint8_t>(level));
    ClearRowsBeyond(Reader, Layout, FDevState.Vars(), level);
    // The layout is matched by address, so only the settings block gets the shared-byte split.
    if (&Layout == &kOBDConfigLayout) {
      SplitConfig2(Reader);
      Reader.Apply([this] { FDevState.Var(ovConstOBDACEUserTableMaxIdx).SetIntValue(10); });
    }
    return true;
  };
  return session;
}

void TModuleOBD::SplitConfig2(TAnswerDecoder& Reader) {
  // The seek is counted from the answer's start, not from where the block decode stopped.
  Reader.Seek(Reader.StartOffset() + kOBDConfig2Offset);
  const std::uint8_t shared = Reader.Byte();
  Reader.Apply([this, shared] {
    // The shared byte is split by mask: the adaptation-type bits go to one variable and every
    // other bit to ovOBDConfig_2_EE.
    FDevState.Var(ovOBDAdaptType).SetIntValue(shared & kOBDAdaptTypeBits);
    FDevState.Var(ovOBDConfig_2_EE).SetIntValue(shared & ~kOBDAdaptTypeBits);
  });
}

TByteArray TModuleOBD::ReadingsRequestData() const {
  // With no identifier function the stamp carries 0.
  return PcStampData(FPcIdentifier ? FPcIdentifier() : 0, FNow());
}

bool TModuleOBD::GetReadings() {
  TCommandSession session = BlockSession("Decode_GetReadings", cmdOBDGetReadings,
                                         kOBDReadingsLayout, kOBDReadingsMinimum, {snOBDReadings});
  session.Prepare = [this] {
    return TRequestBuilder(Protocol()->PreambPC(), cmdOBDGetReadings)
        .Bytes(ReadingsRequestData())
        .Finish();
  };
  if (!RunOBDSession(session)) return false;
  // The count rises only after a decoded answer, so watchers never see a count for a failed read.
  ++FReadingsCount;
  return true;
}

bool TModuleOBD::GetAllErrorsTables() {
  return RunOBDSession(BlockSession("Decode_GetAllErrorsTables", cmdOBDGetAllErrorsTables,
                                    kOBDErrorsLayout, kOBDErrorsMinimum, {snOBDErrors}));
}

bool TModuleOBD::ReadConfig(const TSectionNames& Sections) {
  return RunOBDSession(BlockSession("Decode_ReadConfig", cmdOBDReadConfig, kOBDConfigLayout,
                                    kOBDConfigMinimum, Sections));
}

bool TModuleOBD::WriteConfig(const TSectionNames& Sections) {
  // The answer is decoded as a settings block, so the device state ends up with what the client
  // now holds.
  TCommandSession session = BlockSession("Decode_ReadConfig", cmdOBDWriteConfig, kOBDConfigLayout,
                                         kOBDConfigMinimum, Sections);
  session.Sent = Sections;
  // This level is taken again when the request is prepared; it matches the session's level unless
  // the host changed in between.
  const char level = GateLevel();
  session.Prepare = [this, level] {
    TRequestBuilder request(Protocol()->PreambPC(), cmdOBDWriteConfig);
    // A value that did not fit is logged as a session error, but the frame is still sent with the
    // clipped value.
    for (const TLayoutClip& clip :
         EncodeBlock(request, kOBDConfigLayout, FDevState.Vars(), static_cast<std::uint8_t>(level)))
      RegisterSessionError(StrFormat("[OBD] Prepare_WriteConfig: %s = %lld sent as %lld",
                                     clip.Variable.c_str(), static_cast<long long>(clip.Value),
                                     static_cast<long long>(clip.Sent)));
    TCommandArray frame = request.Finish();
    // The shared byte is rebuilt as SplitConfig2 split it: the encoded non-adaptation bits are
    // kept and the adaptation-type bits are taken from ovOBDAdaptType.
    std::uint8_t& shared = frame[kAnswerDataOffset + kOBDConfig2Offset];
    shared =
        static_cast<std::uint8_t>((shared & ~kOBDAdaptTypeBits) |
                                  (FDevState.Var(ovOBDAdaptType).IntValue() & kOBDAdaptTypeBits));
    return frame;
  };
  return RunOBDSession(session);
}

bool TModuleOBD::GetExtdReadings() {
  // Below the gate nothing is sent and the call reports failure.
  if (!CheckMinReleaseTrelandAdapter(OBDTrelLetter(kOBDGateExtended), kOBDGateExtended))
    return false;
  return RunOBDSession(BlockSession("Decode_GetExtdReadings", cmdOBDGetExtdReadings,
                                    kOBDExtdReadingsLayout, kOBDExtdReadingsMinimum,
                                    {snOBDExtdReadings}));
}

bool TModuleOBD::GetDebugState() {
  if (!CheckMinReleaseTrelandAdapter(OBDTrelLetter(kOBDGateDebug), kOBDGateDebug)) return false;
  TCommandSession session = BlockSession("Decode_GetDebugState", cmdOBDGetDebugState,
                                         kOBDDebugLayout, kOBDDebugMinimum, {snOBDDebug});
  session.Decode = [this](TAnswerDecoder& Reader) {
    // The debug block is decoded in full, since the gate was already passed above.
    DecodeBlock(Reader, kOBDDebugLayout, FDevState.Vars(), kOBDGateAlways);
    const TLayoutRow* status = nullptr;
    for (const TLayoutRow& row : kOBDDebugRows)
      if (row.Variable == ovOBDstatusTest) status = &row;
    // The status row's own offset locates the byte.
    Reader.Seek(Reader.StartOffset() + status->Offset);
    const std::uint8_t byte = Reader.Byte();
    Reader.Apply([this, byte] {
      // The high nibble is the mode and the low nibble the PID: 0x3A gives mode 3 and PID 10.
      FDevState.Var(ovOBDnrOfLastSentMODE).SetIntValue(byte >> 4);
      FDevState.Var(ovOBDnrOfLastSentPID).SetIntValue(byte & 0x0F);
    });
    return true;
  };
  return RunOBDSession(session);
}

bool TModuleOBD::RunOBDSession(const TCommandSession& Session) {
  // The marks are cleared whether or not the session succeeded.
  FUIState.SetSectionsChanged(Session.Received, true);
  const bool done = RunSession(Session);
  FUIState.SetSectionsChanged(Session.Received, false);
  return done;
}

// ---------------------------------------------------------------------------
// The adaptation page.

bool TModuleOBD::WriteAdaptationSettings(bool& ClearAdaptationTables) {
  constexpr std::int32_t kTableBits = 0x04 | 0x08;  // inverted corrections, long-term trims
  // Before comes from the device state (what the client held), asked from the user-interface copy.
  const std::int32_t before = FDevState.Var(ovOBDConfig_1_EE).IntValue() & kTableBits;
  const std::int32_t asked = FUIState.Var(ovOBDConfig_1_EE).IntValue() & kTableBits;
  ClearAdaptationTables = false;
  if (!WriteConfig({snOBDSettings})) return false;
  const std::int32_t now = FDevState.Var(ovOBDConfig_1_EE).IntValue() & kTableBits;
  // Only a change the client took: tables learnt under the old option no
  // longer fit, but a refused write leaves them valid.
  ClearAdaptationTables = asked != before && now == asked;
  return true;
}

void TModuleOBD::SetSectionsStandard(const TSectionNames& Sections) {
  for (std::size_t i = 0; i < kOBDStateVars.size(); ++i) {
    // Index i of the descriptor table is the TOBDStateVar value of the same variable.
    const TVariableDescriptor& row = kOBDStateVars[i];
    // Read-only variables and those of other sections keep their values.
    if (!Sections.Contains(row.Section) || row.Kind == vtypeReadOnly) continue;
    TVariable& variable = FUIState.Var(static_cast<TOBDStateVar>(i));
    if (row.Class == TVariableClass::Double)
      variable.SetDoubleValue(row.Default);
    else
      variable.SetIntValue(static_cast<std::int32_t>(row.Default));
  }
}

// ---------------------------------------------------------------------------
// Helpers of the pages.

std::uint32_t TModuleOBD::CalculateCANid(std::uint8_t R0, std::uint8_t R1, std::uint8_t R2,
                                         std::uint8_t R3) {
  // An 11-bit identifier: R0 times 8 plus R1's top three bits. R0 0xFC with R1 0x00 gives 0x7E0,
  // and R1 0x20 gives 0x7E1.
  if ((R1 & 0x08) == 0) return ((R0 * 8u) & 0x7FFu) + (R1 >> 5);
  // With bit 3 of R1 set, the result is 29 bits: R0 fills bits 21 to 28, R1's top three and low
  // three bits fill bits 15 to 20, R3 fills bits 7 to 14, and R2's upper seven bits fill bits 0 to
  // 6.
  const std::uint32_t middle = ((((R1 >> 5) * 8u) & 0x3Fu) | (R1 & 7u)) << 15;
  return ((R3 * 128u) & 0x7FFFu) | (R2 >> 1) | middle | (std::uint32_t{R0} << 21);
}

std::uint32_t TModuleOBD::ConvertNumbertToCANid(int Number) {
  // For example, 3 gives 0x7E3; anything outside 0 to 7 gives 0.
  return Number >= 0 && Number <= 7 ? 0x7E0u + static_cast<std::uint32_t>(Number) : 0;
}

int TModuleOBD::CalculateNumberOfPIDsOrAllows(const std::uint8_t (&Bytes)[4]) {
  int count = 0;
  // The count of set bits across the four bytes, from 0 to 32.
  for (std::uint8_t b : Bytes) count += std::popcount(b);
  return count;
}

std::string TModuleOBD::DecodePIDsOrAllows(int First, const std::uint8_t (&Bytes)[4]) {
  std::string text;
  for (int i = 0; i < 32; ++i) {
    // Bits are read most significant first: with First 0x20 and Bytes[0] 0x80, the text opens "21
    // xx ". It is always 32 entries of three characters each.
    const bool set = (Bytes[i / 8] & (0x80 >> (i % 8))) != 0;
    text += set ? StrFormat("%.2X ", First + i + 1) : std::string("xx ");
  }
  return text;
}

// ---------------------------------------------------------------------------
// Module frame.

bool TModuleOBD::FlagSet(int Index) const {
  // Index is 1-based: indexes 1 to 8 are bits 0 to 7 of ovOBDFlags1, and 9 is bit 0 of the next
  // variable. The flag variables must therefore be consecutive in the enum.
  const TVariable& flags = FDevState.Var(static_cast<TOBDStateVar>(ovOBDFlags1 + (Index - 1) / 8));
  return (flags.IntValue() & (1 << ((Index - 1) % 8))) != 0;
}

void TModuleOBD::InitCommunication() {
  // On either early return the module is not marked compatible, so no command goes out.
  if (LeaveInBootloaderMode()) return;
  if (!HostCompatible()) return;
  SetModuleCompatible(true);
  SetPresentInSession(true);
  ReadInitParameters();
}

void TModuleOBD::ReadInitParameters() {
  // The job flags are reset before the reads, so no progress from an earlier session survives.
  FMemOBDClearRequired = false;
  FInternalReadErrorsStarted = false;
  FInternalReadErrorsFinished = false;
  FInternalClearErrorsStarted = false;
  FInternalClearErrorsFinished = false;
  FLastErrorCodesAction = obdUI_ACTION_UNKNOWN;
  FUIState.UIVar(ouOBDConnectionStatus).SetIntValue(0);
  FUIState.ClearSectionRefreshes();
  if (!Manager().TesterSkipExecute()) {
    GetReadings();
    GetAllErrorsTables();
    ReadConfig({snOBDAllows, snOBDSettings});
    GetExtdReadings();
  }
  // Raised after the reads, so the user interface shows the fresh values afresh.
  FMemOBDClearRequired = true;
  // A gas ECU before the hosting release cannot take part in the adaptation:
  // an adapter beside it must not keep adapting.
  const bool oldTrel = FLinks.TrelRelease && !ReleaseAtLeast(FLinks.TrelRelease(), kTrelHostFrom);
  if (FHost == TOBDHost::Adapter && !FLinks.AdapterOnly && oldTrel &&
      FUIState.GetUI<ouOBDConfig_1_EE_isAdaptationEnabled>().Enabled()) {
    TVariable& config = FUIState.Var(ovOBDConfig_1_EE);
    config.SetIntValue(config.IntValue() & ~0x02);
    WriteConfig({snOBDSettings});
  }
}

void TModuleOBD::PrepareFileSections(TSectionNames& Sections) {
  // Each section of the list is added; sections already in the set stay as they are.
  kOBDFileSections.ForEach([&Sections](TSectionName s) { Sections.Include(s); });
}

void TModuleOBD::SetFactorySettings() { WriteAllParameters({dtoSettings}); }

void TModuleOBD::WriteAllParameters(TDataTransferOptions DataOptions) {
  // Only settings or all-options transfers write anything; other options do nothing here.
  if (DataOptions.Contains(dtoSettings) || DataOptions.Contains(dtoAllOptions))
    WriteConfig({snOBDSettings});
}

bool TModuleOBD::PollFramedByAdapter() const {
  // Framing needs a compatible adapter and a gas ECU of the hosting release or later.
  return FLinks.Adapter && FLinks.Adapter->ModuleCompatible() && FLinks.TrelRelease &&
         ReleaseAtLeast(FLinks.TrelRelease(), kTrelHostFrom);
}

void TModuleOBD::PollReadings() {
  const bool framed = PollFramedByAdapter();
  // The adapter is let through only for the length of the polls.
  if (framed) FLinks.Adapter->AllowInternalCommunication();
  // Without the thread option the step skips the readings but still opens and closes the adapter.
  if (Manager().ThreadOptions() & ThreadOption(optOBDRealVariables)) {
    GetReadings();
    GetExtdReadings();
  }
  // Left open, the adapter's own traffic would disturb the PC's exchanges
  // with the gas ECU; a block that keeps failing is not an error of the step.
  if (framed) FLinks.Adapter->BlockInternalCommunication(kBlockRepeats);
}

void TModuleOBD::ReactToFlags() {
  const bool resumed = FlagSet(kOBDFlagConnectionResumed);
  const bool broken = FlagSet(kOBDFlagConnectionBroken);
  // Either change asks the recorder to refresh once per step, if a request function is set.
  if ((resumed || broken) && FRecorderRefresh) FRecorderRefresh();
  if (resumed) {
    FMemOBDClearRequired = true;
    FInternalReadErrorsStarted = false;
    FInternalReadErrorsFinished = false;
    FInternalClearErrorsStarted = false;
    FInternalClearErrorsFinished = false;
  }
  if (broken) FMemOBDClearRequired = true;
  // Finished is noted only when the tables were actually fetched.
  if (FlagSet(kOBDFlagReadErrorsFinished) && GetAllErrorsTables())
    FInternalReadErrorsFinished = true;
  if (FlagSet(kOBDFlagClearErrorsFinished)) FInternalClearErrorsFinished = true;
}

void TModuleOBD::UpdateACEIndicatorTimersAndFlags() {
  constexpr int kInProgress = 0x01, kNoTables = 0x04, kWarnings = 0x08 | 0x10 | 0x20;
  const int flags = FDevState.Var(ovOBDAutoClrErrsFlags).IntValue();
  // One tick serves all three indicators, so their holds are measured alike.
  const std::uint32_t now = FTickCount();
  FollowIndicator(FUIState.UIVar(ouOBDACEinfoInProgress), FACEtimerInProgress,
                  (flags & kInProgress) != 0, now);
  FollowIndicator(FUIState.UIVar(ouOBDACEinfoNotice), FACEtimerNotice, (flags & kNoTables) != 0,
                  now);
  FollowIndicator(FUIState.UIVar(ouOBDACEinfoWarning), FACEtimerWarning, (flags & kWarnings) != 0,
                  now);
}

void TModuleOBD::TimerThreadWorkStep() {
  if (LeaveInBootloaderMode()) return;
  PollReadings();
  // A short exit skips the flags and the indicators but not the polls.
  if (Manager().TimerThreadShortExit()) return;
  ReactToFlags();
  if (CheckMinReleaseTrelandAdapter(OBDTrelLetter(kOBDGateAutoClear), kOBDGateAutoClear))
    UpdateACEIndicatorTimersAndFlags();
}

}  // namespace trel
