/*
 * Drives the adapter through the module frame: each command fills a TCommandSession with its
 * command code, minimum answer length, received sections and decoder, then hands it to RunSession
 * or RunTestSession. Decoders lay answer bytes onto FDevState through the layouts in
 * AdapterLayouts.h, and the identity record goes into the TDeviceInfo built in the constructor.
 * Actions are sent through DoAction, and FindActionAnswer supplies, by action code, the answer
 * each one expects. The state answer also sets the test-mode flags the pages read. The text and
 * check methods pass the record's codes to TAdapterIdentTexts, and the timer step reruns the test
 * and polls the state.
 */
#include "devices/adapter/ModuleAdapter.h"

#include <utility>

#include "devices/IdentityLayout.h"
#include "devices/TextFormat.h"
#include "devices/Versions.h"
#include "devices/adapter/AdapterIdentTexts.h"
#include "devices/adapter/AdapterLayouts.h"

namespace trel {

namespace {

// Releases from which the information answer carries more of the record.
constexpr const char* kServiceFieldsFrom = "B";  // service mode, minimum PC software
// Both letters are compared with the release byte of the information answer itself. Release C
// passes both gates, release B passes only the service-field gate, and release A passes neither.
constexpr const char* kNoPetrolAddFrom = "C";    // no-petrol-add flag

// The name the adapter's commands other than the actions give in error texts.
constexpr const char* kLongTag = "[Adapter]";

// Test, information and state answers carry no release-gated rows.
constexpr std::uint8_t kAnyRelease = 'A';

// Formats the raw release byte as its letter text, so it compares with the gate letters the same
// way CheckMinReleaseVersion compares the record's formatted release.
bool ReleaseByteAtLeast(std::uint8_t Release, std::string_view Letter) {
  return ReleaseAtLeast(FormatReleaseVersion(Release), Letter);
}

}  // namespace

// Passes at once with no parent or with a parent that answers. Under a silent parent it passes
// only when a restart query is set and returns true, so an empty query blocks the test.
bool AdapterTestReachable(const TBaseModule& Module,
                          const std::function<bool()>& ApplicationRestart) {
  const TBaseModule* parent = Module.Parent();
  if (!parent || parent->ModuleCompatible()) return true;
  return ApplicationRestart && ApplicationRestart();
}

// FUIState takes FDevState and is declared after it, so the member order guarantees the device
// state exists before the mirror is built over it.
TModuleAdapter::TModuleAdapter(IModuleManager& Manager, IModuleLogic& Logic,
                               TBaseProtocol* Protocol, TGlobalDevState* UIParent,
                               TSupportedDevices* Catalogue)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState) {
  FInternalUIStates = {&FUIState};
  // TDeviceInfo is given the mirror, which the member order has already built by this point.
  FDeviceInfo = std::make_unique<TDeviceInfo>(*this, &FUIState, Catalogue);
  FDeviceInfo->SetUpgraderFileExtension("*.upy");
  // Installed once here, so every later read of the record's factory codes shows their short
  // texts.
  TAdapterIdentTexts::InstallOn(*FDeviceInfo);
  // The action decoders are built once; FindActionAnswer hands out pointers to them for the
  // module's whole lifetime.
  BuildActionAnswers();
}

TModuleAdapter::~TModuleAdapter() = default;

// ---------------------------------------------------------------------------
// Commands.

bool TModuleAdapter::GetTest(bool RepeatCommandIfError) {
  // Returns false without sending anything, and without changing compatibility, when the parent
  // cannot be reached.
  if (!AdapterTestReachable(*this, FApplicationRestart)) return false;
  TCommandSession session;
  session.Name = "Decode_GetTest";
  session.Tag = kLongTag;
  session.Command = cmdAdapterGetTest;
  // 16 bytes is the twelve test bytes plus framing; a static_assert in AdapterLayouts.h ties this
  // to the layout.
  session.Minimum = kAdapterGetTestMinimum;
  session.Received = {snAdapterTest};
  // No test row is release-gated, so kAnyRelease is used; the decoder itself never rejects the
  // answer.
  session.Decode = [this](TAnswerDecoder& Reader) {
    DecodeBlock(Reader, kAdapterTestLayout, FDevState.Vars(), kAnyRelease);
    return true;
  };
  const bool identified = RunTestSession(std::move(session), RepeatCommandIfError, true);
  // A short answer or an error frame came over a working link, but it did
  // not identify the adapter: nothing was decoded and the module stays
  // unidentified, so that no command relies on a test it does not have.
  if (!identified && InternalModuleCompatible()) SetModuleCompatible(false);
  return identified;
}

bool TModuleAdapter::GetInfo() {
  TCommandSession session;
  session.Name = "Decode_GetInfo";
  session.Tag = kLongTag;
  session.Command = cmdAdapterGetInfo;
  session.Minimum = kAdapterGetInfoMinimum;
  // Both the device-information section and the adapter-info section are reported as received.
  session.Received = {snDevInfo, snAdapterInfo};
  session.Decode = [this](TAnswerDecoder& Reader) {
    const TDeviceInfo& info = *FDeviceInfo;
    // The gates follow the release this very answer reports; an answer that
    // ends before the fields of its own release fails whole.
    const std::uint8_t release = DecodeIdentityBlock(Reader, info).AppRelease;
    // The device-type bytes sit at data offsets 60 to 63, right after the identity block, so this
    // read must follow DecodeIdentityBlock.
    DecodeBlock(Reader, kAdapterInfoLayout, FDevState.Vars(), kAnyRelease);
    TVariable& hardware = FDevState.Var(avAdapterHardwareVersion);
    // The hardware variable is captured by reference and read inside the Apply step, not when the
    // step is queued. The record's hardware type then copies the decoded hardware-version byte.
    Reader.Apply([&info, &hardware] { info.HardwareType().SetIntValue(hardware.IntValue()); });
    // A release-B byte turns on the service fields but not the no-petrol-add flag. A release-A
    // byte turns on neither, so that answer may end at the 68-byte minimum.
    DecodeIdentityTail(Reader, info, ReleaseByteAtLeast(release, kServiceFieldsFrom),
                       ReleaseByteAtLeast(release, kNoPetrolAddFrom));
    return true;
  };
  return RunSession(session);
}

bool TModuleAdapter::GoToBootloader() {
  TCommandSession session;
  session.Name = "Decode_GoToBootloader";
  session.Tag = kLongTag;
  session.Command = cmdAdapterGoToBootloader;
  // Succeeds only when the first data byte is an acknowledge. No Received sections are listed
  // because this decoder changes no state.
  session.Decode = [](TAnswerDecoder& Reader) { return Reader.Byte() == kAnswerAcknowledge; };
  return RunSession(session);
}

bool TModuleAdapter::AllowInternalCommunication() {
  return DoAction(doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU);
}

bool TModuleAdapter::BlockInternalCommunication(int Repeats) {
  // Sends once, then retries up to Repeats times. With the default of 5 that is at most six sends;
  // zero or a negative Repeats means a single send.
  bool blocked = DoAction(doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU);
  for (int i = 0; i < Repeats && !blocked; ++i)
    blocked = DoAction(doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU);
  return blocked;
}

bool TModuleAdapter::InternalCommunicationAllowed() const {
  // Reads the one-bit view in the mirror and sends nothing, so a state answer must have been
  // copied into the UI first.
  return FUIState.GetUI<auIsAllowInternalCommunicationWithECU>().Enabled();
}

// ---------------------------------------------------------------------------
// Actions.

void TModuleAdapter::BuildActionAnswers() {
  // Allowing and blocking count only when the adapter confirms after the echo.
  FInternalCommAnswer = {"{INTERNAL_COMM}", 6, [](TAnswerDecoder& Reader) {
                           // Any first byte other than an acknowledge fails the allow or block
                           // action.
                           return Reader.Byte() == kAnswerAcknowledge;
                         }};
  // Uses the 15-byte state minimum, so every internal-state and test-mode row is present before
  // DecodeState runs.
  FStateAnswer = {"{doACT_ADAPTER_GET_STATE}", kAdapterGetStateMinimum,
                  [this](TAnswerDecoder& Reader) { return DecodeState(Reader); }};
  FTestModeAnswer = {"{TEST_MODE}", 6, [this](TAnswerDecoder& Reader) {
                       // For any of the five test-mode actions, the first byte is kept as the init
                       // result. The decoder always succeeds, so that byte is not checked.
                       const std::uint8_t result = Reader.Byte();
                       Reader.Apply([this, result] { FTestModeInitResult = result; });
                       return true;
                     }};
}

const TActionAnswer* TModuleAdapter::FindActionAnswer(std::uint8_t Code) const {
  // Allow and block share one decoder, and the five test-mode actions share another. Any other
  // code returns nullptr.
  switch (Code) {
    case doACT_ADAPTER_ALLOW_INTERNAL_COMM_WITH_ECU:
    case doACT_ADAPTER_BLOCK_INTERNAL_COMM_WITH_ECU:
      return &FInternalCommAnswer;
    case doACT_ADAPTER_GET_STATE:
      return &FStateAnswer;
    case doACT_ADAPTER_TEST_MODE_INIT_1:
    case doACT_ADAPTER_TEST_MODE_INIT_2:
    case doACT_ADAPTER_TEST_MODE_INIT_3:
    case doACT_ADAPTER_TEST_MODE_REQUEST:
    case doACT_ADAPTER_TEST_MODE_EXIT:
      return &FTestModeAnswer;
    case doACT_ADAPTER_RESET_EEPROM_FIRMWARE:
    case doACT_ADAPTER_blockReturnUartTo9600:
    case doACT_ADAPTER_allowReturnUartTo9600:
      return &ActionAcknowledge();
    default:
      return nullptr;
  }
}

// Each section is copied to the UI in its own step: the internal state first, then the test mode
// after its flags are set.
bool TModuleAdapter::DecodeState(TAnswerDecoder& Reader) {
  DecodeBlock(Reader, kAdapterIntStateLayout, FDevState.Vars(), kAnyRelease);
  Reader.Apply([this] { Logic().CopyFromDevState(snIntState, kSessionCopyOptions); });
  DecodeBlock(Reader, kAdapterTestModeLayout, FDevState.Vars(), kAnyRelease);
  // Rewinds to the global-result byte, at data offset 3, so it can be read again as raw flag bits.
  Reader.Seek(Reader.StartOffset() + kAdapterTestModeRows[0].Offset);
  const std::uint8_t global = Reader.Byte();
  // Each flag takes one bit of that byte. For example, with only the active bit set,
  // IsTestModeActive becomes true and the other four become false.
  Reader.Apply([this, global] {
    FIsTestModeRequest = (global & kTestModeRequestBit) != 0;
    FIsTestModeInit = (global & kTestModeInitBit) != 0;
    FIsTestModeInitCanErr = (global & kTestModeInitCanErrBit) != 0;
    FIsTestModeActive = (global & kTestModeActiveBit) != 0;
    FIsNormalModeActive = (global & kNormalModeActiveBit) != 0;
    Logic().CopyFromDevState(snTestMode, kSessionCopyOptions);
  });
  return true;
}

// ---------------------------------------------------------------------------
// Identification texts and checks.

std::string TModuleAdapter::GetOfflineAppFirmwareVersion() const {
  return TAdapterIdentTexts::OfflineAppFirmwareVersion();
}

std::string TModuleAdapter::GetAppFirmwareVersion(TVersionAppFormatOption Option) const {
  return FDeviceInfo->AppVersionText(Option);
}

std::string TModuleAdapter::GetBootFirmwareVersion(TVersionBootFormatOption Option) const {
  return FDeviceInfo->BootVersionText(Option);
}

std::string TModuleAdapter::GetFullInfo(TFullInfoType InfoType) const {
  return GetAdapterFullInfo(*FDeviceInfo, &FUIState, InfoType);
}

std::string TModuleAdapter::GetFullVersionString(bool ShortForm) const {
  const TDeviceInfo& info = *FDeviceInfo;
  const int kit = info.TesterKitType().IntValue();
  const int emulator = info.TesterEmulatorType().IntValue();
  // Read once and used both for the software-options digit and for its short text.
  const int softOptions = FUIState.Var(avAdapterSoftOptions).IntValue();
  // A standard kit adds nothing. Any other kit adds "-" and its text inside the brackets, so kit 0
  // on product 2 gives "[2-" followed by the kit text and "]".
  const std::string kitText =
      kit != KT_ADAPTER_STANDARD ? "-" + GetKitTypeString(kit, ShortForm) : "";
  // Emulator code 1 adds nothing, which leaves a trailing space after the brackets. The emulator
  // digit is printed in the leading group either way.
  const std::string emulatorText =
      emulator != EMU_ADAPTER_todo ? GetEmulatorTypeString(emulator, ShortForm) : "";
  return StrFormat("%d%d%d %d%d%d%d %s %s [%d%s] %s", info.TesterApplicationType().IntValue(),
                   info.TesterHardwareCylinders().IntValue(), emulator,
                   FUIState.Var(avAdapterHardwareOptions).IntValue(),
                   FUIState.Var(avAdapterHardwareVersion).IntValue(), softOptions,
                   FUIState.Var(avAdapterDeviceType).IntValue(),
                   GetAppFirmwareVersion(foMainRelease).c_str(),
                   GetSoftwareOptionsString(softOptions, true).c_str(),
                   info.TesterProductName().IntValue(), kitText.c_str(), emulatorText.c_str());
}

// These text getters pass straight to TAdapterIdentTexts, so module callers and static callers get
// the same texts.
std::string TModuleAdapter::GetProductNameString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetProductNameString(Code, ShortForm);
}

std::string TModuleAdapter::GetKitTypeString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetKitTypeString(Code, ShortForm);
}

std::string TModuleAdapter::GetApplicationTypeString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetApplicationTypeString(Code, ShortForm);
}

std::string TModuleAdapter::GetHardwareCylindersString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetHardwareCylindersString(Code, ShortForm);
}

std::string TModuleAdapter::GetEmulatorTypeString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetEmulatorTypeString(Code, ShortForm);
}

std::string TModuleAdapter::GetDeviceTypeString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetDeviceTypeString(Code, ShortForm);
}

std::string TModuleAdapter::GetSoftwareOptionsString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetSoftwareOptionsString(Code, ShortForm);
}

std::string TModuleAdapter::GetHardwareOptionsString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetHardwareOptionsString(Code, ShortForm);
}

std::string TModuleAdapter::GetHardwareVersionString(int Code, bool ShortForm) const {
  return TAdapterIdentTexts::GetHardwareVersionString(Code, ShortForm);
}

bool TModuleAdapter::CheckProductNameValid(std::string& SupportedPN) const {
  // Checks the product code the record currently holds against PN_ADAPTER_TAV, the one product the
  // header says is served.
  return TAdapterIdentTexts::CheckProductNameValid(FDeviceInfo->TesterProductName().IntValue(),
                                                   SupportedPN);
}

bool TModuleAdapter::CheckApplicationTypeValid(std::string& SupportedAT) const {
  return TAdapterIdentTexts::CheckApplicationTypeValid(
      FDeviceInfo->TesterApplicationType().IntValue(), SupportedAT);
}

bool TModuleAdapter::ServiceModeActive() const {
  // Returns false while the module is not compatible, whatever the record holds. Otherwise only
  // the value 1 counts as active.
  return ModuleCompatible() && FDeviceInfo->TesterServiceMode().IntValue() == 1;
}

TFirmwareSoftwareCheck TModuleAdapter::IncompatibleFirmwareSoftware(
    std::string_view AppVersion) const {
  // The minimum-software check is asked for only when the module is compatible and the record's
  // release is B or later; otherwise CheckMinimumSoftware gets false for that flag.
  return CheckMinimumSoftware(*FDeviceInfo, AppVersion,
                              ModuleCompatible() && CheckMinReleaseVersion(kServiceFieldsFrom));
}

bool TModuleAdapter::CheckMinReleaseVersion(std::string_view Letter) const {
  // Compares the record's formatted release, whereas GetInfo gates on the raw release byte of the
  // answer being decoded.
  return ReleaseAtLeast(FDeviceInfo->AppReleaseVersion().Formatted(), Letter);
}

// ---------------------------------------------------------------------------
// Module frame.

void TModuleAdapter::InitCommunication() {
  // The test runs once with no repeat, as the identification step; ReadInitParameters then reads
  // the information answer.
  IdentifyAndReadInit([this] { return GetTest(false); });
}

void TModuleAdapter::TimerThreadWorkStep() {
  // Nothing is sent while the adapter stays in the bootloader or while the module is unidentified.
  if (LeaveInBootloaderMode() || !ModuleCompatible()) return;
  // Alone on the line the adapter is the device: its test tells whether it
  // is still there.
  if (!Parent()) GetTest(true);
  // A short exit skips the state poll but not the presence test above.
  if (Manager().TimerThreadShortExit()) return;
  // The state is polled only when the manager's thread options include the adapter-state bit.
  if (Manager().ThreadOptions() & ThreadOption(optAdapterState)) DoAction(doACT_ADAPTER_GET_STATE);
}

}  // namespace trel
