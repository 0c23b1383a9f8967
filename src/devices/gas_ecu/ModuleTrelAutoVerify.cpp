// The auto-verification's driving range and the message that asks for it.

#include <string>

#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Translator.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Boost pressures for a turbo engine reach past atmospheric. Without turbo, the upper bound
// depends on the ECU release.
constexpr double kTurboPcolMin = 0.8, kTurboPcolMax = 1.5;
constexpr double kPcolMin = 0.6, kPcolMax = 0.95, kPcolMaxBeforeF = 0.9;

}  // namespace

// Without turbo, release F or later gives 0.6–0.95 and an earlier release gives 0.6–0.9. Turbo
// gives 0.8–1.5 whatever the release.
void TModuleTrel::CalculateAutoVerifyPcolRange() {
  const bool turbo = FUIState.UIVar(tuOptionEngineTurbo).IntValue() != 0;
  const double low = turbo ? kTurboPcolMin : kPcolMin;
  const double high = turbo                         ? kTurboPcolMax
                      : CheckMinReleaseVersion("F") ? kPcolMax
                                                    : kPcolMaxBeforeF;
  FUIState.UIVar(tuLocalAutoVerifyPcolMin).SetDoubleValue(low);
  FUIState.UIVar(tuLocalAutoVerifyPcolMax).SetDoubleValue(high);
}

std::string TModuleTrel::PrepareAutoVerifyMessage() {
  // The range is worked out first, so the message shows the current turbo option and release.
  CalculateAutoVerifyPcolRange();
  // The message's pressures carry two decimals, whatever the translation's
  // format says of them.
  std::string format = TranslateText(TrNoop("%s (%d-%d) %s (%s: %f-%f) %s."));
  // Each "%f" becomes "%.2f". The search resumes four characters on, past the new token, so the
  // text just written is not matched again.
  for (std::size_t at = 0; (at = format.find("%f", at)) != std::string::npos; at += 4)
    format.replace(at, 2, "%.2f");
  return FormatDisplay(
      RuntimeFormat(format), TranslateText(TrNoop("Drive car in specific rpm range")),
      FUIState.Var(tvMinRpmForMap).IntValue(), FUIState.Var(tvMaxRpmForMap).IntValue(),
      TranslateText(TrNoop("and in specific high loads range")), TranslateText(TrNoop("vacuum")),
      FUIState.UIVar(tuLocalAutoVerifyPcolMin).DoubleValue(),
      FUIState.UIVar(tuLocalAutoVerifyPcolMax).DoubleValue(),
      TranslateText(TrNoop("by minimum 1 minute")));
}

}  // namespace trel
