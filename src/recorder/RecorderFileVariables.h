#pragma once

// Where the variables of a recording's columns come from: a device's
// catalogue with the default selection every set starts from, or stand-ins
// made for whatever names the file writes. Kept apart from one reading of
// the file, so that a file gone through twice (its headers first, then its
// samples) meets the same variables, and each stand-in is made once.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "devices/VariableRec.h"
#include "recorder/RecorderFile.h"

namespace trel {

class TRecorderFileVariables {
 public:
  // Both are used, not copied: they must outlive this object.
  TRecorderFileVariables(const TVariableRecList& Catalogue,
                         const std::function<void(TVariableRecList&)>& DefaultSelection);
  explicit TRecorderFileVariables(const TRecorderStandIn& StandIn);

  // The catalogue entry or the stand-in a column's name stands for; null
  // for a name the catalogue does not know or the stand-in maker refused.
  const TVariableRec* Offered(const std::string& Name, std::string_view Unit);
  // What a new set's list starts from: the default selection, or nothing.
  void Start(TVariableRecList& List) const;

 private:
  const TVariableRecList* FCatalogue = nullptr;
  const std::function<void(TVariableRecList&)>* FDefaultSelection = nullptr;
  const TRecorderStandIn* FStandIn = nullptr;
  std::unordered_map<std::string_view, std::size_t> FCatalogueIndex;
  std::unordered_map<std::string, std::unique_ptr<TVariableRec>> FStandIns;
};

}  // namespace trel
