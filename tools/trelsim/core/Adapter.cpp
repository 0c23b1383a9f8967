#include "core/Adapter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace trel::sim {

namespace {

// The adapter's bootloader: new enough for the long information answer
// with the no-petrol-add flag.
constexpr uint8_t BootMain = 5, BootRelease = 6, BootRevision = 2;

// What the adapter's application reports of itself.
constexpr uint8_t AppVersion = 0x20;  // 2.0
constexpr uint8_t AppRevision = 1;
constexpr uint8_t AppTypeObdV2 = 1;
constexpr uint8_t ModuleObdClient = 0x01, ModuleAio = 0x02;
constexpr uint8_t ObdClientVersion[3] = {3, 1, 2};
constexpr uint8_t AioVersion[3] = {1, 0, 0};

// Identity block: product code 2 (the one the program supports), standard
// kit, OBDv2, first hardware; XDG128 device with the first options.
constexpr uint8_t TesterCodes[5] = {2, 1, AppTypeObdV2, 1, 1};
constexpr uint8_t SerialNumber[4] = {0x00, 0x01, 0xE2, 0x40};  // 123456
constexpr uint8_t ProductionDate[3] = {24, 5, 17};             // year, month, day
constexpr uint8_t DeviceCodes[4] = {1, 1, 1, 1};
// The oldest PC program the adapter works with: the first release of it.
constexpr uint8_t MinPcVersion[4] = {0, 1, 0, 0};

// Information answer length by release: the service mode and minimum PC
// version come with B, the no-petrol-add flag with C.
constexpr size_t InfoLengthBeforeB = 64, InfoLengthB = 69;

constexpr uint8_t TestPassed = 1, TestFailed = 2;
constexpr uint8_t LastTestModeStatus = 4;  // the three init steps done

void PutText(std::vector<uint8_t>& block, size_t offset, size_t length, const char* text) {
  std::memset(block.data() + offset, ' ', length);
  std::memcpy(block.data() + offset, text, std::min(length, std::strlen(text)));
}

template <size_t N>
void Put(std::vector<uint8_t>& block, size_t offset, const uint8_t (&bytes)[N]) {
  std::copy(bytes, bytes + N, block.begin() + static_cast<long>(offset));
}

}  // namespace

TAdapter::TAdapter(TRelease release, bool gasEcuPresent)
    : FRelease(release),
      FBootloader(BootMain, BootRelease, ProductFamilyAdapter),
      FIdentity(IdentitySize, 0),
      FGasEcuPresent(gasEcuPresent),
      FObd(TObdClient::THost::Adapter, release) {
  auto& id = FIdentity;
  id[0] = ProductFamilyAdapter;
  id[1] = BootMain;  // the bootloader generation the application needs
  id[2] = AppVersion;
  id[3] = static_cast<uint8_t>(FRelease);
  id[4] = AppRevision;
  PutText(id, 5, 8, "08:30:12");
  PutText(id, 13, 11, "May 17 2024");
  id[24] = ProductFamilyAdapter;
  id[25] = ProductFamilyAdapter;
  id[26] = BootMain;
  id[27] = BootRelease;
  id[28] = BootRevision;
  PutText(id, 29, 8, "14:02:55");
  PutText(id, 37, 11, "Feb  2 2023");
  Put(id, 48, TesterCodes);
  Put(id, 53, SerialNumber);
  Put(id, 57, ProductionDate);
  Put(id, 60, DeviceCodes);
  id[ServiceModeOffset] = 0;
  Put(id, MinPcVersionOffset, MinPcVersion);
  id[NoPetrolAddOffset] = 0;
}

void TAdapter::SetMode(TMode mode) { FMode = mode; }

TAdapter::TBytes TAdapter::Answer(uint8_t command, const TBytes& data) const {
  return BuildAnswer(PreambleAdapterAnswer, command, data);
}

TAdapter::TBytes TAdapter::Refuse(uint8_t command, TRefusal why) const {
  return BuildErrorFrame(PreambleAdapterAnswer, command, static_cast<uint8_t>(why));
}

std::optional<std::vector<uint8_t>> TAdapter::Handle(const TRequest& request) {
  if (request.Preamble() == PreambleBootRequest) return HandleBoot(request);
  if (request.Preamble() != PreambleAdapterRequest || FMode != TMode::Application)
    return std::nullopt;
  return HandleApplication(request);
}

std::optional<TAdapter::TBytes> TAdapter::HandleBoot(const TRequest& request) {
  if (FMode != TMode::Bootloader) return std::nullopt;
  auto outcome = FBootloader.Handle(request, FIdentity);
  if (outcome.NewBaud) FBaudChange = outcome.NewBaud;
  if (outcome.ReturnTo9600Allowed) FReturnTo9600Allowed = *outcome.ReturnTo9600Allowed;
  if (outcome.DelayMs) FAnswerDelayMs = outcome.DelayMs;
  if (outcome.NewFirmware) InstallFirmware(*outcome.NewFirmware);
  if (outcome.StartApplication) {
    SetMode(TMode::Application);
    PowerUp();
  }
  return outcome.Answer;
}

// Requests are sealed with a CRC-16 one byte longer than the program's own
// frames: the bare commands take five bytes, the action six.
TAdapter::TBytes TAdapter::HandleApplication(const TRequest& request) {
  const uint8_t command = request.Command();
  const size_t length = request.Bytes.size();
  if (TObdClient::Carries(command)) return FObd.Handle(request);
  if (FAio && TAioUnit::Carries(command)) return FAio->Handle(request);
  switch (static_cast<TCommand>(command)) {
    case TCommand::Test:
      if (length != 5) return Refuse(command, TRefusal::BadLength);
      return Answer(command, TestData());
    case TCommand::Info:
      if (length != 5) return Refuse(command, TRefusal::BadLength);
      return Answer(command, InfoData());
    case TCommand::GoToBootloader:
      if (length != 5) return Refuse(command, TRefusal::BadLength);
      SetMode(TMode::Bootloader);
      FBootloader.EnterFromApplication();
      return Answer(command, {ConfirmByte});
    case TCommand::Action: {
      if (length != 6) return Refuse(command, TRefusal::BadLength);
      const uint8_t action = request.Bytes[3];
      if (action == 0 || action > uint8_t(TAction::AllowReturnUartTo9600))
        return Refuse(command, TRefusal::BadParameter);
      return Answer(command, Action(action));
    }
  }
  return Refuse(command, TRefusal::UnknownCommand);
}

TAdapter::TBytes TAdapter::TestData() const {
  TBytes data{FIdentity[2],         FIdentity[3],  FIdentity[1],
              ProductFamilyAdapter, FIdentity[50], SupportedModules()};
  data.insert(data.end(), std::begin(ObdClientVersion), std::end(ObdClientVersion));
  data.insert(data.end(), std::begin(AioVersion), std::end(AioVersion));
  return data;
}

TAdapter::TBytes TAdapter::InfoData() const {
  const size_t length = FRelease < 'B'   ? InfoLengthBeforeB
                        : FRelease < 'C' ? InfoLengthB
                                         : IdentitySize;
  return TBytes(FIdentity.begin(), FIdentity.begin() + static_cast<long>(length));
}

TAdapter::TBytes TAdapter::Action(uint8_t action) {
  switch (static_cast<TAction>(action)) {
    case TAction::AllowInternalComm:
    case TAction::BlockInternalComm:
      SetInternalComm(action == uint8_t(TAction::AllowInternalComm));
      return {action, ConfirmByte};
    case TAction::GetState:
      return StateData();
    case TAction::TestModeInit1:
    case TAction::TestModeInit2:
    case TAction::TestModeInit3:
    case TAction::TestModeRequest:
    case TAction::TestModeExit:
      return {action, TestModeStep(action)};
    case TAction::ResetEeprom: {
      // The adapter restarts with its factory settings.
      PowerUp();
      FObd.FactoryReset();
      if (FAio) FAio->FactoryReset();
      return {action};
    }
    case TAction::BlockReturnUartTo9600:
    case TAction::AllowReturnUartTo9600:
      FReturnTo9600Allowed = action == uint8_t(TAction::AllowReturnUartTo9600);
      return {action};
  }
  return {action};
}

TAdapter::TBytes TAdapter::StateData() const {
  return {uint8_t(TAction::GetState),
          Helper1(),
          Helper2(),
          NrOfDetectionEcu(),
          FTestGlobal,
          FTestStatus,
          static_cast<uint8_t>(FTestStatus == LastTestModeStatus ? FCanErrors : 0),
          FTestResults[0],
          FTestResults[1],
          FTestResults[2],
          FTestResults[3]};
}

// The test mode goes request, init 1, 2, 3 (then it is active); a step out
// of that order is refused and changes nothing. Exit always brings the
// normal mode back.
uint8_t TAdapter::TestModeStep(uint8_t action) {
  const auto step = static_cast<TAction>(action);
  if (step == TAction::TestModeExit) {
    FTestGlobal = NormalModeActive;
    FTestStatus = 0;
    std::fill(std::begin(FTestResults), std::end(FTestResults), 0);
    return TestStepDone;
  }
  if (step == TAction::TestModeRequest) {
    FTestGlobal = TestModeRequested;
    FTestStatus = 1;
    std::fill(std::begin(FTestResults), std::end(FTestResults), 0);
    return TestStepDone;
  }
  const uint8_t init = action - uint8_t(TAction::TestModeInit1) + 1;  // 1..3
  if (FTestStatus != init) return TestStepRefused;
  FTestStatus = init + 1;
  FTestGlobal |= TestModeInitialised;
  if (FTestStatus == LastTestModeStatus) {
    FTestGlobal |= TestModeActive;
    if (FCanErrors) FTestGlobal |= TestModeInitCanError;
    FTestResults[0] = TestPassed;
    FTestResults[1] = FCanErrors ? TestFailed : TestPassed;
    FTestResults[2] = TestPassed;
    FTestResults[3] = TestPassed;
  }
  return TestStepDone;
}

void TAdapter::SetInternalComm(bool allowed) {
  FInternalAllowed = allowed;
  FAnswersSinceTraffic = 0;
  FWaitingForRest = false;
}

std::optional<TAdapter::TInternalExchange> TAdapter::NextInternalExchange() {
  if (!FInternalAllowed || !FGasEcuPresent || FTrafficInterval == 0 || FMode != TMode::Application)
    return std::nullopt;
  if (++FAnswersSinceTraffic < FTrafficInterval) return std::nullopt;
  FAnswersSinceTraffic = 0;
  // Every other time the PC's request breaks into the ECU's answer to the
  // adapter, which then waits for the rest of it.
  const bool whole = ++FTrafficCount % 2 == 1;
  FWaitingForRest = !whole;
  return TInternalExchange{whole};
}

std::vector<uint8_t> TAdapter::InternalRequest() {
  // The adapter watches the gas ECU's version with the ECU's test command.
  std::vector<uint8_t> frame{PreambleAppRequest, 4, 0x01, 0};
  Reseal(frame);
  return frame;
}

uint8_t TAdapter::Helper1() const {
  if (!FInternalAllowed) return 0;
  uint8_t bits = AllowInternalCommBit;
  if (FWaitingForRest)
    bits |= WaitingForEcuBit;
  else if (FGasEcuPresent && FTrafficInterval && FAnswersSinceTraffic + 1 == FTrafficInterval)
    bits |= SendingToEcuBit;  // its request goes out before the ECU's next answer
  return bits;
}

uint8_t TAdapter::Helper2() const {
  return FGasEcuPresent ? EcuVersionDetectedBit : WaitingForGasEcuBit;
}

// What a restart brings back: internal communication allowed, the normal
// mode, the link speed free to fall back.
void TAdapter::PowerUp() {
  SetInternalComm(true);
  FTrafficCount = 0;
  FTestGlobal = NormalModeActive;
  FTestStatus = 0;
  std::fill(std::begin(FTestResults), std::end(FTestResults), 0);
  FReturnTo9600Allowed = true;
}

void TAdapter::InstallFirmware(const TImageTag& tag) {
  FRelease = tag.Release;
  FObd.SetHostRelease(tag.Release);
  if (FAio) FAio->SetHostRelease(tag.Release);
  FIdentity[2] = tag.Version;
  FIdentity[3] = static_cast<uint8_t>(tag.Release);
  FIdentity[4] = tag.Revision;
}

void TAdapter::CarryAio(const TEngine* car) {
  FAio.emplace(TAioUnit::THost::Adapter, FRelease);
  FAio->SetCar(car);
}

uint8_t TAdapter::SupportedModules() const {
  return FAio ? ModuleObdClient | ModuleAio : ModuleObdClient;
}

std::optional<unsigned> TAdapter::TakeBaudChange() {
  return std::exchange(FBaudChange, std::nullopt);
}

unsigned TAdapter::TakeAnswerDelay() { return std::exchange(FAnswerDelayMs, 0u); }

}  // namespace trel::sim
