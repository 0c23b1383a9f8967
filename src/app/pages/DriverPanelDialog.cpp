/*
 * Drives the gas ECU's driver panel dialog from tables. kRows binds each control to a variable,
 * kLooks picks pages and visible parts for each panel type, and kGates and kActions tie controls
 * and device actions to the release they need. Every change goes through Edit into the logic's
 * user-interface state, and choices from option lists are first checked against their item's
 * release. The RGB preview reads each LED's stored colour and its display and border variables.
 * FLevelsLinked, set only after the user confirms, makes a colour chosen for one level LED apply
 * to all four.
 */
#include "app/pages/DriverPanelDialog.h"

#include <cmath>
#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "app/pages/GasEcuSettingsAction.h"
#include "app/pages/ReleaseRefusal.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/Variable.h"

namespace trel {

namespace {

using K = TConfigBind;

// The only section this dialog reads and writes; both UpdateUI and SettingsAction use it.
const TSectionNames kSections{snAppPanel};

// The state LED's lists name the set flag first (drawn by the dialog: the
// flag reads as its bit).
constexpr const char* kRedBlue[] = {TrNoop("RED"), TrNoop("BLUE")};
// The Lx5 and Lx6 state-LED rows share this list, while Lx4 uses kRedBlue.
constexpr const char* kOrangeWhite[] = {TrNoop("ORANGE"), TrNoop("WHITE")};
// Item texts for the buzzer frequency row, used in place of its option list's texts and not marked
// for translation. That row's Default of 2800 is the value a position outside the list stands for.
constexpr const char* kFrequencies[] = {"0.5 kHz", "1.0 kHz", "1.5 kHz", "2.0 kHz",
                                        "2.5 kHz", "2.8 kHz", "3.0 kHz", "3.5 kHz",
                                        "4.0 kHz", "4.5 kHz", "5.0 kHz"};

// clang-format off
constexpr TConfigBindingRow kRows[] = {
    // ---- The panel
    {"DriverPanelType",                   "CmBDriverPanelType",              K::Chosen},
    {"ConfigGasLevelSensor",              "CmBConfGasLevelSensor",           K::Chosen, false, kNoDefault, TrNoop("Sensor %s")},
    // ---- Gas level
    {"PanelLowGasLevelIndicMethod",       "Lx4CmBlGasLevelDisplaySchema",    K::Chosen},
    {"PanelLedThreshold0",                "LblPanelLedThreshold0",           K::Show},
    {"PanelLedThreshold1",                "LblPanelLedThreshold1",           K::Show},
    {"PanelLedThreshold2",                "LblPanelLedThreshold2",           K::Show},
    {"PanelLedThreshold3",                "LblPanelLedThreshold3",           K::Show},
    {"PanelLedThreshold0",                "LblPanelLevelThreshold0",         K::Show},
    {"PanelLedThreshold1",                "LblPanelLevelThreshold1",         K::Show},
    {"PanelLedThreshold2",                "LblPanelLevelThreshold2",         K::Show},
    {"PanelLedThreshold3",                "LblPanelLevelThreshold3",         K::Show},
    {"RealTankLevel",                     "LblRealTankLevel",                K::Show},
    {"RealTankLevelATD",                  "LblRealTankLevelATD",             K::Show},
    // ---- Dimming
    {"RealLightLevelSensor",              "LblRealLightLevelSensor",         K::Show},
    {"RealLightLevelATD",                 "LblRealLightLevelATD",            K::Show},
    {"PanelDarkAtdValue",                 "TrBDarkAtdLevel",                 K::Position},
    {"PanelDarkAtdValue",                 "LblDarkAtdLevel",                 K::Show},
    // ---- State LED of the panels with fixed colours
    {"OptionPanelLedStateColor",          "Lx4CmBLedStateColor",             K::Drawn, false, kNoDefault, {}, kRedBlue},
    {"OptionPanelLedStateColorDisabled",  "Lx4ChBLedStateColorDisabled",     K::Check},
    {"OptionPanelLedStateColor",          "Lx5CmBLedStateColor",             K::Drawn, false, kNoDefault, {}, kOrangeWhite},
    {"OptionPanelLedStateColorDisabled",  "Lx5ChBLedStateColorDisabled",     K::Check},
    {"OptionPanelLedStateColor",          "Lx6CmBLedStateColor",             K::Drawn, false, kNoDefault, {}, kOrangeWhite},
    {"OptionPanelLedStateColorDisabled",  "Lx6ChBLedStateColorDisabled",     K::Check},
    // ---- Options
    {"OptionPanelBlinkingTempToGasSwitching", "ChBPanelBlinkingTempToGasSwitching", K::Check},
    {"OptionPanelGasReserveSoundAtStart", "ChBPanelGasReserveSoundAtStart",  K::Check},
    {"OptionPanelAutoSwitchToSilenMalf",  "ChBPanelAutoSwitchToSilenMalf",   K::Check},
    {"OptionPanelSignalingSwitchingToGas", "ChBPanelSignalingSwitchingToGas", K::Check},
    // ---- Buzzer
    {"PanelBuzzerVolume",                 "TrBBuzzerVolume",                 K::Position},
    {"PanelBuzzerVolume",                 "LblBuzzerVolume",                 K::Show},
    {"PanelRgbBuzzerPwm",                 "TrBBuzzerPwm",                    K::Position},
    {"PanelRgbBuzzerPwm",                 "LblBuzzerPwm",                    K::Show},
    {"PanelRgbBuzzerFreq",                "CmBBuzzerFrequency",              K::DoubleValues, false, 2800, {}, kFrequencies},
    // ---- RGB options
    {"PanelRgbColorSchema",               "Lx7RgbCmBColorSchema",            K::Index1},
    {"PanelRgbMalfunctionColorSchema",    "Lx7RgbCmBMalfunctionColor",       K::Index1},
    {"RealMalfunction",                   "LblRgbMalfunction",               K::Drawn},
    {"DisplayPanelRgbLedState",           "Lx7RgbShpLedState",               K::Drawn},
    {"DisplayPanelRgbLedLevelR",          "Lx7RgbShpLedLevelR",              K::Drawn},
    {"DisplayPanelRgbLedLevelG1",         "Lx7RgbShpLedLevelG1",             K::Drawn},
    {"DisplayPanelRgbLedLevelG2",         "Lx7RgbShpLedLevelG2",             K::Drawn},
    {"DisplayPanelRgbLedLevelG3",         "Lx7RgbShpLedLevelG3",             K::Drawn},
    {"DisplayPanelRgbLedLevelG4",         "Lx7RgbShpLedLevelG4",             K::Drawn},
    {"PanelRgbLedSwitch",                 "Lx7RgbShpLedSwitch",              K::Drawn},
    {"OptionPanelRgbLedSwitchOnPetrol",   "ChBRgbLedSwitchOnPetrol",         K::Check},
    {"OptionPanelRgbLedSwitchOnGas",      "ChBRgbLedSwitchOnGas",            K::Check},
    {"PanelRgbBrightScale",               "TrBBrightScale",                  K::Position},
    {"PanelRgbBrightScale",               "LblBrightScale",                  K::Show},
    {"PanelRgbDarkScale",                 "TrBDarkScale",                    K::Position},
    {"PanelRgbDarkScale",                 "LblDarkScale",                    K::Show},
    {"OptionPanelRgbLedRalwaysOn",        "ChBRgbLedRalwaysOn",              K::Check},
    {"OptionPanelRgbLedRuseG1color",      "ChBRgbLedRuseG1color",            K::Check},
    {"OptionPanelRgbButtonScheme",        "ChBRgbButtonScheme",              K::Check},
    // ---- The RGB panel's own information (debug), read by its action
    {"dPanelMainVersion",                 "LbldPanelMainVersion",            K::Show},
    {"dPanelReleaseVersion",              "LbldPanelReleaseVersion",         K::Show},
    {"dPanelRevisionVersion",             "LbldPanelRevisionVersion",        K::Show},
    {"dPanelRgbInfoValue",                "LbldPanelRgbInfoValue",           K::Show},
    {"dPanelCrcErrorsCounter",            "LbldPanelCrcErrorsCounter",       K::Show},
    {"dPanelRequestsCounter",             "LbldPanelRequestsCounter",        K::Show},
    {"dPanelTimeBreak",                   "LbldPanelTimeBreak",              K::Show},
};

// Panel type: configuration page, buzzer page, dimming controls, RGB tab.
constexpr TDriverPanelDialog::TPanelLook kLooks[] = {
    {0, "Unknown",   "Unknown", false, false},
    {1, "Lx4",       "Lx4Lx5",  false, false},
    {2, "Lx5",       "Lx4Lx5",  false, false},
    {3, "..Lx6",     "Lx6Lx7",  true,  false},
    {4, "Lx7rgb",    "Lx6Lx7",  true,  true},
    {5, "..Lx7wrls", "Lx6Lx7",  true,  true},
};

// Each gate names a control and the release letter from which it is available; Gate passes only
// the first character of that string on.
constexpr TDriverPanelDialog::TGateRow kGates[] = {
    {"CmBDriverPanelType",              "I"},
    {"PnlGasLevelDisplaySchema",        "E"},
    {"ChBPanelAutoSwitchToSilenMalf",   "E"},
    {"ChBPanelSignalingSwitchingToGas", "E"},
    {"BtnPanelAuto1",                   "H"},
    {"BtnPanelAuto2",                   "H"},
    {"TabPanelRgb",                     "J"},
    {"PnlRealTankLevelATD",             "J"},
    {"PnlRealLightLevelATD",            "J"},
    {"GrBPanelLinInfo",                 "J"},
    {"PnlBrightnessScales",             "K"},
};

// Binds a dialog action to the device action code it sends and the minimum release it needs.
struct TActionRow {
  TDriverPanelDialog::TPanelAction Action;
  TDoActionTrel Code;
  char Release;  // 0: every release
};
// BuzzerTest and Auto work on every release; both RGB LED tests need release J.
constexpr TActionRow kActions[] = {
    {TDriverPanelDialog::TPanelAction::BuzzerTest, doACT_APP_buzzerBeep,                    0},
    {TDriverPanelDialog::TPanelAction::Auto,       doACT_APP_enableGasLevelSensCalibrMode,  0},
    {TDriverPanelDialog::TPanelAction::TestBright, doACT_APP_panelRGB_testLedBright,        'J'},
    {TDriverPanelDialog::TPanelAction::TestDark,   doACT_APP_panelRGB_testLedDark,          'J'},
};

// The colour each LED stores, and how the preview shows it.
struct TLedRow {
  // The device-state variable holding the LED's colour; LedColour keeps only its low 24 bits.
  TTrelStateVar Colour;
  // User-interface variable whose value LedLook returns as the preview's fill for a previewed LED.
  TTrelUIVar Fill;
  // User-interface variable whose value LedLook returns as the preview's border for a previewed
  // LED.
  TTrelUIVar Border;
  bool Previewed = true;  // the backlight is shown as stored
};
// LedRow indexes this array by TLed's numeric value, so the rows must follow the order of TLed's
// enumerators. The G rows address their display and border variables as offsets 1 to 4 from the
// level-G base. The switch row reuses the state LED's display variables, but because it is not
// previewed, LedLook never reads them.
constexpr TLedRow kLeds[] = {
    {tvPanelRgbLedState,   tuDisplayPanelRgbLedState,                          tuBorderPanelRgbLedState},
    {tvPanelRgbLedLevelR,  tuDisplayPanelRgbLedLevelR,                         tuBorderPanelRgbLedLevelR},
    {tvPanelRgbLedLevelG1, TTrelUIVar(tuDisplayPanelRgbLedLevelG + 1),         TTrelUIVar(tuBorderPanelRgbLedLevelG + 1)},
    {tvPanelRgbLedLevelG2, TTrelUIVar(tuDisplayPanelRgbLedLevelG + 2),         TTrelUIVar(tuBorderPanelRgbLedLevelG + 2)},
    {tvPanelRgbLedLevelG3, TTrelUIVar(tuDisplayPanelRgbLedLevelG + 3),         TTrelUIVar(tuBorderPanelRgbLedLevelG + 3)},
    {tvPanelRgbLedLevelG4, TTrelUIVar(tuDisplayPanelRgbLedLevelG + 4),         TTrelUIVar(tuBorderPanelRgbLedLevelG + 4)},
    {tvPanelRgbLedSwitch,  tuDisplayPanelRgbLedState,                          tuBorderPanelRgbLedState, false},
};
// clang-format on

constexpr TTrelStateVar kThresholds[] = {tvPanelLedThreshold0, tvPanelLedThreshold1,
                                         tvPanelLedThreshold2, tvPanelLedThreshold3};

// Picks the kLeds row by the enumerator's value.
const TLedRow& LedRow(TDriverPanelDialog::TLed Led) { return kLeds[static_cast<std::size_t>(Led)]; }

// The four gas level LEDs, the only ones that linked colour selection affects.
bool IsLevel(TDriverPanelDialog::TLed Led) {
  using L = TDriverPanelDialog::TLed;
  return Led == L::Level1 || Led == L::Level2 || Led == L::Level3 || Led == L::Level4;
}

}  // namespace

TDriverPanelDialog::TDriverPanelDialog(TLogic& Logic) : FLogic(Logic) {}

TModuleTrel& TDriverPanelDialog::Module() const { return FLogic.Modules().ModuleTrel(); }

TUIStateTrel& TDriverPanelDialog::State() const { return Module().UIStateTrel(); }

// Every change the dialog makes goes through the user-interface state's EditVariable rather than
// setting the variable directly.
void TDriverPanelDialog::Edit(TVariable& Variable, double Value) {
  FLogic.UIState().EditVariable(Variable, Value);
}

// This dialog's own table, kRows, not the configuration pages' table.
std::span<const TConfigBindingRow> TDriverPanelDialog::Bindings() { return kRows; }

// A linear search that returns the first row with this control name, or null when no row has it.
const TConfigBindingRow* TDriverPanelDialog::FindBinding(std::string_view Control) {
  for (const TConfigBindingRow& row : kRows)
    if (row.Control == Control) return &row;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Panel type.

TDriverPanelDialog::TPanelLook TDriverPanelDialog::PanelLook(int Code) {
  // A code missing from kLooks still yields a look carrying that code, with every other member at
  // its default; for example, 9 gives {9}.
  for (const TPanelLook& look : kLooks)
    if (look.Code == Code) return look;
  return {Code};
}

std::span<const char* const> TDriverPanelDialog::ConfigPages() {
  // The configuration page names, in the order of kLooks' codes 0 to 5; BuzzerPages lists the
  // three distinct buzzer pages those looks use.
  static constexpr const char* pages[] = {"Unknown", "Lx4", "Lx5", "..Lx6", "Lx7rgb", "..Lx7wrls"};
  return pages;
}

std::span<const char* const> TDriverPanelDialog::BuzzerPages() {
  static constexpr const char* pages[] = {"Unknown", "Lx4Lx5", "Lx6Lx7"};
  return pages;
}

int TDriverPanelDialog::PanelType() const { return State().Var(tvDriverPanelType).IntValue(); }

// Codes inside kLooks' range (0 to 5) show a plain translated "Unknown"; any other code is
// appended, so 9 gives "Unknown (9)".
std::string TDriverPanelDialog::UnknownText(int Code) {
  if (Code >= 0 && Code < static_cast<int>(std::size(kLooks))) return Tr("Unknown");
  return StrFormat("%s (%d)", Tr("Unknown").c_str(), Code);
}

bool TDriverPanelDialog::ChoosePanelType(int Item) {
  double code = 0;
  // ConfigItemValue fails for an item outside the row's list, and then nothing is edited. Item
  // also indexes the option list's items so that the item's release can be checked.
  if (!ConfigItemValue(FindBinding("CmBDriverPanelType"), Item, code)) return false;
  TVariable& type = State().Var(tvDriverPanelType);
  const TOptionList* list = FindOptionList("DriverPanelType");
  if (RefusedBeforeRelease(FLogic, type, list->Items[static_cast<std::size_t>(Item)].Since))
    return false;
  Edit(type, code);
  return true;
}

// ---------------------------------------------------------------------------
// Gas level.

bool TDriverPanelDialog::ChooseGasLevelSensor(int Item) {
  double code = 0;
  if (!ConfigItemValue(FindBinding("CmBConfGasLevelSensor"), Item, code)) return false;
  TVariable& sensor = State().Var(tvConfigGasLevelSensor);
  const TOptionList* list = FindOptionList("ConfigGasLevelSensor");
  if (RefusedBeforeRelease(FLogic, sensor, list->Items[static_cast<std::size_t>(Item)].Since))
    return false;
  // Choosing the sensor already set returns success without touching the thresholds, so the user's
  // own thresholds survive.
  if (sensor.IntValue() == static_cast<int>(code)) return true;
  Edit(sensor, code);
  // The LED thresholds that suit the sensor.
  for (std::size_t i = 0; i < std::size(kThresholds); ++i) {
    TVariable& threshold = State().Var(kThresholds[i]);
    const int value = code == 4   ? kSensor4Thresholds[i]
                      : code == 6 ? kSensor6Thresholds[i]
                                  : threshold.DefaultInt();
    if (threshold.IntValue() != value) Edit(threshold, value);
  }
  return true;
}

bool TDriverPanelDialog::ChooseDisplayScheme(int Item) {
  const TOptionList* list = FindOptionList("PanelLowGasLevelIndicMethod");
  // This row is Chosen, so the item is checked directly against the option list, and the item's
  // own Value is stored.
  if (Item < 0 || Item >= static_cast<int>(list->Items.size())) return false;
  const TOptionItem& item = list->Items[static_cast<std::size_t>(Item)];
  TVariable& scheme = State().Var(tvPanelLowGasLevelIndicMethod);
  if (RefusedBeforeRelease(FLogic, scheme, item.Since)) return false;
  Edit(scheme, item.Value);
  return true;
}

int TDriverPanelDialog::ThresholdPage() const {
  // Scheme value 3 shows the second threshold page (1); every other value shows the first (0).
  return State().Var(tvPanelLowGasLevelIndicMethod).IntValue() == 3 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// State LED.

void TDriverPanelDialog::ChooseStateColour(bool RedOrOrange) {
  // Ignored while the state LED's disabled flag is set. The first list item, red or orange, is
  // stored as 1, which is the set flag.
  if (StateColourOff()) return;
  Edit(State().UIVar(tuOptionPanelLedStateColor), RedOrOrange ? 1 : 0);
}

bool TDriverPanelDialog::StateColourRed() const {
  return State().UIVar(tuOptionPanelLedStateColor).IntValue() != 0;
}

bool TDriverPanelDialog::StateColourOff() const {
  return State().UIVar(tuOptionPanelLedStateColorDisabled).IntValue() != 0;
}

// ---------------------------------------------------------------------------
// RGB LEDs.

TDriverPanelDialog::TLedLook TDriverPanelDialog::LedLook(TLed Led) const {
  const TLedRow& row = LedRow(Led);
  // An LED that is not previewed shows its stored colour as both fill and border.
  if (!row.Previewed) return {LedColour(Led), LedColour(Led)};
  return {State().UIVar(row.Fill).IntValue(), State().UIVar(row.Border).IntValue()};
}

std::int32_t TDriverPanelDialog::LedColour(TLed Led) const {
  // Bits above the low 24 are dropped, so a stored 0x01FF0000 reads as 0xFF0000.
  return State().Var(LedRow(Led).Colour).IntValue() & 0xFFFFFF;
}

bool TDriverPanelDialog::Malfunction() const {
  return State().UIVar(tuRealMalfunction).IntValue() != 0;
}

bool TDriverPanelDialog::ColoursEditable() const {
  // Colours can be edited only when the colour scheme variable is 1 and no malfunction is shown;
  // this check gates both ChooseColour and LinkLevelLeds.
  return State().Var(tvPanelRgbColorSchema).IntValue() == 1 && !Malfunction();
}

bool TDriverPanelDialog::ChooseColour(TLed Led, std::int32_t Colour) {
  // Colours outside 0 to 0xFFFFFF are refused, as is any choice while colours cannot be edited.
  if (!ColoursEditable() || Colour < 0 || Colour > 0xFFFFFF) return false;
  // While linked, choosing any level LED writes the same colour to all four levels; the state and
  // R LEDs are always set on their own.
  if (FLevelsLinked && IsLevel(Led)) {
    for (const TLed level : {TLed::Level1, TLed::Level2, TLed::Level3, TLed::Level4})
      Edit(State().Var(LedRow(level).Colour), Colour);
    return true;
  }
  Edit(State().Var(LedRow(Led).Colour), Colour);
  return true;
}

bool TDriverPanelDialog::LinkLevelLeds() {
  if (!ColoursEditable()) return false;
  if (!FLogic.Common().YesNoQuestion(Tr("Activate quick color selection for all gas level LEDs?") +
                                     "\r\n\r\n" +
                                     Tr("(this will overwrite currently selected colors)")))
    return false;
  // Nothing in this code clears the link once it is set.
  FLevelsLinked = true;
  return true;
}

// ---------------------------------------------------------------------------
// Panel actions.

bool TDriverPanelDialog::PanelAction(TPanelAction Action, std::string_view Control) {
  const TActionRow* row = nullptr;
  // An action with no row is handled like an unauthorized user: a beep, if a handler is set, and
  // false.
  for (const TActionRow& candidate : kActions)
    if (candidate.Action == Action) row = &candidate;
  if (!row || !FLogic.AuthorizedAction()) {
    if (FLogic.OnBeep) FLogic.OnBeep();
    return false;
  }
  // The release letter is passed as a one-character string, so 'J' is checked as "J"; an older ECU
  // gets a warning naming the release needed.
  if (row->Release != 0 && !Module().CheckMinReleaseVersion(std::string(1, row->Release))) {
    FLogic.Common().WarningMessage(Tr("Available from version:") +
                                   GasEcuVersionText(FLogic, row->Release));
    return false;
  }
  // The long operation is named after the control that asked. The atomic section is held for the
  // whole device action, and the module's result is returned.
  const TLongOperation operation(FLogic, std::string(Control) + " -> DeviceDoAction");
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  return Module().DoAction(row->Code);
}

bool TDriverPanelDialog::TestEnabled(bool Bright) const {
  // A test button is enabled only while its own test flag reads zero and no malfunction is shown.
  const TTrelUIVar running = Bright ? tuRealPanelRgbDiodesTestBright : tuRealPanelRgbDiodesTestDark;
  return State().UIVar(running).IntValue() == 0 && !Malfunction();
}

// ---------------------------------------------------------------------------
// Gates and settings.

std::span<const TDriverPanelDialog::TGateRow> TDriverPanelDialog::Gates() { return kGates; }

TReleaseGate TDriverPanelDialog::Gate(const TGateRow& Row) const {
  return GasEcuGateFrom(FLogic, Row.Release[0]);
}

bool TDriverPanelDialog::SettingsAction(TSettingsButton Button, bool Perform) {
  // Reading, writing and standard settings go to the shared gas ECU handler with this dialog's
  // panel section.
  return GasEcuSettingsAction(FLogic, kSections, Button, Perform,
                              "TDriverPanelDialog.SettingsAction");
}

void TDriverPanelDialog::UpdateUI(bool Active) {
  // The panel section is copied only while the dialog is shown, under the manager's atomic
  // section.
  if (!Active) return;
  const std::lock_guard lock(FLogic.Manager().AtomicSection());
  FLogic.Modules().CopySectionsFromDevState(kSections,
                                            TVariableCopyOptions(vcopyReadOnly) | vcopyWriteOnly);
}

}  // namespace trel
