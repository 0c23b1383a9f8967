/*
 * Builds one device's identity record and derives texts from it. The constructor prefixes each row
 * of kDeviceInfoVars with the module's name, creates the variables in the owning list (or in a
 * list the record owns) and registers the record with the catalogue. The destructor removes it
 * from the catalogue. The version, serial and full-information methods read those variables
 * through the generated accessors. The free functions at the end join the record's fields with
 * variables looked up by name in the module's user-interface state, for the gas ECU and for the
 * adapter.
 */
#include "devices/DeviceInfo.h"

#include "devices/ShortDate.h"
#include "devices/SupportedDevices.h"
#include "devices/TextFormat.h"
#include "model/SectionName.h"
#include "model/VariableList.h"

namespace trel {

// Members are initialised in declaration order, and FOwnVariables comes before FOwner, so FOwner
// can take FOwnVariables.get() when no owner was passed. FModuleName calls the module's virtual
// GetModuleName here, so the module must already be constructed far enough to answer it.
TDeviceInfo::TDeviceInfo(IDeviceMainModule& AMainModule, TVariableList* AOwner,
                         TSupportedDevices* Catalogue)
    : FMainModule(AMainModule),
      FModuleName(AMainModule.GetModuleName()),
      FCatalogue(Catalogue ? Catalogue : &TSupportedDevices::Instance()),
      FOwnVariables(AOwner ? nullptr : std::make_unique<TVariableList>()),
      FOwner(AOwner ? AOwner : FOwnVariables.get()) {
  // Each name is stored in FNames, which lives as long as the record, and the row is renamed from
  // that stored string: module "Trel" and row AppMainVersion give TrelAppMainVersion.
  for (std::size_t i = 0; i < kVariableCount; ++i) {
    FNames[i] = FModuleName + std::string(kDeviceInfoVars[i].Name);
    FRows[i] = kDeviceInfoVars[i].Named(FNames[i]);
  }
  // The variables are created only after every row has its final name.
  FVars = TDescribedVariables(*FOwner, FRows);
  // Pointers to the created variables, in table order, for Variables().
  for (std::size_t i = 0; i < kVariableCount; ++i) FVariables[i] = &FVars[i];
  // Registration comes last, once all variables exist; the destructor undoes it.
  FCatalogue->Add(this);
}

TDeviceInfo::~TDeviceInfo() { FCatalogue->Remove(this); }

// A record whose main version is still 0 counts as empty, whatever its release holds.
bool TDeviceInfo::HasInfoData() const {
  return AppMainVersion().IntValue() != 0 && ReleaseAtLeast(AppReleaseVersion().Formatted(), "A");
}

// The main version is passed both as a byte and as text, since the formatter uses both forms.
std::string TDeviceInfo::AppVersionText(TVersionAppFormatOption Option) const {
  const TAppVersionParts parts{AppMainVersion().ByteValue(), AppMainVersion().Formatted(),
                               AppReleaseVersion().Formatted(), AppRevisionVersion().Formatted()};
  return FormatAppFirmwareVersion(parts, Option);
}

std::string TDeviceInfo::BootVersionText(TVersionBootFormatOption Option) const {
  return FormatBootFirmwareVersion(BootMainVersion().IntValue(), BootReleaseVersion().IntValue(),
                                   BootRevisionVersion().IntValue(), Option);
}

// With serial 1234567, product 1, month 3 and year 19, GetFullSN gives "34567-01-0319", or
// "34567010319" without separators.
std::string TDeviceInfo::FullSN(bool UseSeparators) const {
  return GetFullSN(TesterSerialNumber().IntValue(), TesterProductName().IntValue(),
                   TesterProductionMonth().IntValue(), TesterProductionYear().IntValue(),
                   UseSeparators);
}

// DeviceType, SoftOptions, HardwareOptions and SubModules keep their defaults here;
// FieldsWithOptions and the caller fill them from the user-interface state.
TFullInfoFields TDeviceInfo::FullInfoFields() const {
  TFullInfoFields f;
  f.SerialNumber = TesterSerialNumber().Formatted();
  f.ProductCode = TesterProductName().IntValue();
  f.ProductionMonth = TesterProductionMonth().IntValue();
  f.ProductionYear = TesterProductionYear().IntValue();
  f.ProductionDay = TesterProductionDay().IntValue();
  f.HardwareType = HardwareType().Formatted();
  f.EmulatorType = TesterEmulatorType().Formatted();
  f.HardwareCylinders = TesterHardwareCylinders().Formatted();
  return f;
}

void TDeviceInfo::FormatProductFamilyAsString(TVariable& Variable, std::string& Formatted) {
  Formatted = trel::GetProductFamilyString(Variable.IntValue());
}

// Only string variables are decoded; for any other kind, Formatted is left as it was.
void TDeviceInfo::FormatAppDateCompilationAsString(TVariable& Variable, std::string& Formatted) {
  if (auto* text = dynamic_cast<TStringVariable*>(&Variable))
    Formatted = DecodeShortDate(text->StringValue());
}

void TDeviceInfo::FormatMainVersionAsString(TVariable& Variable, std::string& Formatted) {
  // The cast keeps only the low byte of the integer value.
  Formatted = FormatMainVersion(static_cast<std::uint8_t>(Variable.IntValue()));
}

void TDeviceInfo::FormatReleaseVersionAsString(TVariable& Variable, std::string& Formatted) {
  Formatted = FormatReleaseVersion(static_cast<std::uint32_t>(Variable.IntValue()));
}

const TValueToStringConversion& TDeviceInfo::ProductFamilyHandler() {
  // A function-local static, built once on first use and shared by every record.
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

// The entries follow the field order of TSubModuleVariableNames.
const TSubModuleVariableNames kTrelSubModuleNames{
    "TestAppOBDMainVersion", "TestAppOBDReleaseVersion", "TestAppOBDRevisionVersion",
    "TestAppAIOMainVersion", "TestAppAIOReleaseVersion", "TestAppAIORevisionVersion",
    "AppDeviceType",         "AppSoftOptions",           "AppHardwareOptions"};

// The null analog-module names make every lookup for them yield nothing, so those values read as
// empty or 0.
const TSubModuleVariableNames kAdapterSubModuleNames{"TestAdapterOBDMainVersion",
                                                     "TestAdapterOBDReleaseVersion",
                                                     "TestAdapterOBDRevisionVersion",
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     "AdapterDeviceType",
                                                     "AdapterSoftOptions",
                                                     "AdapterHardwareOptions"};

namespace {

// A null list or null name skips the lookup, so IntOf gives 0 and FormattedOf gives an empty text.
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

// Main "4", release "1" and revision "2" give "4.1r2"; when all three are missing the result is
// ".r".
std::string SubVersionOf(const TVariableList* list, const char* main, const char* release,
                         const char* revision) {
  return FormatSubModuleVersion(FormattedOf(list, main), FormattedOf(list, release),
                                FormattedOf(list, revision));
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

// TrelSubModulesText leaves SubModules empty before release C and for device type 2.
std::string GetTrelFullInfo(const TDeviceInfo& Info, const TVariableList* UIState,
                            TFullInfoType Type) {
  const auto& n = kTrelSubModuleNames;
  TFullInfoFields f = FieldsWithOptions(Info, UIState, n);
  f.SubModules = TrelSubModulesText(Info.AppReleaseVersion().Formatted(), f.DeviceType,
                                    SubVersionOf(UIState, n.OBDMain, n.OBDRelease, n.OBDRevision),
                                    SubVersionOf(UIState, n.AIOMain, n.AIORelease, n.AIORevision));
  return FormatFullInfo(Type, f);
}

std::string GetAdapterFullInfo(const TDeviceInfo& Info, const TVariableList* UIState,
                               TFullInfoType Type) {
  const auto& n = kAdapterSubModuleNames;
  // Unlike the gas ECU, the adapter's part is added without any release or device-type check.
  TFullInfoFields f = FieldsWithOptions(Info, UIState, n);
  // The adapter hosts no analog module: its slot stays empty.
  f.SubModules = "   " + SubVersionOf(UIState, n.OBDMain, n.OBDRelease, n.OBDRevision) + " ";
  return FormatFullInfo(Type, f);
}

}  // namespace trel
