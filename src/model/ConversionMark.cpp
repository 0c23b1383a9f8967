#include "model/ConversionMark.h"

#include <string>

#include "model/ScaledConversion.h"
#include "model/Variable.h"

namespace trel {

// The marks whose rule is a plain scale; the others follow with their own
// rounding and disabled rules.
void InstallConversion(TVariable& Variable, TConversionMark Mark) {
  TScaledConversion scaled;
  switch (Mark) {
    case TConversionMark::None:
    case TConversionMark::U:
      return;
    case TConversionMark::S: scaled = {1, true, 1.0, false}; break;
    case TConversionMark::T: scaled = {2, false, 187.0, false}; break;
    case TConversionMark::C: scaled = {2, true, 100.0, false}; break;
    case TConversionMark::B100: scaled = {1, false, 100.0, false}; break;
    case TConversionMark::BD: scaled = {1, false, 100.0, true}; break;
    case TConversionMark::M100: scaled = {1, false, 0.01, false}; break;
    case TConversionMark::M2: scaled = {1, false, 0.5, false}; break;
    default:
      throw EVariableError("Conversion " + std::to_string(static_cast<int>(Mark)) +
                           " is not available yet");
  }
  scaled.Install(Variable);
}

}  // namespace trel
