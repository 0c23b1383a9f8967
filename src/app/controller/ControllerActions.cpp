// The catalogue of the controller's actions: names, captions, shortcuts,
// pages and check behaviour as they are at creation, in the order of the
// action list. The window moves some shortcuts later (layouts, the adapter
// alone).

#include <cstdint>

#include "app/controller/Controller.h"
#include "app/i18n/Translator.h"

namespace trel {
namespace {

// Bit flags for TActionRow::Flags, so they combine with |; for example kAutoCheck | kChecked gives
// 3, which AddRow turns into an action that toggles itself and starts checked.
enum : std::uint8_t {
  kAutoCheck = 1,  // toggles its own check state
  kChecked = 2,    // checked at creation
  kDisabled = 4,   // disabled at creation
  kHidden = 8,     // hidden at creation
  kLanguage = 16,  // member of the language radio group
};

// One row of the catalogue, turned into one action by AddRow. Rows hold only literals, so both
// tables are fixed at compile time.
struct TActionRow {
  // Key under which the action is added to the list. CreateActions and the handlers later look the
  // action up by this same string, so renaming a row breaks those lookups.
  const char* Name;
  // Source text passed to SetCaptionSource. A bracket such as "[F7]" is only text: "Car params
  // [F7]" has no Shortcut of its own, so the caption and the key binding must be kept in step by
  // hand.
  const char* Caption;
  // Key sequence passed to SetShortcut at creation. Two rows may carry the same one; "F10" is on
  // both ActCalibrationMap and ActPageMultMap here.
  const char* Shortcut;
  // Page name passed to SetPage. Several actions may share a page; ActDeviceUpdate,
  // ActUpdateDevice and ActMenuUpdateDevice all name PageDeviceUpdate.
  const char* Page;
  // Combination of the enum bits above, read only through the masks in AddRow.
  std::uint8_t Flags;
};

// clang-format off
const TActionRow kActionRows[] = {
  // Settings buttons.
  {"ActViewSettingsRead",     TrNoop("Read"),     "", "", 0},
  {"ActViewSettingsStandard", TrNoop("Standard"), "", "", 0},
  {"ActViewSettingsWrite",    TrNoop("Write"),    "", "", 0},
  {"ActSettingsRead",         TrNoop("Read"),     "Ctrl+J", "", 0},
  {"ActSettingsStandard",     TrNoop("Standard"), "Ctrl+L", "", 0},
  {"ActSettingsWrite",        TrNoop("Write"),    "Ctrl+K", "", 0},
  {"ActSettingsAutoSave",     TrNoop("Auto-Save"), "", "", kAutoCheck},
  // Settings files.
  {"ActFileLoadConfig",     TrNoop("Load settings..."), "Ctrl+O", "", 0},
  {"ActFileSaveConfig",     TrNoop("Save settings..."), "Ctrl+S", "", 0},
  {"ActFileLoadConfigFile", TrNoop("Load settings..."), "", "", 0},
  {"ActFileSaveConfigFile", TrNoop("Save settings..."), "", "", 0},
  // Device.
  {"ActFactorySettings",         TrNoop("Factory settings"),        "Ctrl+D", "", 0},
  {"ActFactorySettingsFirmware", TrNoop("Reset firmware settings"), "", "", 0},
  {"ActFileExit",                TrNoop("Exit program"),            "", "", 0},
  {"ActDeviceStatus",            TrNoop("Status [F1]"),             "F1", "PageStatus", 0},
  {"ActDevicePort",              TrNoop("Port: COMx"),              "", "", 0},
  {"ActDeviceConnect",           TrNoop("Connect [Ctrl+R]"),        "Ctrl+R", "", 0},
  {"ActDeviceOffLine",           TrNoop("Off-line"),                "Ctrl+E", "", kAutoCheck},
  {"ActDeviceUpdate",            TrNoop("Update device"),           "Ctrl+U", "PageDeviceUpdate", 0},
  {"ActDeviceReset",             TrNoop("Reset device"),            "", "", 0},
  {"ActDeviceBootloader",        TrNoop("Go to Bootloader"),        "", "", 0},
  {"ActDeviceFastCommunication", TrNoop("FAST"),                    "", "", 0},
  {"ActBootloaderFastUpdate",    TrNoop("FAST"),                    "", "", 0},
  {"ActDeviceLock",              TrNoop("Lock device"),             "", "", 0},
  {"ActDeviceUnlock",            TrNoop("Unlock device"),           "", "", 0},
  // Documentation and options.
  {"ActInstallManual",                      TrNoop("Manuals"), "", "", 0},
  {"ActInstallSchemas",                     TrNoop("Schemas"), "", "", 0},
  {"ActShowExtraHints",                     TrNoop("Long descriptions of options"), "", "", kAutoCheck},
  {"ActCheckVersionUpdate",                 TrNoop("Version update reminder"), "", "", kAutoCheck | kChecked},
  {"ActSwitchToDiagnosticCodesAfterConnect", TrNoop("Show diagnostic errors after connecting"), "", "", kAutoCheck},
  {"ActQuickInstallManual",                 TrNoop("Manuals"), "", "", 0},
  {"ActQuickInstallSchemas",                TrNoop("Connection schemas"), "", "", 0},
  {"ActMenuInstallDocumentation",           TrNoop("Documentation"), "", "", 0},
  // Update.
  {"ActUpdateDevice",     TrNoop("Update firmware"), "Ctrl+F1", "PageDeviceUpdate", 0},
  {"ActUpdateAdapter",    TrNoop("Update adapter"),  "", "", 0},
  {"ActUpdateCancel",     TrNoop("Cancel"),          "", "", 0},
  {"ActUpdateOpenFile",   TrNoop("Open file..."),    "", "", 0},
  {"ActMenuUpdateDevice", TrNoop("Update firmware"), "", "PageDeviceUpdate", 0},
  // Language (the sixteen language actions follow, see LanguageActions()).
  {"ActLanguageSelect",     TrNoop("Language"), "", "", 0},
  {"ActMenuLanguageSelect", TrNoop("Language"), "", "", 0},
};

// Rows added only after the language actions. Splitting the catalogue in two places those sixteen
// actions between ActMenuLanguageSelect and ActConfigAutoSetup in the action list. Moving a row
// between the two tables changes its position in that list.
const TActionRow kActionRowsAfterLanguages[] = {
  // Configuration pages.
  {"ActConfigAutoSetup",            TrNoop("Auto-Setup [F6]"),    "F6", "PageAutoSetup", 0},
  {"ActConfigBasic",                TrNoop("Basic [F7]"),         "F7", "PageConfigBasic", 0},
  {"ActConfigStrategies",           TrNoop("Advanced [F8]"),      "F8", "PageConfigStrategies", 0},
  {"ActConfigExtended",             TrNoop("Extended"),           "", "PageConfigExtended", kDisabled | kHidden},
  {"ActPagePanelSwitch",            TrNoop("Switch"),             "", "PageConfigSwitch", 0},
  {"ActPageFuelSwitching",          TrNoop("Fuel switching"),     "", "PageConfigSwitching", 0},
  {"ActPageConfigCarParams",        TrNoop("Car params [F7]"),    "", "PageConfigCarParams", 0},
  {"ActPageConfigGasECUParams",     TrNoop("GasECU params [F8]"), "", "PageConfigGasECUParams", 0},
  {"ActPageConfigStrategiesParams", TrNoop("Strategies"),         "", "PageConfigStrategiesParams", 0},
  {"ActPageConfigAdvancedParams",   TrNoop("Advanced"),           "", "PageConfigAdvancedParams", 0},
  {"ActConfigDetectIgnitionSeq",    TrNoop("Detect"),             "", "", 0},
  {"ActDlgConfigDI",                TrNoop("Direct injection"),   "", "", 0},
  {"ActPageConfigDI",               TrNoop("Direct injection"),   "", "", 0},
  // Calibration.
  {"ActCalibrationAuto",                TrNoop("Auto calibration"),  "", "", 0},
  {"ActCalibrationModel",               TrNoop("Model [F9]"),        "F9", "PageModel", 0},
  {"ActCalibrationMap",                 TrNoop("Map [F10]"),         "F10", "PageMap", 0},
  {"ActCalibrationCorrections",         TrNoop("Corrections [F11]"), "F11", "PageCorrections", 0},
  {"ActCalibrationSetModel",            TrNoop("Set model"),         "Alt+F10", "", 0},
  {"ActCalibrationClearMapPetrol",      TrNoop("Clear PETROL map"),  "", "", 0},
  {"ActCalibrationClearMapGas",         TrNoop("Clear GAS map"),     "", "", 0},
  {"ActCalibrationSetModelVESK",        TrNoop("Set model"),         "", "", 0},
  {"ActCalibrationClearMapPetrolVESK",  TrNoop("Clear PETROL map"),  "", "", 0},
  {"ActCalibrationClearMapGasVESK",     TrNoop("Clear GAS map"),     "", "", 0},
  {"ActCalibrationAbortAutoVerify",     TrNoop("Abort Auto-Setup verification"), "", "", 0},
  {"ActPageMultMap",                    TrNoop("Map [F10]"),         "F10", "PageMultMap", 0},
  {"ActPageLinearCorrs",                TrNoop("Corrections [F11]"), "", "PageLinearCorrs", 0},
  {"ActPageCorrsMap",                   TrNoop("RPM corrections [F11]"), "", "PageCorrsMap", 0},
  {"ActPageAdaptation",                 TrNoop("Adaptation"),        "", "PageAdaptation", 0},
  {"ActHiddenModelManualRead",          TrNoop("Read model point"),  "", "", kDisabled},
  {"ActHiddenModelManualWrite",         TrNoop("Write model point"), "", "", kDisabled},
  {"ActHiddenSwitchFuel",               TrNoop("Switch fuel"),       "", "", kDisabled},
  // Diagnostics.
  {"ActDiagnosticCodes",         TrNoop("Diagnostic errors [F2]"),  "F2", "PageDiagnosticCodes", 0},
  {"ActDiagnosticReadErrors",    TrNoop("Read errors"),             "", "", 0},
  {"ActDiagnosticClearErrors",   TrNoop("Clear errors"),            "Alt+F2", "", 0},
  {"ActDiagnosticErrorSettings", TrNoop("Action settings"),         "", "", 0},
  {"ActDiagnosticInjectorsTest", TrNoop("Injectors test [F4]"),     "F4", "PageDiagnosticInjsTest", 0},
  {"ActDiagnosticOtherTests",    TrNoop("Installation tests [F3]"), "F3", "PageDiagnosticOtherTests", 0},
  {"ActDiagnosticWorkshop",      TrNoop("Workshop info [F5]"),      "F5", "PageWorkshop", 0},
  {"ActDiagnosticCodesWarning",  TrNoop("Diagnostic errors [F2]"),  "", "PageDiagnosticCodes", 0},
  {"ActPageLiveReadings",        TrNoop("Readings"),                "Ctrl+F2", "PageReadings", 0},
  {"ActShowDebugUI",             TrNoop("..Show debug UI"),         "Shift+Ctrl+F12", "", kAutoCheck | kDisabled},
  {"ActGetCyclicLinPanelInfo",   TrNoop("..Get cyclic lin panel info"), "Shift+Ctrl+F10", "", kAutoCheck | kDisabled},
  {"ActGetLinPanelInfo",         TrNoop("..Get lin panel info"),    "Shift+Ctrl+F11", "", kDisabled},
  {"ActPageDebugDI",             TrNoop("Direct injection"),        "", "", 0},
  // Recorder.
  {"ActRecorder",                    TrNoop("Recorder"),          "", "PageRecorder", 0},
  {"ActRecordStart",                 TrNoop("Start recording"),   "", "", 0},
  {"ActRecordStop",                  TrNoop("Stop recording"),    "", "", 0},
  {"ActRecordSave",                  TrNoop("Save recording..."), "", "", 0},
  {"ActRecordLoad",                  TrNoop("Load recording..."), "", "", 0},
  {"ActRecordClear",                 TrNoop("Clear recording"),   "", "", 0},
  {"ActRecordPlay",                  TrNoop("Play"),              "", "", 0},
  {"ActRecordPause",                 TrNoop("Pause"),             "", "", 0},
  {"ActRecordReset",                 TrNoop("Default recorder settings"), "", "", 0},
  {"ActRecorderTwinView",            TrNoop("Twin view"),         "", "", kAutoCheck | kChecked},
  {"ActRecorderViewScalePanel",      TrNoop("Scale panel"),       "", "", kAutoCheck},
  {"ActRecorderViewValuePanel",      TrNoop("Value panel"),       "", "", kAutoCheck | kChecked},
  {"ActRecorderViewFullGraphsRange", TrNoop("Full range"),        "", "", kAutoCheck},
  {"ActRecorderViewDataStripes",     TrNoop("Data stripes"),      "", "", kAutoCheck | kChecked},
  // Views.
  {"ActViewDeviceStandard", TrNoop("Standard"), "", "", kAutoCheck},
  {"ActViewDevicePlus",     TrNoop("Plus"),     "", "", kAutoCheck},
  {"ActViewDevicePro",      TrNoop("Pro"),      "", "", kAutoCheck},
  {"ActMenuViewSelect",     TrNoop("View"),     "", "", 0},
  // Quick-start commands.
  {"ActQuickConfigAutoSetup",        TrNoop("Auto-Setup [F6]"),         "", "PageAutoSetup", 0},
  {"ActQuickDiagnosticOtherTests",   TrNoop("Installation tests [F3]"), "", "PageDiagnosticOtherTests", 0},
  {"ActQuickConfigBasic",            TrNoop("Basic [F7]"),              "", "PageConfigBasic", 0},
  {"ActQuickCalibrationModel",       TrNoop("Model [F9]"),              "", "PageModel", 0},
  {"ActQuickOBDEstablishConnection", TrNoop("Connect to OBD"),          "", "", 0},
  {"ActQuickOBDLiveData",            TrNoop("Live data"),               "", "PageOBDLiveData", 0},
  {"ActQuickOBDTroubleCodes",        TrNoop("Trouble codes"),           "", "PageOBDTroubleCodes", 0},
  {"ActQuickRecorder",               TrNoop("Recorder"),                "", "PageRecorder", 0},
  // In/out.
  {"ActInOutControl",    TrNoop("In/Out Control"), "", "PageInOut", 0},
  {"ActInOutEmulation1", TrNoop("Emulation 1"),    "", "PageInOutEmulation1", 0},
  {"ActInOutEmulation2", TrNoop("Emulation 2"),    "", "PageInOutEmulation2", 0},
  // OBD.
  {"ActOBDConnect",             TrNoop("Connect"),        "", "", 0},
  {"ActOBDDisconnect",          TrNoop("Disconnect"),     "", "", 0},
  {"ActOBDDetect",              TrNoop("Detect"),         "", "", 0},
  {"ActOBDProtocol",            TrNoop("Protocol"),       "", "", 0},
  {"ActOBDAutoConnect",         TrNoop("Auto connect"),   "", "", 0},
  {"ActOBDTroubleCodes",        TrNoop("Trouble codes"),  "Shift+F2", "PageOBDTroubleCodes", 0},
  {"ActOBDReadErrors",          TrNoop("Read"),           "", "", 0},
  {"ActOBDClearErrors",         TrNoop("Clear"),          "", "", 0},
  {"ActOBDLiveData",            TrNoop("Live data"),      "Shift+F1", "PageOBDLiveData", 0},
  {"ActOBDAdaptation",          TrNoop("VAZ Adaptation"), "Shift+F3", "PageOBDAdaptation", 0},
  {"ActOBDAdaptReset",          TrNoop("Reset"),          "", "", 0},
  {"ActOBDAdaptEnable",         TrNoop("VAZ Adaptation"), "", "", 0},
  {"ActOBDTroubleCodesWarning", TrNoop("Trouble codes"),  "", "PageOBDTroubleCodes", 0},
  {"ActOBDAutoClear",           TrNoop("Auto-Clear"),     "", "", 0},
  // Oscilloscope.
  {"ActPageOscilloscopeDI",    TrNoop("Oscilloscope"), "", "", 0},
  {"ActStartOscilloscope",     TrNoop("Start"),        "", "", 0},
  {"ActOscilloscopeSaveFile",  TrNoop("Save..."),      "", "", 0},
  {"ActOscilloscopeLoadFile",  TrNoop("Load..."),      "", "", 0},
};
// clang-format on

void AddRow(TActionList& List, const TActionRow& Row, int Group) {
  // The new action is configured through the returned reference. Every setter below is called for
  // every row, so each property comes only from the row and the Group argument.
  TAction& action = List.Add(Row.Name);
  // The caption goes in as a source string, unlike the language actions, which use SetCaptionText
  // with fixed names.
  action.SetCaptionSource(Row.Caption);
  action.SetShortcut(Row.Shortcut);
  action.SetPage(Row.Page);
  // Each mask keeps only its own bit of Flags. For kAutoCheck | kDisabled (5), this call gets the
  // auto-check bit, SetChecked gets nothing and SetEnabled below gets false.
  action.SetAutoCheck(Row.Flags & kAutoCheck);
  // CreateActions passes 0 for every row of both tables; only the language actions get group 1.
  action.SetGroupIndex(Group);
  action.SetChecked(Row.Flags & kChecked);
  // The disabled and hidden bits are inverted because the setters take the positive state.
  // ActConfigExtended, with kDisabled | kHidden (12), is created both disabled and invisible.
  action.SetEnabled(!(Row.Flags & kDisabled));
  action.SetVisible(!(Row.Flags & kHidden));
}

}  // namespace

// The table of language actions, shared by CreateActions and any other caller. Each entry gives an
// action name, a short language code and the language's own name as its caption.
const std::vector<TController::TLanguageAction>& TController::LanguageActions() {
  // A function-local static, built once on the first call. The returned reference therefore stays
  // valid for the rest of the program and points to the same sixteen entries on every call.
  static const std::vector<TLanguageAction> actions = {
      {"ActLanguageEnglish", "en", "English"},      {"ActLanguagePolish", "pl", "Polski"},
      {"ActLanguageUkrainian", "ua", "Українська"}, {"ActLanguageGerman", "de", "Deutsch"},
      {"ActLanguageRussian", "ru", "Русский"},      {"ActLanguageLithuanian", "lt", "Lietuvių"},
      {"ActLanguageItalian", "it", "Italiano"},     {"ActLanguageCzech", "cz", "Čeština"},
      {"ActLanguageGreek", "gr", "Ελληνικά"},       {"ActLanguageHungarian", "hu", "Magyar"},
      {"ActLanguageSpanish", "es", "Español"},      {"ActLanguageThai", "th", "ไทย"},
      {"ActLanguageBulgarian", "bg", "Български"},  {"ActLanguageFrench", "fr", "Français"},
      {"ActLanguageRomanian", "ro", "Română"},      {"ActLanguageTurkish", "tr", "Türkçe"},
  };
  // The vector's order is the order in which CreateActions adds the language actions, so
  // reordering entries reorders them in the action list and its menus.
  return actions;
}

// Builds the whole action list in three passes: the first table, then the language actions, then
// the second table. The list's order follows this call order exactly.
void TController::CreateActions() {
  // Every row of the first table goes into group 0 with the settings from its flags.
  for (const TActionRow& row : kActionRows) AddRow(FActions, row, 0);
  // The language actions are one radio group; English is checked at first.
  // Their captions are the languages' own names, never translated.
  constexpr int kLanguageGroup = 1;
  // One action per entry of LanguageActions(), all sixteen sharing kLanguageGroup. None of them is
  // checked here.
  for (const TLanguageAction& language : LanguageActions()) {
    TAction& action = FActions.Add(language.Action);
    action.SetCaptionText(language.Caption);
    // Auto-check together with the shared group index lets selecting one language uncheck the
    // others, as the comment above describes.
    action.SetAutoCheck(true);
    action.SetGroupIndex(kLanguageGroup);
    // Every language action gets the same tag, 0, so the tag does not tell the languages apart.
    action.SetTag(0);
  }
  // Runs after the loop because the lookup by name needs ActLanguageEnglish to have been added
  // already. It is the only language checked at creation.
  FActions["ActLanguageEnglish"].SetChecked(true);
  // The second table is added last, so its rows follow the sixteen language actions.
  for (const TActionRow& row : kActionRowsAfterLanguages) AddRow(FActions, row, 0);
}

}  // namespace trel
