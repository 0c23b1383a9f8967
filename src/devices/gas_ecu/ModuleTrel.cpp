/*
 * Implements the gas ECU module: identifying the unit, running its block commands, gating features
 * by firmware release, and answering the interface's questions about the connected unit. Each
 * exchange is a TCommandSession with a name, a command byte, a minimum answer length, the sections
 * it fills, a Decode callback and, for writes, a Prepare callback; RunSession executes it.
 * Decoding writes into FDevState through the layout tables. Side effects that should follow an
 * accepted answer are handed to Reader.Apply instead of being done in place. Feature gates compare
 * the release letter GetInfo stored in FDeviceInfo, except the test decode, which reads the
 * release byte straight from its own answer.
 */
#include "devices/gas_ecu/ModuleTrel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "devices/IdentityLayout.h"
#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "devices/TrelIdentTexts.h"
#include "devices/Versions.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel {

namespace {

// Releases from which the answers carry more fields.
constexpr const char* kTestFullAnswerFrom = "B";  // test: family, type, hosted modules
constexpr const char* kServiceFieldsFrom = "D";   // information: service mode, minimum PC software
constexpr const char* kNoPetrolAddFrom = "F";     // information: no-petrol-add flag
constexpr const char* kRgbPanelFrom = "J";        // the RGB driver-panel block
constexpr const char* kFastLinkFrom = "F";        // link speed changes
constexpr const char* kGasInjTestFrom = "B";      // the gas-injector efficiency test

// Turns a raw release byte from an answer into its letter text before comparing it. This serves
// decodes that hold the release byte before FDeviceInfo has been updated.
bool ReleaseByteAtLeast(std::uint8_t Release, std::string_view Letter) {
  return ReleaseAtLeast(FormatReleaseVersion(Release), Letter);
}

// The first text of a release list ("J" of "J, K").
std::string_view FirstOfList(std::string_view List) {
  // When there is no comma, find returns npos and substr keeps the whole text. For " J , K" this
  // gives "J" once the spaces are trimmed, and an empty list stays empty.
  List = List.substr(0, List.find(','));
  while (!List.empty() && List.front() == ' ') List.remove_prefix(1);
  while (!List.empty() && List.back() == ' ') List.remove_suffix(1);
  return List;
}

// Where the test layout puts a variable; one it does not carry fails to compile.
constexpr std::size_t TestOffset(TTrelStateVar Variable) {
  // A linear scan that returns the first row naming Variable; when evaluated at compile time,
  // reaching the throw is not a constant expression.
  for (const TLayoutRow& row : kTrelTestRows)
    if (row.Variable == Variable) return row.Offset;
  throw "not in the test layout";
}
// Both offsets count from the start of the answer data, so TestSession adds Reader.StartOffset()
// to them.
constexpr std::size_t kTestReleaseOffset = TestOffset(tvTestAppReleaseVersion);
constexpr std::size_t kTestFamilyOffset = TestOffset(tvTestAppProductFamilyName);

// The layouts reach as far as the minimum answer lengths say.
static_assert(LayoutAnswerLength(kTrelInfoLayout, 'A', kAnswerDataOffset) == kTrelGetInfoMinimum);
static_assert(LayoutAnswerLength(kTrelSessionLayout, 'A', kAnswerDataOffset) ==
              kTrelSessionMinimum);
static_assert(LayoutAnswerLength(kTrelDiagnosticLayout, 'A', kAnswerDataOffset) ==
              kTrelDiagnosticMinimum);
static_assert(LayoutAnswerLength(kTrelEepromReadLayout, 'A', kAnswerDataOffset) ==
              kTrelEepromMinimum);
static_assert(LayoutAnswerLength(kTrelFreezeFrameLayout, 'A', kAnswerDataOffset) ==
              kTrelFreezeFramesMinimum);
static_assert(LayoutAnswerLength(kTrelChangesLayout, 'A', kAnswerDataOffset) ==
              kTrelChangesMinimum);
// The panel block is checked at release 'J', the first release that carries it (kRgbPanelFrom);
// the other layouts are checked at 'A'.
static_assert(LayoutAnswerLength(kTrelRgbPanelLayout, 'J', kAnswerDataOffset) ==
              kTrelRgbPanelMinimum);

// Sections a settings file of the gas ECU holds.
constexpr TSectionName kFileSections[] = {
    snAppBasic,
    snAppStrategies,
    snAppPanel,
    snAppNozzle,
    snAppBank,
    snAppConfExtd,
    snAppCalibrModel,
    snAppCalibrMap,
    snAppCalibrCorrsMap,
    snAppModel,
    snAppMapPetrol,
    snAppMapGas,
    snAppCorrPsys,
    snAppCorrTgas,
    snAppCorrTred,
    snAppCorrRpm,
    snAppCorrPcol,
    snAppMapCorrsRanges,
    snAppMapCorrsValuesB1,
    snAppMapCorrsValuesB2,
    snAppDiagnInjsTest,
    snAppErrors,
    snAppMapPetrol2000,
    snAppMapPetrol3000,
    snAppMapPetrol4000,
    snAppMapPetrol5000,
    snAppMapPetrol6000,
    snAppMapGas2000,
    snAppMapGas3000,
    snAppMapGas4000,
    snAppMapGas5000,
    snAppMapGas6000,
    snAppAdaptCorrsB1,
    snAppOBDAdaptTableB1,
    snAppOBDAdaptTableB2,
    // The diagnostic tests' settings (the emergency starts allowed) belong
    // to the car like the rest: a unit restored from a file must not differ.
    snAppDiagnTests,
};

// Splits "1.2.3.4" into four numbers; missing or unreadable parts are 0.
std::array<long, 4> VersionParts(std::string_view Text) {
  // Value-initialised, so parts after the last dot stay 0: "1.2" gives {1, 2, 0, 0}. A part strtol
  // cannot read, as in "1.x", gives 0. Text past a fourth dot is ignored. The substring is copied
  // into a std::string because strtol needs a terminated buffer.
  std::array<long, 4> parts{};
  for (long& part : parts) {
    const std::size_t dot = Text.find('.');
    part = std::strtol(std::string(Text.substr(0, dot)).c_str(), nullptr, 10);
    if (dot == std::string_view::npos) break;
    Text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

// The named defaults are tested before the switch, so a default that equals a listed speed gets
// the word. For example, SafeDefault comBR19200 with FastSafeAsText gives "STANDARD", not "19200".
// When both defaults are equal, "STANDARD" wins.
std::string FormatComBaudRateAsString(TComBaudRate Rate, bool FastSafeAsText,
                                      TComBaudRate SafeDefault, TComBaudRate FastDefault) {
  if (FastSafeAsText && Rate == SafeDefault) return Translate("STANDARD");
  if (FastSafeAsText && Rate == FastDefault) return Translate("FAST");
  switch (Rate) {
    case comBR9600:
      return "9600";
    case comBR19200:
      return "19200";
    case comBR38400:
      return "38400";
    case comBR57600:
      return "57600";
    case comBR115200:
      return "115200";
    default:
      return "???";
  }
}

// FDevState is declared before FUIState, so it already exists when FUIState receives its address
// here.
TModuleTrel::TModuleTrel(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                         TGlobalDevState* UIParent, TSupportedDevices* Catalogue)
    : TBaseModule(Manager, Logic, Protocol),
      FDevState(&Manager.InternalDevState()),
      FUIState(UIParent, FDevState) {
  FInternalUIStates = {&FUIState};
  // Both states get this module as their context before the device info, texts, action answers and
  // rules are installed.
  FDevState.SetContext(this);
  FUIState.SetContext(this);
  FDeviceInfo = std::make_unique<TDeviceInfo>(*this, &FUIState, Catalogue);
  // The device info is created only after the states have their context, because it is built on
  // FUIState. The identity texts are then installed on it.
  FDeviceInfo->SetUpgraderFileExtension("*.up4");
  TTrelIdentTexts::InstallOn(*FDeviceInfo);
  InstallBaudRateTexts();
  BuildActionAnswers();
  InstallConfigRules();
}

TModuleTrel::~TModuleTrel() = default;

// Truncates the identity record's release value to one byte, the form DecodeBlock and EncodeBlock
// take for choosing a layout's fields.
std::uint8_t TModuleTrel::Release() const {
  return static_cast<std::uint8_t>(FDeviceInfo->AppReleaseVersion().IntValue());
}

// ---------------------------------------------------------------------------
// Identification.

TCommandSession TModuleTrel::TestSession() {
  TCommandSession session;
  session.Name = "Decode_GetTest";
  session.Command = cmdTrelGetTest;
  session.Received = {snAppTest};
  session.Decode = [this](TAnswerDecoder& Reader) {
    // Seeks are relative to the start of this answer's data, not to the frame.
    const std::size_t start = Reader.StartOffset();
    Reader.Seek(start + kTestReleaseOffset);
    const std::uint8_t release = Reader.Byte();
    // Every gas ECU firmware carries a release letter, and from release B on
    // its product family; anything else on these frames is another device
    // (only the versions are read from it).
    bool foreign = release < 'A' || release > 'Z';
    DecodeBlock(Reader, kTrelTestLayout, FDevState.Vars(), foreign ? 'A' : release);
    // From release B the answer carries a product family, which must equal pfTrel; a release 'A'
    // unit skips this check.
    if (!foreign && ReleaseByteAtLeast(release, kTestFullAnswerFrom)) {
      Reader.Seek(start + kTestFamilyOffset);
      foreign = Reader.Byte() != pfTrel;
    }
    // The flag is set through Apply rather than straight from the decoder. Returning false marks
    // the answer as rejected.
    Reader.Apply([this, foreign] { FForeignDevice = foreign; });
    return !foreign;
  };
  return session;
}

bool TModuleTrel::AfterTest(bool Answered) {
  // A foreign answer overrides Answered. The flag is cleared so the next test starts from a clean
  // state, and compatibility is withdrawn.
  if (FForeignDevice) {
    // Something answered on the gas ECU's frames, but it is not a gas ECU.
    FForeignDevice = false;
    SetModuleCompatible(false);
    return false;
  }
  return Answered;
}

bool TModuleTrel::GetTest(bool RepeatCommandIfError) {
  // Cleared before the run so a flag left by an earlier test cannot reject this one.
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
  session.Minimum = kTrelGetInfoMinimum;
  session.Received = {snDevInfo, snAppInfo};
  session.Decode = [this](TAnswerDecoder& Reader) {
    const TDeviceInfo& info = *FDeviceInfo;
    // The release just decoded, not Release(), chooses the information layout and the tail fields
    // for this answer.
    const std::uint8_t release = DecodeIdentityBlock(Reader, info).AppRelease;
    DecodeBlock(Reader, kTrelInfoLayout, FDevState.Vars(), release);
    TVariable& hardware = FDevState.Var(tvAppHardwareVersion);
    // The lambda keeps a reference to the hardware variable and reads it only when Apply runs, so
    // it copies the value decoded from this answer.
    Reader.Apply([&info, &hardware] { info.HardwareType().SetIntValue(hardware.IntValue()); });
    // The service fields need release D and the no-petrol-add flag needs release F. For example,
    // release 'E' reads the first but not the second.
    DecodeIdentityTail(Reader, info, ReleaseByteAtLeast(release, kServiceFieldsFrom),
                       ReleaseByteAtLeast(release, kNoPetrolAddFrom));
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

// ---------------------------------------------------------------------------
// Blocks of this module's own commands.

TCommandSession TModuleTrel::BlockSession(std::string Name, std::uint8_t Command,
                                          const TBlockLayout& Layout, std::size_t Minimum,
                                          TSectionNames Received) {
  // Layout is captured by reference, so it must outlive the session; every caller passes a
  // namespace-scope table. Release() is read when the answer is decoded. Decode always returns
  // true, leaving the length check to Minimum.
  TCommandSession session;
  session.Name = std::move(Name);
  session.Command = Command;
  session.Minimum = Minimum;
  session.Received = std::move(Received);
  session.Decode = [this, &Layout](TAnswerDecoder& Reader) {
    DecodeBlock(Reader, Layout, FDevState.Vars(), Release());
    return true;
  };
  return session;
}

void TModuleTrel::EncodeAndReport(TRequestBuilder& Request, const TBlockLayout& Layout,
                                  const std::string& SessionName) {
  // The variables hold their values to their limits already; what is left
  // is a value wider than its place on the wire, which goes out as the
  // nearest value the place holds and is reported, never wrapped.
  for (const TLayoutClip& clip : EncodeBlock(Request, Layout, FDevState.Vars(), Release()))
    RegisterSessionError(StrFormat("[Trel] Prepare_%s: %s = %lld sent as %lld",
                                   SessionName.substr(SessionName.find('_') + 1).c_str(),
                                   clip.Variable.c_str(), static_cast<long long>(clip.Value),
                                   static_cast<long long>(clip.Sent)));
}

TCommandSession TModuleTrel::WriteBlockSession(std::uint8_t Command,
                                               const TBlockLayout& WriteLayout,
                                               TCommandSession Read, TSectionNames Sent) {
  // The read session's name, command, minimum, received sections and Decode are kept, so the
  // write's answer is decoded as a read would be.
  Read.Sent = std::move(Sent);
  // Prepare runs when the session is executed, so it encodes the device state as it stands then,
  // not as it was when the session was built.
  Read.Prepare = [this, Command, &WriteLayout, name = Read.Name] {
    TRequestBuilder request(Protocol()->PreambPC(), Command);
    EncodeAndReport(request, WriteLayout, name);
    return request.Finish();
  };
  return Read;
}

bool TModuleTrel::GetSessionVariables() {
  return RunSession(BlockSession("Decode_GetSessionVariables", cmdTrelGetSessionVariables,
                                 kTrelSessionLayout, kTrelSessionMinimum, {snAppSession}));
}

bool TModuleTrel::ReadDiagnosticParams(const TSectionNames& Sections) {
  return RunSession(BlockSession("Decode_ReadDiagnosticParams", cmdTrelReadDiagnosticParams,
                                 kTrelDiagnosticLayout, kTrelDiagnosticMinimum, Sections));
}

bool TModuleTrel::WriteDiagnosticParams(const TSectionNames& Sections) {
  return RunSession(
      WriteBlockSession(cmdTrelWriteDiagnosticParams, kTrelDiagnosticLayout,
                        BlockSession("Decode_ReadDiagnosticParams", cmdTrelWriteDiagnosticParams,
                                     kTrelDiagnosticLayout, kTrelDiagnosticMinimum, Sections),
                        Sections));
}

bool TModuleTrel::ReadActualEepromErrors() {
  return RunSession(BlockSession("Decode_ReadActualEepromErrors", cmdTrelReadActualEepromErrors,
                                 kTrelEepromReadLayout, kTrelEepromMinimum, {snAppErrors}));
}

bool TModuleTrel::WriteEepromErrors() {
  // The request is built from the write layout, while the answer is decoded through the read
  // layout.
  return RunSession(
      WriteBlockSession(cmdTrelWriteEepromErrors, kTrelEepromWriteLayout,
                        BlockSession("Decode_ReadActualEepromErrors", cmdTrelWriteEepromErrors,
                                     kTrelEepromReadLayout, kTrelEepromMinimum, {snAppErrors}),
                        {snAppErrors}));
}

bool TModuleTrel::GetFreezeFrames() {
  return RunSession(BlockSession("Decode_GetFreezeFrames", cmdTrelGetFreezeFrames,
                                 kTrelFreezeFrameLayout, kTrelFreezeFramesMinimum,
                                 {snAppFreezeFrame}));
}

bool TModuleTrel::GetATDreadings() {
  // The answer is as long as the fields of the release it reads.
  return RunSession(BlockSession("Decode_GetATDreadings", cmdTrelGetATDreadings, kTrelAtdLayout, 0,
                                 {snAppATDvalues}));
}

bool TModuleTrel::GetChangesList() {
  TCommandSession session = BlockSession("Decode_GetChangesList", cmdTrelGetChangesList,
                                         kTrelChangesLayout, kTrelChangesMinimum, {snAppChanges});
  session.Decode = [this](TAnswerDecoder& Reader) {
    const std::size_t start = Reader.StartOffset();
    // DecodeBlock advances the reader, so it seeks back to the start to read the first change's
    // code and time as two 32-bit values.
    DecodeBlock(Reader, kTrelChangesLayout, FDevState.Vars(), Release());
    // No PC ever stamped the ECU: it has never been configured.
    Reader.Seek(start);
    const std::uint32_t firstCode = Reader.Long();
    const std::uint32_t firstTime = Reader.Long();
    // A zero in either value marks the unit as never configured; the manager is told only through
    // Apply.
    if (firstCode == 0 || firstTime == 0) Reader.Apply([this] { Manager().SetEmptyDevice(); });
    return true;
  };
  return RunSession(session);
}

bool TModuleTrel::GetGasInjEffTestReadings() {
  // The test and its readings came with release B; older firmware is not asked.
  if (!CheckMinReleaseVersion(kGasInjTestFrom)) return false;
  // The answer is as long as the fields of the release it reads.
  return RunSession(BlockSession("Decode_GetGasInjEffTestReadings", cmdTrelGetGasInjEffTestReadings,
                                 kTrelGasInjTestLayout, 0, {snAppReadings, snAppGasInjTest}));
}

namespace {
// The panel block holds panel variables only: its exchange copies no other
// section, or a write after a refused configuration block would take the
// user's other edits for sent.
TSectionNames PanelSections(const TSectionNames& Sections) {
  // For example, {snAppBasic, snAppPanel} gives {snAppPanel}, and {snAppBasic} gives an empty set.
  return Sections.Contains(snAppPanel) ? TSectionNames{snAppPanel} : TSectionNames{};
}
}  // namespace

bool TModuleTrel::ReadConfigRGBPanel(const TSectionNames& Sections) {
  // Before release J nothing is sent and the read reports failure.
  if (!CheckMinReleaseVersion(kRgbPanelFrom)) return false;
  return RunSession(BlockSession("Decode_ReadConfigRGBPanel", cmdTrelReadConfigRGBPanel,
                                 kTrelRgbPanelLayout, kTrelRgbPanelMinimum,
                                 PanelSections(Sections)));
}

bool TModuleTrel::WriteConfigRGBPanel(const TSectionNames& Sections) {
  if (!CheckMinReleaseVersion(kRgbPanelFrom)) return false;
  const TSectionNames panel = PanelSections(Sections);
  return RunSession(
      WriteBlockSession(cmdTrelWriteConfigRGBPanel, kTrelRgbPanelLayout,
                        BlockSession("Decode_ReadConfigRGBPanel", cmdTrelWriteConfigRGBPanel,
                                     kTrelRgbPanelLayout, kTrelRgbPanelMinimum, panel),
                        panel));
}

bool TModuleTrel::ChangeBaudRate(std::uint8_t Code) {
  // Refused without sending unless the module is compatible and the release is at least F. The
  // code goes out as the command's single data byte.
  if (!CheckFastCommunicationAvailable()) return false;
  const std::uint8_t data[] = {Code};
  return SendConfirmedCommand(cmdTrelChangeBaudRate, "Decode_ChangeBaudRate", data);
}

// ---------------------------------------------------------------------------
// Version gates and predicates.

bool TModuleTrel::CheckMinReleaseVersion(std::string_view List) const {
  return ReleaseAtLeast(FDeviceInfo->AppReleaseVersion().Formatted(), FirstOfList(List));
}

bool TModuleTrel::CheckMaxReleaseVersion(std::string_view List) const {
  // A plain string comparison of the upper-cased release against the first list entry; release "e"
  // against "F" compares "E" <= "F" and passes.
  return UpperAscii(FDeviceInfo->AppReleaseVersion().Formatted()) <= FirstOfList(List);
}

bool TModuleTrel::CheckTestMinReleaseVersion(std::string_view List) const {
  // Uses the release byte of the test answer, which is already available after GetTest and before
  // any GetInfo.
  return ReleaseByteAtLeast(FDevState.Get<tvTestAppReleaseVersion>().ByteValue(),
                            FirstOfList(List));
}

std::string TModuleTrel::ChooseVersion(std::string_view List) const {
  return " " + std::string(FirstOfList(List));
}

bool TModuleTrel::CheckFastCommunicationAvailable() const {
  return ModuleCompatible() && CheckMinReleaseVersion(kFastLinkFrom);
}

int TModuleTrel::DetectMapCorrsVariant() const {
  // Checked from the newest threshold down; release 'G', for example, gives 2.
  if (CheckMinReleaseVersion("J")) return 3;
  if (CheckMinReleaseVersion("E")) return 2;
  return 1;
}

bool TModuleTrel::IsActiveCylinder(int Cylinder) const {
  // Cylinders count from 1: with a count of 4, cylinders 1..4 are active.
  return FUIState.Var(tvConfigCylindersCount).IntValue() >= Cylinder;
}

std::string TModuleTrel::GetBankInjectorsString(int Bank) const {
  // Bit (cylinder - 1) set puts that cylinder in bank 2. With bits 0b1010 and four cylinders, bank
  // 2 gives "BANK 2 (Inj: 2, 4)" and bank 1 gives "BANK 1 (Inj: 1, 3)". Any Bank other than 2 is
  // treated as bank 1, and only cylinders 1..8 are scanned.
  const auto bank2 = static_cast<std::uint32_t>(FUIState.Var(tvBankInjectorBits).IntValue());
  std::string list;
  for (int cylinder = 1; cylinder <= 8; ++cylinder) {
    if (!IsActiveCylinder(cylinder)) continue;
    const bool inBank2 = (bank2 >> (cylinder - 1) & 1) != 0;
    if (inBank2 != (Bank == 2)) continue;
    if (!list.empty()) list += ", ";
    list += std::to_string(cylinder);
  }
  const std::string name = Bank == 2 ? "BANK 2" : "BANK 1";
  return list.empty() ? name + " (None)" : name + " (Inj: " + list + ")";
}

bool TModuleTrel::AppTypeIs(int Type) const {
  // An incompatible module never matches, whatever value the state still holds.
  return ModuleCompatible() && FUIState.Var(tvTestAppApplicationType).IntValue() == Type;
}

bool TModuleTrel::WorkTypeIs(int Type) const {
  return ModuleCompatible() && FUIState.Var(tvRealSystemWorkType).IntValue() == Type;
}

bool TModuleTrel::EmulatorRL() const {
  const int type = FDeviceInfo->TesterEmulatorType().IntValue();
  return type == 5 || type == 6;
}

bool TModuleTrel::ServiceModeActive() const {
  return ModuleCompatible() && FDeviceInfo->TesterServiceMode().IntValue() == 1;
}

bool TModuleTrel::NoPetrolAddActive() const {
  return ModuleCompatible() && FDeviceInfo->TesterNoPetrolAdd().IntValue() == 1;
}

TFirmwareSoftwareCheck TModuleTrel::IncompatibleFirmwareSoftware(
    std::string_view AppVersion) const {
  const TDeviceInfo& info = *FDeviceInfo;
  TFirmwareSoftwareCheck check;
  // The firmware's minimum version text is built in every case. Incompatible keeps its default
  // when the comparison below is skipped.
  check.Firmware = info.MinSoftVer_Major().Formatted() + "." + info.MinSoftVer_Minor().Formatted() +
                   "." + info.MinSoftVer_Release().Formatted() + "." +
                   info.MinSoftVer_Build().Formatted();
  check.Software = AppVersion;
  // Before release D the answer carries no minimum-version fields, so no comparison is made.
  if (!ModuleCompatible() || !CheckMinReleaseVersion(kServiceFieldsFrom)) return check;
  const std::array<long, 4> needed = {
      info.MinSoftVer_Major().IntValue(), info.MinSoftVer_Minor().IntValue(),
      info.MinSoftVer_Release().IntValue(), info.MinSoftVer_Build().IntValue()};
  check.Incompatible = VersionParts(AppVersion) < needed;
  return check;
}

bool TModuleTrel::StateColouringAllowed() const {
  // A firmware update runs with the manager in bootloader mode.
  return ModuleCompatible() && !Manager().BootloaderMode() &&
         !WorkTypeGasInjsEfficiencyTestActive();
}

void TModuleTrel::InstallBaudRateTexts() {
  TVariable& rate = FUIState.UIVar(tuLocalBaudRate);
  rate.SetOnValueToString([this](TVariable& V, std::string& Text) {
    // FastSafeAsText is false here, so the text always shows the numeric speed.
    Text =
        FormatComBaudRateAsString(static_cast<TComBaudRate>(V.IntValue()), false,
                                  Manager().BaudRateSafeDefault(), Manager().BaudRateFastDefault());
  });
  rate.SetOnValueToColor([this](TVariable& V, TColor& Color) {
    // When fast communication is unavailable, Color is left as the caller gave it. Otherwise the
    // safe default, the fast default and any other speed each get their own colour.
    if (!CheckFastCommunicationAvailable()) return;
    const auto value = static_cast<TComBaudRate>(V.IntValue());
    if (value == Manager().BaudRateSafeDefault())
      Color = 0xC8E0F8;
    else if (value == Manager().BaudRateFastDefault())
      Color = 0xFFAC10;
    else
      Color = 0xFF00FF;
  });
}

// ---------------------------------------------------------------------------
// Module frame.

void TModuleTrel::InitCommunication() {
  // The timer counters restart at 0 for the new link. Identification runs the test once, without
  // repeating on error.
  FTick1 = FTick2 = FTick3 = FTick4 = 0;
  IdentifyAndReadInit([this] { return GetTest(false); });
}

void TModuleTrel::PrepareFileSections(TSectionNames& Sections) {
  // Adds the file sections to whatever Sections already holds, while FileSections builds a set
  // that holds only them.
  for (TSectionName section : kFileSections) Sections.Include(section);
}

TSectionNames TModuleTrel::FileSections() {
  TSectionNames sections;
  for (TSectionName section : kFileSections) sections.Include(section);
  return sections;
}

}  // namespace trel
