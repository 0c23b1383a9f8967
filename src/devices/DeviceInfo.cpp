#include "devices/DeviceInfo.h"

#include "devices/ShortDate.h"
#include "devices/SupportedDevices.h"
#include "devices/TextFormat.h"
#include "model/SectionName.h"
#include "model/VariableList.h"

namespace trel {

namespace {

// Lengths of the compilation texts as the devices store them.
constexpr std::size_t kTimeLength = 8;   // hh:mm:ss
constexpr std::size_t kDateLength = 11;  // Mmm dd yyyy

constexpr const char* kSerialNumberFormat = "%.5d";

}  // namespace

TDeviceInfo::TDeviceInfo(IDeviceMainModule& AMainModule, TVariableList* AOwner, TSupportedDevices* Catalogue)
    : FMainModule(AMainModule),
      FModuleName(AMainModule.GetModuleName()),
      FCatalogue(Catalogue ? Catalogue : &TSupportedDevices::Instance()),
      FOwnVariables(AOwner ? nullptr : std::make_unique<TVariableList>()),
      FOwner(AOwner ? AOwner : FOwnVariables.get()) {
  CreateVariables();
  InstallHandlers();
  FCatalogue->Add(this);
}

TDeviceInfo::~TDeviceInfo() { FCatalogue->Remove(this); }

std::string TDeviceInfo::VariableName(std::string_view Suffix) const {
  return InSection(snDevInfo, FModuleName + std::string(Suffix));
}

TByteVariable* TDeviceInfo::Reading(std::string_view Suffix) {
  auto* variable = TByteVariable::Create(FOwner, VariableName(Suffix), "");
  FVariables.at(FCreated++) = variable;
  return variable;
}

TStringVariable* TDeviceInfo::Text(std::string_view Suffix, std::size_t Length) {
  auto* variable = TStringVariable::Create(FOwner, VariableName(Suffix), "", Length);
  FVariables.at(FCreated++) = variable;
  return variable;
}

// Codes written at the factory are parameters (the bootloader writes them
// back), but they belong to the unit and must not travel with settings files.
TByteVariable* TDeviceInfo::FactoryCode(std::string_view Suffix) {
  auto* variable = TByteVariable::CreateParam(FOwner, VariableName(Suffix), 0, "");
  variable->SetPersistable(false);
  FVariables.at(FCreated++) = variable;
  return variable;
}

void TDeviceInfo::CreateVariables() {
  FAppProductFamilyName = Reading("AppProductFamilyName");
  FAppCompatBootVersion = Reading("AppCompatBootVersion");
  FAppMainVersion = Reading("AppMainVersion");
  FAppReleaseVersion = Reading("AppReleaseVersion");
  FAppRevisionVersion = Reading("AppRevisionVersion");
  FAppTimeCompilation = Text("AppTimeCompilation", kTimeLength);
  FAppDateCompilation = Text("AppDateCompilation", kDateLength);
  FBootProductFamilyName = Reading("BootProductFamilyName");
  FBootCompatAppFamily = Reading("BootCompatAppFamily");
  FBootMainVersion = Reading("BootMainVersion");
  FBootReleaseVersion = Reading("BootReleaseVersion");
  FBootRevisionVersion = Reading("BootRevisionVersion");
  FBootTimeCompilation = Text("BootTimeCompilation", kTimeLength);
  FBootDateCompilation = Text("BootDateCompilation", kDateLength);
  FTesterProductName = FactoryCode("TesterProductName");
  FTesterKitType = FactoryCode("TesterKitType");
  FTesterApplicationType = FactoryCode("TesterApplicationType");
  FTesterHardwareCylinders = FactoryCode("TesterHardwareCylinders");
  FTesterEmulatorType = FactoryCode("TesterEmulatorType");
  FTesterServiceMode = FactoryCode("TesterServiceMode");
  FTesterNoPetrolAdd = FactoryCode("TesterNoPetrolAdd");
  FTesterSerialNumber = TIntVariable::CreateParam(FOwner, VariableName("TesterSerialNumber"), 0, "");
  FTesterSerialNumber->SetPersistable(false);
  FTesterSerialNumber->SetDisplayFormat(kSerialNumberFormat);
  FVariables.at(FCreated++) = FTesterSerialNumber;
  FTesterProductionYear = FactoryCode("TesterProductionYear");
  FTesterProductionMonth = FactoryCode("TesterProductionMonth");
  FTesterProductionDay = FactoryCode("TesterProductionDay");
  FHardwareType = Reading("HardwareType");
  FMinSoftVer_Major = Reading("MinSoftVer_Major");
  FMinSoftVer_Minor = Reading("MinSoftVer_Minor");
  FMinSoftVer_Release = Reading("MinSoftVer_Release");
  FMinSoftVer_Build = Reading("MinSoftVer_Build");
}

void TDeviceInfo::InstallHandlers() {
  FAppProductFamilyName->SetOnValueToString(ProductFamilyHandler());
  FBootProductFamilyName->SetOnValueToString(ProductFamilyHandler());
  FBootCompatAppFamily->SetOnValueToString(ProductFamilyHandler());
  FAppDateCompilation->SetOnValueToString(DateCompilationHandler());
  FBootDateCompilation->SetOnValueToString(DateCompilationHandler());
  FAppMainVersion->SetOnValueToString(MainVersionHandler());
  FAppReleaseVersion->SetOnValueToString(ReleaseVersionHandler());
}

bool TDeviceInfo::HasInfoData() const {
  return FAppMainVersion->IntValue() != 0 && ReleaseAtLeast(FAppReleaseVersion->Formatted(), "A");
}

std::string TDeviceInfo::AppVersionText(TVersionAppFormatOption Option) const {
  const TAppVersionParts parts{FAppMainVersion->ByteValue(), FAppMainVersion->Formatted(),
                               FAppReleaseVersion->Formatted(), FAppRevisionVersion->Formatted()};
  return FormatAppFirmwareVersion(parts, Option);
}

std::string TDeviceInfo::BootVersionText(TVersionBootFormatOption Option) const {
  return FormatBootFirmwareVersion(FBootMainVersion->IntValue(), FBootReleaseVersion->IntValue(),
                                   FBootRevisionVersion->IntValue(), Option);
}

std::string TDeviceInfo::FullSN(bool UseSeparators) const {
  return GetFullSN(FTesterSerialNumber->IntValue(), FTesterProductName->IntValue(),
                   FTesterProductionMonth->IntValue(), FTesterProductionYear->IntValue(), UseSeparators);
}

TFullInfoFields TDeviceInfo::FullInfoFields() const {
  TFullInfoFields f;
  f.SerialNumber = FTesterSerialNumber->Formatted();
  f.ProductCode = FTesterProductName->IntValue();
  f.ProductionMonth = FTesterProductionMonth->IntValue();
  f.ProductionYear = FTesterProductionYear->IntValue();
  f.ProductionDay = FTesterProductionDay->IntValue();
  f.HardwareType = FHardwareType->Formatted();
  f.EmulatorType = FTesterEmulatorType->Formatted();
  f.HardwareCylinders = FTesterHardwareCylinders->Formatted();
  return f;
}

void TDeviceInfo::FormatProductFamilyAsString(TVariable& Variable, std::string& Formatted) {
  Formatted = trel::GetProductFamilyString(Variable.IntValue());
}

void TDeviceInfo::FormatAppDateCompilationAsString(TVariable& Variable, std::string& Formatted) {
  if (auto* text = dynamic_cast<TStringVariable*>(&Variable)) Formatted = DecodeShortDate(text->StringValue());
}

void TDeviceInfo::FormatMainVersionAsString(TVariable& Variable, std::string& Formatted) {
  Formatted = FormatMainVersion(static_cast<std::uint8_t>(Variable.IntValue()));
}

void TDeviceInfo::FormatReleaseVersionAsString(TVariable& Variable, std::string& Formatted) {
  Formatted = FormatReleaseVersion(static_cast<std::uint32_t>(Variable.IntValue()));
}

const TValueToStringConversion& TDeviceInfo::ProductFamilyHandler() {
  static const TValueToStringConversion handler(&FormatProductFamilyAsString);
  return handler;
}

const TValueToStringConversion& TDeviceInfo::DateCompilationHandler() {
  static const TValueToStringConversion handler(&FormatAppDateCompilationAsString);
  return handler;
}

const TValueToStringConversion& TDeviceInfo::MainVersionHandler() {
  static const TValueToStringConversion handler(&FormatMainVersionAsString);
  return handler;
}

const TValueToStringConversion& TDeviceInfo::ReleaseVersionHandler() {
  static const TValueToStringConversion handler(&FormatReleaseVersionAsString);
  return handler;
}

const TSubModuleVariableNames kTrelSubModuleNames{
    "TestAppOBDMainVersion", "TestAppOBDReleaseVersion", "TestAppOBDRevisionVersion",
    "TestAppAIOMainVersion", "TestAppAIOReleaseVersion", "TestAppAIORevisionVersion",
    "AppDeviceType",         "AppSoftOptions",           "AppHardwareOptions"};

const TSubModuleVariableNames kAdapterSubModuleNames{
    "TestAdapterOBDMainVersion", "TestAdapterOBDReleaseVersion", "TestAdapterOBDRevisionVersion",
    nullptr,                     nullptr,                        nullptr,
    "AdapterDeviceType",         "AdapterSoftOptions",           "AdapterHardwareOptions"};

namespace {

TVariable* FindVariable(const TVariableList* list, const char* name) {
  return list && name ? list->VariableByName(name) : nullptr;
}

std::string FormattedOf(const TVariableList* list, const char* name) {
  const TVariable* variable = FindVariable(list, name);
  return variable ? variable->Formatted() : std::string();
}

int IntOf(const TVariableList* list, const char* name) {
  const TVariable* variable = FindVariable(list, name);
  return variable ? variable->IntValue() : 0;
}

std::string SubVersionOf(const TVariableList* list, const char* main, const char* release,
                         const char* revision) {
  return FormatSubModuleVersion(FormattedOf(list, main), FormattedOf(list, release), FormattedOf(list, revision));
}

TFullInfoFields FieldsWithOptions(const TDeviceInfo& info, const TVariableList* ui,
                                  const TSubModuleVariableNames& names) {
  TFullInfoFields f = info.FullInfoFields();
  f.DeviceType = IntOf(ui, names.DeviceType);
  f.SoftOptions = IntOf(ui, names.SoftOptions);
  f.HardwareOptions = IntOf(ui, names.HardwareOptions);
  return f;
}

}  // namespace

std::string GetTrelFullInfo(const TDeviceInfo& Info, const TVariableList* UIState, TFullInfoType Type) {
  const auto& n = kTrelSubModuleNames;
  TFullInfoFields f = FieldsWithOptions(Info, UIState, n);
  f.SubModules = TrelSubModulesText(Info.AppReleaseVersion().Formatted(), f.DeviceType,
                                    SubVersionOf(UIState, n.OBDMain, n.OBDRelease, n.OBDRevision),
                                    SubVersionOf(UIState, n.AIOMain, n.AIORelease, n.AIORevision));
  return FormatFullInfo(Type, f);
}

std::string GetAdapterFullInfo(const TDeviceInfo& Info, const TVariableList* UIState, TFullInfoType Type) {
  const auto& n = kAdapterSubModuleNames;
  TFullInfoFields f = FieldsWithOptions(Info, UIState, n);
  // The adapter hosts no analog module: its slot stays empty.
  f.SubModules = "   " + SubVersionOf(UIState, n.OBDMain, n.OBDRelease, n.OBDRevision) + " ";
  return FormatFullInfo(Type, f);
}

}  // namespace trel
