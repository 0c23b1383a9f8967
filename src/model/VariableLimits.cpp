// TVariable: the limits of its value and the clamping of writes beyond them.

#include <cmath>

#include "model/Formatting.h"
#include "model/Variable.h"

namespace trel {

double TVariable::Minimum() const {
  return std::isnan(FLimits.GivenMin) ? FLimits.CarriedMin : FLimits.GivenMin;
}

double TVariable::Maximum() const {
  return std::isnan(FLimits.GivenMax) ? FLimits.CarriedMax : FLimits.GivenMax;
}

bool TVariable::WithinLimits(double Value) const {
  return Value == FLimits.Special || (Value >= Minimum() && Value <= Maximum());
}

void TVariable::SetLimits(double Min, double Max) {
  const double lo = std::isnan(Min) ? FLimits.CarriedMin : Min;
  const double hi = std::isnan(Max) ? FLimits.CarriedMax : Max;
  if (lo > hi) {
    throw EVariableError("Limits of variable \"" + FName + "\": minimum " + FloatToText(lo) +
                         " above maximum " + FloatToText(hi));
  }
  FLimits.GivenMin = Min;
  FLimits.GivenMax = Max;
}

void TVariable::SetCarriedLimits(double Min, double Max, double SpecialValue) {
  FLimits.CarriedMin = Min;
  FLimits.CarriedMax = Max;
  FLimits.Special = SpecialValue;
}

double TVariable::LimitedValue(double Value, bool& Clamped) const {
  Clamped = false;
  // Not a number: the conversion says what is wrong with it.
  if (std::isnan(Value) || WithinLimits(Value)) return Value;
  const double lo = Minimum();
  const double hi = Maximum();
  if (FLimits.Clamp) {
    Clamped = true;
    return Value < lo ? lo : hi;
  }
  const bool beyondGiven = (!std::isnan(FLimits.GivenMin) && Value < FLimits.GivenMin) ||
                           (!std::isnan(FLimits.GivenMax) && Value > FLimits.GivenMax);
  if (beyondGiven) {
    throw EVariableError("Value (" + FloatToText(Value) + ") is outside the limits " +
                         FloatToText(lo) + " to " + FloatToText(hi) + " of variable \"" + FName +
                         "\"");
  }
  return Value;  // beyond what the bytes carry: the class or conversion decides
}

}  // namespace trel
