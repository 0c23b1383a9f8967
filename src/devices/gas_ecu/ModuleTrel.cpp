#include "devices/gas_ecu/ModuleTrel.h"

#include "devices/IdentityLayout.h"
#include "devices/TextFormat.h"
#include "devices/TrelIdentTexts.h"
#include "devices/Versions.h"

namespace trel {

namespace {

// Releases from which the answers carry more fields.
constexpr const char* kTestFullAnswerFrom = "B";  // test: family, type, hosted modules
constexpr const char* kServiceFieldsFrom = "D";   // information: service mode, minimum PC software
constexpr const char* kNoPetrolAddFrom = "F";     // information: no-petrol-add flag

bool ReleaseByteAtLeast(std::uint8_t Release, std::string_view Letter) {
  return ReleaseAtLeast(FormatReleaseVersion(Release), Letter);
}

// Where the test layout puts a variable; one it does not carry fails to compile.
constexpr std::size_t TestOffset(TTrelStateVar Variable) {
  for (const TLayoutRow& row : kTrelTestRows)
    if (row.Variable == Variable) return row.Offset;
  throw "not in the test layout";
}
constexpr std::size_t kTestReleaseOffset = TestOffset(tvTestAppReleaseVersion);
constexpr std::size_t kTestFamilyOffset = TestOffset(tvTestAppProductFamilyName);

// The information answer is long enough once it holds the device-type bytes.
static_assert(LayoutAnswerLength(kTrelInfoLayout, 'A', kAnswerDataOffset) == kTrelGetInfoMinimum);

}  // namespace

TModuleTrel::TModuleTrel(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                         TGlobalDevState* UIParent, TSupportedDevices* Catalogue)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState) {
  FInternalUIStates = {&FUIState};
  FDeviceInfo = std::make_unique<TDeviceInfo>(*this, &FUIState, Catalogue);
  FDeviceInfo->SetUpgraderFileExtension("*.up4");
  TTrelIdentTexts::InstallOn(*FDeviceInfo);
}

TModuleTrel::~TModuleTrel() = default;

TCommandSession TModuleTrel::TestSession() {
  TCommandSession session;
  session.Name = "Decode_GetTest";
  session.Command = cmdTrelGetTest;
  session.Received = {snAppTest};
  session.Decode = [this](TAnswerDecoder& Reader) {
    const std::size_t start = Reader.StartOffset();
    Reader.Seek(start + kTestReleaseOffset);
    const std::uint8_t release = Reader.Byte();
    // Every gas ECU firmware carries a release letter, and from release B on
    // its product family; anything else on these frames is another device
    // (only the versions are read from it).
    bool foreign = release < 'A' || release > 'Z';
    DecodeBlock(Reader, kTrelTestLayout, FDevState.Vars(), foreign ? 'A' : release);
    if (!foreign && ReleaseByteAtLeast(release, kTestFullAnswerFrom)) {
      Reader.Seek(start + kTestFamilyOffset);
      foreign = Reader.Byte() != pfTrel;
    }
    Reader.Apply([this, foreign] { FForeignDevice = foreign; });
    return !foreign;
  };
  return session;
}

bool TModuleTrel::AfterTest(bool Answered) {
  if (FForeignDevice) {
    // Something answered on the gas ECU's frames, but it is not a gas ECU.
    FForeignDevice = false;
    SetModuleCompatible(false);
    return false;
  }
  return Answered;
}

bool TModuleTrel::GetTest(bool RepeatCommandIfError) {
  FForeignDevice = false;
  const bool identified = AfterTest(RunTestSession(TestSession(), RepeatCommandIfError, true));
  // Only a complete test answer identifies the device: a frame that was too
  // short or an error frame leaves the module unidentified, although the
  // link itself worked.
  if (!identified && InternalModuleCompatible()) SetModuleCompatible(false);
  return identified;
}

bool TModuleTrel::GetInfo() {
  TCommandSession session;
  session.Name = "Decode_GetInfo";
  session.Command = cmdTrelGetInfo;
  session.Minimum = LayoutAnswerLength(kTrelInfoLayout, 'A', kAnswerDataOffset);
  session.Received = {snDevInfo, snAppInfo};
  session.Decode = [this](TAnswerDecoder& Reader) {
    const TDeviceInfo& info = *FDeviceInfo;
    const std::uint8_t release = DecodeIdentityBlock(Reader, info).AppRelease;
    DecodeBlock(Reader, kTrelInfoLayout, FDevState.Vars(), release);
    TVariable& hardware = FDevState.Var(tvAppHardwareVersion);
    Reader.Apply([&info, &hardware] { info.HardwareType().SetIntValue(hardware.IntValue()); });
    if (ReleaseByteAtLeast(release, kServiceFieldsFrom)) {
      Reader.Into(info.TesterServiceMode());
      Reader.Into(info.MinSoftVer_Major());
      Reader.Into(info.MinSoftVer_Minor());
      Reader.Into(info.MinSoftVer_Release());
      Reader.Into(info.MinSoftVer_Build());
    } else {
      Reader.Apply([&info] { info.TesterServiceMode().SetIntValue(0); });
    }
    if (ReleaseByteAtLeast(release, kNoPetrolAddFrom))
      Reader.Into(info.TesterNoPetrolAdd());
    else
      Reader.Apply([&info] { info.TesterNoPetrolAdd().SetIntValue(0); });
    return true;
  };
  return RunSession(session);
}

bool TModuleTrel::GoToBootloader() {
  return SendConfirmedCommand(cmdTrelGoToBootloader, "Decode_GoToBootloader");
}

std::string TModuleTrel::GetOfflineAppFirmwareVersion() const {
  return TTrelIdentTexts::OfflineAppFirmwareVersion();
}

std::string TModuleTrel::GetAppFirmwareVersion(TVersionAppFormatOption Option) const {
  return FDeviceInfo->AppVersionText(Option);
}

std::string TModuleTrel::GetBootFirmwareVersion(TVersionBootFormatOption Option) const {
  return FDeviceInfo->BootVersionText(Option);
}

bool TModuleTrel::CheckMinReleaseVersion(std::string_view Release) const {
  return ReleaseAtLeast(FDeviceInfo->AppReleaseVersion().Formatted(), Release);
}

bool TModuleTrel::CheckMaxReleaseVersion(std::string_view Release) const {
  return UpperAscii(FDeviceInfo->AppReleaseVersion().Formatted()) <= Release;
}

bool TModuleTrel::CheckTestMinReleaseVersion(std::string_view Release) const {
  return ReleaseByteAtLeast(FDevState.Get<tvTestAppReleaseVersion>().ByteValue(), Release);
}

std::string TModuleTrel::GetFullInfo(TFullInfoType InfoType) const {
  return GetTrelFullInfo(*FDeviceInfo, &FUIState, InfoType);
}

std::string TModuleTrel::GetKitTypeString(int Code, bool ShortForm) const {
  return TTrelIdentTexts::GetKitTypeString(Code, ShortForm);
}

std::string TModuleTrel::GetApplicationTypeString(int Code, bool ShortForm) const {
  return TTrelIdentTexts::GetApplicationTypeString(Code, ShortForm,
                                                   FDeviceInfo->TesterProductName().IntValue());
}

std::string TModuleTrel::GetHardwareCylindersString(int Code, bool ShortForm) const {
  return TTrelIdentTexts::GetHardwareCylindersString(Code, ShortForm);
}

std::string TModuleTrel::GetEmulatorTypeString(int Code, bool ShortForm) const {
  return TTrelIdentTexts::GetEmulatorTypeString(Code, ShortForm);
}

std::string TModuleTrel::GetProductNameString(int Code, bool ShortForm) const {
  return TTrelIdentTexts::GetProductNameString(Code, ShortForm);
}

bool TModuleTrel::CheckProductNameValid(std::string& SupportedPN) const {
  return TTrelIdentTexts::CheckProductNameValid(FDeviceInfo->TesterProductName().IntValue(),
                                                SupportedPN);
}

bool TModuleTrel::CheckApplicationTypeValid(std::string& SupportedAT) const {
  return TTrelIdentTexts::CheckApplicationTypeValid(FDeviceInfo->TesterApplicationType().IntValue(),
                                                    SupportedAT);
}

void TModuleTrel::InitCommunication() {
  IdentifyAndReadInit([this] { return GetTest(false); });
}

void TModuleTrel::ReadInitParameters() { GetInfo(); }

void TModuleTrel::TimerThreadWorkStep() {
  if (LeaveInBootloaderMode()) return;
  // Keep-alive: the test exchange, repeated once on error like every poll
  // command, so that a lost device is noticed within one step.
  FForeignDevice = false;
  AfterTest(RunSession(TestSession()));
}

}  // namespace trel
