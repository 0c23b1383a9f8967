/*
 * Keeps variables in insertion order, with a name-to-index map for lookup and a per-section index
 * that is built on demand under a mutex and dropped by each Add. Two lists of the same layout are
 * paired by index. SyncEvents hands one list's conversions and limits to the other. The
 * InternalCopyFrom overloads move raw bytes across under the variables' shared atomic section and
 * settle Dirty marks according to the direction of the copy.
 */
#include "model/VariableList.h"

#include <algorithm>
#include <mutex>

namespace trel {

TVariableList::TVariableList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}

TVariableList::~TVariableList() {
  if (!FOwnsObjects) return;
  // Masked variables come after their source; destroy from the back so a
  // source never outlives the bookkeeping of the views that watch it.
  for (auto it = FVariablesList.rbegin(); it != FVariablesList.rend(); ++it) delete *it;
}

// Ownership decides whether the destructor deletes the variables, so it may change only while the
// list is empty; otherwise variables added under one rule would be deleted or leaked under the
// other.
void TVariableList::SetOwnsObjects(bool Value) {
  if (Value == FOwnsObjects) return;
  if (!FVariablesList.empty()) {
    throw EVariableError("Unable to change OwnsObjects, the list is not empty");
  }
  FOwnsObjects = Value;
}

TVariable* TVariableList::VariableByName(std::string_view Name) const {
  const auto it = FIndexByName.find(Name);
  return it == FIndexByName.end() ? nullptr : FVariablesList[it->second];
}

// The lookup is by name, then the stored pointer is compared, so a different object that carries
// the same name gets -1 rather than the listed variable's index.
int TVariableList::IndexOf(const TVariable* Variable) const {
  if (!Variable) return -1;
  const auto it = FIndexByName.find(Variable->Name());
  if (it == FIndexByName.end() || FVariablesList[it->second] != Variable) return -1;
  return static_cast<int>(it->second);
}

// A null variable is refused before the name lookup. The same object added again returns early and
// changes nothing.
void TVariableList::Add(TVariable* Variable) {
  if (!Variable) throw EVariableError("Cannot add a missing variable to a list");
  const auto it = FIndexByName.find(Variable->Name());
  if (it != FIndexByName.end()) {
    if (FVariablesList[it->second] == Variable) return;
    throw EVariableError(std::string(Variable->ClassName()) + " named \"" + Variable->Name() +
                         "\" already exists");
  }
  FVariablesList.push_back(Variable);
  FIndexByName.emplace(Variable->Name(), FVariablesList.size() - 1);
  // The section index is cleared rather than updated, so the next SectionIndexes call rebuilds it
  // for every section from the full list.
  const std::lock_guard hold(FSectionIndexLock);
  FSectionIndex.clear();
}

// The index is rebuilt when empty. Example: A in X, B in Y, C in X gives X: {0, 2} and Y: {1}. An
// unknown section gets a shared empty vector.
const std::vector<int>& TVariableList::SectionIndexes(std::string_view Section) const {
  const std::lock_guard hold(FSectionIndexLock);
  if (FSectionIndex.empty()) {
    for (int i = 0; i < VariableCount(); ++i)
      FSectionIndex[FVariablesList[static_cast<std::size_t>(i)]->Section()].push_back(i);
  }
  static const std::vector<int> kNone;
  const auto it = FSectionIndex.find(std::string(Section));
  return it == FSectionIndex.end() ? kNone : it->second;
}

// The range is clamped to Other. StartIdx -3 with EndIdx 10 on four variables adds indexes 0 to 3.
// A name clash throws midway and keeps the variables already added.
void TVariableList::Append(const TVariableList& Other, int StartIdx, int EndIdx) {
  const int end = EndIdx < 0 ? Other.VariableCount() : std::min(EndIdx, Other.VariableCount());
  for (int i = std::max(StartIdx, 0); i < end; ++i) Add(Other.Variables(i));
}

// Only the first min(count) pairs take part.
void TVariableList::SyncEvents(TVariableList& Other) {
  const int count = std::min(VariableCount(), Other.VariableCount());
  for (int i = 0; i < count; ++i) {
    TVariable& mine = *Variables(i);
    const TVariable& theirs = *Other.Variables(i);
    if (mine.Name() != theirs.Name()) {
      throw EVariableError("Incompatible variables at index " + std::to_string(i) + " (" +
                           mine.Name() + " - " + theirs.Name() + ")");
    }
  }
  // All names are checked in the pass above before anything changes, so a mismatch throws with
  // this list untouched.
  for (int i = 0; i < count; ++i) {
    TVariable& mine = *Variables(i);
    const TVariable& theirs = *Other.Variables(i);
    mine.SetRawConversion(theirs.OnRawToValue(), theirs.OnValueToRaw());
    mine.TakeLimits(theirs);
    mine.SetScaledConversion(theirs.ScaledConversion());
    mine.SetOnValueToString(theirs.OnValueToString());
  }
}

void TVariableList::ClearValues() {
  for (TVariable* v : FVariablesList) v->Clear(true);
}

void TVariableList::ClearValues(std::string_view SectionName) {
  for (TVariable* v : FVariablesList) {
    if (v->Section() == SectionName) v->Clear(true);
  }
}

// An empty Category selects every section. Variables without a standard value are skipped
// entirely, so they keep whatever value they hold.
void TVariableList::ResetDefaultValues(std::string_view Category) {
  for (TVariable* v : FVariablesList) {
    if (!Category.empty() && v->Section() != Category) continue;
    if (!v->HasStandardValue()) continue;
    if (v->ReadOnly())
      v->Clear(true);
    else
      v->ResetDefault(true);
  }
}

void TVariableList::MarkAllVariablesClean() {
  for (TVariable* v : FVariablesList) v->SetDirty(false);
}

// The index comes from this list and is applied to Other, so both lists must share one layout.
// Sizes are compared first, then the bytes from the back.
bool TVariableList::CompareRawData(const TVariableList& Other, const TVariable& Variable) const {
  const int index = IndexOf(&Variable);
  if (index < 0 || index >= Other.VariableCount()) return true;
  const auto mine = Variable.RawData();
  const auto theirs = Other.Variables(index)->RawData();
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = mine.size(); i-- > 0;) {
    if (mine[i] != theirs[i]) return false;
  }
  return true;
}

void TVariableList::InternalCopyFrom(TVariableList& Other, TVariableCopyOptions CopyOptions) {
  InternalCopyFrom(Other, std::string_view{}, CopyOptions);
}

// Whether a pair is copied depends on the source's kind: readings need vcopyReadOnly and
// everything else needs vcopyWriteOnly. Only the first min(count) indexes are copied.
void TVariableList::InternalCopyFrom(TVariableList& Other, std::string_view Category,
                                     TVariableCopyOptions CopyOptions) {
  const bool readings = CopyOptions.Has(vcopyReadOnly);
  const bool parameters = CopyOptions.Has(vcopyWriteOnly);
  const bool refresh = CopyOptions.Has(vcopyRefreshVariables);
  const bool toDevice = CopyOptions.Has(vcopyToDevState);
  const bool fromDevice = CopyOptions.Has(vcopyFromDevState);
  const TVariableReasonChange reason = refresh ? vcCopyRefresh : vcCopyData;
  const int count = std::min(VariableCount(), Other.VariableCount());
  auto copy = [&](int i) {
    TVariable& source = *Other.Variables(i);
    TVariable& target = *Variables(i);
    const bool kindSelected = source.ReadOnly() ? readings : parameters;
    if (!kindSelected) return;
    // The marks are tested and changed under the same lock as the bytes: a
    // fitter's edit (TGlobalUIState::EditVariable) lands wholly before or
    // wholly after this step, never between the test and the store.
    const std::lock_guard guard(TVariable::AtomicSection());
    // Only what travels to the device stops being an unsent edit; edits in
    // sections not copied keep their mark (and survive the copy back).
    if (toDevice) source.SetDirty(false);
    // From the device, a target still holding an unsent edit keeps it unless a refresh was asked
    // for. Dirty with vcopyFromDevState set and no refresh skips the store.
    if (fromDevice && target.Dirty() && !refresh) return;
    // An edit the copy writes over is gone: its mark goes too (before the
    // listeners hear of the new value), or every later copy from the device
    // would skip the variable for good.
    target.SetDirty(false);
    target.SetRawData(source.RawData(), reason, true);
  };
  if (Category.empty()) {
    for (int i = 0; i < count; ++i) copy(i);
    return;
  }
  // The indexes come from Other and are ascending, so the first one past count ends the loop.
  for (int i : Other.SectionIndexes(Category)) {
    if (i >= count) break;
    copy(i);
  }
}

// This copy ignores copy options and Dirty marks: the counterpart's bytes always overwrite
// Variable, reported as vcCopyData.
void TVariableList::InternalCopyFrom(TVariableList& Other, TVariable& Variable) {
  const int index = IndexOf(&Variable);
  if (index < 0 || index >= Other.VariableCount()) return;
  const std::lock_guard guard(TVariable::AtomicSection());
  Variable.SetDirty(false);
  Variable.SetRawData(Other.Variables(index)->RawData(), vcCopyData, true);
}

}  // namespace trel
