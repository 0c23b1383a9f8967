#pragma once

#include <string>

#include "app/core/Common.h"

namespace trel {

class TGlobalUIState;

// Keeps the texts of the user-interface state's variables (units,
// descriptions, hints, and the words some values are shown as) in the
// language the program shows. It takes the untranslated texts once, when it
// is made: make it once the states are aligned, before anything translated
// them, and it translates them at once and after every language switch of
// Common until it is destroyed.
class TVariableTexts : public ITranslatable {
 public:
  TVariableTexts(TCommon& Common, TGlobalUIState& State);
  ~TVariableTexts() override;
  TVariableTexts(const TVariableTexts&) = delete;
  TVariableTexts& operator=(const TVariableTexts&) = delete;

  std::string ClassName() const override { return "TVariableTexts"; }
  void Retranslate() override;

 private:
  TCommon& FCommon;
  TGlobalUIState& FState;
};

}  // namespace trel
