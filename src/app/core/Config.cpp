#include "app/core/Config.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <variant>

#include "app/core/Common.h"
#include "app/files/IniFile.h"
#include "app/i18n/Translator.h"

namespace trel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kPreferences = "Preferences";

// A field of the settings file and the largest value an enumeration takes.
template <typename E, int Max>
struct TEnumField {
  E TConfig::*Field;
};
// A fast link speed in bit/s: one the devices can switch to, or the default.
struct TFastRateField {
  int TConfig::*Field;
};
using TField = std::variant<bool TConfig::*, int TConfig::*, std::string TConfig::*,
                            TEnumField<TConfigPageLayout, CFGPAGE_LAYOUT_COMPACT>,
                            TEnumField<TReadingsPanelLayout, READPNL_LAYOUT_RIGHT>, TFastRateField>;

struct TIniKey {
  const char* Section;
  const char* Key;
  TField Field;
  int Default;  // for booleans, integers and enumerations
};

// Every key, in the order in which it is read and written.
const TIniKey kIniKeys[] = {
    {kSettings, "ComMultiPort", &TConfig::FComPort, 0},
    {kSettings, "OfflineMode", &TConfig::FOfflineMode, 0},
    {kSettings, "Language", &TConfig::FLanguage, 0},
    {kSettings, "AutoSave", &TConfig::FAutoSave, 1},
    {kSettings, "AutoSaveOverride", &TConfig::FAutoSaveOverride, 0},
    {kSettings, "CheckVersionUpdate", &TConfig::FCheckVersionUpdate, 1},
    {kSettings, "MultiplierOnModel", &TConfig::FMultiplierOnModel, 1},
    {kSettings, "ModelOnMultMap", &TConfig::FModelOnMultMap, 0},
    {kSettings, "PosCenter", &TConfig::FPosCenter, 1},
    {kSettings, "PosTop", &TConfig::FPosTop, 0},
    {kSettings, "PosLeft", &TConfig::FPosLeft, 0},
    {kSettings, "Maximized", &TConfig::FMaximized, 0},
    {kSettings, "ShowExtraHints", &TConfig::FShowExtraHints, 1},
    {kPreferences, "ConfigPageLayout",
     TEnumField<TConfigPageLayout, CFGPAGE_LAYOUT_COMPACT>{&TConfig::FConfigPageLayout},
     CFGPAGE_LAYOUT_SIMPLE},
    {kPreferences, "ReadingsPanelLayout",
     TEnumField<TReadingsPanelLayout, READPNL_LAYOUT_RIGHT>{&TConfig::FReadingsPanelLayout},
     READPNL_LAYOUT_RIGHT},
    {kSettings, "SelectAllLevelLeds", &TConfig::FSelectAllLevelLeds, 0},
    {kSettings, "DCodesAfterConnect", &TConfig::FSwitchToDiagnosticCodesAfterConnect, 1},
    {kSettings, "AdapterOnly", &TConfig::FAdapterOnly, 0},
    {kPreferences, "FastBaudRate", TFastRateField{&TConfig::FFastBaudRate}, kDefaultFastBaudRate},
    {kPreferences, "FastUpdateBaudRate", TFastRateField{&TConfig::FFastUpdateBaudRate},
     kDefaultFastBaudRate},
};

template <class... Ts>
struct TOverloaded : Ts... {
  using Ts::operator()...;
};
// Spelled out for compilers without C++20's deduction for aggregates (clang 14).
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

void CreateFolder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);  // a folder that cannot be made is found out when used
}

// Windows marks a file read-only with an attribute; here the owner's write
// bit plays that part (root could write anything, so access() cannot tell).
bool IsReadOnly(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

TConfig::TConfig(TCommon& common, TAppFolderRoots roots)
    : FCommon(common), FRoots(std::move(roots)) {
  // The translation starts with the settings: the system's language becomes
  // the default of the "Language" key.
  FCommon.InitGnuGetText(kTextDomain, "en");
}

int TConfig::IntToPort(int num) { return num < 2 ? 1 : num; }

std::string TConfig::PortFromIniValue(const std::string& value) {
  return !value.empty() && value.front() == '/' ? value : kDefaultComPort;
}

fs::path TConfig::UserDataDir(const TAppFolderRoots& roots, const std::string& productName) {
  if (roots.DocumentsDir.empty()) return roots.ProgramFilesDir / "Data";
  return roots.DocumentsDir / (productName + " Data");
}

void TConfig::Init(const std::string& productName) {
  FProductName = productName;
  const fs::path files = FRoots.ProgramFilesDir;
  FDefaultDataDir = files / "Data";
  FDefaultCarIconsPath = files / "Icons";
  FDefaultResourceDir = files / "Resource";
  FDocsDir = files / "Docs";

  fs::path iniFolder = FRoots.ProgramDir;
  if (!FRoots.ConfigHome.empty()) {
    iniFolder = FRoots.ConfigHome / productName;
    CreateFolder(iniFolder);
  }
  FDataDir = UserDataDir(FRoots, productName);
  CreateFolder(FDataDir);

  FIniFile = iniFolder / (FRoots.ProgramName + ".ini");
  FDefaultIniPath = iniFolder;
  FDatabaseDir = FDataDir / "Database";
  FLocalCarIconsPath = FDataDir / "Icons";
  CreateFolder(FDatabaseDir);
  CreateFolder(FLocalCarIconsPath);
}

void TConfig::LoadIniFile() {
  FLoadProblems.clear();
  TIniFile ini;
  try {
    ini = TIniFile::LoadFromFile(FIniFile);
  } catch (const EIniFileError& e) {
    // Every option takes its default; the program starts all the same.
    FLoadProblems.push_back(
        {TrNoop("Cannot read the settings file %s: %s. The default settings are used."),
         {FIniFile.string(), e.Reason()}});
  }
  for (const auto& k : kIniKeys) {
    std::visit(
        TOverloaded{
            [&](bool TConfig::*f) { this->*f = ini.ReadBool(k.Section, k.Key, k.Default != 0); },
            [&](int TConfig::*f) {
              const long long v = ini.ReadInteger(k.Section, k.Key, k.Default);
              this->*f = v < INT_MIN || v > INT_MAX ? k.Default : static_cast<int>(v);
            },
            [&](std::string TConfig::*f) {
              if (f == &TConfig::FComPort) {
                FComPort = PortFromIniValue(ini.ReadString(k.Section, k.Key, ""));
              } else {
                ReadLanguage(ini.ReadString(k.Section, k.Key, ""));
              }
            },
            [&]<typename E, int Max>(TEnumField<E, Max> f) {
              const long long v = ini.ReadInteger(k.Section, k.Key, k.Default);
              this->*f.Field = static_cast<E>(v < 0 || v > Max ? k.Default : v);
            },
            [&](TFastRateField f) {
              const long long v = ini.ReadInteger(k.Section, k.Key, k.Default);
              const auto& rates = kFastBaudRates;
              const bool offered = std::find(rates.begin(), rates.end(), v) != rates.end();
              this->*f.Field = offered ? static_cast<int>(v) : k.Default;
            },
        },
        k.Field);
  }
}

void TConfig::ReadLanguage(const std::string& value) {
  if (value.empty()) {
    FLanguage = FCommon.InitialLanguage();
    return;
  }
  // The code names a folder of catalogues: only the program's own codes.
  if (const auto known = TTranslator::KnownLanguage(value)) {
    FLanguage = *known;
    return;
  }
  FLanguage = "en";
  FLoadProblems.push_back(
      {TrNoop("The language code \"%s\" is not known. English texts are used."), {value}});
}

std::string TConfig::LoadProblems() const {
  std::string text;
  for (const auto& problem : FLoadProblems) {
    if (!text.empty()) text += "\n\n";
    text += FormatMessage(Tr(problem.Format), problem.Args);
  }
  return text;
}

void TConfig::PortUsed(const std::string& port) {
  if (!port.empty() && port != FRunOnlyPort) FComPort = port;
}

TWindowPlacement TConfig::WindowStartPlacement(const TScreenArea& area, int screenHeight, int width,
                                               int height) const {
  TWindowPlacement p{FPosLeft, FPosTop, width, height, FMaximized};
  if (area.Width <= 0 || area.Height <= 0) return p;  // no screen known: as stored
  p.Width = std::clamp(width, 1, area.Width);
  p.Height = std::clamp(height, 1, area.Height);
  if (FPosCenter) {
    p.Left = area.Left + (area.Width - p.Width) / 2;
    p.Top = screenHeight <= 600 ? area.Top : area.Top + (area.Height - p.Height) / 2;
  } else {
    // A position left from another screen or another resolution still
    // brings the window up where the fitter can see and move it.
    p.Left = std::clamp(FPosLeft, area.Left, area.Left + area.Width - p.Width);
    p.Top = std::clamp(FPosTop, area.Top, area.Top + area.Height - p.Height);
  }
  return p;
}

void TConfig::StoreWindowPlacement(bool maximized, int left, int top) {
  FMaximized = maximized;
  FPosCenter = maximized;
  if (maximized) return;
  FPosLeft = left;
  FPosTop = top;
}

void TConfig::ReportIniError(const std::string& text) {
  // A plain system box, outside the one-box-at-a-time family.
  TMessageBoxRequest request;
  request.Text = text;
  request.Caption = Tr("Error!");
  request.Type = TMsgDlgType::mtError;
  FCommon.UserInterface().ShowMessageBox(request);
}

std::string TConfig::WriteError(const EIniFileError& e) const {
  return FormatMessage(
      Tr("Cannot write the settings file %s: %s. The settings of this session are not saved."),
      {FIniFile.string(), e.Reason()});
}

bool TConfig::SaveIniFile() {
  std::error_code ec;
  const bool exists = fs::exists(FIniFile, ec);
  if (exists && IsReadOnly(FIniFile)) {
    ReportIniError(Tr("INI file is read only"));
    return false;
  }
  TIniFile ini;
  try {
    // Keys of other programs' versions or sections stay as they are; a file
    // that cannot be read (a folder in its place, no permission) could not
    // keep them, so it is left as it is.
    if (exists) ini = TIniFile::LoadFromFile(FIniFile);
  } catch (const EIniFileError& e) {
    ReportIniError(WriteError(e));
    return false;
  }
  for (const auto& k : kIniKeys) {
    std::visit(TOverloaded{
                   [&](bool TConfig::*f) { ini.WriteBool(k.Section, k.Key, this->*f); },
                   [&](int TConfig::*f) { ini.WriteInteger(k.Section, k.Key, this->*f); },
                   [&](std::string TConfig::*f) { ini.WriteString(k.Section, k.Key, this->*f); },
                   [&]<typename E, int Max>(TEnumField<E, Max> f) {
                     ini.WriteInteger(k.Section, k.Key, static_cast<int>(this->*f.Field));
                   },
                   [&](TFastRateField f) { ini.WriteInteger(k.Section, k.Key, this->*f.Field); },
               },
               k.Field);
  }
  try {
    if (!exists && FIniFile.has_parent_path()) CreateFolder(FIniFile.parent_path());
    ini.SaveToFile(FIniFile);
  } catch (const EIniFileError& e) {
    ReportIniError(exists ? WriteError(e) : Tr("Cannot create INI file"));
    return false;
  }
  return true;
}

}  // namespace trel
