// What the user-interface state works out when a configuration value
// changes: the drive parameters of the chosen injector, the map ranges of a
// turbo engine, the strategy indicators, the firing order and the RGB
// driver panel's preview.

#include <algorithm>
#include <array>
#include <optional>

#include "devices/gas_ecu/GasInjectors.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Translator.h"

namespace trel {

namespace {

// Big-endian, as the ECU stores words: 0x1234 gives {0x12, 0x34}.
TRawData WordBytes(std::uint16_t Value) {
  return {static_cast<std::uint8_t>(Value >> 8), static_cast<std::uint8_t>(Value)};
}

// Raw bytes that are neither all 0x00 nor all 0xFF: a strategy that is set.
bool Configured(const TVariable& Variable) {
  return !Variable.RawDataContainsOnly(0x00) && !Variable.RawDataContainsOnly(0xFF);
}

// Colours as the ECU stores them: red in bits 0..7, green 8..15, blue 16..23.
constexpr std::int32_t Rgb(std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  // Rgb(0xFF, 0x80, 0) is 0x0080FF: red lands in the low byte.
  return R | G << 8 | B << 16;
}
constexpr std::int32_t kRed = Rgb(0xFF, 0, 0), kGreen = Rgb(0, 0xFF, 0), kBlue = Rgb(0, 0, 0xFF),
                       kWhite = Rgb(0xFF, 0xFF, 0xFF), kOrange = Rgb(0xFF, 0x80, 0),
                       kYellow = Rgb(0xFF, 0xFF, 0), kLightGreen = Rgb(0x80, 0xFF, 0);

// One colour for the state LED, one for level R, and four for the G levels.
struct TPanelScheme {
  std::int32_t State, LevelR;
  std::array<std::int32_t, 4> LevelG;  // G1..G4
};

}  // namespace

// Each rule runs after its variable changes on the UIState side. Only the three Apply rules are
// run at install time; the flag rules wait for the first change.
void TModuleTrel::InstallConfigRules() {
  TUIStateTrel& ui = FUIState;
  // The changed variable passed to the rule is ignored. Each effect reads what it needs from
  // FUIState itself.
  auto rule = [](TVariable& Variable, std::function<void()> Effect) {
    Variable.SetAfterChangeRule(TAfterChangeSide::UIState,
                                [Effect = std::move(Effect)](TVariable&) { Effect(); });
  };
  rule(ui.Var(tvConfigGasInjectors), [this] { ApplyGasInjectorDrive(); });
  rule(ui.UIVar(tuOptionEngineTurbo), [this] { ApplyTurboRanges(); });
  rule(ui.UIVar(tuOptionRpmCorrActive), [this] { ApplyRpmCorrectionRange(); });
  // Only the first cylinder-count corrections count, and the firing order depends on the count, so
  // both the correction flag and the sequence are refreshed.
  rule(ui.Var(tvConfigCylindersCount), [this] {
    FUIState.Var(tvBankInjectorBits).Refresh(true);
    FUIState.UIVar(tuLocalIgnitionSequenceChanged).Refresh(true);
    UpdateInjectorsCorrActive();
  });
  for (std::size_t c = 0; c < 8; ++c)
    rule(ui.Var(tvConfigInjectorCorrection, c), [this] { UpdateInjectorsCorrActive(); });
  rule(ui.Var(tvConfigAccelerationCorrect), [this] {
    SetFlag(tuLocalAccelerationCorrActive, FUIState.Var(tvConfigAccelerationCorrect).IntValue());
  });
  rule(ui.Var(tvConfigPetrolAddRpmMin), [this] {
    SetFlag(tuLocalAddingPetrolActive, Configured(FUIState.Var(tvConfigPetrolAddRpmMin)));
  });
  // Both cut-off variables share one rule that looks at both. Clearing one keeps the flag set
  // while the other is still configured.
  for (TTrelStateVar v : {tvConfigCutOffPressLettingOff, tvConfigCutOffEnrichTg})
    rule(ui.Var(v), [this] {
      SetFlag(tuLocalCutOffMechanismsActive,
              Configured(FUIState.Var(tvConfigCutOffPressLettingOff)) ||
                  Configured(FUIState.Var(tvConfigCutOffEnrichTg)));
    });
  rule(ui.Var(tvConfigInjectionSystemCorr), [this] {
    SetFlag(tuLocalInjSystemCorrActive, FUIState.Var(tvConfigInjectionSystemCorr).IntValue());
  });
  for (std::size_t c = 0; c < 8; ++c)
    rule(ui.Var(tvConfigIgnitionSequence, c),
         [this] { FUIState.UIVar(tuLocalIgnitionSequenceChanged).Refresh(true); });
  // The user's own colours too: a colour chosen under the user scheme shows
  // in the preview at once.
  for (TVariable* v : {&ui.Var(tvPanelRgbColorSchema), &ui.UIVar(tuRealPanelRgbLedRuseG1color),
                       &ui.UIVar(tuRealPanelLedStateColor), &ui.UIVar(tuRealMalfunction),
                       &ui.Var(tvPanelRgbMalfunctionColorSchema), &ui.Var(tvRealPanelRGBhelper2),
                       &ui.Var(tvPanelRgbLedState), &ui.Var(tvPanelRgbLedLevelR),
                       &ui.Var(tvPanelRgbLedLevelG1), &ui.Var(tvPanelRgbLedLevelG2),
                       &ui.Var(tvPanelRgbLedLevelG3), &ui.Var(tvPanelRgbLedLevelG4)})
    rule(*v, [this] { UpdatePanelRgbPreview(); });

  // The rules that also run once now.
  ApplyGasInjectorDrive();
  ApplyTurboRanges();
  ApplyRpmCorrectionRange();
}

void TModuleTrel::SetFlag(TTrelUIVar Flag, bool Value) {
  FUIState.UIVar(Flag).SetIntValue(Value ? 1 : 0);
}

void TModuleTrel::ApplyGasInjectorDrive() {
  const std::optional<TGasInjector> injector =
      GasInjector(FUIState.Var(tvConfigGasInjectors).IntValue());
  // A value GasInjector does not map leaves the three drive variables as they were.
  if (!injector) return;  // a type this program does not know keeps its drive
  const TGasInjectorDrive& drive = GasInjectorDrive(*injector);
  FUIState.Var(tvConfigGasInjFullOpenTime).SetRawData(WordBytes(drive.FullOpenTicks), true);
  FUIState.Var(tvConfigGasInjPwmFrequency).SetRawData(TRawData{drive.PwmFrequency}, true);
  FUIState.Var(tvConfigGasInjPwmDuty).SetRawData(TRawData{drive.PwmDuty}, true);
}

void TModuleTrel::ApplyTurboRanges() {
  const bool turbo = FUIState.UIVar(tuOptionEngineTurbo).IntValue() != 0;
  FUIState.UIVar(tuLocalMapPcolCorrectMin).SetDoubleValue(0.2);
  FUIState.UIVar(tuLocalMapPcolCorrectMax).SetDoubleValue(turbo ? 2.0 : 1.1);
  // A turbo map has 19 pressure points from release K on and 20 before it. A non-turbo map has 10.
  FUIState.UIVar(tuLocalMapPcolCorrectCount)
      .SetIntValue(turbo ? (CheckMinReleaseVersion("K") ? 19 : 20) : 10);
  FUIState.UIVar(tuLocalMapPcolRange).SetDoubleValue(turbo ? 2.2 : 1.1);
}

void TModuleTrel::ApplyRpmCorrectionRange() {
  FUIState.UIVar(tuLocalMapRpmCorrectMin).SetIntValue(500);
  FUIState.UIVar(tuLocalMapRpmCorrectMax).SetIntValue(9000);
  FUIState.UIVar(tuLocalMapRpmCorrectCount).SetIntValue(18);
}

void TModuleTrel::UpdateInjectorsCorrActive() {
  // The count is capped at 8, the number of correction variables. With 4 cylinders and a
  // correction set only on cylinder 6, the flag stays 0.
  const int cylinders = std::min(8, FUIState.Var(tvConfigCylindersCount).IntValue());
  bool active = false;
  for (int c = 0; c < cylinders; ++c)
    active = active ||
             FUIState.Var(tvConfigInjectorCorrection, static_cast<std::size_t>(c)).IntValue() != 0;
  SetFlag(tuLocalInjectorsCorrActive, active);
}

// For each firing position p, the first active cylinder whose sequence value equals p is appended.
// With four active cylinders numbered 0, 2, 3, 1, the text is "1 - 4 - 2 - 3". Incomplete is set
// whichever text is returned.
std::string TModuleTrel::GetIgnitionSequenceString(bool& Incomplete) const {
  const int cylinders = std::min(8, FUIState.Var(tvConfigCylindersCount).IntValue());
  std::string text;
  int found = 0;
  bool beyondFirst = false;
  for (int p = 0; p < cylinders; ++p) {
    for (int c = 1; c <= 8; ++c) {
      if (!IsActiveCylinder(c)) continue;
      if (FUIState.Var(tvConfigIgnitionSequence, static_cast<std::size_t>(c - 1)).IntValue() != p)
        continue;
      text += std::to_string(c);
      if (p < cylinders - 1) text += " - ";
      ++found;
      beyondFirst = beyondFirst || p > 0;
      break;
    }
  }
  Incomplete = found < cylinders;
  // If nothing beyond position 0 was found, the order counts as not yet learnt, even when
  // cylinders are missing.
  if (!beyondFirst) return TranslateText(TrNoop("Not detected yet"));
  if (!Incomplete) return text;
  return TranslateText(TrNoop("Invalid sequence"));
}

void TModuleTrel::UpdatePanelRgbPreview() {
  TUIStateTrel& ui = FUIState;
  auto colour = [&ui](TTrelStateVar V) { return ui.Var(V).IntValue(); };
  auto flag = [&ui](TTrelUIVar V) { return ui.UIVar(V).IntValue() != 0; };
  TPanelScheme s;
  if (flag(tuRealMalfunction)) {
    // A malfunction scheme of 1 gives white and orange. Any other value gives the red, green and
    // blue set, with the state LED in red or blue depending on tuRealPanelLedStateColor.
    const bool m = ui.Var(tvPanelRgbMalfunctionColorSchema).IntValue() != 1;
    const std::int32_t g = m ? kGreen : kWhite;
    s = {flag(tuRealPanelLedStateColor) ? (m ? kRed : kWhite) : (m ? kBlue : kOrange),
         m ? kRed : kOrange,
         {g, g, g, g}};
  } else {
    // Scheme 1 takes the user's colours and 2 to 5 are fixed. Any other value gets the gradient
    // from orange through yellow and light green to green.
    switch (ui.Var(tvPanelRgbColorSchema).IntValue()) {
      case 1:
        s = {colour(tvPanelRgbLedState),
             colour(tvPanelRgbLedLevelR),
             {colour(tvPanelRgbLedLevelG1), colour(tvPanelRgbLedLevelG2),
              colour(tvPanelRgbLedLevelG3), colour(tvPanelRgbLedLevelG4)}};
        break;
      case 2:
        s = {kBlue, kRed, {kGreen, kGreen, kGreen, kGreen}};
        break;
      case 3:
        s = {kRed, kRed, {kGreen, kGreen, kGreen, kGreen}};
        break;
      case 4:
        s = {kOrange, kOrange, {kWhite, kWhite, kWhite, kWhite}};
        break;
      case 5:
        s = {kWhite, kOrange, {kWhite, kWhite, kWhite, kWhite}};
        break;
      default:
        s = {kWhite, kRed, {kOrange, kYellow, kLightGreen, kGreen}};
        break;
    }
  }
  const std::array<std::int32_t, 5> levels = {s.LevelR, s.LevelG[0], s.LevelG[1], s.LevelG[2],
                                              s.LevelG[3]};
  // With the G1 option set, level R's border takes the G1 colour instead of its own.
  const std::int32_t borderR = flag(tuRealPanelRgbLedRuseG1color) ? s.LevelG[0] : s.LevelR;
  // The level the ECU shows now lights every level LED in its colour.
  std::optional<std::int32_t> lit;
  if (!flag(tuRealMalfunction)) {
    const TTrelUIVar uses[] = {tuRealPanelRgbLevelUseRcolor, tuRealPanelRgbLevelUseG1color,
                               tuRealPanelRgbLevelUseG2color, tuRealPanelRgbLevelUseG3color,
                               tuRealPanelRgbLevelUseG4color};
    // The first set flag, in R, G1..G4 order, wins. Under a malfunction, no level is lit.
    for (std::size_t i = 0; i < 5 && !lit; ++i)
      if (flag(uses[i])) lit = levels[i];
  }
  // Borders always show each level's own colour. Displays show the lit colour when there is one
  // and the border colour otherwise.
  const std::array<std::pair<TTrelUIVar, std::int32_t>, 14> values = {{
      {tuBorderPanelRgbLedState, s.State},
      {tuDisplayPanelRgbLedState, s.State},
      {tuBorderPanelRgbLedLevelR, borderR},
      {tuDisplayPanelRgbLedLevelR, lit.value_or(borderR)},
      {static_cast<TTrelUIVar>(tuBorderPanelRgbLedLevelG + 0), levels[0]},
      {static_cast<TTrelUIVar>(tuBorderPanelRgbLedLevelG + 1), levels[1]},
      {static_cast<TTrelUIVar>(tuBorderPanelRgbLedLevelG + 2), levels[2]},
      {static_cast<TTrelUIVar>(tuBorderPanelRgbLedLevelG + 3), levels[3]},
      {static_cast<TTrelUIVar>(tuBorderPanelRgbLedLevelG + 4), levels[4]},
      {static_cast<TTrelUIVar>(tuDisplayPanelRgbLedLevelG + 0), lit.value_or(levels[0])},
      {static_cast<TTrelUIVar>(tuDisplayPanelRgbLedLevelG + 1), lit.value_or(levels[1])},
      {static_cast<TTrelUIVar>(tuDisplayPanelRgbLedLevelG + 2), lit.value_or(levels[2])},
      {static_cast<TTrelUIVar>(tuDisplayPanelRgbLedLevelG + 3), lit.value_or(levels[3])},
      {static_cast<TTrelUIVar>(tuDisplayPanelRgbLedLevelG + 4), lit.value_or(levels[4])},
  }};
  for (const auto& [variable, value] : values) {
    ui.UIVar(variable).SetIntValue(value);
    // The first preview is what a reset brings back.
    if (!FPanelRgbLocalVarsInitialized) ui.UIVar(variable).SetConstDefaultIntValue(value, true);
  }
  FPanelRgbLocalVarsInitialized = true;
}

}  // namespace trel
