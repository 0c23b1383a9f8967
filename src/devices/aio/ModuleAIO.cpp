/*
 * Drives the analog in/out unit's command traffic. Each read or write is a TCommandSession: its
 * Decode fills the device state from a block layout, and for writes its Prepare encodes that
 * layout from the same state. BlockSession builds the read half and WriteSession adds the request
 * and the Sent sections on top of it; RunSession carries either one out. Config sessions then
 * refresh the reading texts. The module-frame methods chain these: initialisation reads readings,
 * settings and both rectangle tables, and the timer step polls readings when its thread option is
 * set.
 */
#include "devices/aio/ModuleAIO.h"

#include <utility>

#include "devices/PcStamp.h"
#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "devices/ThreadOptions.h"
#include "devices/Versions.h"
#include "devices/aio/AIOLayouts.h"

namespace trel {

namespace {

// The settings sections a config read or write covers. The file set adds the two rectangle-table
// sections, which travel by their own commands.
const TSectionNames kSettingsSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};
const TSectionNames kFileSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation,
                                  snAIOLam1EmuRect, snAIOLam2EmuRect};

// One row per emulation channel: the read and write command codes, the session name used in error
// texts, the layout decoded and encoded, and the section marked received.
struct TRectCommands {
  std::uint8_t Read, Write;
  const char* Name;  // of the decoding step
  const TBlockLayout* Layout;
  TSectionName Section;
};

// Row 0 serves channel 1 and row 1 serves channel 2; RectSession picks the row by channel.
const TRectCommands kRects[] = {
    {cmdAIOReadLam1EmuRect, cmdAIOWriteLam1EmuRect, "Decode_ReadLam1EmuRect", &kAIOLam1RectLayout,
     snAIOLam1EmuRect},
    {cmdAIOReadLam2EmuRect, cmdAIOWriteLam2EmuRect, "Decode_ReadLam2EmuRect", &kAIOLam2RectLayout,
     snAIOLam2EmuRect},
};

}  // namespace

// FDevState hangs off the manager's internal device state, and FUIState mirrors it under the UI
// parent. FNow reads the local clock until SetPcIdentity replaces it.
TModuleAIO::TModuleAIO(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                       TGlobalDevState* UIParent)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState),
      FNow(LocalTimeNow) {
  // The UI mirror is the module's only internal UI state.
  FInternalUIStates = {&FUIState};
}

// False while no release function is set. Otherwise the release text is compared with a one-letter
// string; for example, Release 'F' is checked against "F".
bool TModuleAIO::CheckMinReleaseTrel(char Release) const {
  return FTrelRelease && ReleaseAtLeast(FTrelRelease(), std::string(1, Release));
}

// ---------------------------------------------------------------------------
// Commands.

const TActionAnswer* TModuleAIO::FindActionAnswer(std::uint8_t Code) const {
  // Every action code in this closed range is answered by the plain acknowledgement; any other
  // code gets nullptr.
  if (Code >= doACT_AIO_SET_EMU_RELAY_PIN && Code <= doACT_AIO_STOP_XGATE_PWM_DUTY)
    return &ActionAcknowledge();
  return nullptr;
}

bool TModuleAIO::DoAction(std::uint8_t Param) {
  // Only the PWM-start action carries data: the two duty bytes, read when the request is prepared.
  if (Param != doACT_AIO_START_XGATE_PWM_DUTY) return SendAction(Param);
  return SendAction(Param, [this] { return TByteArray{FXgatePwm1Duty, FXgatePwm2Duty}; });
}

// Layout is captured by reference, so it must outlive the session; the callers here pass layout
// constants. Release reaches DecodeBlock as its character code, so the default 'A' becomes 65.
TCommandSession TModuleAIO::BlockSession(std::string Name, std::uint8_t Command,
                                         const TBlockLayout& Layout, std::size_t Minimum,
                                         TSectionNames Received, char Release) {
  TCommandSession session;
  session.Name = std::move(Name);
  session.Command = Command;
  session.Minimum = Minimum;
  session.Received = std::move(Received);
  // Decode always reports success; DecodeBlock writes the values into the device state's
  // variables.
  session.Decode = [this, &Layout, Release](TAnswerDecoder& Reader) {
    DecodeBlock(Reader, Layout, FDevState.Vars(), static_cast<std::uint8_t>(Release));
    return true;
  };
  return session;
}

TCommandSession TModuleAIO::WriteSession(std::string Name, std::uint8_t Command,
                                         const TBlockLayout& Layout, std::size_t Minimum,
                                         TSectionNames Sections, char Release) {
  // Sections is copied into Received here and only then moved into Sent, so these two steps must
  // keep this order.
  TCommandSession session =
      BlockSession(std::move(Name), Command, Layout, Minimum, Sections, Release);
  session.Sent = std::move(Sections);
  // Each clip that EncodeBlock reports is a value sent differently from the one held. Each clip is
  // logged as a session error, but the request is still finished and sent.
  session.Prepare = [this, Command, &Layout, Release] {
    TRequestBuilder request(Protocol()->PreambPC(), Command);
    for (const TLayoutClip& clip :
         EncodeBlock(request, Layout, FDevState.Vars(), static_cast<std::uint8_t>(Release)))
      RegisterSessionError(StrFormat("[AIO] Prepare_Write: %s = %lld sent as %lld",
                                     clip.Variable.c_str(), static_cast<long long>(clip.Value),
                                     static_cast<long long>(clip.Sent)));
    return request.Finish();
  };
  return session;
}

// The readings request carries a PC stamp: the identifier (0 when none is set) and the current
// time from FNow.
bool TModuleAIO::GetReadings() {
  TCommandSession session = BlockSession("Decode_GetReadings", cmdAIOGetReadings,
                                         kAIOReadingsLayout, kAIOReadingsMinimum, {snAIOReadings});
  // BlockSession leaves Prepare empty; this read supplies its own request so that the stamp goes
  // with it.
  session.Prepare = [this] {
    return TRequestBuilder(Protocol()->PreambPC(), cmdAIOGetReadings)
        .Bytes(PcStampData(FPcIdentifier ? FPcIdentifier() : 0, FNow()))
        .Finish();
  };
  return RunSession(session);
}

bool TModuleAIO::ReadConfig(const TSectionNames& Sections) {
  return RunConfigSession(BlockSession("Decode_ReadConfig", cmdAIOReadConfig, kAIOConfigLayout,
                                       kAIOConfigMinimum, Sections));
}

bool TModuleAIO::WriteConfig(const TSectionNames& Sections) {
  return RunConfigSession(WriteSession("Decode_ReadConfig", cmdAIOWriteConfig, kAIOConfigLayout,
                                       kAIOConfigMinimum, Sections));
}

// The reading texts are refreshed whether the session succeeded or not, and only after it has run.
bool TModuleAIO::RunConfigSession(const TCommandSession& Session) {
  const bool done = RunSession(Session);
  // The readings show by the unit's input modes, which may have changed.
  FDevState.RefreshReadingTexts();
  FUIState.RefreshReadingTexts();
  return done;
}

bool TModuleAIO::RectSession(int Channel, bool Write) {
  // Checked before any row is chosen, so an older gas ECU, or no release function, returns false
  // with nothing sent.
  if (!CheckMinReleaseTrel(kAIORectRelease)) return false;
  // Any channel other than 2 falls to row 0, which is channel 1.
  const TRectCommands& rect = kRects[Channel == 2 ? 1 : 0];
  if (Write)
    return RunSession(WriteSession(rect.Name, rect.Write, *rect.Layout, kAIORectMinimum,
                                   {rect.Section}, kAIORectRelease));
  return RunSession(BlockSession(rect.Name, rect.Read, *rect.Layout, kAIORectMinimum,
                                 {rect.Section}, kAIORectRelease));
}

// ---------------------------------------------------------------------------
// Module frame.

void TModuleAIO::InitCommunication() {
  if (LeaveInBootloaderMode()) return;
  // Without a compatible parent the module stays as it is; with one, it marks itself compatible
  // and present before reading.
  if (!Parent() || !Parent()->ModuleCompatible()) return;
  SetModuleCompatible(true);
  SetPresentInSession(true);
  ReadInitParameters();
}

void TModuleAIO::ReadInitParameters() {
  // In tester skip mode nothing is read.
  if (Manager().TesterSkipExecute()) return;
  GetReadings();
  ReadConfig(kSettingsSections);
  ReadLam1EmuRect();
  ReadLam2EmuRect();
}

void TModuleAIO::WriteAllParameters(TDataTransferOptions DataOptions) {
  // Writes only when the options include settings or all options.
  if (!DataOptions.Contains(dtoSettings) && !DataOptions.Contains(dtoAllOptions)) return;
  WriteConfig(kSettingsSections);
  WriteLam1EmuRect();
  WriteLam2EmuRect();
}

void TModuleAIO::SetStandardSettings(const TSectionNames& Sections) {
  // An empty section set means all sections, so both emulation curves are reset.
  if (Sections.Empty() || Sections.Contains(snAIOLam1Emulation)) FUIState.ResetModelPoints(1);
  if (Sections.Empty() || Sections.Contains(snAIOLam2Emulation)) FUIState.ResetModelPoints(2);
}

// Adds to the caller's set and keeps whatever it already holds.
void TModuleAIO::PrepareFileSections(TSectionNames& Sections) {
  kFileSections.ForEach([&Sections](TSectionName s) { Sections.Include(s); });
}

void TModuleAIO::TimerThreadWorkStep() {
  if (LeaveInBootloaderMode()) return;
  if (!ModuleCompatible()) return;
  // Readings are polled on each step only while this thread option bit is set.
  if (Manager().ThreadOptions() & ThreadOption(optAIORealVariables)) GetReadings();
}

}  // namespace trel
