#pragma once

// The program's own settings: the folders it works in and the per-user
// settings file with the options the user changes in menus and dialogs.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/AppFolders.h"

namespace trel {

class TCommon;
class EIniFileError;

enum TConfigPageLayout : int { CFGPAGE_LAYOUT_SIMPLE = 0, CFGPAGE_LAYOUT_COMPACT = 1 };
enum TReadingsPanelLayout : int { READPNL_LAYOUT_LEFT = 0, READPNL_LAYOUT_RIGHT = 1 };

// The fast link speeds a fitter may choose (bit/s): those both devices can
// be told to switch to.
inline constexpr std::array<int, 4> kFastBaudRates = {19200, 38400, 57600, 115200};
inline constexpr int kDefaultFastBaudRate = 38400;
enum TAppHintsStyle : int { APP_HINTS_DISABLED, APP_HINTS_SHORT, APP_HINTS_EXTENDED };
// Which view the main window shows; chosen at run time, never stored.
enum TWindowViewType : int { wvtNormal = 0 };

// The free part of a screen (without panels and task bars), in the
// desktop's coordinates.
struct TScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Where and how large the main window starts.
struct TWindowPlacement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Maximized = false;
  bool operator==(const TWindowPlacement&) const = default;
};

class TConfig {
 public:
  // The serial port used until the user picks one: the first serial port
  // of the machine.
  static constexpr const char* kDefaultComPort = "/dev/ttyS0";

  // Also starts the translation (text domain "Trelapp", English first).
  TConfig(TCommon& common, TAppFolderRoots roots);

  // Works out the folders and the settings file name; creates the per-user
  // folders that are missing.
  void Init(const std::string& productName);
  // Reads every key; a missing file or key gives its default. So does a
  // file that cannot be read, and a language that is not one of the
  // program's gives English: what was wrong is kept for LoadProblems().
  void LoadIniFile();
  // What the last LoadIniFile could not use, translated now (the window
  // shows it once it is up and the language is set); empty when all was
  // well.
  std::string LoadProblems() const;
  // Writes every key (other content of the file is kept). A read-only file
  // or one that cannot be written is reported in an error box; false then.
  // A file that cannot be read is not written over either.
  bool SaveIniFile();

  // The port given for this run only (on the command line): never stored.
  void SetRunOnlyPort(std::string port) { FRunOnlyPort = std::move(port); }
  // A connection attempt used Port: it becomes the configured port, so the
  // next start opens it again (not the run-only port, nor an empty one).
  void PortUsed(const std::string& port);

  // Where the main window of Width x Height starts on a screen whose free
  // area is Area and whose full height is ScreenHeight: centred when
  // PosCenter (on a screen of 600 pixels height or less at the top), else
  // at PosLeft, PosTop; never larger than the area and never with its top
  // left corner outside it; maximised when Maximized.
  TWindowPlacement WindowStartPlacement(const TScreenArea& area, int screenHeight, int width,
                                        int height) const;
  // The placement keys from the main window as it closes.
  void StoreWindowPlacement(bool maximized, int left, int top);

  // Port numbers below 2 give 1.
  static int IntToPort(int num);
  // The port a stored "ComMultiPort" value stands for: a device path is
  // kept; anything else (empty, a number from an old file) gives the
  // default port.
  static std::string PortFromIniValue(const std::string& value);

  const std::string& ProductName() const { return FProductName; }
  const std::filesystem::path& IniFile() const { return FIniFile; }
  const std::filesystem::path& DefaultIniPath() const { return FDefaultIniPath; }
  const std::filesystem::path& DataDir() const { return FDataDir; }
  // The user's own data folder (settings files, recordings, update files)
  // of a product: in the documents folder, else the program's "Data".
  static std::filesystem::path UserDataDir(const TAppFolderRoots& roots,
                                           const std::string& productName);
  // The folder of the file last chosen in a file dialog.
  void SetDataDir(std::filesystem::path dir) { FDataDir = std::move(dir); }
  const std::filesystem::path& DefaultDataDir() const { return FDefaultDataDir; }
  const std::filesystem::path& DatabaseDir() const { return FDatabaseDir; }
  const std::filesystem::path& DefaultCarIconsPath() const { return FDefaultCarIconsPath; }
  const std::filesystem::path& LocalCarIconsPath() const { return FLocalCarIconsPath; }
  const std::filesystem::path& DefaultResourceDir() const { return FDefaultResourceDir; }
  const std::filesystem::path& DocsDir() const { return FDocsDir; }

  // The options, read from and written to the settings file.
  std::string FComPort = kDefaultComPort;  // key "ComMultiPort": a device path
  bool FOfflineMode = false;
  std::string FLanguage;
  bool FAutoSave = true;
  bool FAutoSaveOverride = false;
  bool FCheckVersionUpdate = true;
  bool FMultiplierOnModel = true;
  bool FModelOnMultMap = false;
  bool FPosCenter = true;
  int FPosTop = 0;
  int FPosLeft = 0;
  bool FMaximized = false;
  bool FShowExtraHints = true;
  TConfigPageLayout FConfigPageLayout = CFGPAGE_LAYOUT_SIMPLE;
  TReadingsPanelLayout FReadingsPanelLayout = READPNL_LAYOUT_RIGHT;
  bool FSelectAllLevelLeds = false;
  bool FSwitchToDiagnosticCodesAfterConnect = true;
  // The program works with the OBD adapter alone (no gas ECU behind it).
  bool FAdapterOnly = false;
  // The fast link speeds in bit/s, one of kFastBaudRates: for the FAST
  // switch and for the fast firmware update.
  int FFastBaudRate = kDefaultFastBaudRate;
  int FFastUpdateBaudRate = kDefaultFastBaudRate;
  // Run time only.
  TWindowViewType FWindowView = wvtNormal;

 private:
  void ReportIniError(const std::string& text);
  void ReadLanguage(const std::string& value);
  std::string WriteError(const EIniFileError& e) const;

  // A problem of LoadIniFile: an untranslated message with its "%s" values.
  struct TProblem {
    const char* Format;
    std::vector<std::string> Args;
  };
  std::vector<TProblem> FLoadProblems;
  std::string FRunOnlyPort;

  TCommon& FCommon;
  TAppFolderRoots FRoots;
  std::string FProductName;
  std::filesystem::path FIniFile;
  std::filesystem::path FDefaultIniPath;
  std::filesystem::path FDataDir;
  std::filesystem::path FDefaultDataDir;
  std::filesystem::path FDatabaseDir;
  std::filesystem::path FDefaultCarIconsPath;
  std::filesystem::path FLocalCarIconsPath;
  std::filesystem::path FDefaultResourceDir;
  std::filesystem::path FDocsDir;
};

}  // namespace trel
