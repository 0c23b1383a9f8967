#pragma once

// The reactions of the gas ECU to its diagnostic errors, as the action
// dialog edits them: which errors share one selector, which list of
// reactions each selector offers and how a list item maps to the record's
// Action. The eight petrol-injector errors and the eight gas-injector errors
// each share a selector (choosing writes all eight records); E017..E036 have
// one each. While the engine option "HEMI" is set the petrol-injector
// selector is off: such engines may switch cylinders off on purpose.

#include <string>
#include <vector>

#include "model/Translator.h"

namespace trel {

class TUIStateTrel;

enum class TReactionList {
  Short,           // "Do not signal", "Switch to petrol"
  Long,            // and "Switch to petrol with auto-return"
  LowGasPressure,  // "Switch to petrol" only; the item is Action - 1
};

struct TReactionGroup {
  int First = 0, Last = 0;  // error numbers
  TReactionList List = TReactionList::Short;
  bool HemiRule = false;  // disabled while the engine option HEMI is set
};

inline constexpr const char* kHemiReactionHint =
    TrNoop("Action disabled, HEMI-type engines may normally turn off some cylinders");

// The dialog's selectors, E001..E008 first.
const std::vector<TReactionGroup>& ReactionGroups();
// The group of error Number (1..36), or null.
const TReactionGroup* FindReactionGroup(int Number);
// "E017", or "E001 - E008" for a shared selector.
std::string ReactionGroupCaption(const TReactionGroup& Group);

// The list's items, translated.
std::vector<std::string> ReactionItems(TReactionList List);
// The item showing Action, -1 when the list has none for it.
int ReactionItemOf(TReactionList List, int Action);
// The Action an item stands for.
int ReactionActionOf(TReactionList List, int Item);

// The HEMI rule holds for Group now.
bool ReactionGroupDisabled(const TUIStateTrel& State, const TReactionGroup& Group);
// The item the group's selector shows: that of its first error's Action.
int ReactionGroupItem(const TUIStateTrel& State, const TReactionGroup& Group);
// Choosing Item writes its Action into every record of the group.
void SetReactionGroupItem(TUIStateTrel& State, const TReactionGroup& Group, int Item);

}  // namespace trel
