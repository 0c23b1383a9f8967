#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "app/bindings/Binding.h"

namespace trel {

// The bindings of one variable, in the order they were made.
class TVariableBindInfo {
 public:
  explicit TVariableBindInfo(TVariable* Variable) : FVariable(Variable) {}

  TVariable* Variable() const { return FVariable; }
  std::vector<std::unique_ptr<TBinding>>& Bindings() { return FBindings; }
  const std::vector<std::unique_ptr<TBinding>>& Bindings() const { return FBindings; }
  bool Changed() const { return FChanged; }
  // Marks every binding of the variable for an update, or clears the marks.
  void SetChanged(bool Value) {
    FChanged = Value;
    for (const auto& binding : FBindings) {
      if (Value)
        binding->MarkForUpdate();
      else
        binding->ClearUpdateMark();
    }
  }

 private:
  TVariable* FVariable;
  std::atomic<bool> FChanged{false};
  std::vector<std::unique_ptr<TBinding>> FBindings;
};

}  // namespace trel
