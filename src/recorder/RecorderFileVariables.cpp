#include "recorder/RecorderFileVariables.h"

namespace trel {

TRecorderFileVariables::TRecorderFileVariables(
    const TVariableRecList& Catalogue,
    const std::function<void(TVariableRecList&)>& DefaultSelection)
    : FCatalogue(&Catalogue), FDefaultSelection(&DefaultSelection) {
  for (std::size_t i = 0; i < Catalogue.Count(); ++i)
    if (Catalogue[i].Source) FCatalogueIndex.emplace(Catalogue[i].Source->Name(), i);
}

TRecorderFileVariables::TRecorderFileVariables(const TRecorderStandIn& StandIn)
    : FStandIn(&StandIn) {}

const TVariableRec* TRecorderFileVariables::Offered(const std::string& Name,
                                                    std::string_view Unit) {
  if (FStandIn) {
    auto [known, added] = FStandIns.try_emplace(Name);
    if (added) {
      TVariable* variable = (*FStandIn)(Name, std::string(Unit));
      if (!variable) {
        // A refused name is erased again, so the maker is asked again each time that name appears.
        FStandIns.erase(known);
        return nullptr;
      }
      known->second = std::make_unique<TVariableRec>(variable, 0, 0, 0, true, true, false);
    }
    return known->second.get();
  }
  const auto known = FCatalogueIndex.find(Name);
  return known == FCatalogueIndex.end() ? nullptr : &(*FCatalogue)[known->second];
}

void TRecorderFileVariables::Start(TVariableRecList& List) const {
  // An empty function counts as no selection.
  if (FDefaultSelection && *FDefaultSelection) (*FDefaultSelection)(List);
}

}  // namespace trel
