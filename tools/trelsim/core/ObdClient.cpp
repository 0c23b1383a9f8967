/*
 * Simulates the OBD client running on a gas ECU or an adapter: it checks and answers the PC's
 * framed commands and runs protocol searches, connections and code services as timed phases on the
 * simulated car's clock. Handle, Status and SetFailure first call Update, which finishes every
 * phase whose end has passed, each at its own end time, then notices a failing link and advances
 * Auto-Clear. Actions only start phases; their results appear later in the readings, whose
 * one-shot event flags are cleared once sent. The host's release letter decides which commands
 * exist and how many settings and readings bytes each holds.
 */
#include "core/ObdClient.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trel::sim {

namespace {

// How long each phase lasts on the car's clock, in seconds.
constexpr double WaitSeconds = 0.5;  // before a search or a connection starts
constexpr double TrySeconds = 0.5;   // one protocol tried by the search
constexpr double InitSeconds = 1.5;  // one connection attempt
constexpr double DisconnectSeconds = 0.5;
constexpr double DelaySeconds = 5;    // before reconnecting after a broken link
constexpr double ServiceSeconds = 1;  // reading or clearing the car's codes
constexpr double Never = std::numeric_limits<double>::infinity();

// Delayed-connect counter units: 2 ms.
constexpr double DelayUnitsPerSecond = 500;

// Progress bytes of the searches and of the code services.
constexpr uint8_t StepIdle = 1, StepBusy = 2, DetectTrying = 3, Detected = 8;
constexpr uint8_t NotDetected = 9, DetectCancelled = 10, ConnectError = 8;

// How a code service ended; the PC shows its result by these and keeps
// showing it until the next service starts or the connection goes.
constexpr uint8_t JobNothing = 3, JobFound = 4, JobError = 5, JobProtocolError = 6;

// Refused shares the protocol-error result because the car's refusal carries a protocol code, as a
// negative answer does. A Done service that found something gives 4; one that found nothing gives
// 3.
uint8_t JobEnd(const TObdCar::TOutcome& outcome, bool found) {
  switch (outcome.Result) {
    case TObdCar::TResult::Done:
      return found ? JobFound : JobNothing;
    case TObdCar::TResult::Error:
      return JobError;
    case TObdCar::TResult::Protocol:
    case TObdCar::TResult::Refused:
      break;
  }
  return JobProtocolError;
}

// Flag bits of the readings, by flag byte.
constexpr uint8_t Flag1AllowToUse = 0x01, Flag1SystemConnected = 0x20;
constexpr uint8_t Flag2ReadErrorsFinished = 0x10;
constexpr uint8_t Flag3TroubleCodes = 0x02, Flag3CheckEngine = 0x04, Flag3FreezeFrame = 0x08;
constexpr uint8_t Flag3InitInProgress = 0x10, Flag3ConnectionResumed = 0x20;
constexpr uint8_t Flag4ClearErrorsFinished = 0x01, Flag4ConnectionBroken = 0x40;
constexpr uint8_t Flag4DelayConnect = 0x80;

// Helper byte: simulation mode, PID test mode, simulation built in.
constexpr uint8_t HelperSimActive = 0x01, HelperTestPidsActive = 0x02;
constexpr uint8_t HelperSimCompiled = 0x04;

constexpr uint8_t ClientVersion = 0x31;

// The service-01 PIDs the simulated car answers.
constexpr uint8_t CarPids[] = {0x01, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C,
                               0x0D, 0x0E, 0x0F, 0x11, 0x13, 0x14, 0x15, 0x1C,
                               0x1F, 0x20, 0x21, 0x33, 0x40, 0x42, 0x46};

// Supported-PID bytes: PID p at byte (p - 1) / 8, the first of each eight
// at the top bit.
std::vector<uint8_t> PidBytes() {
  std::vector<uint8_t> bytes(12, 0);
  // Twelve bytes cover PIDs 1 to 96. PID 0x0C lands in byte (12 - 1) / 8 = 1 as bit 0x80 >> 3 =
  // 0x10, and PID 0x46 lands in byte 8 as 0x04.
  for (uint8_t pid : CarPids) bytes[(pid - 1) / 8] |= static_cast<uint8_t>(0x80 >> ((pid - 1) % 8));
  return bytes;
}

// Readings and settings sizes (data bytes, without the frame).
constexpr size_t ReadingsBase = 62, ReadingsExtended = 72;
constexpr size_t ErrorsSize = 42;
constexpr size_t SettingsBase = 19, SettingsExtended = 23;
constexpr size_t ExtdBase = 63, ExtdWithTestInfo = 66, ExtdAutoClear = 18;
constexpr size_t DebugSize = 104, DebugLiveCounter = 44;

// Request frame lengths in the gas ECU's framing (the adapter's is one
// byte longer).
constexpr size_t ActionLength = 5, ConnectLength = 6, ReadingsLength = 12;
constexpr size_t BareLength = 4, WriteConfigLength = 50;

uint8_t Byte(double value) {
  // Rounds to the nearest whole number and clamps, so -3.2 gives 0 and 300 gives 255.
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l));
}

void PutWord(std::vector<uint8_t>& data, size_t at, double value) {
  // Big-endian and clamped to 0..65535: 1200 is stored as 0x04, 0xB0.
  const auto word = static_cast<uint16_t>(std::clamp(std::lround(value), 0l, 65535l));
  data[at] = static_cast<uint8_t>(word >> 8);
  data[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

// Fuel trim byte: 128 is no correction, one step 100/128 %.
uint8_t Trim(double percent) { return Byte(128 + percent * 128 / 100); }

std::vector<uint8_t> DefaultSettings() {
  // Starts from all zeros, so every settings byte not written below stays zero.
  std::vector<uint8_t> s(TObdClient::SettingsSize, 0);
  const uint8_t allows[8] = {0x27, 0xB0, 0x19, 0x80, 0x80, 0x00, 0x11, 0x00};
  std::copy(std::begin(allows), std::end(allows), s.begin());
  s[TObdClient::SettingsConfig1] = 8;  // adaptation controls the long-term trims
  s[TObdClient::SettingsConfig2] = 2;  // adaptation based on RPM
  s[12] = 4;                           // short-term trim range, %
  s[15] = 4;                           // long-term trim range, %
  s[16] = 10;                          // largest correction, %
  PutWord(s, 17, 1200);                // lowest RPM of the adaptation
  PutWord(s, 44, 50 * 100);            // lowest reducer temperature, C.deg x 100
  return s;
}

}  // namespace

TObdClient::TObdClient(THost host, TRelease hostRelease)
    : FHost(host), FRelease(hostRelease), FSettings(DefaultSettings()) {
  // Only the built-in bit is set at start; the simulation and PID-test bits come from the actions.
  FHelper1 = HelperSimCompiled;
}

// Commands 0xB0 through 0xB7 belong to this client.
bool TObdClient::Carries(uint8_t command) { return command >= 0xB0 && command <= 0xB7; }

bool TObdClient::Gate(TRelease gasEcu, TRelease adapter) const {
  // Compares the host's release with the first letter on a gas ECU and the second on an adapter.
  // Gate('D', 'B') holds for a gas ECU at release D or later.
  return FRelease >= (FHost == THost::GasEcu ? gasEcu : adapter);
}

uint8_t TObdClient::AnswerPreamble() const {
  return FHost == THost::Adapter ? PreambleAdapterAnswer : PreambleAppAnswer;
}

TObdClient::TBytes TObdClient::Answer(uint8_t command, const TBytes& data) const {
  return BuildAnswer(AnswerPreamble(), command, data);
}

TObdClient::TBytes TObdClient::Refuse(uint8_t command, TRefusal why) const {
  return BuildErrorFrame(AnswerPreamble(), command, static_cast<uint8_t>(why));
}

// The frame length a command takes in the host's framing; nothing for a
// command the client does not know.
std::optional<size_t> TObdClient::RequestLength(TCommand command, const TRequest& request) const {
  size_t length = 0;
  switch (command) {
    case TCommand::Action:
      // Connect carries its protocol byte at index 4, so its frame is one byte longer. The size
      // test keeps a short frame from being read past its end; such a frame then fails the length
      // check in Handle.
      length = request.Bytes.size() > 3 && request.Bytes[3] == uint8_t(TAction::Connect)
                   ? ConnectLength
                   : ActionLength;
      break;
    case TCommand::Readings:
      length = ReadingsLength;
      break;
    case TCommand::WriteConfig:
      length = WriteConfigLength;
      break;
    case TCommand::Errors:
    case TCommand::ReadConfig:
    case TCommand::ExtdReadings:
    case TCommand::DebugState:
      length = BareLength;
      break;
    default:
      return std::nullopt;
  }
  // The host's extra framing bytes are added to the gas ECU's length.
  return length + ExtraFrameBytes();
}

std::vector<uint8_t> TObdClient::Handle(const TRequest& request) {
  // Catching up first makes the answer show every phase that ended by the car's current time.
  Update();
  const uint8_t code = request.Command();
  const auto command = static_cast<TCommand>(code);
  const auto length = RequestLength(command, request);
  if (!length) return Refuse(code, TRefusal::UnknownCommand);
  // A command the host's release lacks is refused as unknown, the same as one the client never
  // had. This test comes before the length check, so a wrong length on such a command still reads
  // as unknown.
  if ((command == TCommand::ExtdReadings && !Gate('D', 'B')) ||
      (command == TCommand::DebugState && !Gate('F', 'C')))
    return Refuse(code, TRefusal::UnknownCommand);
  if (request.Bytes.size() != *length) return Refuse(code, TRefusal::BadLength);
  switch (command) {
    case TCommand::Action: {
      const uint8_t action = request.Bytes[3];
      // Action 0 and anything past the last action are bad parameters, not refusals to act.
      if (action == 0 || action > uint8_t(TAction::AceClearCodesAndCounters))
        return Refuse(code, TRefusal::BadParameter);
      return Answer(code, ActionAnswer(action, request));
    }
    case TCommand::Readings:
      return Answer(code, ReadingsData());
    case TCommand::Errors:
      return Answer(code, ErrorsData());
    case TCommand::WriteConfig:
      if (!StoreSettings(request.Data())) return Refuse(code, TRefusal::BadParameter);
      return Answer(code, SettingsData());
    case TCommand::ReadConfig:
      return Answer(code, SettingsData());
    case TCommand::ExtdReadings:
      return Answer(code, ExtdReadingsData());
    case TCommand::DebugState:
      return Answer(code, DebugData());
  }
  return Refuse(code, TRefusal::UnknownCommand);
}

// ---------------------------------------------------------------- actions

TObdClient::TBytes TObdClient::ActionAnswer(uint8_t action, const TRequest& request) {
  const auto which = static_cast<TAction>(action);
  // The switches from SimEnable on need no connection and answer with the action byte alone. Every
  // other action gets a second byte telling whether it started.
  if (action >= uint8_t(TAction::SimEnable)) {
    if (which == TAction::SimEnable) FHelper1 |= HelperSimActive;
    if (which == TAction::SimDisable) FHelper1 &= ~HelperSimActive;
    if (which == TAction::TestPidsActive) FHelper1 |= HelperTestPidsActive;
    if (which == TAction::TestPidsInactive) FHelper1 &= ~HelperTestPidsActive;
    if (which == TAction::AceClearCodesAndCounters) FAutoClear.ClearCounters();
    return {action};
  }
  // An action that does not fit the connection's phase is not confirmed,
  // so that the PC does not wait for a search or a reading that never runs.
  return {action, StartAction(which, request) ? ConfirmByte : ActionRefused};
}

bool TObdClient::StartAction(TAction action, const TRequest& request) {
  // Idle, Disconnected and UnableToConnect all allow a new search or connection.
  const bool disconnected =
      FMain == TMain::Idle || FMain == TMain::Disconnected || FMain == TMain::UnableToConnect;
  // FPhase is Connected only when no read or clear is running, so a second service requested
  // during one is not confirmed.
  const bool serviceable = IsConnected() && FPhase == TPhase::Connected;
  switch (action) {
    case TAction::DetectProtocol:
      if (!disconnected) return false;
      FMain = TMain::Detecting;
      FDetect = StepBusy;
      FProtocol = 0;
      // The search waits 0.5 s, then tries protocols from 1 up, 0.5 s each. A car on protocol 3 is
      // found 2.0 s after the request.
      Enter(TPhase::DetectWait, WaitSeconds);
      return true;
    case TAction::CancelDetectProtocol:
      if (FMain != TMain::Detecting) return false;
      FMain = TMain::Idle;
      FDetect = DetectCancelled;
      FProtocol = 0;
      Enter(TPhase::Idle, Never);
      return true;
    case TAction::Connect: {
      const uint8_t protocol = request.Bytes[4];
      if (!disconnected || protocol == 0 || protocol > LastProtocol) return false;
      // The chosen protocol is also written into the settings, so a later ReadConfig shows it.
      FSettings[SettingsProtocol] = protocol;
      FProtocol = protocol;
      FInitErrors = 0;
      // Cleared so that this fresh connection is not reported as resumed; reconnects after a
      // broken link still are.
      FWasConnected = false;
      FMain = TMain::ConnectingWait;
      FConnecting = StepBusy;
      Enter(TPhase::ConnectWait, WaitSeconds);
      return true;
    }
    case TAction::Disconnect:
      // DelayConnect counts as connecting, so Disconnect also cancels a pending reconnect.
      if (!Connecting() && !IsConnected()) return false;
      FMain = TMain::Disconnecting;
      ResetJobStates();
      Enter(TPhase::Disconnecting, DisconnectSeconds);
      return true;
    case TAction::ClearErrors:
      if (!serviceable) return false;
      // Earlier results are wiped before the new job starts, so the PC never reads an old end as
      // this job's.
      ResetJobStates();
      FStateClear = StepBusy;
      Enter(TPhase::Clearing, ServiceSeconds);
      return true;
    case TAction::ReadTroubleCodes:
    case TAction::ReadPendingTroubleCodes:
    case TAction::ReadFreezeFrame:
    case TAction::ReadAllErrors:
      if (!serviceable) return false;
      ResetJobStates();
      // ReadAllErrors marks all three jobs busy. A single read leaves the other two idle, so
      // FinishReading skips them.
      if (action == TAction::ReadTroubleCodes || action == TAction::ReadAllErrors)
        FStateCodes = StepBusy;
      if (action == TAction::ReadPendingTroubleCodes || action == TAction::ReadAllErrors)
        FStatePending = StepBusy;
      if (action == TAction::ReadFreezeFrame || action == TAction::ReadAllErrors)
        FStateFreeze = StepBusy;
      Enter(TPhase::Reading, ServiceSeconds);
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- phases

double TObdClient::Now() const { return FCar ? FCar->Clock() : 0; }

void TObdClient::Enter(TPhase phase, double seconds) {
  FPhase = phase;
  // The end counts from FClock, not from the car's current time. Phases chained inside Update's
  // catch-up loop therefore start exactly where the previous one ended.
  FPhaseEnd = FClock + seconds;
}

bool TObdClient::Connecting() const {
  return FMain == TMain::ConnectingWait || FMain == TMain::Connecting ||
         FMain == TMain::DelayConnect;
}

bool TObdClient::IsConnected() const { return FMain == TMain::Connected; }

void TObdClient::Update() {
  const double now = Now();
  // Phases that ended since the last look, each at its own time.
  while (FPhaseEnd <= now) {
    FClock = FPhaseEnd;
    FinishPhase();
  }
  // After catch-up the clock moves to now; max keeps it from going back.
  FClock = std::max(FClock, now);
  // Checked after catch-up, so a failure that arrives during a read or clear drops that service.
  // Its jobs go back to idle and no result is reported.
  if (FFailing && IsConnected()) {
    // The car's controller went quiet: wait, then try again.
    FBroken = true;
    ResetJobStates();
    FMain = TMain::DelayConnect;
    FConnecting = StepIdle;
    FInitErrors = 0;
    // After the five-second delay, FinishPhase starts ConnectInit. While the failure lasts, each
    // attempt fails until MaxInitErrors ends the retries in UnableToConnect.
    Enter(TPhase::DelayConnect, DelaySeconds);
  }
  // The car model and the protocol-code byte go by reference. Auto-Clear therefore reads and
  // clears the same memory the PC sees, and its failures show in readings byte 14.
  const TObdAutoClear::TLink link{FCodes, EngineRunning(), FErrorProtocolCode};
  // IsConnected() is taken after the break check, so a link broken in this update is already
  // passed as disconnected.
  FAutoClear.Update(FClock, AutoClearSelection(), IsConnected(), link);
}

void TObdClient::FinishPhase() {
  switch (FPhase) {
    case TPhase::DetectWait:
      FDetect = DetectTrying;
      FProtocol = 1;
      Enter(TPhase::DetectTry, TrySeconds);
      return;
    case TPhase::DetectTry:
      // The search needs a working link and the car's own protocol. While the link fails, every
      // try misses, and the search ends in NotDetected after trying LastProtocol.
      if (!FFailing && FProtocol == FCarProtocol) {
        FDetect = Detected;
        FMain = TMain::Idle;
        Enter(TPhase::Idle, Never);
      } else if (FProtocol < LastProtocol) {
        ++FProtocol;
        Enter(TPhase::DetectTry, TrySeconds);
      } else {
        FDetect = NotDetected;
        FMain = TMain::Disconnected;
        FProtocol = 0;
        Enter(TPhase::Idle, Never);
      }
      return;
    case TPhase::ConnectWait:
    case TPhase::DelayConnect:
      FMain = TMain::Connecting;
      FConnecting = DetectTrying;
      Enter(TPhase::ConnectInit, InitSeconds);
      return;
    case TPhase::ConnectInit:
      Attempt();
      return;
    case TPhase::Disconnecting:
      FMain = TMain::Disconnected;
      FConnecting = StepIdle;
      Enter(TPhase::Idle, Never);
      return;
    case TPhase::Clearing:
      FinishClearing();
      // Back to Connected with no end, which lets the code services start again.
      Enter(TPhase::Connected, Never);
      return;
    case TPhase::Reading:
      FinishReading();
      Enter(TPhase::Connected, Never);
      return;
    case TPhase::Idle:
    case TPhase::Connected:
      // No end: Update's loop stops here until an action enters another phase.
      FPhaseEnd = Never;
      return;
  }
}

// Only the jobs that ran get their end; a job the PC did not ask for keeps
// its "not started".
void TObdClient::FinishReading() {
  const auto outcome = FCodes.Read();
  FErrorProtocolCode = outcome.ProtocolCode;
  // One read outcome serves all busy jobs. With no stored codes and one pending code, a good read
  // ends the codes job at 3 and the pending job at 4.
  if (FStateCodes == StepBusy) FStateCodes = JobEnd(outcome, !FCodes.Stored().empty());
  if (FStatePending == StepBusy) FStatePending = JobEnd(outcome, !FCodes.Pending().empty());
  if (FStateFreeze == StepBusy) FStateFreeze = JobEnd(outcome, FCodes.FreezeCode() != 0);
  FReadFinished = true;
}

void TObdClient::FinishClearing() {
  // Taken before Clear, because a successful clear empties the memory. Clearing a non-empty memory
  // ends at 4; clearing an empty one ends at 3.
  const bool anything =
      !FCodes.Stored().empty() || !FCodes.Pending().empty() || FCodes.FreezeCode() != 0;
  const auto outcome = FCodes.Clear(EngineRunning());
  // A refusal leaves 0x22 here, beside the protocol-error end.
  FErrorProtocolCode = outcome.ProtocolCode;
  FStateClear = JobEnd(outcome, anything);
  FClearFinished = true;
}

// A new job or a lost connection ends what the last job showed.
void TObdClient::ResetJobStates() {
  FStateClear = FStateCodes = FStatePending = FStateFreeze = StepIdle;
  FErrorProtocolCode = 0;
}

// Without a car model the engine counts as stopped, so the running-engine refusal cannot occur.
bool TObdClient::EngineRunning() const { return FCar && FCar->Rpm() > 0; }

void TObdClient::Attempt() {
  if (!FFailing && FProtocol == FCarProtocol) {
    Connected();
    return;
  }
  // The count rises before the test, so after MaxInitErrors failed attempts in a row the
  // connection gives up with ConnectError.
  if (++FInitErrors < MaxInitErrors) {
    Enter(TPhase::ConnectInit, InitSeconds);
    return;
  }
  FMain = TMain::UnableToConnect;
  FConnecting = ConnectError;
  Enter(TPhase::Idle, Never);
}

void TObdClient::Connected() {
  FMain = TMain::Connected;
  FConnecting = StepIdle;
  FInitErrors = 0;
  // A readings answer may already have cleared FBroken during the delay; FWasConnected still marks
  // this as a reconnect.
  if (FBroken || FWasConnected) FResumed = true;
  FWasConnected = true;
  Enter(TPhase::Connected, Never);
}

void TObdClient::SetFailure(bool failing) {
  // The first Update ends the phases that ran out under the old state. The second applies the new
  // state at once, breaking a live connection.
  Update();
  FFailing = failing;
  Update();
}

void TObdClient::FactoryReset() {
  // The car model, its failure, its protocol and its code memory belong to the simulated car and
  // survive. Settings, connection state and Auto-Clear counters go back to their defaults.
  const TEngine* car = FCar;
  const bool failing = FFailing;
  const uint8_t protocol = FCarProtocol;
  const TObdCar codes = FCodes;
  *this = TObdClient(FHost, FRelease);
  FCar = car;
  FFailing = failing;
  FCarProtocol = protocol;
  FCodes = codes;
  // Phases started after the reset are timed from the car's present time.
  FClock = Now();
}

bool TObdClient::SetCarProtocol(uint8_t protocol) {
  // Only protocols 1 to LastProtocol are accepted.
  if (protocol == 0 || protocol > LastProtocol) return false;
  FCarProtocol = protocol;
  return true;
}

std::string TObdClient::Status() {
  // Brought up to date so the line shows the current phase results.
  Update();
  return "main " + std::to_string(unsigned(FMain)) + " detect " + std::to_string(FDetect) +
         " connecting " + std::to_string(FConnecting) + " protocol " + std::to_string(FProtocol) +
         " car " + std::to_string(FCarProtocol) + " fail " + std::to_string(FFailing ? 1 : 0) +
         " initerrors " + std::to_string(FInitErrors) + " codes " +
         std::to_string(FCodes.Stored().size()) + " pending " +
         std::to_string(FCodes.Pending().size()) + " " + FAutoClear.Status();
}

// ---------------------------------------------------------------- answers

TObdClient::TBytes TObdClient::ReadingsData() {
  // Release D on a gas ECU or B on an adapter adds ten bytes, holding the PIDs above 64 and the
  // barometric pressure.
  const bool extended = Gate('D', 'B');
  TBytes data(extended ? ReadingsExtended : ReadingsBase, 0);
  const bool connected = IsConnected();
  data[0] = Flag1AllowToUse | (connected ? Flag1SystemConnected : 0);
  data[1] = FReadFinished ? Flag2ReadErrorsFinished : 0;
  // The trouble-code and freeze-frame flags are set only while connected, even though the car
  // keeps its codes when not.
  if (connected && !FCodes.Stored().empty()) data[2] |= Flag3TroubleCodes | Flag3CheckEngine;
  if (connected && FCodes.FreezeCode() != 0) data[2] |= Flag3FreezeFrame;
  if (FPhase == TPhase::ConnectInit) data[2] |= Flag3InitInProgress;
  if (FResumed) data[2] |= Flag3ConnectionResumed;
  data[3] = (FClearFinished ? Flag4ClearErrorsFinished : 0) |
            (FBroken ? Flag4ConnectionBroken : 0) |
            (FMain == TMain::DelayConnect ? Flag4DelayConnect : 0);
  // Events are told once.
  FReadFinished = FClearFinished = FBroken = FResumed = false;

  data[4] = uint8_t(FMain);
  data[5] = FDetect;
  data[6] = FConnecting;
  // Bytes 7 and 13 carry 1 while connected and 0 otherwise.
  data[7] = connected ? StepIdle : 0;
  data[8] = FStateClear;
  data[9] = FStateCodes;
  data[10] = FStatePending;
  data[11] = FStateFreeze;
  data[12] = FProtocol;
  data[13] = connected ? 1 : 0;
  data[14] = FErrorProtocolCode;
  const TBytes pids = PidBytes();
  if (connected) {
    // PIDs 1 to 64 fill bytes 15–22; the remaining four PID bytes go to 62–65 in the extended
    // block.
    std::copy(pids.begin(), pids.begin() + 8, data.begin() + 15);
    // A car with more than 255 stored codes still reads 255.
    data[23] = static_cast<uint8_t>(std::min<size_t>(FCodes.Stored().size(), 0xFF));
    PutCar(data);
  }
  data[55] = ClientVersion;
  // The remaining reconnect delay in 2 ms units: 4.2 s left gives 2100.
  if (FMain == TMain::DelayConnect) PutWord(data, 56, (FPhaseEnd - FClock) * DelayUnitsPerSecond);
  data[58] = FInitErrors;
  data[61] = FHelper1;
  if (extended && connected) {
    std::copy(pids.begin() + 8, pids.end(), data.begin() + 62);
    data[71] = 100;  // barometric pressure 1.00 bar
  }
  // The ethanol share (this car burns none) follows the block it came with.
  if (Gate('K', 'E')) data.push_back(0);
  return data;
}

// The car's live values in the OBD-II scalings.
void TObdClient::PutCar(TBytes& data) const {
  if (!FCar) return;
  const TEngine& car = *FCar;
  const double rpm = car.Rpm(), load = car.LoadPercent(), t = car.Clock();
  // Coolant follows the reducer temperature plus 5, capped at 90. Closed loop starts at 40 with
  // the engine running.
  const double coolant = std::min(90.0, car.TredC() + 5);
  const bool running = rpm > 0;
  const bool closedLoop = running && coolant >= 40;
  const bool onGas = car.State() == TSystemState::Gas;
  // The short-term trim swings ±3 % in closed loop, which gives 128 ± 3.84, so bytes 124 to 132.
  data[24] = Trim(closedLoop ? 3 * std::sin(t * 0.9) : 0);
  data[25] = Trim(onGas ? 4 : 1);
  data[26] = data[27] = Trim(0);
  // Engine speed is sent in quarter r/min: 800 r/min gives 3200.
  PutWord(data, 28, rpm * 4);
  data[30] = Byte(rpm > 1000 ? (rpm - 1000) / 30 : 0);
  data[31] = Byte(load * 255 / 100);
  data[32] = Byte(coolant + 40);
  data[33] = Byte(running ? 30 + 0.7 * load : 100);  // kPa, one step 0.01 bar
  // 800 r/min gives (8 + 2 + 64) * 2 = 148.
  data[34] = Byte((8 + rpm / 400 + 64) * 2);
  data[35] = Byte(25 + 40);
  PutWord(data, 36, rpm * load / 100 * 0.02 * 100);
  data[38] = Byte(load * 0.8 * 255 / 100);
  data[39] = closedLoop ? 2 : running ? 1 : 0;
  // Sensor volts in 5 mV steps: 0.45 V gives 90, and the 0.1 V open-loop value gives 20.
  data[41] = Byte((closedLoop ? 0.45 + 0.4 * std::sin(t * 3) : 0.1) / 0.005);
  data[42] = Byte((running ? 0.7 : 0) / 0.005);
}

TObdClient::TBytes TObdClient::ErrorsData() const {
  TBytes data(ErrorsSize, 0);
  const auto& stored = FCodes.Stored();
  const auto& pending = FCodes.Pending();
  // Up to seven stored codes fill bytes 0–13 and up to seven pending codes fill bytes 14–27,
  // big-endian. Any codes beyond seven are left out.
  for (size_t i = 0; i < std::min<size_t>(stored.size(), 7); ++i) PutWord(data, i * 2, stored[i]);
  for (size_t i = 0; i < std::min<size_t>(pending.size(), 7); ++i)
    PutWord(data, 14 + i * 2, pending[i]);
  if (FCodes.FreezeCode() != 0) {
    // Whatever code caused it, the frame shows warm idle in closed loop.
    PutWord(data, 28, FCodes.FreezeCode());
    data[30] = 2;                // fuel system bank 1
    data[32] = Byte(25 * 2.55);  // load 25 %
    data[33] = 85 + 40;          // coolant 85 C.deg
    data[34] = Trim(12);         // lean: the trims pull up
    data[35] = Trim(9);
    data[36] = data[37] = Trim(0);
    data[38] = 35;               // MAP 0.35 bar
    PutWord(data, 39, 850 * 4);  // 850 r/min
  }
  return data;
}

TObdClient::TBytes TObdClient::SettingsData() const {
  // Older releases get a prefix of the block: 19 bytes before D/B, 23 before J/D, and the whole
  // block from J/D on.
  if (!Gate('D', 'B')) return TBytes(FSettings.begin(), FSettings.begin() + SettingsBase);
  if (!Gate('J', 'D')) return TBytes(FSettings.begin(), FSettings.begin() + SettingsExtended);
  return FSettings;
}

// Keeps what the host's release holds; a protocol code the client cannot
// speak would make every later connection fail, so the block is refused
// whole instead.
bool TObdClient::StoreSettings(std::span<const uint8_t> data) {
  // A full-size block is needed whatever the release, and protocol 0 passes. Only the prefix the
  // release knows is copied; the rest of the stored block is kept.
  if (data.size() < SettingsSize || data[SettingsProtocol] > LastProtocol) return false;
  size_t kept = SettingsBase;
  if (Gate('D', 'B')) kept = SettingsExtended;
  if (Gate('J', 'D')) kept = SettingsSize;
  std::copy(data.begin(), data.begin() + static_cast<long>(kept), FSettings.begin());
  return true;
}

TObdClient::TBytes TObdClient::ExtdReadingsData() const {
  const bool testInfo = Gate('F', 'C');
  TBytes data(testInfo ? ExtdWithTestInfo : ExtdBase, 0);
  // From J/D on, 18 Auto-Clear bytes follow, starting right after the 63 or 66 base bytes.
  if (Gate('J', 'D')) {
    data.resize(data.size() + ExtdAutoClear, 0);
    FAutoClear.Put(data, testInfo ? ExtdWithTestInfo : ExtdBase);
  }
  if (IsConnected() && FCar) {
    // Engine run time is sent in seconds, capped at 65535. Supply voltage is sent in millivolts,
    // so 13.8 V gives 13800.
    PutWord(data, 0, FCar->Rpm() > 0 ? std::min(FCar->Clock(), 65535.0) : 0);
    PutWord(data, 27, FCar->SupplyV() * 1000);
    data[34] = 20 + 40;  // ambient 20 C.deg
  }
  return data;
}

TObdAutoClear::TSelection TObdClient::AutoClearSelection() const {
  TObdAutoClear::TSelection selection;
  // Before J/D the default selection stays, switched off, so Auto-Clear stays off.
  if (!Gate('J', 'D')) return selection;
  selection.Enabled = FSettings[SettingsAutoClear] != 0;
  for (size_t k = 0; k < selection.Codes.size(); ++k) {
    // Ten big-endian words follow the switch byte. Code k sits at SettingsAutoClear + 1 + 2k, so
    // the third code is at + 5 and + 6.
    const size_t at = SettingsAutoClear + 1 + 2 * k;
    selection.Codes[k] = static_cast<uint16_t>(FSettings[at] << 8 | FSettings[at + 1]);
  }
  return selection;
}

TObdClient::TBytes TObdClient::DebugData() const {
  TBytes data(DebugSize, 0);
  // The byte wraps every 256 s of the car's clock: 300.7 s gives 44.
  data[DebugLiveCounter] = static_cast<uint8_t>(FClock);
  return data;
}

}  // namespace trel::sim
