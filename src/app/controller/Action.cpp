/*
 * Implements the shared action state and its catalogue. The setters store a changed value and
 * notify every OnChange listener; all except the caption source ignore an unchanged value. The
 * list owns its actions, finds them by name and unchecks the rest of a radio group.
 */
#include "app/controller/Action.h"

#include <stdexcept>

#include "app/i18n/Translator.h"

namespace trel {

std::string TAction::Caption() const {
  // A composed text wins; an empty source yields "" without calling the translator.
  if (!FCaptionText.empty()) return FCaptionText;
  return FCaptionSource.empty() ? std::string() : Tr(FCaptionSource.c_str());
}

void TAction::SetCaptionSource(std::string Source) {
  FCaptionSource = std::move(Source);
  // Setting the source discards any composed text and notifies even when the source is unchanged.
  FCaptionText.clear();
  Changed();
}

void TAction::SetCaptionText(std::string Text) {
  if (Text == FCaptionText) return;
  FCaptionText = std::move(Text);
  Changed();
}

void TAction::SetHint(std::string Hint) {
  if (Hint == FHint) return;
  FHint = std::move(Hint);
  Changed();
}

void TAction::SetShortcut(std::string Shortcut) {
  if (Shortcut == FShortcut) return;
  FShortcut = std::move(Shortcut);
  Changed();
}

void TAction::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
}

void TAction::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TAction::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  // Siblings are unchecked before this action's listeners are notified; their own
  // SetChecked(false) does not call back into the group.
  if (Value && FGroupIndex != 0 && OnGroupCheck) OnGroupCheck(*this);
  Changed();
}

void TAction::SetImage(std::string Image) {
  if (Image == FImage) return;
  FImage = std::move(Image);
  Changed();
}

bool TAction::Execute() {
  if (!FEnabled) return false;
  // A radio member stays checked when chosen again.
  if (FAutoCheck) SetChecked(FGroupIndex != 0 ? true : !FChecked);
  if (!FOnExecute) return false;
  FOnExecute(*this);
  return true;
}

void TAction::Run() {
  if (FOnExecute) FOnExecute(*this);
}

void TAction::Changed() {
  // A listener may add another (a control created while refreshing).
  for (std::size_t i = 0; i < OnChange.size(); ++i) OnChange[i](*this);
}

TAction& TActionList::Add(std::string Name) {
  if (FByName.contains(Name)) throw std::logic_error("Duplicate action: " + Name);
  FItems.push_back(std::make_unique<TAction>(Name));
  TAction& action = *FItems.back();
  action.OnGroupCheck = [this](TAction& checked) { UncheckGroup(checked); };
  FByName.emplace(std::move(Name), &action);
  return action;
}

TAction& TActionList::operator[](const std::string& Name) const {
  TAction* action = Find(Name);
  if (!action) throw std::logic_error("Unknown action: " + Name);
  return *action;
}

TAction* TActionList::Find(const std::string& Name) const {
  const auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

void TActionList::UncheckGroup(const TAction& Checked) {
  // Unchanged members return early from SetChecked, so only a previously checked member notifies.
  for (const auto& action : FItems)
    if (action.get() != &Checked && action->GroupIndex() == Checked.GroupIndex())
      action->SetChecked(false);
}

}  // namespace trel
