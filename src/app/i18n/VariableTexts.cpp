#include "app/i18n/VariableTexts.h"

#include <mutex>

#include "model/GlobalUIState.h"

namespace trel {

TVariableTexts::TVariableTexts(TCommon& Common, TGlobalUIState& State)
    : FCommon(Common), FState(State) {
  {
    const std::lock_guard variables(TVariable::AtomicSection());
    FState.PrepareTranslatableStrings();
  }
  FCommon.Translate(*this);
}

TVariableTexts::~TVariableTexts() { FCommon.UnTranslate(*this); }

void TVariableTexts::Retranslate() {
  // The worker may be copying answers into these variables meanwhile.
  const std::lock_guard variables(TVariable::AtomicSection());
  FState.TranslateVariables();
}

}  // namespace trel
