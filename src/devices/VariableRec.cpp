/*
 * Builds, compares and copies the recorder's variable records. A list owns its records through
 * unique_ptr. Assign replaces them with deep copies only when Other differs record by record, and
 * each real replacement sets the Changed flag and raises the generation count.
 */
#include "devices/VariableRec.h"

#include <utility>

namespace trel {

TVariableRec::TVariableRec(TVariable* ASource, double ARangeMin, double ARangeMax, TColor AColor,
                           bool ARecorded, bool AVisible, bool APermanent, std::string ACategory)
    : Source(ASource),
      RangeMin(ARangeMin),
      RangeMax(ARangeMax),
      Color(AColor),
      Recorded(ARecorded),
      Visible(AVisible),
      Permanent(APermanent),
      Category(std::move(ACategory)) {}

bool TVariableRec::Equals(const TVariableRec* Other) const {
  // Source is compared by address, not by name, so records on two distinct variables with the same
  // name differ.
  return Other && Source == Other->Source && RangeMin == Other->RangeMin &&
         RangeMax == Other->RangeMax && Color == Other->Color && Recorded == Other->Recorded &&
         Visible == Other->Visible && Permanent == Other->Permanent && Category == Other->Category;
}

std::size_t TVariableRecList::Add(TVariable* Variable, double RangeMin, double RangeMax,
                                  TColor Color, bool Recorded, bool Visible, bool Permanent) {
  return Add(std::make_unique<TVariableRec>(Variable, RangeMin, RangeMax, Color, Recorded, Visible,
                                            Permanent, FCategory));
}

std::size_t TVariableRecList::Add(std::unique_ptr<TVariableRec> Rec) {
  FList.push_back(std::move(Rec));
  return FList.size() - 1;
}

bool TVariableRecList::EqualTo(const TVariableRecList& Other) const {
  // Checked first so the loop can index Other. Order matters: the same records in another order
  // count as different.
  if (Other.FList.size() != FList.size()) return false;
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (!FList[i]->Equals(Other.FList[i].get())) return false;
  return true;
}

void TVariableRecList::Assign(const TVariableRecList* Other) {
  // Without this, clear() would empty the source before anything was copied.
  if (Other == this) return;
  if (Other && EqualTo(*Other)) return;
  FList.clear();
  // Records are copied, but their Source pointers still point at the same variables.
  if (Other)
    for (const auto& rec : Other->FList) FList.push_back(std::make_unique<TVariableRec>(*rec));
  FChanged = true;
  ++FGeneration;
}

bool TVariableRecList::Contains(std::string_view VariableName) const {
  for (const auto& rec : FList)
    if (rec->Source && rec->Source->Name() == VariableName) return true;
  return false;
}

}  // namespace trel
