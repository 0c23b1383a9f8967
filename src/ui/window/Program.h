#pragma once

// The whole program put together: settings, logic, controller, recorder and
// main window, in the order they need each other. The executable and the
// window tests build the same object; only the user interface (real boxes
// or scripted answers) and the folders differ.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppFolders.h"

namespace trel {
class IUserInterface;
class ISystemShell;
class TCommon;
class TConfig;
class TController;
class TDataRecorder;
class TLogic;
class TManager;
class TRecorderActions;
class TSettingsFileFlows;
class TVariableTexts;
}  // namespace trel

namespace trel::ui {

class TFormMainTrelMorlo;
class TQtBindControls;
class TQtSettingsFileHost;
class TOBDTroubleCodesPages;

// Choices of one run; none of them is stored.
struct TProgramRun {
  std::string Port;      // a device path; empty: the stored port
  std::string Language;  // a language code; empty: the stored language
  bool AdapterOnly = false;
  std::vector<std::string> Arguments;
};

class TProgram {
 public:
  TProgram(IUserInterface& UI, ISystemShell& Shell, TAppFolderRoots Roots, TProgramRun Run);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Shows the window; the controller connects on the first timer tick.
  void Start();
  // After the message loop: the window's place, the outputs a workshop
  // test switched, the worker, the settings file.
  void Finish();
  // What could not be used of the settings and the language, translated
  // ("" when all was well).
  std::string Problems() const;

  // Where crash reports go: in the user's data folder as it was at the
  // start (a file dialog changes DataDir later).
  const std::filesystem::path& CrashReportFolder() const { return FCrashReportFolder; }
  TCommon& Common() const { return *FCommon; }
  TConfig& Config() const { return *FConfig; }
  TManager& Manager() const { return *FManager; }
  TLogic& Logic() const { return *FLogic; }
  TController& Controller() const { return *FController; }
  TFormMainTrelMorlo& Window() const { return *FWindow; }
  TRecorderActions& Recorder() const { return *FRecorderActions; }
  TOBDTroubleCodesPages& OBDTroubleCodesPages() const;

 private:
  void WireRecorderActions();
  void WireSettingsFileActions();

  TProgramRun FRun;
  std::string FStoredLanguage;
  std::string FLanguage;
  bool FUnknownLanguage = false;
  std::filesystem::path FCrashReportFolder;
  std::unique_ptr<TCommon> FCommon;
  std::unique_ptr<TConfig> FConfig;
  std::unique_ptr<TManager> FManager;
  std::unique_ptr<TLogic> FLogic;
  std::unique_ptr<TQtBindControls> FBindControls;
  std::unique_ptr<TVariableTexts> FVariableTexts;
  std::unique_ptr<TController> FController;
  std::unique_ptr<TDataRecorder> FRecorder;
  std::unique_ptr<TRecorderActions> FRecorderActions;
  std::unique_ptr<TFormMainTrelMorlo> FWindow;
  std::unique_ptr<TQtSettingsFileHost> FSettingsFileHost;
  std::unique_ptr<TSettingsFileFlows> FSettingsFileFlows;
  // Owned by the window.
};

}  // namespace trel::ui
