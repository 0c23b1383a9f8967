#pragma once

// The application logic of this product: the single object between the
// device modules and the screen. It owns the module set (protocols,
// modules and the user-interface state), keeps the pages of the main window
// and switches between them, runs the settings buttons of the active page,
// and frames long operations. Pages declare their bindings through it.
//
// The front end connects the events below; the logic itself shows only the
// boxes the fitter must answer (through TCommon).
//
// Threads: everything here runs on the user-interface thread. The device
// side is reached under the manager's section, taken before the variables'
// section, never the other way round.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/core/BaseLogic.h"
#include "app/core/Common.h"
#include "app/core/ModuleSet.h"
#include "app/files/OBDCodeTexts.h"
#include "app/files/SettingsFile.h"
#include "app/procedures/OutputJournal.h"
#include "app/procedures/WorkshopOutputs.h"

namespace trel {

class TCommon;
class TSupportedDevices;

enum class TAutoSaveState : std::uint8_t { asUnchanged, asEnabled, asDisabled };

class TLogic : public TBaseLogic, public ITranslatable {
 public:
  // Creates the module set on Manager (Initialize) and prepares the logic.
  TLogic(TManager& Manager, TCommon& Common, TSupportedDevices* Catalogue = nullptr);
  ~TLogic() override;

  TManager& Manager() const { return FManager; }
  TModuleSet& Modules() const { return *FModules; }
  TGlobalUIState& UIState() const { return FModules->GlobalUIState(); }

  // --- Events for the front end.
  // Where a page's contents go and in which view area it lives.
  std::function<void(IBasePage& Page, IBindControl*& Destination, int& ViewIndex)>
      OnBasePageCreateParams;
  // Moves a registered page's contents into its destination.
  std::function<void(const TBasePageInfo& Info)> OnMovePageContents;
  std::function<void(const std::string& Port)> OnInitPort;
  std::function<void(const TUIStateChange& Change)> OnUIStateChange;
  std::function<bool()> OnCanChangePage;
  std::function<void()> OnAfterLoadConfig;
  std::function<void()> OnUpdateFeaturesPanelAfterChangePage;
  // Checks the named action in its group (the page's menu entry).
  std::function<void(const std::string& Action)> OnCheckAction;
  // The controller refreshes its read/write/standard actions.
  std::function<void(bool CheckSupport)> OnUpdateSettingsActions;
  // A message box to the user: "ChangePage error, ..." and the like.
  std::function<void(const std::string& Text)> OnShowError;
  std::function<void()> OnBeep;
  // Opens the dialog of the diagnostic errors' reactions (at the error
  // LocalEditErrorAction names).
  std::function<void()> OnDiagnosticErrorSettings;

  // The main timer of the front end (none in a tool).
  void SetMainTimer(std::function<bool()> Enabled, std::function<void(bool)> SetEnabled);
  // The program's arguments, examined by Prepare.
  void SetArguments(std::vector<std::string> Arguments) { FArguments = std::move(Arguments); }

  // --- Life cycle and modules.
  void Initialize() override;
  void Prepare() override;
  void Start() override;
  void Finalize() override;
  void ReconfigureModules(const std::string& Sender, bool ShortSelectDevice) override;
  void SetAdapterStandalone(bool Value) override;
  void InitPort(const std::string& Port, bool AutoOpen, bool ClearValues) override;
  void SetNeutralDeviceState() override;

  // --- Settings.
  void SetStandardSettings(const TSectionNames& Sections) override;
  // Asks first when AskQuestion; false when the fitter said No.
  bool ResetFactorySettings(bool AskQuestion);
  // The device-side state into the user-interface state, every binding
  // updated, nothing left marked as modified.
  void ForceRefreshUI();
  void RefreshAfterLoadConfig() override;
  void WriteLoadedConfigToDevice(TDataTransferOptions Options) override;

  // --- Settings files (LogicConfig.cpp).
  // Writes the selected sections of the user-interface state with the
  // header; the file is replaced whole or not at all. Throws
  // ESettingsFileError (a catalogue fault) or EIniFileError (the file
  // cannot be written), both with a message for the fitter.
  void SaveConfig(const std::filesystem::path& FileName, const TSectionNames& Sections,
                  const TReleaseVersions& Versions);
  // Loads the selected sections into the user-interface state, asks the
  // loading questions and, when agreed, writes them to the device;
  // true when the values were loaded and accepted. Question replaces
  // "Load configuration into device?"; either skip flag leaves it out.
  bool LoadConfig(const std::filesystem::path& FileName, const TSectionNames& Sections,
                  TDataTransferOptions Options, const TReleaseVersions& Versions,
                  const std::string& Question = {}, bool SkipQuestion = false,
                  bool SkipQuestion2 = false);
  // A built-in settings file of the resource folder (FileName as the
  // program's tables name it). ResetFirmware first resets the device to its
  // factory settings (asking); without it the load needs an authorised
  // action. True when loaded; FileName is then the last file used.
  bool LoadConfigResource(const std::string& FileName, bool ResetFirmware,
                          TDataTransferOption LoadOption);
  // The note a save gets when its sections cannot make a useful file (no
  // basic gas ECU settings, unless the adapter works alone); empty if none.
  std::string SavedSectionsNote(const TSectionNames& Sections) const;
  const std::string& LastConfigFileName() const { return FLastConfigFileName; }
  // What the last load found in its file.
  const TSettingsLoadReport& LastLoadReport() const { return FLastLoadReport; }
  // The release letters of the connected (or last identified) devices.
  TReleaseVersions ReleaseVersions() const;
  // The sections a save or a full load covers now: those of the modules
  // that answered, or every module's when a full load runs off-line.
  TSectionNames ConfigSections(bool FullLoad) const;
  // "<program description> <firmware version>", as the file's Device key.
  std::string CurrentDeviceText() const;
  void WriteConfigHeader(TSettingsHeader& Info) override;
  bool SkipVariableWhileSaving(const TReleaseVersions& Versions,
                               const TVariable& Variable) override;
  // The corrections map of a loaded file: its variant and breakpoints.
  void AfterLoadVariables() override;
  bool CheckConfigHeader(const TSettingsFileText& File, std::vector<std::string>& CurrentDevice,
                         std::vector<std::string>& ProgramFirmware,
                         std::vector<std::string>& FileDevice) override;

  // --- Calibration.
  // The fitter's new limit of the map adaptation: refused with a beep (the
  // control shows the kept value again) while the gas ECU is locked;
  // otherwise written with the worker and main timer stopped and the
  // user-interface notices held back. False when refused or not written.
  bool UpdateMosaMaxCorr(int NewValue);

  // --- Outputs switched for workshop tests (see TWorkshopOutputs).
  // The controls: refused with a beep unless authorised; the worker and
  // main timer are stopped meanwhile. Flag: the valve is open now.
  bool SetGasValveState(bool Flag);
  bool SetGasEmulatorState(int Number);
  bool SetAllGasEmulatorState(bool AllGas);
  TWorkshopOutputs& WorkshopOutputs() const { return *FWorkshopOutputs; }
  // The front end calls it whenever the manager reports a (re)connection
  // (RefreshCommunicationRequired): outputs a killed program or a lost link
  // left switched on this ECU go back; the lines tell the fitter (none when
  // there was nothing to do).
  std::vector<std::string> SettlePendingOutputs();
  // Every switched output back to its rest state (the program quits, the
  // link is given up); Finalize and InitPort do it themselves.
  TOutputRestore RestoreWorkshopOutputs();
  // Going off-line on purpose: the outputs go back first.
  void GoOffLine();

  // A gas ECU control that needs release Release: off-line enabled,
  // connected enabled from that release on, with the hint "Available from
  // version:" and Shown (the module's choice of a list such as "4.0K, 5.0K").
  TReleaseGate GasEcuReleaseGate(std::string_view Release, std::string_view Shown) const;

  // --- Authorisation.
  bool AuthorizedAction() const override;
  bool AuthorizedStandardAction() const override;
  bool SkipBecauseOfInjTestOrUpdate() const;
  bool GasEcuLocked() const;

  // --- Extra hints (the bindings' part is TBindingRegistry's).
  // Once, when every page is built.
  void PrepareBindingsForExtraHints() { Bindings().PrepareBindingsForExtraHints(); }
  // After a language change and when the option changes: the extra
  // descriptions come from their own catalogue ("Trelhints"); without one in
  // the current language they stay in English.
  void UpdateBindingsForExtraHints(bool ShowExtraHints);
  static std::string FormatHTMLHint(std::string_view Text) { return trel::FormatHTMLHint(Text); }
  // Whether the extra descriptions are shown (an application setting).
  void SetShowExtraHints(bool Value);
  // The hints follow the language: register the logic with Common after
  // the variables' own texts, so that the hints are set last.
  std::string ClassName() const override { return "TLogic"; }
  // The OBD code descriptions follow the language too, before the screens
  // are translated again.
  void Retranslate() override;

  // --- OBD trouble-code texts of the current language and the codes
  // offered for automatic clearing, from the resources folder.
  const TOBDCodeTexts& OBDCodeTexts() const { return FOBDCodeTexts; }
  void LoadOBDErrorCodes();
  TCommon& Common() const { return FCommon; }

  // --- Auto-save.
  bool GetAutoSaveChanges() const { return FAutoSaveChanges; }
  void SetAutoSaveChanges(bool Value) { FAutoSaveChanges = Value; }
  TAutoSaveState AutoSaveState() const { return FAutoSaveState; }
  void SetAutoSaveState(TAutoSaveState Value) { FAutoSaveState = Value; }
  // Changes go to the device by themselves: auto-save is on and a device
  // that takes settings is connected.
  bool IsAutoSaveAllowed() const;
  bool IsNotifyVariableChangeAllowed(bool Value, TVariable* Variable) const;
  void UIStateModified(const TUIStateChange& Change) override;

  // --- Timers.
  bool StopTimerMain() override;
  bool StopTimerThread() override;
  void RestoreTimerMain(bool WasRunning) override;
  void RestoreTimerThread(bool WasRunning) override;

  // --- Pages and views (LogicPages.cpp).
  void CreateBasePage(IBasePage& Page) override;
  void SelectPage(std::string_view PageName, int ViewIndex, const std::string& Action);
  bool CanChangePage(bool& AllowChange);
  bool CheckPageModifications();
  void ChangePage(std::string_view PageName, int ViewIndex, const std::string& Action);
  void ChangeView(int ViewIndex, bool& AllowChange);
  void UpdateActivePage(bool PageActive);
  void UpdateActiveView(IBaseView& View, bool ViewActive);
  void RegisterView(IBaseView& View);
  void UnregisterView(IBaseView& View);
  // A dialog-like window made once (a Reference already set is left
  // alone), translated, and registered as a view when it is one; CloseForm
  // undoes all of it and clears the Reference.
  template <class TForm, class... TArgs>
  TForm& CreateForm(std::unique_ptr<TForm>& Reference, TArgs&&... Args) {
    if (Reference) return *Reference;
    Reference = std::make_unique<TForm>(std::forward<TArgs>(Args)...);
    if constexpr (std::is_base_of_v<ITranslatable, TForm>) FCommon.Translate(*Reference);
    if constexpr (std::is_base_of_v<IBaseView, TForm>) RegisterView(*Reference);
    return *Reference;
  }
  template <class TForm>
  void CloseForm(std::unique_ptr<TForm>& Reference) {
    if (!Reference) return;
    if constexpr (std::is_base_of_v<IBaseView, TForm>) UnregisterView(*Reference);
    if constexpr (std::is_base_of_v<ITranslatable, TForm>) FCommon.UnTranslate(*Reference);
    Reference.reset();
  }
  virtual IBasePage* GetActivePage() const;
  virtual int GetActivePageIndex() const { return FActiveIndex; }
  virtual int GetActivePageViewIndex() const;
  virtual IBaseView* GetActiveView() const;
  const std::vector<TBasePageInfo>& BasePages() const { return FBasePages; }
  IBasePage* CurrentPage(int ViewIndex) const;
  void AllPagesInitDependencies();
  void AllPagesCleanDependencies();
  virtual void AllPagesPrepareControls(IControlResizer* AHelper);
  void AllPagesRetranslateUI();
  void AllPagesUpdateGUIToHardware();
  void AllPagesUpdateUI();

  // --- Settings buttons of the active view or page.
  bool CheckSettingsAction(TSettingsButton Button);
  bool PerformSettingsAction(TSettingsButton Button);
  void UpdateSettingsActions(bool CheckSupport);

 private:
  int FindPage(std::string_view PageName) const;
  IBaseView* ActiveTarget() const;
  void ShowError(const std::string& Text);
  std::vector<std::string> ProductInfoLines() const;
  bool TakeFileValues(const TSettingsFileText& File, const TSectionNames& Sections);
  // The sections of Sections a full load would set to standard values that
  // the file lacks (of those the device has settings of), and the question.
  std::vector<std::string> MissingSections(const TSettingsFileText& File,
                                           const TSectionNames& Sections);
  bool AcceptMissingSections(const std::vector<std::string>& Missing);

  TManager& FManager;
  TCommon& FCommon;
  TSupportedDevices* FCatalogue;
  std::unique_ptr<TModuleSet> FModules;
  std::vector<std::string> FArguments;
  std::function<bool()> FMainTimerEnabled;
  std::function<void(bool)> FSetMainTimerEnabled;

  bool FShowExtraHints = true;
  bool FAutoSaveChanges = false;
  TAutoSaveState FAutoSaveState = TAutoSaveState::asUnchanged;

  std::vector<TBasePageInfo> FBasePages;
  std::vector<IBasePage*> FCurrentPages;  // by view index
  int FActiveIndex = -1;
  int FActiveIndexLast = -1;
  bool FChangingPage = false;
  std::vector<IBaseView*> FBaseViews;  // the last one is the active view
  TSettingsLoadReport FLastLoadReport;
  std::string FLastConfigFileName;
  std::unique_ptr<TOutputJournal> FOutputJournal;
  std::unique_ptr<TWorkshopOutputs> FWorkshopOutputs;
  TOBDCodeTexts FOBDCodeTexts;
};

}  // namespace trel
