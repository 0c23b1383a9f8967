#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Variable.h"

namespace trel::test {

// Takes ownership of a variable made without an owning list.
template <class T>
std::unique_ptr<T> Own(T* Variable) {
  return std::unique_ptr<T>(Variable);
}

inline const char* ReasonText(TVariableReasonChange Reason) {
  switch (Reason) {
    case vcInternal:
      return "internal";
    case vcValue:
      return "value";
    case vcRawData:
      return "raw";
    case vcCopyData:
      return "copy";
    case vcCopyRefresh:
      return "refresh";
    case vcCorrected:
      return "corrected";
  }
  return "?";
}

// Records the change notifications of the variables it watches, in order,
// as "Name:reason" for OnChange and "Name:after" for OnAfterChange.
class TEventLog {
 public:
  void Watch(TVariable& Variable, bool WithAfterChange = false) {
    Variable.SetOnChange([this](TVariable& V, TVariableReasonChange R) {
      Events.push_back(V.Name() + ":" + ReasonText(R));
    });
    if (WithAfterChange) {
      Variable.SetOnAfterChange([this](TVariable& V) { Events.push_back(V.Name() + ":after"); });
    }
  }
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(Events);
    return taken;
  }
  std::vector<std::string> Events;
};

}  // namespace trel::test
