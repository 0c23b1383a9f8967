// The auto-verification's driving range and the message that asks for it.

#include <string>

#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Translator.h"
#include "model/Variable.h"

namespace trel {

namespace {

constexpr double kTurboPcolMin = 0.8, kTurboPcolMax = 1.5;
constexpr double kPcolMin = 0.6, kPcolMax = 0.95, kPcolMaxBeforeF = 0.9;

}  // namespace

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
  CalculateAutoVerifyPcolRange();
  return FormatDisplay(
      RuntimeFormat(TranslateText(TrNoop("%s (%d-%d) %s (%s: %.2f-%.2f) %s."))),
      TranslateText(TrNoop("Drive car in specific rpm range")),
      FUIState.Var(tvMinRpmForMap).IntValue(), FUIState.Var(tvMaxRpmForMap).IntValue(),
      TranslateText(TrNoop("and in specific high loads range")), TranslateText(TrNoop("vacuum")),
      FUIState.UIVar(tuLocalAutoVerifyPcolMin).DoubleValue(),
      FUIState.UIVar(tuLocalAutoVerifyPcolMax).DoubleValue(),
      TranslateText(TrNoop("by minimum 1 minute")));
}

}  // namespace trel
