/*
 * Maps the action dialog's selectors onto the per-error Action fields, which it reads and writes
 * through DiagnosticErrorField. ReactionGroups builds the selector list once and keeps it for the
 * program's life, so pointers returned by FindReactionGroup stay valid. A selector shows the item
 * of its first error's Action. When set, it writes the mapped Action to every error in its group.
 * ReactionItemOf and ReactionActionOf convert between list item and Action.
 */
#include "devices/gas_ecu/DiagnosticReactions.h"

#include <array>

#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/DiagnosticErrors.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Error 23, low gas pressure, gets the one-item list.
constexpr int kLowGasPressureError = 23;
// Errors 25 and 26, the merged petrol and gas injector errors, also offer the auto-return item.
constexpr int kLongListErrors[] = {25, 26};

std::vector<TReactionGroup> BuildGroups() {
  // Only the petrol-injector group carries the HEMI rule. The gas-injector group shares a selector
  // but stays enabled.
  std::vector<TReactionGroup> groups{{1, 8, TReactionList::Short, true},
                                     {9, 16, TReactionList::Short, false}};
  for (int n = 17; n <= kDiagnosticErrorCount; ++n) {
    TReactionList list = TReactionList::Short;
    if (n == kLowGasPressureError) list = TReactionList::LowGasPressure;
    for (const int error : kLongListErrors)
      if (n == error) list = TReactionList::Long;
    groups.push_back({n, n, list, false});
  }
  return groups;
}

TVariable& ActionOf(const TUIStateTrel& State, int Number) {
  return DiagnosticErrorField(State, Number, eeAction);
}

}  // namespace

const std::vector<TReactionGroup>& ReactionGroups() {
  static const std::vector<TReactionGroup> groups = BuildGroups();
  return groups;
}

const TReactionGroup* FindReactionGroup(int Number) {
  for (const TReactionGroup& group : ReactionGroups())
    if (Number >= group.First && Number <= group.Last) return &group;
  return nullptr;
}

std::string ReactionGroupCaption(const TReactionGroup& Group) {
  // A single-error group pads its number to two digits after "E0", so 17 gives "E017".
  if (Group.First == Group.Last) return "E0" + FormatPlain("%.02d", Group.First);
  return DiagnosticErrorCode(Group.First) + " - " + DiagnosticErrorCode(Group.Last);
}

std::vector<std::string> ReactionItems(TReactionList List) {
  switch (List) {
    case TReactionList::Short:
      return {TranslateText(TrNoop("Do not signal")), TranslateText(TrNoop("Switch to petrol"))};
    case TReactionList::Long:
      return {TranslateText(TrNoop("Do not signal")), TranslateText(TrNoop("Switch to petrol")),
              TranslateText(TrNoop("Switch to petrol with auto-return"))};
    case TReactionList::LowGasPressure:
      return {TranslateText(TrNoop("Switch to petrol"))};
  }
  return {};
}

int ReactionItemOf(TReactionList List, int Action) {
  // For LowGasPressure, Action 1 is item 0 and Action 0 gives -1. Other lists use Action as the
  // item, so Short maps Action 2 to -1 because it has two items.
  const int item = List == TReactionList::LowGasPressure ? Action - 1 : Action;
  const int count = static_cast<int>(ReactionItems(List).size());
  return item >= 0 && item < count ? item : -1;
}

int ReactionActionOf(TReactionList List, int Item) {
  return List == TReactionList::LowGasPressure ? Item + 1 : Item;
}

bool ReactionGroupDisabled(const TUIStateTrel& State, const TReactionGroup& Group) {
  return Group.HemiRule && State.UIVar(tuOptionEngineHemi).IntValue() != 0;
}

int ReactionGroupItem(const TUIStateTrel& State, const TReactionGroup& Group) {
  // Reads only the first record of the group, so a differing Action in a later record does not
  // show.
  return ReactionItemOf(Group.List, ActionOf(State, Group.First).IntValue());
}

void SetReactionGroupItem(TUIStateTrel& State, const TReactionGroup& Group, int Item) {
  const int action = ReactionActionOf(Group.List, Item);
  for (int n = Group.First; n <= Group.Last; ++n) ActionOf(State, n).SetIntValue(action);
}

}  // namespace trel
