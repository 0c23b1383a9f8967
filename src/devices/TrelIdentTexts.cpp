/*
 * Holds the gas ECU's code-to-text tables and attaches them to an identity record. The tables are
 * built at compile time. The Get...String functions look codes up, and the Check functions judge
 * whether a unit is served and report what is. InstallOn sets formatting callbacks on the record's
 * five factory-code variables so that they show the short texts.
 */
#include "devices/TrelIdentTexts.h"

#include "devices/DeviceInfo.h"
#include "devices/Versions.h"

namespace trel {

namespace {

// Given to every table below, so all six use the same format for codes they do not list.
constexpr const char* kUnknownCode = "ERROR[%d]";

constexpr TIdentCodeText kProduction{"PRODUCTION", "PROD"};

constexpr TIdentCodeText kKitTypes[] = {kProduction, {"STANDARD"}};

// A code's position in its table is its number, with 0 first as the header says; std is 1 and
// PRO+/VAZ+ is 4, as in TApplicationTypeTrel.
constexpr TIdentCodeText kApplicationTypes[] = {
    kProduction, {"std", ""}, {"PLUS"}, {"PRO/VAZ", "PRO"}, {"PRO+/VAZ+", "PRO+"}};
// Differs from the table above only in the short forms of codes 3 and 4, which read VAZ and VAZ+
// instead of PRO and PRO+.
constexpr TIdentCodeText kVazApplicationTypes[] = {
    kProduction, {"std", ""}, {"PLUS"}, {"PRO/VAZ", "VAZ"}, {"PRO+/VAZ+", "VAZ+"}};

constexpr TIdentCodeText kHardwareCylinders[] = {kProduction, {"4"}, {"6"}, {"8"}};

constexpr TIdentCodeText kEmulatorTypes[] = {kProduction, {"100R"}, {"94R"}, {"RL_old"},
                                             {"86R"},     {"62RL"}, {"59RL"}};

// Product 1 is the unit this program serves; the others are siblings of the
// family that share the identification layout.
constexpr TIdentCodeText kProductNames[] = {
    kProduction, {"VESK"},  {"VESK-M"}, {"VESK-L"}, {"VESK-C"}, {"VESK-V"}, {"VESK-T"},
    {"VESK-E"},  {"VESK-N"}, {"VESK-X"}, {"VESK-R"}, {"VESK-S"}, {"VESK-D"}};

constexpr TIdentCodeTable kKitTypeTable{kKitTypes, kUnknownCode};
constexpr TIdentCodeTable kApplicationTypeTable{kApplicationTypes, kUnknownCode};
constexpr TIdentCodeTable kVazApplicationTypeTable{kVazApplicationTypes, kUnknownCode};
constexpr TIdentCodeTable kHardwareCylindersTable{kHardwareCylinders, kUnknownCode};
constexpr TIdentCodeTable kEmulatorTypeTable{kEmulatorTypes, kUnknownCode};
constexpr TIdentCodeTable kProductNameTable{kProductNames, kUnknownCode};

// Off-line the program works as with the newest gas ECU release it knows.
constexpr int kOfflineMain = 4;
constexpr int kOfflineMinor = 0;
constexpr const char* kOfflineRelease = "K";

using TCodeText = std::string (*)(int, bool);

// Wraps one of the lookups below as a record callback that always asks for the short form and
// takes the variable's current value as the code.
TValueToStringConversion ShortTextHandler(TCodeText text) {
  return [text](TVariable& variable, std::string& formatted) { formatted = text(variable.IntValue(), true); };
}

}  // namespace

const TIdentCodeTable& TTrelIdentTexts::KitTypes() { return kKitTypeTable; }
const TIdentCodeTable& TTrelIdentTexts::HardwareCylinders() { return kHardwareCylindersTable; }
const TIdentCodeTable& TTrelIdentTexts::EmulatorTypes() { return kEmulatorTypeTable; }
const TIdentCodeTable& TTrelIdentTexts::ProductNames() { return kProductNameTable; }

std::string TTrelIdentTexts::GetKitTypeString(int code, bool shortForm) {
  return kKitTypeTable.Text(code, shortForm);
}

std::string TTrelIdentTexts::GetApplicationTypeString(int code, bool shortForm, int productCode) {
  // Only product 5 switches tables, so code 3 in short form gives "VAZ" for that product and "PRO"
  // for any other.
  const auto& table = productCode == kTrelVazProductCode ? kVazApplicationTypeTable : kApplicationTypeTable;
  return table.Text(code, shortForm);
}

std::string TTrelIdentTexts::GetHardwareCylindersString(int code, bool shortForm) {
  return kHardwareCylindersTable.Text(code, shortForm);
}

std::string TTrelIdentTexts::GetEmulatorTypeString(int code, bool shortForm) {
  return kEmulatorTypeTable.Text(code, shortForm);
}

std::string TTrelIdentTexts::GetProductNameString(int code, bool shortForm) {
  return kProductNameTable.Text(code, shortForm);
}

bool TTrelIdentTexts::CheckProductNameValid(int productCode, std::string& supportedPN) {
  // The served product number is written out whether or not the check passes, so the caller can
  // build its message either way.
  supportedPN = std::to_string(kTrelSupportedProductCode);
  return productCode == kTrelSupportedProductCode;
}

bool TTrelIdentTexts::CheckApplicationTypeValid(int applicationType, std::string& supportedAT) {
  supportedAT = "std, PLUS, PRO/VAZ, PRO+/VAZ+";
  // Accepts 1 to 4; code 0, a unit still in production, fails.
  return applicationType >= APP_TREL_STD && applicationType <= APP_TREL_PRO_PLUS;
}

std::string TTrelIdentTexts::OfflineAppFirmwareVersion() {
  return FormatOfflineAppFirmwareVersion(kOfflineMain, kOfflineMinor, kOfflineRelease);
}

void TTrelIdentTexts::InstallOn(TDeviceInfo& info) {
  info.TesterProductName().SetOnValueToString(ShortTextHandler(&GetProductNameString));
  info.TesterKitType().SetOnValueToString(ShortTextHandler(&GetKitTypeString));
  info.TesterHardwareCylinders().SetOnValueToString(ShortTextHandler(&GetHardwareCylindersString));
  info.TesterEmulatorType().SetOnValueToString(ShortTextHandler(&GetEmulatorTypeString));
  // The application type's text depends on another variable. Its callback therefore keeps a
  // pointer to the product variable and reads it at each formatting, so the record must outlive
  // that callback.
  const TByteVariable* product = &info.TesterProductName();
  info.TesterApplicationType().SetOnValueToString([product](TVariable& variable, std::string& formatted) {
    formatted = GetApplicationTypeString(variable.IntValue(), true, product->IntValue());
  });
}

}  // namespace trel
